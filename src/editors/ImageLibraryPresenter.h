#pragma once

// ImageLibraryPresenter: the watermark image library (Twatermark_browse) without its window.
// It lists the pictures of one category folder as a strip of thumbnails, animates the selected
// one when it is animated (each frame for its own delay), adds the user's own pictures by copying
// them into the user category, deletes pictures and hands back the chosen path in the editor
// state's ChosenPicturePath.
//
// The supplied categories are folders under ProgramPaths::ExampleDir(); the user's category is
// ProgramPaths::UserExampleDir(), made when it is entered. The folders are the library's only
// store.
//
// Threads: the window's thread owns everything here. Thumbnails and the frames of an animation are
// read on a private pool of two worker threads (one job each, low priority) and come back in order
// through queued calls, so the window shows at once and never waits for a picture; a rescan or a
// new selection cancels the jobs it replaces, and the destructor waits for them.

#include "editors/EditorState.h"

#include <QImage>
#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>
#include <vector>

// The categories in the order of their buttons: the ten supplied ones, then the user's.
QStringList LibraryCategoryNames();
inline constexpr int kLibraryCategoryCount = 11;
inline constexpr int kUserCategory = 10;

// An animation caps at this many frames (its thumbnail plays the first ones).
inline constexpr int kMaxLibraryAnimationFrames = 1000;

class ImageLibraryView {
 public:
  virtual ~ImageLibraryView() = default;
  // The category whose button is disabled; the other buttons are enabled.
  virtual void SetCategory(int category) = 0;
  // The strip changed: its paint box is paintBoxWidth wide and shows PaintStrip again.
  virtual void ShowStrip(int paintBoxWidth) = 0;
  virtual int StripScroll() const = 0;
  // The scroll bar clamps the position (a large value scrolls to the right end).
  virtual void SetStripScroll(int position) = 0;
  // "Are you sure delete the image watermark?" under "Tips", Yes and No; true for Yes.
  virtual bool ConfirmDelete() = 0;
  // The open-picture dialog ("Load Watermark."); the chosen file, empty when cancelled.
  virtual QString ChoosePictureToAdd() = 0;
  // The chosen file is no picture the library can show (or could not be copied).
  virtual void ShowNotAdded(const QString& fileName) = 0;
  virtual void CloseWindow() = 0;
};

class ImageLibraryPresenter : public QObject {
  Q_OBJECT

 public:
  // state outlives the presenter; its ChosenPicturePath is the library's result.
  explicit ImageLibraryPresenter(EditorState& state, QObject* parent = nullptr);
  ~ImageLibraryPresenter() override;

  void SetView(ImageLibraryView* view) { view_ = view; }

  // The folder of a category, ending in "/".
  static QString CategoryFolder(int category);

  int Category() const { return category_; }
  QString LibraryFolder() const { return folder_; }
  // The pictures shown, in strip order (full paths).
  const QStringList& LibraryFiles() const { return files_; }
  int LibrarySelection() const { return selection_; }
  int StripWidth() const;
  int PaintBoxWidth() const;
  // The strip over area (paint box coordinates): the thumbnails on white, the selection frame on
  // the selected cell.
  QImage PaintStrip(const QRect& area) const;
  // The thumbnail of picture i as drawn into its cell now (null: not read yet).
  QImage Cell(int i) const;
  // Thumbnails still being read.
  bool ThumbnailsPending() const { return thumbnailsPending_; }
  // The selected picture's animation: its frames as read (0 while none plays), the frame the
  // next tick draws and how long the frame drawn last stays.
  // The selected picture's frames are still being read.
  bool AnimationPending() const { return animPending_; }
  int AnimationFrameCount() const { return static_cast<int>(animFrames_.size()); }
  int NextAnimationFrame() const { return animIndex_; }
  int GifTimerInterval() const { return gifTimer_.interval(); }
  bool GifTimerActive() const { return gifTimer_.isActive(); }

  // --- handlers
  void FormActivate();  // opens on the first category with its first picture selected
  void FormClose();
  // GlyphButton1 ... GlyphButton9 are categories 0..8, GlyphButton0 is 9, GlyphButton10 the user's.
  void CategoryClick(int category);
  void Scan();
  void paintbox1MouseDown(int x, Qt::MouseButton button);
  void paintbox1DblClick();
  void Timer_gifTimer();
  void browse_buttonClick();
  void del_buttonClick();
  void ok_BUTTONClick();
  void cancel_buttonClick();

 signals:
  // Every picture of the scan has its thumbnail or was dropped.
  void ThumbnailsFinished();
  // The selected picture's frames were read (whether or not it is animated).
  void AnimationRead();

 private:
  struct Animation {
    std::vector<QImage> frames;  // cells, as the strip shows them
    std::vector<int> delaysMs;
  };
  void CancelJobs();
  void StartThumbnails();
  void OnThumbnail(int generation, const QImage& cell);
  void StartAnimation();
  void OnAnimation(int generation, const QString& path, const Animation& animation);
  void StopAnimation();
  void Repaint();

  EditorState& state_;
  ImageLibraryView* view_ = nullptr;
  QThreadPool pool_;
  int category_ = 0;
  QString folder_;
  QStringList files_;
  std::vector<QImage> cells_;
  int selection_ = -1;
  // Thumbnails: the job's generation and where its next result goes.
  int thumbGeneration_ = 0;
  int nextCell_ = 0;
  bool thumbnailsPending_ = false;
  std::shared_ptr<std::atomic<bool>> thumbCancel_;
  // Animation of the selected picture.
  int animGeneration_ = 0;
  QString animPath_;
  std::vector<QImage> animFrames_;
  std::vector<int> animDelaysMs_;
  int animIndex_ = 0;
  bool animPending_ = false;
  std::shared_ptr<std::atomic<bool>> animCancel_;
  QTimer gifTimer_;  // Timer_gif
};
