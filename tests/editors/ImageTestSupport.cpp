/*
 * Test helpers for the picture editor and image library: they write pictures and animations to
 * disk, build tiny PNG, GIF and BMP files whose headers claim 60000 x 60000, and record what the
 * presenters tell their views. ImageRig wires one presenter to a shared state, edit stack, decoder
 * and view. Open must run before the other helpers drive the presenter. With imageEcho set, the
 * view feeds loaded controls back into the presenter, so tests can check that loading writes
 * nothing.
 */
#include "editors/ImageTestSupport.h"

#include "layers/ImageLayer.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

uint32_t Crc32(const char* data, int size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (int i = 0; i < size; ++i) {
    crc ^= static_cast<uint8_t>(data[i]);
    // Branch-free step: 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so
    // the polynomial is XORed in only then.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutLe32(QByteArray& b, int at, uint32_t v) {
  qToLittleEndian(v, b.data() + at);
}

}  // namespace

QString WritePicture(const QString& path, QSize size, QColor colour, const char* format) {
  QImage img(size, QImage::Format_ARGB32);
  img.fill(colour);
  // The border is drawn only when both sides exceed 2 px, and its alpha follows colour's, so a
  // transparent fill keeps a transparent border.
  if (size.width() > 2 && size.height() > 2) {
    QPainter p(&img);
    p.setPen(QColor(0, 0, 0, colour.alpha()));
    p.drawRect(0, 0, size.width() - 1, size.height() - 1);
  }
  // A failed save marks the test failed but still returns path, so the caller carries on.
  EXPECT_TRUE(img.save(path, format)) << path.toStdString();
  return path;
}

QString WriteAnimation(const QString& path, QSize size, const std::vector<QRgb>& colours,
                       const std::vector<int>& delaysCs) {
  return WriteBytes(path, SolidGif(size.width(), size.height(), colours, delaysCs));
}

QString WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
  return path;
}

QByteArray HugePng() {
  QImage img(1, 1, QImage::Format_ARGB32);
  img.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  // IHDR: length at 8, type at 12, width and height at 16 and 20 (big-endian), CRC after its 13
  // data bytes.
  qToBigEndian<uint32_t>(60000, bytes.data() + 16);
  qToBigEndian<uint32_t>(60000, bytes.data() + 20);
  // The CRC covers the 4 type bytes and 13 data bytes (12 + 17 = 29), and the stored CRC sits
  // right after them at offset 29.
  qToBigEndian<uint32_t>(Crc32(bytes.constData() + 12, 17), bytes.data() + 29);
  return bytes;
}

QByteArray HugeGif() {
  QByteArray bytes = SolidGif(2, 2, {qRgb(255, 0, 0)}, {10});
  // Offsets 6 and 8 hold the logical screen width and height, after the 6-byte signature.
  qToLittleEndian<uint16_t>(60000, bytes.data() + 6);
  qToLittleEndian<uint16_t>(60000, bytes.data() + 8);
  // The image descriptor: its width and height follow the separator and the two offsets.
  const qsizetype at = bytes.indexOf(QByteArray("\x2C\0\0\0\0", 5), 13);
  if (at > 0) {
    qToLittleEndian<uint16_t>(60000, bytes.data() + at + 5);
    qToLittleEndian<uint16_t>(60000, bytes.data() + at + 7);
  }
  return bytes;
}

QByteArray HugeBmp() {
  // 54 bytes: a 14-byte file header plus a 40-byte info header, with the file size and pixel
  // offset both 54, so no pixels follow.
  QByteArray b(54, '\0');
  b[0] = 'B';
  b[1] = 'M';
  PutLe32(b, 2, 54);
  PutLe32(b, 10, 54);
  PutLe32(b, 14, 40);
  PutLe32(b, 18, 60000);
  PutLe32(b, 22, 60000);
  qToLittleEndian<uint16_t>(1, b.data() + 26);
  qToLittleEndian<uint16_t>(24, b.data() + 28);
  return b;
}

// ------------------------------------------------------------------ the editor's view

void ImageRecordingView::ShowImageControls(const ImageControls& c) {
  calls.push_back("ShowImageControls");
  // The controls are stored before echoing, so image keeps what was shown even if the echoed
  // handlers reload them.
  image = c;
  if (imageEcho && imageEcho->State().LoadingControls) {
    imageEcho->SIZE_LOCKClick(c.SizeLock);
    imageEcho->AutoSizeCheckClick(c.AutoSize);
    imageEcho->TITLE_boxChange(c.TileMode);
    imageEcho->Effect_boxChange(c.BlendMode);
    imageEcho->KEEPLOOPClick(c.KeepLoop);
  }
}

