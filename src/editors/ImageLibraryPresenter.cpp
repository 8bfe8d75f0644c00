/*
 * Lists the pictures of one library folder as a strip of fixed-size thumbnail cells, fills the
 * cells from a worker pool and plays the selected picture's frames in its cell. Scan rebuilds
 * files_ and cells_ and starts two jobs. Their results come back as queued calls that OnThumbnail
 * and OnAnimation accept only while the job's generation number, and for the animation its path,
 * still match. CancelJobs and StopAnimation make earlier results stale by raising those counters.
 * PaintStrip builds the visible part of the strip from cells_ and blends the selection frame over
 * the selected cell.
 */
#include "editors/ImageLibraryPresenter.h"

#include "app/core/ProgramPaths.h"
#include "app/core/ThreadHandover.h"
#include "editors/ImageEditorMath.h"
#include "layers/Compositing.h"
#include "layers/PictureReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The picture fitted into a cell on white, as the strip shows it.
QImage CellPicture(const TFastBMP& picture) {
  // Every cell starts as a full white square, so white shows around a picture that fits with room
  // to spare, or instead of one that cannot be fitted.
  QImage cell(kLibraryCell, kLibraryCell, QImage::Format_RGB32);
  cell.fill(Qt::white);
  const QRect r = FitInBox(QSize(picture.Width(), picture.Height()), QSize(kLibraryCell, kLibraryCell));
  // An empty fit rectangle, such as one for a picture of zero width, returns the blank white cell.
  if (r.isEmpty()) return cell;
  // The picture is resampled to exactly the fitted size and drawn at the rectangle's offset within
  // the cell.
  TFastBMP scaled(r.width(), r.height());
  ResizeBilinear(picture, scaled);
  scaled.DrawTo(cell, r.x(), r.y());
  return cell;
}

// Worker side: the thumbnail cell of the picture at path, null when it does not read.
QImage ReadThumbnail(const QString& path) {
  PictureReader reader;
  PictureFrame frame;
  // Only frame 0 is read; a failed read or an empty picture returns a null image, which
  // OnThumbnail takes as the sign to drop the file from the strip.
  if (!reader.ReadFrame(path, 0, frame) || frame.Picture.IsEmpty()) return {};
  return CellPicture(frame.Picture);
}

// The selection frame (the design's Image6 and Image7): a picture and its mask, 66 x 66. The mask's
// grey is the frame's opacity; black leaves the thumbnail alone.
const QImage& MarkerPicture() {
  // Built once, on first use; the colour is uniform, so the ring's shape comes entirely from the
  // mask.
  static const QImage picture = [] {
    QImage img(kLibraryCell, kLibraryCell, QImage::Format_RGB32);
    img.fill(QColor(0, 110, 220));
    return img;
  }();
  return picture;
}

