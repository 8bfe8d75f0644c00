#pragma once

#include "layers/Layer.h"

#include <QWidget>

// A colour swatch (the style dialog's Shape12, Shape43, Shape1; the shape editor's DRAW_COLOR and
// fill colours): shows a colour and reports a release of the mouse (or Space, Enter).
class ColorSwatch : public QWidget {
  Q_OBJECT

 public:
  ColorSwatch(const QString& objectName, const QString& accessibleName, QWidget* parent = nullptr);
  void SetColor(RgbColor color);
  RgbColor Color() const { return color_; }
  QSize sizeHint() const override { return QSize(40, 20); }

 signals:
  void Released(bool rightButton);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  RgbColor color_ = 0;
};
