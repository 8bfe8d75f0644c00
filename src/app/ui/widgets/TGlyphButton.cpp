/*
 * A picture button that cuts its strip into equal-width frames and paints the one that
 * GlyphButtonState chooses, or a blend of the normal and hover frames while a fade runs. Mouse,
 * key and enable changes go to state_ first. fadeTimer_ runs only while state_.Fading(), and each
 * tick advances the state and repaints. Art functions are redrawn lazily through the mutable strip
 * cache when the size or pixel ratio changes. A factory installed once per process shows the
 * widget to assistive tools as a pressable button named by SpokenName.
 */
#include "app/ui/widgets/TGlyphButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <mutex>

namespace {

constexpr int kDefaultSize = 105;
constexpr int kTextPixelSize = 18;
// The caption's centre sits this many pixels left of the widget's middle. For example, with width
// 105 and a caption 40 pixels wide, x = 52 - 20 - 20 = 12.
constexpr int kTextLeftOfMiddle = 20;
// The top of the caption; the baseline is this value plus the font's ascent.
constexpr int kTextTop = 9;

// A push button for the accessibility bus: named after the caption or hint, pressable.
class GlyphButtonAccessible : public QAccessibleWidget {
 public:
  explicit GlyphButtonAccessible(TGlyphButton* b) : QAccessibleWidget(b, QAccessible::Button) {
    addControllingSignal(QStringLiteral("clicked()"));
  }
  // The static_cast holds because GlyphButtonFactory creates this interface only for TGlyphButton
  // objects.
  TGlyphButton* button() const { return static_cast<TGlyphButton*>(widget()); }
  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name:
        return button()->SpokenName();
      case QAccessible::Description:
        // Without an explicit accessible description, the hint (the tool tip) serves as the
        // description.
        return button()->accessibleDescription().isEmpty() ? button()->Hint()
                                                           : button()->accessibleDescription();
      default:
        return QAccessibleWidget::text(t);
    }
  }
  QStringList actionNames() const override {
    // A disabled button offers no action, and doAction also goes through Click, which checks the
    // enabled state again.
    return button()->isEnabled() ? QStringList{pressAction()} : QStringList{};
  }
  void doAction(const QString& action) override {
    if (action == pressAction()) button()->Click();
  }
};

// Matching is done on the class name. Any other class gets nullptr, so the remaining factories or
// Qt's defaults handle it.
QAccessibleInterface* GlyphButtonFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("TGlyphButton") && object && object->isWidgetType())
    return new GlyphButtonAccessible(static_cast<TGlyphButton*>(object));
  return nullptr;
}

}  // namespace

TGlyphButton::TGlyphButton(QWidget* parent) : QWidget(parent) {
  static std::once_flag once;
  // call_once installs the factory a single time, however many buttons are built.
  std::call_once(once, [] { QAccessible::installFactory(GlyphButtonFactory); });
  resize(kDefaultSize, kDefaultSize);
  setMouseTracking(true);
  // With TabFocus, only Tab gives the button focus, so a mouse click does not take it.
  setFocusPolicy(Qt::TabFocus);
  // Hover is tracked through enterEvent and leaveEvent feeding state_, not through hover repaints.
  setAttribute(Qt::WA_Hover, false);
  fadeTimer_.setInterval(kGlyphFadeTickMs);
  connect(&fadeTimer_, &QTimer::timeout, this, &TGlyphButton::fadeTick);
}

void TGlyphButton::SetPicture(const QImage& strip) {
  // Clearing art_ makes ensureStrip return early, so the fixed strip is never overwritten by drawn
  // art.
  art_ = nullptr;
  strip_ = strip;
  stripFor_ = QSize();
  update();
}

void TGlyphButton::SetArt(ArtFunction art) {
  art_ = std::move(art);
  // A null strip forces ensureStrip to draw the art on the next paint or Picture call.
  strip_ = QImage();
  update();
}

void TGlyphButton::ensureStrip() const {
  if (!art_) return;
  const qreal dpr = devicePixelRatioF();
  // The strip is redrawn only when it is null, the size has changed or the pixel ratio differs.
  if (!strip_.isNull() && stripFor_ == size() && qFuzzyCompare(stripDpr_, dpr)) return;
  strip_ = art_(size(), dpr);
  stripFor_ = size();
  stripDpr_ = dpr;
}

QImage TGlyphButton::Picture() const {
  ensureStrip();
  return strip_;
}

QImage TGlyphButton::frameImage(GlyphFrame frame) const {
  ensureStrip();
  if (strip_.isNull()) return {};
  // Integer division gives the frame width and drops any leftover columns. For example, a
  // 420-pixel strip of four frames gives 105, and frame 2 starts at x 210.
  const int w = strip_.width() / kGlyphFrameCount;
  QImage f = strip_.copy(static_cast<int>(frame) * w, 0, w, strip_.height());
  // The frame keeps the strip's pixel ratio.
  f.setDevicePixelRatio(strip_.devicePixelRatio());
  return f;
}

