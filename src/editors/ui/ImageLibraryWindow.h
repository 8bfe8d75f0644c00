#pragma once

// Twatermark_browse, "Browse": the watermark image library window. The category buttons in a row
// at the top, the strip of thumbnails in its scroll box, and the add, delete, OK and Cancel
// buttons; every event goes to the library's presenter, which decides.

#include "editors/ImageLibraryPresenter.h"

#include "app/ui/widgets/SkinnedDialog.h"

class QScrollArea;
class TGlyphButton;

// paintbox1: the strip, painted from the presenter over the part that shows.
class LibraryStrip : public QWidget {
  Q_OBJECT

 public:
  LibraryStrip(ImageLibraryPresenter& presenter, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ImageLibraryPresenter& presenter_;
};

class ImageLibraryWindow : public SkinnedDialog, public ImageLibraryView {
  Q_OBJECT

 public:
  // The presenter outlives the window.
  explicit ImageLibraryWindow(ImageLibraryPresenter& presenter, QWidget* parent = nullptr);
  ~ImageLibraryWindow() override;

  ImageLibraryPresenter& Presenter() { return presenter_; }

  // The category buttons in presenter order: GlyphButton1 ... GlyphButton9, GlyphButton0 (animated)
  // and GlyphButton10 (the user's).
  TGlyphButton* CategoryButtons[kLibraryCategoryCount];
  QScrollArea* ScrollBox1;
  LibraryStrip* paintbox1;
  TGlyphButton* browse_button;
  TGlyphButton* del_button;
  TGlyphButton* ok_BUTTON;
  TGlyphButton* cancel_button;

  // --- ImageLibraryView
  void SetCategory(int category) override;
  void ShowStrip(int paintBoxWidth) override;
  int StripScroll() const override;
  void SetStripScroll(int position) override;
  bool ConfirmDelete() override;
  QString ChoosePictureToAdd() override;
  void ShowNotAdded(const QString& fileName) override;
  void CloseWindow() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  ImageLibraryPresenter& presenter_;
};