const QImage& MarkerMask() {
  static const QImage mask = [] {
    QImage img(kLibraryCell, kLibraryCell, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A solid rounded ring, and a faint wash inside it so the chosen picture reads as picked.
    QPainterPath ring;
    // Both rounded rectangles sit in one path, and a path's default odd-even fill leaves the inner
    // one as a hole, so the white ring is 3 pixels wide. The corners outside the outer rectangle
    // stay black and leave the thumbnail untouched.
    ring.addRoundedRect(QRectF(0, 0, kLibraryCell, kLibraryCell), 6, 6);
    ring.addRoundedRect(QRectF(3, 3, kLibraryCell - 6, kLibraryCell - 6), 4, 4);
    p.fillPath(ring, Qt::white);
    // The interior is dark grey rather than black, so it is blended weakly instead of skipped.
    p.fillRect(QRect(3, 3, kLibraryCell - 6, kLibraryCell - 6), QColor(24, 24, 24));
    return img;
  }();
  return mask;
}

// Blends picture through mask into dst at (left, top) at strength percent: a pixel whose mask is
// pure black is left alone; otherwise alpha = ((B + G + R) / 3 - (255 - strength x 2.55)) / 255, at
// least 0, and each channel becomes round(P x alpha) + round(D x (1 - alpha)), at most 255.
void BlendSelectionFrame(QImage& dst, const QImage& picture, const QImage& mask, int strength, int left,
                         int top) {
  // At strength 100 the floor is 0, and alpha is the mask's mean grey over 255. The white ring
  // gives alpha 1, so the frame colour alone shows. The grey-24 wash gives about 0.094, so on
  // white the blue becomes round(220 x 0.094) + round(255 x 0.906) = 21 + 231 = 252.
  const double floor = 255 - strength * 2.55;
  for (int y = 0; y < picture.height(); ++y) {
    const int dy = top + y;
    if (dy < 0 || dy >= dst.height()) continue;
    const auto* p = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    auto* d = reinterpret_cast<QRgb*>(dst.scanLine(dy));
    for (int x = 0; x < picture.width(); ++x) {
      const int dx = left + x;
      if (dx < 0 || dx >= dst.width()) continue;
      const QRgb mp = m[x];
      // Only the colour bits are tested, so the mask's alpha byte has no effect.
      if ((mp & 0xFFFFFF) == 0) continue;
      const double alpha = std::max(0.0, ((qBlue(mp) + qGreen(mp) + qRed(mp)) / 3.0 - floor) / 255);
      auto mix = [alpha](int s, int t) {
        return std::min(255, static_cast<int>(std::lround(s * alpha) + std::lround(t * (1 - alpha))));
      };
      const QRgb dp = d[dx];
      d[dx] = qRgb(mix(qRed(p[x]), qRed(dp)), mix(qGreen(p[x]), qGreen(dp)), mix(qBlue(p[x]), qBlue(dp)));
    }
  }
}

}  // namespace

QStringList LibraryCategoryNames() {
  return {QStringLiteral("Protection"), QStringLiteral("Business"), QStringLiteral("Love"),
          QStringLiteral("Festival"),   QStringLiteral("Icon"),     QStringLiteral("Feature"),
          QStringLiteral("Digital"),    QStringLiteral("Cute"),     QStringLiteral("Life"),
          QStringLiteral("Animated"),   QStringLiteral("User")};
}

ImageLibraryPresenter::ImageLibraryPresenter(EditorState& state, QObject* parent)
    : QObject(parent), state_(state) {
  // One worker for the thumbnails, one for the selected animation, below the window's priority.
  pool_.setMaxThreadCount(2);
  pool_.setThreadPriority(QThread::LowPriority);
  gifTimer_.setSingleShot(true);
  connect(&gifTimer_, &QTimer::timeout, this, &ImageLibraryPresenter::Timer_gifTimer);
}

ImageLibraryPresenter::~ImageLibraryPresenter() {
  CancelJobs();
  pool_.waitForDone();
}

QString ImageLibraryPresenter::CategoryFolder(int category) {
  // The user folder is returned as it is; any other value is clamped into 0..9, so category -3
  // gives the first folder.
  if (category == kUserCategory) return ProgramPaths::UserExampleDir() + QLatin1Char('/');
  const QStringList names = LibraryCategoryNames();
  return ProgramPaths::ExampleDir() + QLatin1Char('/') + names.value(std::clamp(category, 0, 9)) +
         QLatin1Char('/');
}

int ImageLibraryPresenter::StripWidth() const {
  return files_.isEmpty() ? kLibraryViewWidth : LibraryStripWidth(static_cast<int>(files_.size()));
}

int ImageLibraryPresenter::PaintBoxWidth() const {
  return LibraryPaintBoxWidth(static_cast<int>(files_.size()));
}

QImage ImageLibraryPresenter::Cell(int i) const {
  return i >= 0 && static_cast<std::size_t>(i) < cells_.size() ? cells_[static_cast<std::size_t>(i)]
                                                               : QImage();
}

