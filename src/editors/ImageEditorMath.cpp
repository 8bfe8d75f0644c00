/*
 * Computes the picture editor's knob values, its nine-position grid and thumbnail fitting, and the
 * image library's strip geometry; it also builds the library's file filter and reads extensions
 * back out of it. Each function depends only on its arguments, except for the default extension
 * list that IsAcceptedPicture builds once and keeps. The text LibraryFilterText makes feeds both
 * FilterExtensions, for the accepted-file test, and LibraryDialogFilters, for a file dialog, so a
 * pattern added to one pair shows in both.
 */
#include "editors/ImageEditorMath.h"

#include "editors/EditorMath.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

int SizeFromKnob(int left) {
  // The arithmetic is in long double and rounds halves to even: left 679 gives 1000 / 21 = 47.62,
  // so 48. There is no clamp, so a left outside 669..711 gives a percent outside 0..200.
  return RoundEvenInt((left - kSizeKnobFirst) * 100.0L / 21);
}

int KnobFromSize(int percent) {
  // Example: 150 % gives 31.5, which rounds to the even 32, so the left is 701. A round trip need
  // not return the same percent, because 701 reads back as 152. 300 % gives 732, which the clamp
  // holds at 711.
  return std::clamp(RoundEvenInt(percent * 0.21L) + kSizeKnobFirst, kSizeKnobFirst, kSizeKnobLast);
}

QPoint PicturePlacement(int button, QSize frame, int drawWidth, int drawHeight) {
  const long double fw = frame.width(), fh = frame.height();
  // Positions are fractions of the frame's size, so a frame with a zero side would divide by zero.
  if (fw <= 0 || fh <= 0) return QPoint(5, 5);
  // Out-of-range buttons are clamped first, so -1 acts as 0 and 12 acts as 8.
  const int column = std::clamp(button, 0, 8) % 3;
  const int row = std::clamp(button, 0, 8) / 3;
  // Example: for a 1920-wide frame and a 480-wide picture, the middle column gives 1440 / 2 / 1920
  // x 100 = 37.5, rounded to 38, and the right column gives 75.
  const int x = column == 0   ? 5
                : column == 1 ? RoundEvenInt((fw - drawWidth) / 2 / fw * 100)
                              : RoundEvenInt((fw - drawWidth) / fw * 100);
  const int y = row == 0   ? 5
                : row == 1 ? RoundEvenInt((fh / 2 - drawHeight / 2.0L) / fh * 100)
                           : RoundEvenInt((fh - drawHeight) / fh * 100);
  return QPoint(x, y);
}