void TGlyphButton::SetAni(bool on) {
  state_.SetAni(on);
  // Turning the animation off can end a fade, so the timer is stopped once no fade remains.
  if (!state_.Fading()) fadeTimer_.stop();
  update();
}

void TGlyphButton::SetMYText(const QString& text) {
  text_ = text;
  update();
}

void TGlyphButton::SetHint(const QString& hint) {
  // The hint is stored only as the tool tip; Hint() reads it back, and the accessible description
  // is computed from it on demand.
  setToolTip(hint);
  if (QAccessible::isActive()) {
    QAccessibleEvent ev(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&ev);
  }
}

QString TGlyphButton::SpokenName() const {
  if (!accessibleName().isEmpty()) return accessibleName();
  if (!text_.isEmpty()) return text_;
  return toolTip();
}

void TGlyphButton::Click() {
  if (!isEnabled() || !isVisible()) return;
  emit clicked();
}

bool TGlyphButton::event(QEvent* e) {
  // Swallowing the ToolTip event hides the hint while ShowHint is off. The text is still kept for
  // the accessibility layer.
  if (e->type() == QEvent::ToolTip && !showHint_) return true;
  return QWidget::event(e);
}

void TGlyphButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const GlyphButtonState::Look look = state_.Current();
  // While blended, the normal and hover frames are mixed by look.Weight; otherwise the single
  // chosen frame is shown.
  QImage picture = look.Blended ? BlendGlyphFrames(frameImage(GlyphFrame::Normal),
                                                   frameImage(GlyphFrame::Hover), look.Weight)
                                : frameImage(look.Frame);
  if (!picture.isNull()) p.drawImage(rect(), picture);
  if (!text_.isEmpty()) {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(kTextPixelSize);
    f.setBold(true);
    p.setFont(f);
    // The caption turns white only when the button is enabled and hovered or pressed.
    const bool lit = state_.Hovered() || state_.Pressed();
    p.setPen(lit && isEnabled() ? QColor(255, 255, 255) : QColor(200, 200, 200));
    const QFontMetrics fm(f);
    const int x = width() / 2 - kTextLeftOfMiddle - fm.horizontalAdvance(text_) / 2;
    p.drawText(x, kTextTop + fm.ascent(), text_);
  }
  if (hasFocus()) {
    QPen pen(QColor(120, 220, 205), 1, Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The 2.5 inset keeps the one-pixel dotted ring inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 4, 4);
  }
}

void TGlyphButton::enterEvent(QEnterEvent* e) {
  state_.Enter();
  // Entering may begin a fade toward the hover frame, which the timer then drives.
  if (state_.Fading()) fadeTimer_.start();
  update();
  emit mouseEntered();
  QWidget::enterEvent(e);
}

void TGlyphButton::leaveEvent(QEvent* e) {
  state_.Leave();
  if (state_.Fading()) fadeTimer_.start();
  update();
  emit mouseLeft();
  QWidget::leaveEvent(e);
}

void TGlyphButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    state_.LeftDown();
    // Stopping the timer shows the pressed frame at once instead of finishing a fade.
    fadeTimer_.stop();
    update();
  }
  emit mouseDown(e->button());
}

void TGlyphButton::mouseReleaseEvent(QMouseEvent* e) {
  // The flag is read before LeftUp clears it.
  const bool wasPressed = state_.Pressed();
  if (e->button() == Qt::LeftButton) {
    state_.LeftUp();
    // A release outside the rectangle counts as leaving, so the hover look does not stay.
    if (!rect().contains(e->position().toPoint())) state_.Leave();
    if (state_.Fading()) fadeTimer_.start();
    update();
  }
  emit mouseUp(e->button());
  // A click needs a left press that began here and a release inside; mouseUp is emitted before
  // clicked.
  if (e->button() == Qt::LeftButton && wasPressed && rect().contains(e->position().toPoint())) Click();
}

void TGlyphButton::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    Click();
    return;
  }
  // Any other key goes to QWidget, so focus navigation still works.
  QWidget::keyPressEvent(e);
}

void TGlyphButton::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) {
    state_.SetEnabled(isEnabled());
    // A button re-enabled under the mouse gets no new enter event, so the hover state is restored
    // here.
    if (isEnabled() && underMouse()) state_.Enter();
    if (state_.Fading())
      fadeTimer_.start();
    else
      fadeTimer_.stop();
    update();
  }
  QWidget::changeEvent(e);
}

void TGlyphButton::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  update();
}

void TGlyphButton::fadeTick() {
  // The widget repaints only when a tick changed the look, and the timer stops as soon as the fade
  // ends.
  if (state_.Tick()) update();
  if (!state_.Fading()) fadeTimer_.stop();
}