QImage ImageLibraryPresenter::PaintStrip(const QRect& area) const {
  QImage out(area.size(), QImage::Format_RGB32);
  out.fill(Qt::white);
  if (area.isEmpty()) return out;
  // first and last bound the cells that can overlap the area; a cell partly outside is still drawn
  // and the painter clips it. last stays below cells_.size(), so with no cells it is -1 and the
  // loop draws nothing.
  const int first = std::max(0, (area.left() - kLibraryCellLeft - kLibraryCell) / kLibraryPitch);
  const int last =
      std::min(static_cast<int>(cells_.size()) - 1, (area.right() - kLibraryCellLeft) / kLibraryPitch);
  QPainter p(&out);
  for (int i = first; i <= last; ++i) {
    const QImage& cell = cells_[static_cast<std::size_t>(i)];
    if (!cell.isNull()) p.drawImage(LibraryCellX(i) - area.left(), kLibraryCellTop - area.top(), cell);
  }
  // The painter is ended before the frame is blended, because the blend writes the pixels of out
  // directly.
  p.end();
  if (selection_ >= 0 && selection_ < static_cast<int>(files_.size()))
    BlendSelectionFrame(out, MarkerPicture(), MarkerMask(), 100, LibraryCellX(selection_) - area.left(),
                        kLibraryCellTop - area.top());
  return out;
}

void ImageLibraryPresenter::Repaint() {
  if (view_) view_->ShowStrip(PaintBoxWidth());
}

// ------------------------------------------------------------------ categories and scanning

void ImageLibraryPresenter::FormActivate() {
  CategoryClick(0);
}

void ImageLibraryPresenter::FormClose() {
  CancelJobs();
}

void ImageLibraryPresenter::CategoryClick(int category) {
  category_ = std::clamp(category, 0, kLibraryCategoryCount - 1);
  // The user folder is made on entry, so the scan and a later copy into it have a folder to use.
  if (category_ == kUserCategory) QDir().mkpath(ProgramPaths::UserExampleDir());
  folder_ = CategoryFolder(category_);
  if (view_) view_->SetCategory(category_);
  Scan();
}

void ImageLibraryPresenter::Scan() {
  // Cancelling first makes any result still queued from the previous folder stale before files_
  // changes under it.
  CancelJobs();
  if (view_) view_->SetStripScroll(0);
  files_.clear();
  // The files of the folder in name order (hidden ones too, folders not), the pictures the
  // library accepts by their extension.
  const QFileInfoList entries =
      QDir(folder_).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& e : entries)
    if (IsAcceptedPicture(e.fileName())) files_ << e.absoluteFilePath();
  // One null cell per file; each arriving thumbnail fills the next cell in order, tracked by
  // nextCell_.
  cells_.assign(static_cast<std::size_t>(files_.size()), QImage());
  nextCell_ = 0;
  if (files_.isEmpty()) {
    selection_ = -1;
    Repaint();
    // With no files no job starts, so the finished signal must be sent here or it would never
    // come.
    emit ThumbnailsFinished();
    return;
  }
  selection_ = 0;
  Repaint();
  StartThumbnails();
  StartAnimation();
}

void ImageLibraryPresenter::CancelJobs() {
  // The flag is shared with the running worker, which checks it before each picture; dropping the
  // presenter's pointer still leaves the worker its own copy.
  if (thumbCancel_) thumbCancel_->store(true);
  thumbCancel_.reset();
  // Raising the generation makes results that were posted but not yet delivered fail the check in
  // OnThumbnail.
  ++thumbGeneration_;
  thumbnailsPending_ = false;
  StopAnimation();
}

void ImageLibraryPresenter::StartThumbnails() {
  thumbCancel_ = std::make_shared<std::atomic<bool>>(false);
  thumbnailsPending_ = true;
  const int generation = ++thumbGeneration_;
  // The worker reads its own copy of the list, so removals in OnThumbnail do not change what it
  // reads.
  const QStringList files = files_;
  auto cancel = thumbCancel_;
  pool_.start(Handover([this, files, cancel, generation] {
    for (const QString& path : files) {
      if (cancel->load()) return;
      const QImage cell = ReadThumbnail(path);
      // One result is posted per file, in list order, and the queued calls run in this object's
      // thread in that order, which is why OnThumbnail needs no index.
      QMetaObject::invokeMethod(this, Handover([this, generation, cell] { OnThumbnail(generation, cell); }),
                                Qt::QueuedConnection);
    }
  }));
}