void ImageRecordingView::ShowChooserThumbnail(const QImage& t) {
  calls.push_back("ShowChooserThumbnail");
  thumbnail = t;
}

void ImageRecordingView::OpenLibrary() {
  calls.push_back("OpenLibrary");
  ++libraryOpens;
  // The callback runs inside this call, while the presenter waits on the library.
  if (library) library();
}

void ImageRecordingView::ShowKeyedControls(const KeyedControls& c) {
  RecordingView::ShowKeyedControls(c);
  if (imageEcho && imageEcho->State().LoadingControls) {
    imageEcho->text_xChange(c.X, c.Y);
    imageEcho->ROTATE_XChange(c.Turns);
  }
}

// ------------------------------------------------------------------ the editor's rig

ImageRig::ImageRig() : editor(state, edits, decoder, dir.file(QStringLiteral("Setup.ini"))) {}

void ImageRig::Open(bool secondsScale) {
  editor.SetView(&view);
  editor.SetImageView(&view);
  editor.FormCreate();
  editor.SetInput(EditorTestClip(), EditorTestClipDurationUs());
  editor.FormActivate();
  // Min_BUTTONClick switches the scale, so it is called only when seconds are not already shown.
  if (secondsScale && state.Scale != TimeScale::Seconds) editor.Min_BUTTONClick();
}

TImageLayer* ImageRig::AddPicture(const QString& path, double x, double y) {
  state.ChosenPicturePath = path;
  editor.ADD_TEXT_BUTTONClick();
  editor.text_xChange(x, y);
  // Closing the merge makes the rig's next edit its own undo step; the layer at index 0 is taken
  // as the one just added.
  edits.CloseMerging();
  return Picture(0);
}

TImageLayer* ImageRig::Picture(int i) const {
  // Returns null when that layer is not a picture.
  return dynamic_cast<TImageLayer*>(project.Layers.At(i));
}

QByteArray ImageRig::ProjectBytes() {
  // Each call overwrites the same file and returns its bytes, or an empty array if it cannot be
  // read back.
  const QString path = dir.file(QStringLiteral("p.swp"));
  QString error;
  EXPECT_TRUE(SaveProject(project, path, &error)) << error.toStdString();
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void ImageRig::ClickTimeLine(int x) {
  // Moving before pressing sets the hover state, such as the hand over a marker, that the press
  // acts on.
  editor.TimeLineMouseMove(x, 70);
  editor.TimeLineMouseDown(x, 70, false);
  editor.TimeLineMouseUp();
}

void ImageRig::DragWidth(int dx) {
  editor.WIDTH_JDMouseDown(QPoint(100, 5));
  editor.WIDTH_JDMouseMove(QPoint(100 + dx, 5));
  editor.WIDTH_JDMouseUp();
}

void ImageRig::DragHeight(int dx) {
  editor.HEIGHT_JDMouseDown(QPoint(100, 5));
  editor.HEIGHT_JDMouseMove(QPoint(100 + dx, 5));
  editor.HEIGHT_JDMouseUp();
}

// ------------------------------------------------------------------ the library's view

void LibraryRecordingView::ShowStrip(int width) {
  paintBoxWidth = width;
  // A strip no wider than the view gives a maximum of 0, so any scroll clamps to 0.
  scrollMax = std::max(0, width - kLibraryViewWidth);
  ++shows;
}

void LibraryRecordingView::SetStripScroll(int position) {
  scroll = std::clamp(position, 0, scrollMax);
}

bool LibraryRecordingView::ConfirmDelete() {
  ++confirms;
  return confirm;
}

bool WaitForThumbnails(ImageLibraryPresenter& library, int timeoutMs) {
  // qWaitFor keeps the event loop running and returns false on timeout.
  return QTest::qWaitFor([&] { return !library.ThumbnailsPending(); }, timeoutMs);
}

bool WaitForAnimation(ImageLibraryPresenter& library, int timeoutMs) {
  return QTest::qWaitFor([&] { return !library.AnimationPending(); }, timeoutMs);
}

bool CellDrawn(const QImage& cell) {
  if (cell.isNull()) return false;
  for (int y = 0; y < cell.height(); ++y)
    for (int x = 0; x < cell.width(); ++x)
      if ((cell.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return true;
  return false;
}