QRect FitInBox(QSize pictureSize, QSize boxSize) {
  if (pictureSize.width() <= 0 || pictureSize.height() <= 0 || boxSize.isEmpty()) return {};
  const long double bw = boxSize.width(), bh = boxSize.height();
  const long double a = static_cast<long double>(pictureSize.width()) / pictureSize.height();
  // Starts at the box's full height and narrows to the box's width when that is too wide; the
  // second test catches a height that still overflows. Example: a 200 x 100 picture in a 120 box
  // gives a = 2 and w = 240 > 120, so w = 120 and h = 60.
  long double w = bh * a;
  long double h = w / a;
  if (w > bw) {
    w = bw;
    h = bw / a;
  }
  if (h > bh) {
    h = bh;
    w = bh * a;
  }
  // Centred by whole pixels: the margin is rounded first and halved by integer division.
  auto span = [](long double box, long double size, int& first, int& last) {
    if (box > size) {
      // An odd margin leaves the extra pixel on the far side: a margin of 7 gives 3 before and 4
      // after. In the 200 x 100 example, the vertical margin of 60 gives top 30 and bottom 90.
      const int margin = RoundEvenInt(box - size);
      first = margin / 2;
      last = RoundEvenInt(size) + margin / 2;
    } else {
      first = 0;
      last = RoundEvenInt(size);
    }
  };
  int left = 0, right = 0, top = 0, bottom = 0;
  span(bw, w, left, right);
  span(bh, h, top, bottom);
  // A picture far wider than high still gets a line of pixels.
  right = std::max(right, left + 1);
  bottom = std::max(bottom, top + 1);
  // QRect's corner constructor is inclusive, hence the -1: a right of 120 gives a width of 120.
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

int LibraryStripWidth(int count) {
  // Example: 10 pictures give 73 x 10 + 18 = 748. A negative count counts as none and gives 18.
  return kLibraryPitch * std::max(0, count) + 18;
}

int LibraryPaintBoxWidth(int count) {
  return count < 8 ? kLibraryViewWidth : LibraryStripWidth(count);
}

int LibraryCellAt(int x) {
  // Example: x 145 gives cell 1, and a negative x gives -1. The result is not checked against the
  // picture count here.
  return x < 0 ? -1 : x / kLibraryPitch;
}

QString LibraryFilterText() {
  // Description and patterns of each pair; the pairs and their parts are joined by "|". The
  // descriptions are shown in the file dialog, so they are translated; the patterns are not.
  static const char* const kPairs[][2] = {
      {QT_TRANSLATE_NOOP(
           "LibraryFilter",
           "All Pictures "
           "(*.tif;*.gif;*.jpg;*.pcx;*.bmp;*.ico;*.cur;*.png;*.dcm;*.wmf;*.emf;*.tga;*.pxm;*.wbmp;"
           "*.jp2;*.j2k;*.dcx;*.crw;*.psd;*.iev)"),
       "*.tif;*.gif;*.jpg;*.pcx;*.bmp;*.ico;*.cur;*.png;*.dcm;*.wmf;*.emf;*.tga;*.pxm;*.wbmp;*.jp2;*.j2k;*."
       "dcx;"
       "*.crw;*.psd;*.iev"},
      {QT_TRANSLATE_NOOP("LibraryFilter", "Portable Network Graphics (*.png)"), "*.png"},
      {QT_TRANSLATE_NOOP("LibraryFilter", "CompuServe Bitmap (*.gif)"), "*.gif"},
      {QT_TRANSLATE_NOOP("LibraryFilter", "JPEG Bitmap (*.jpg;*.jpeg;*.jpe;*.jif)"),
       "*.jpg;*.jpeg;*.jpe;*.jif"},
      {QT_TRANSLATE_NOOP("LibraryFilter", "PaintBrush (*.pcx)"), "*.pcx"},
      {QT_TRANSLATE_NOOP("LibraryFilter", "Windows Bitmap (*.bmp;*.dib;*.rle)"), "*.bmp;*.dib;*.rle"},
      {QT_TRANSLATE_NOOP("LibraryFilter", "Windows Icon (*.ico)"), "*.ico"},
      {QT_TRANSLATE_NOOP("LibraryFilter", "Windows Cursor (*.cur)"), "*.cur"},
      {QT_TRANSLATE_NOOP("LibraryFilter", "TIFF Bitmap (*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.xif)"),
       "*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.xif"},
      {QT_TRANSLATE_NOOP("LibraryFilter", "DICOM Bitmap (*.dcm;*.dic;*.dicom)"), "*.dcm;*.dic;*.dicom"},
      {QT_TRANSLATE_NOOP("LibraryFilter", "Windows Metafile (*.wmf)"), "*.wmf"},
      {QT_TRANSLATE_NOOP("LibraryFilter", "Enhanced Windows Metafile (*.emf)"), "*.emf"},
      {QT_TRANSLATE_NOOP("LibraryFilter", "Targa Bitmap (*.tga;*.targa;*.vda;*.icb;*.vst;*.pix)"),
       "*.tga;*.targa;*.vda;*.icb;*.vst;*.pix"},
      {QT_TRANSLATE_NOOP("LibraryFilter", "Portable Pixmap, GrayMap, BitMap (*.pxm;*.ppm;*.pgm;*.pbm)"),
       "*.pxm;*.ppm;*.pgm;*.pbm"},
      {QT_TRANSLATE_NOOP("LibraryFilter", "Wireless Bitmap (*.wbmp)"), "*.wbmp"},
      {QT_TRANSLATE_NOOP("LibraryFilter", "JPEG2000 (*.jp2)"), "*.jp2"},
      {QT_TRANSLATE_NOOP("LibraryFilter", "JPEG2000 Code Stream (*.j2k;*.jpc;*.j2c)"), "*.j2k;*.jpc;*.j2c"},
      {QT_TRANSLATE_NOOP("LibraryFilter", "Multipage PCX (*.dcx)"), "*.dcx"},
      {QT_TRANSLATE_NOOP(
           "LibraryFilter",
           "Camera RAW (*.crw;*.cr2;*.nef;*.raw;*.pef;*.raf;*.x3f;*.bay;*.orf;*.srf;*.mrw;*.dcr;*.sr2)"),
       "*.crw;*.cr2;*.nef;*.raw;*.pef;*.raf;*.x3f;*.bay;*.orf;*.srf;*.mrw;*.dcr;*.sr2"},
      {QT_TRANSLATE_NOOP("LibraryFilter", "Photoshop PSD (*.psd)"), "*.psd"},
      {QT_TRANSLATE_NOOP("LibraryFilter", "Vectorial objects (*.iev)"), "*.iev"},
  };
  QStringList parts;
  // Descriptions are translated at call time, in the language then installed; the patterns stay as
  // written.
  for (const auto& pair : kPairs)
    parts << QCoreApplication::translate("LibraryFilter", pair[0]) << QLatin1String(pair[1]);
  return parts.join(QLatin1Char('|'));
}

QStringList FilterExtensions(const QString& filterText) {
  QStringList out;
  // Scans from each asterisk, and the text after it up to a separator is the extension. Asterisks
  // inside a description's parentheses are found too; they give extensions the pattern part
  // repeats, and the contains test drops those repeats.
  for (qsizetype i = filterText.indexOf(QLatin1Char('*')); i >= 0;
       i = filterText.indexOf(QLatin1Char('*'), i + 1)) {
    qsizetype end = i + 1;
    // A description's list ends with its closing parenthesis.
    while (end < filterText.size() && filterText[end] != QLatin1Char(';') &&
           filterText[end] != QLatin1Char('|') && filterText[end] != QLatin1Char(')'))
      ++end;
    const QString ext = filterText.mid(i + 1, end - i - 1).toLower();
    // A tail must start with a dot and go past it, so a bare "*" or "*." adds nothing. The list
    // keeps the order in which extensions are first seen.
    if (ext.startsWith(QLatin1Char('.')) && ext.size() > 1 && !out.contains(ext)) out << ext;
  }
  return out;
}

bool IsAcceptedPicture(const QString& fileName, const QString& filterText) {
  // Only the file-name part is tested, so a dot in a folder name does not count. The extension
  // runs from the last dot, so "a.tar.png" gives ".png".
  const QString name = QFileInfo(fileName).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return false;
  static const QString kDefault = LibraryFilterText();
  static const QStringList kDefaultExtensions = FilterExtensions(kDefault);
  // The default text is compared so that the common call reuses the list built once, rather than
  // parsing the filter again.
  const QStringList& accepted = filterText == kDefault ? kDefaultExtensions : FilterExtensions(filterText);
  return accepted.contains(name.mid(dot).toLower());
}

QStringList LibraryDialogFilters() {
  const QStringList parts = LibraryFilterText().split(QLatin1Char('|'));
  QStringList out;
  // Parts are read two at a time, and a trailing odd part is skipped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    const qsizetype paren = description.indexOf(QStringLiteral(" ("));
    // The description is cut before " (" so that its own pattern list is not shown twice;
    // "PaintBrush" then becomes "PaintBrush (*.pcx *.PCX)".
    if (paren >= 0) description.truncate(paren);
    QStringList patterns;
    for (const QString& ext : FilterExtensions(parts[i + 1]))
      patterns << QLatin1Char('*') + ext << QLatin1Char('*') + ext.toUpper();
    out << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
  }
  return out;
}

QString NextUserPictureName(int first, const QString& extension,
                            const std::function<bool(const QString&)>& exists) {
  // A negative first counts as 0. Field width 2 pads only one-digit numbers, so 7 gives "07" and
  // 123 gives "123". Example: with first 3 and "03.png" taken, the result is "04.png". The loop
  // ends only when exists returns false.
  for (int n = std::max(first, 0);; ++n) {
    const QString name = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) + extension;
    if (!exists(name)) return name;
  }
}
