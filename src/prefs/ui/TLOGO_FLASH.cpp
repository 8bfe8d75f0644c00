/*
 * Shows the splash as a frameless modal dialog whose opacity SplashFader decides. Timer1 ticks the
 * fade and Timer2 the hold, and syncTimers starts or stops each to match fader_.Running() after
 * every step. Fade ticks and mouse clicks return a Step. Its opacity, on a 0–255 scale, is applied
 * and recorded, and its Close flag closes the dialog. The wait cursor pushed on show is restored
 * when the dialog hides.
 */
#include "prefs/ui/TLOGO_FLASH.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

#include "app/ui/widgets/Skin.h"
#include "app/ui/widgets/SkinnedDialog.h"
#include "prefs/ProgramVersion.h"

namespace {
constexpr int kWidth = 420;
constexpr int kHeight = 160;
}  // namespace

TLOGO_FLASH::TLOGO_FLASH(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TLOGO_FLASH"));
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setFixedSize(kWidth, kHeight);
  // Starts fully transparent; only the fade steps raise the opacity.
  setWindowOpacity(0.0);
  setAccessibleName(QStringLiteral("Stampwise"));
  Image1 = new QLabel(this);
  Image1->setGeometry(0, 0, kWidth, kHeight);
  // Presses and releases on the picture are caught by eventFilter and handed to the fader.
  Image1->installEventFilter(this);
  Image1->setAccessibleName(tr("Stampwise is starting"));
  Timer1.setInterval(SplashFader::kFadeIntervalMs);
  Timer2.setInterval(SplashFader::kHoldMs);
  connect(&Timer1, &QTimer::timeout, this, &TLOGO_FLASH::Timer1Timer);
  connect(&Timer2, &QTimer::timeout, this, &TLOGO_FLASH::Timer2Timer);
}

QImage TLOGO_FLASH::Picture(qreal dpr) {
  // The image is sized in device pixels while painting stays in logical units; at ratio 2, 420×160
  // becomes 840×320.
  QImage img(static_cast<int>(kWidth * dpr), static_cast<int>(kHeight * dpr), QImage::Format_RGB32);
  img.setDevicePixelRatio(dpr);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  Skin::PaintWindowBackground(p, QRectF(0, 0, kWidth, kHeight));
  p.setPen(QPen(Skin::AccentColor().darker(140), 2));
  p.drawRect(QRectF(1, 1, kWidth - 2, kHeight - 2));
  Skin::PaintLogo(p, QRectF(30, 34, 360, 64));
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(13);
  p.setFont(f);
  p.setPen(Skin::DimTextColor());
  p.drawText(QRectF(30, 112, 360, 20), Qt::AlignLeft | Qt::AlignVCenter,
             QApplication::translate("TLOGO_FLASH", "Video watermarking") + QStringLiteral("   ") +
                 QApplication::translate("TLOGO_FLASH", "Version %1").arg(ProgramVersion()));
  return img;
}

void TLOGO_FLASH::ShowSplash() {
  CentreOnScreen(this);
  // exec blocks in a local event loop until a fader step closes the dialog or Escape dismisses it.
  exec();
}

void TLOGO_FLASH::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Drawn at show time with the window's own pixel ratio, so the picture matches the screen the
  // dialog opens on.
  Image1->setPixmap(QPixmap::fromImage(Picture(devicePixelRatioF())));
  FormShow();
}

void TLOGO_FLASH::FormShow() {
  // The flag keeps the override cursor pushed at most once, so the single restore in hideEvent
  // balances it.
  if (!waitCursor_) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waitCursor_ = true;
  }
  fader_.Show();
  syncTimers();
}

void TLOGO_FLASH::apply(const SplashFader::Step& step) {
  if (step.Opacity) {
    opacities_.push_back(*step.Opacity);
    setWindowOpacity(*step.Opacity / 255.0);
  }
  syncTimers();
  if (step.Close) close();
}

void TLOGO_FLASH::syncTimers() {
  const bool fade = fader_.Running() == SplashFader::Timer::Fade;
  const bool hold = fader_.Running() == SplashFader::Timer::Hold;
  if (fade && !Timer1.isActive()) Timer1.start();
  // Each timer runs only in its own phase. start is skipped while a timer is active so its
  // interval is not restarted.
  if (!fade) Timer1.stop();
  if (hold && !Timer2.isActive()) Timer2.start();
  if (!hold) Timer2.stop();
}

void TLOGO_FLASH::Timer1Timer() {
  apply(fader_.FadeTick());
}

void TLOGO_FLASH::Timer2Timer() {
  fader_.HoldTick();
  // HoldTick gives nothing to apply; only the running timer may change, for example from hold to
  // fade.
  syncTimers();
}

void TLOGO_FLASH::Image1Mouse() {
  apply(fader_.Mouse());
}

bool TLOGO_FLASH::eventFilter(QObject* watched, QEvent* e) {
  // Both press and release are consumed and passed on, so one click makes two Mouse calls on the
  // fader.
  if (watched == Image1 &&
      (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease)) {
    Image1Mouse();
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

void TLOGO_FLASH::hideEvent(QHideEvent* e) {
  // FormClose (also when Escape dismisses the splash): the normal pointer again.
  Timer1.stop();
  Timer2.stop();
  if (waitCursor_) {
    QApplication::restoreOverrideCursor();
    waitCursor_ = false;
  }
  QDialog::hideEvent(e);
}
