#pragma once

// One of the effect dialog's two views (Image32, Image): a picture centred on black, at its own
// size. Screen readers see a picture with the view's name.

#include <QImage>
#include <QWidget>

class PictureView : public QWidget {
  Q_OBJECT

 public:
  PictureView(const QString& objectName, const QString& accessibleName, QSize size,
              QWidget* parent = nullptr);

  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }
  // What the view shows now, at its own size.
  QImage Shown() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};