void ImageLibraryPresenter::OnThumbnail(int generation, const QImage& cell) {
  if (generation != thumbGeneration_ || nextCell_ >= static_cast<int>(files_.size())) return;
  const std::size_t at = static_cast<std::size_t>(nextCell_);
  if (cell.isNull()) {
    // A picture that does not read is left out; the cells after it close up.
    const bool selected = nextCell_ == selection_;
    files_.removeAt(nextCell_);
    cells_.erase(cells_.begin() + static_cast<std::ptrdiff_t>(at));
    if (selection_ > nextCell_) --selection_;
    if (selection_ >= static_cast<int>(files_.size())) selection_ = static_cast<int>(files_.size()) - 1;
    if (selected) StartAnimation();
  } else {
    // nextCell_ advances only on success; after a drop, the next result belongs to the same index.
    cells_[at] = cell;
    ++nextCell_;
  }
  Repaint();
  if (nextCell_ >= static_cast<int>(files_.size())) {
    thumbnailsPending_ = false;
    emit ThumbnailsFinished();
  }
}

// ------------------------------------------------------------------ the selected animation

void ImageLibraryPresenter::StopAnimation() {
  gifTimer_.stop();
  if (animCancel_) animCancel_->store(true);
  animCancel_.reset();
  // This makes a frame list already posted by an earlier job fail the check in OnAnimation.
  ++animGeneration_;
  animPath_.clear();
  animFrames_.clear();
  animDelaysMs_.clear();
  animIndex_ = 0;
  animPending_ = false;
}

void ImageLibraryPresenter::StartAnimation() {
  StopAnimation();
  if (selection_ < 0 || selection_ >= static_cast<int>(files_.size())) return;
  animPath_ = files_[selection_];
  animCancel_ = std::make_shared<std::atomic<bool>>(false);
  // StopAnimation has already raised the generation, so its current value is captured without
  // another increment.
  const int generation = animGeneration_;
  const QString path = animPath_;
  auto cancel = animCancel_;
  animPending_ = true;
  pool_.start(Handover([this, path, cancel, generation] {
    auto animation = std::make_shared<Animation>();
    PictureReader reader;
    PictureFrame frame;
    // A still picture (fewer than 2 frames) skips the loop and posts an empty animation, so
    // AnimationRead still fires.
    if (reader.ReadFrame(path, 0, frame) && frame.FrameCount >= 2) {
      const int count = std::min(frame.FrameCount, kMaxLibraryAnimationFrames);
      for (int k = 0; k < count && !cancel->load(); ++k) {
        // Frame 0 is already in frame from the first read; a later read that fails ends the list
        // with the frames read so far.
        if (k > 0 && !reader.ReadFrame(path, k, frame)) break;
        animation->frames.push_back(CellPicture(frame.Picture));
        // The delay is kept in hundredths of a second; times 10 gives milliseconds, so 5 becomes
        // 50 ms.
        animation->delaysMs.push_back(frame.DelayCs * 10);
      }
    }
    // A cancelled job posts nothing; the StopAnimation that cancelled it has already cleared
    // animPending_.
    if (cancel->load()) return;
    QMetaObject::invokeMethod(
        this, Handover([this, generation, path, animation] { OnAnimation(generation, path, *animation); }),
        Qt::QueuedConnection);
  }));
}

void ImageLibraryPresenter::OnAnimation(int generation, const QString& path, const Animation& animation) {
  if (generation != animGeneration_ || path != animPath_) return;
  animPending_ = false;
  // A single frame is not played; a read that broke after frame 0 leaves the cell as its
  // thumbnail.
  if (animation.frames.size() >= 2) {
    animFrames_ = animation.frames;
    animDelaysMs_ = animation.delaysMs;
    animIndex_ = 0;
    // Calling the tick directly draws frame 0 now and arms the timer with that frame's delay.
    Timer_gifTimer();
  }
  emit AnimationRead();
}

