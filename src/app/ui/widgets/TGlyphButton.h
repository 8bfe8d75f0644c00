#pragma once

// TGlyphButton: the picture button of every window. It paints one of four equal-width frames of
// its picture strip (normal, under the mouse, pressed, disabled), optionally cross-fades between
// the first two, and draws an optional caption (MYText) over the frame. The picture is either a
// fixed strip (SetPicture) or drawn by a function for the button's size and the screen's pixel
// ratio (SetArt), so it stays crisp at any scale.
//
// Screen readers see a push button named after its accessible name, MYText or hint (in that
// order) that can be pressed; Space and Return press it while it has the focus.

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "app/core/GlyphButtonState.h"

class TGlyphButton : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString MYText READ MYText WRITE SetMYText)
  Q_PROPERTY(bool Ani READ Ani WRITE SetAni)
  Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)

 public:
  // Draws a strip of four frames, each `frame` logical pixels, at the pixel ratio `dpr`.
  using ArtFunction = std::function<QImage(QSize frame, qreal dpr)>;

  explicit TGlyphButton(QWidget* parent = nullptr);  // 105 x 105

  // A fixed strip of four frames side by side (its device pixel ratio is honoured).
  void SetPicture(const QImage& strip);
  // Art drawn for the current size and pixel ratio, redrawn when either changes.
  void SetArt(ArtFunction art);
  // The strip in use (drawn on demand for art).
  QImage Picture() const;

  bool Ani() const { return state_.Ani(); }
  void SetAni(bool on);
  QString MYText() const { return text_; }
  void SetMYText(const QString& text);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool on) { showHint_ = on; }
  // The hint: the tool tip (shown while ShowHint is set) and the accessible description.
  QString Hint() const { return toolTip(); }
  void SetHint(const QString& hint);

  // What the button shows now (for tests and the accessibility layer).
  GlyphButtonState::Look CurrentLook() const { return state_.Current(); }
  // The name screen readers use: accessible name, else MYText, else the hint.
  QString SpokenName() const;
  // Presses the button as a click would (nothing while it is disabled or hidden).
  void Click();

  QSize sizeHint() const override { return size(); }

 signals:
  void clicked();
  void mouseDown(Qt::MouseButton button);
  void mouseUp(Qt::MouseButton button);
  void mouseEntered();
  void mouseLeft();

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void fadeTick();
  void ensureStrip() const;
  QImage frameImage(GlyphFrame frame) const;

  GlyphButtonState state_;
  QTimer fadeTimer_;
  QString text_;
  bool showHint_ = true;
  ArtFunction art_;
  mutable QImage strip_;  // four frames; drawn from art_ when stale
  mutable QSize stripFor_;
  mutable qreal stripDpr_ = 0;
};