void ImageLibraryPresenter::Timer_gifTimer() {
  if (animFrames_.empty()) return;
  // The selection moved (a picture before it was dropped, or another was picked): the frame
  // drawn last stays in its cell.
  if (selection_ < 0 || selection_ >= static_cast<int>(files_.size()) || files_[selection_] != animPath_) {
    gifTimer_.stop();
    return;
  }
  const std::size_t k = static_cast<std::size_t>(animIndex_);
  // The frame replaces the selected cell itself, so PaintStrip needs no separate case for
  // animation.
  cells_[static_cast<std::size_t>(selection_)] = animFrames_[k];
  // Example: three frames of 100, 50 and 100 ms show frame 0 for 100 ms, frame 1 for 50 ms and
  // frame 2 for 100 ms, then wrap back to 0.
  animIndex_ = static_cast<int>((k + 1) % animFrames_.size());
  // Each frame stays for its own delay.
  gifTimer_.start(animDelaysMs_[k]);
  Repaint();
}

// ------------------------------------------------------------------ mouse and buttons

void ImageLibraryPresenter::paintbox1MouseDown(int x, Qt::MouseButton button) {
  if (button == Qt::RightButton) return;
  const int i = LibraryCellAt(x);
  if (i < 0 || i >= static_cast<int>(files_.size())) return;
  selection_ = i;
  Repaint();
  // Clicking the selected picture again reads its frames afresh and restarts them from the first.
  StartAnimation();
}

void ImageLibraryPresenter::paintbox1DblClick() {
  if (selection_ < 0 || selection_ >= static_cast<int>(files_.size())) return;
  state_.ChosenPicturePath = files_[selection_];
  if (view_) view_->CloseWindow();
}

void ImageLibraryPresenter::ok_BUTTONClick() {
  // With nothing selected, OK closes without touching ChosenPicturePath, just as Cancel does.
  if (selection_ >= 0 && selection_ < static_cast<int>(files_.size()))
    state_.ChosenPicturePath = files_[selection_];
  if (view_) view_->CloseWindow();
}

void ImageLibraryPresenter::cancel_buttonClick() {
  if (view_) view_->CloseWindow();
}

void ImageLibraryPresenter::browse_buttonClick() {
  if (!view_) return;
  const QString chosen = view_->ChoosePictureToAdd();
  if (chosen.isEmpty()) return;
  // The switch and rescan happen before the file is checked, so a refused file still leaves the
  // user category shown.
  CategoryClick(kUserCategory);
  const QString suffix = QFileInfo(chosen).suffix();
  const QString extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
  // Only what the library can show is copied: a file of another kind, or one that does not read
  // as a picture, would lie in the folder unseen.
  PictureReader reader;
  PictureFrame frame;
  // IsAcceptedPicture judges by the name and ReadFrame by the content; both must pass.
  if (!IsAcceptedPicture(chosen) || !reader.ReadFrame(chosen, 0, frame)) {
    view_->ShowNotAdded(chosen);
    return;
  }
  const QDir dir(folder_);
  const QString name =
      NextUserPictureName(static_cast<int>(files_.size()) + 1, extension,
                          [&](const QString& n) { return QFileInfo::exists(dir.filePath(n)); });
  // QFile::copy does not overwrite an existing file, so a name already taken also ends with the
  // not-added message.
  if (!QFile::copy(chosen, dir.filePath(name))) {
    view_->ShowNotAdded(chosen);
    return;
  }
  Scan();
  // The strip is scrolled to its right end, a position the view clamps.
  view_->SetStripScroll(INT_MAX);
  Repaint();
}

void ImageLibraryPresenter::del_buttonClick() {
  // The confirmation comes before the selection check, so the question is asked even when nothing
  // is selected.
  if (!view_ || !view_->ConfirmDelete()) return;
  if (selection_ < 0 || selection_ >= static_cast<int>(files_.size())) return;
  // Scan resets the scroll to 0, so the position is saved here and put back afterwards.
  const int scroll = view_->StripScroll();
  // A file that cannot be removed stays listed: the list is read from the folder again.
  QFile::remove(files_[selection_]);
  Scan();
  view_->SetStripScroll(scroll);
}
