/*
 * Shows the update window and relays its buttons to UpdateController, which in turn sets the
 * counter and gauge through SetCounter and SetGauge. On show, a 500 ms single-shot Timer1 presses
 * the hidden "Download Now" itself, so the download starts without a click. Cancel, the close box
 * and Escape all ask the controller to cancel. The window closes only when the controller agrees,
 * or when CloseFromController closes it with closingFromController_ set.
 */
#include "prefs/ui/TUpdata_form.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>

#include "app/ui/widgets/GlyphArt.h"
#include "app/ui/widgets/TGlyphButton.h"
#include "prefs/UpdateController.h"

namespace {
constexpr int kGaugeSteps = 10000;  // the bar's own range; the byte counts may exceed an int
}

TUpdata_form::TUpdata_form(QWidget* parent) : SkinnedDialog(parent) {
  setWindowTitle(tr("Update"));
  setObjectName(QStringLiteral("TUpdata_form"));
  setFixedSize(380, 150);
  Label6 = new QLabel(tr("Updating ..."), this);
  Label6->setGeometry(20, 16, 220, 24);
  Label1 = new QLabel(QStringLiteral("[1/1]"), this);
  Label1->setGeometry(240, 16, 120, 24);
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Gauge1 = new QProgressBar(this);
  Gauge1->setGeometry(20, 48, 340, 24);
  Gauge1->setRange(0, kGaugeSteps);
  Gauge1->setValue(0);
  Gauge1->setFormat(QStringLiteral("0 %"));
  Gauge1->setTextVisible(true);
  Gauge1->setAlignment(Qt::AlignCenter);
  Gauge1->setAccessibleName(tr("Download progress"));
  CANCEL_BUTTON = new TGlyphButton(this);
  CANCEL_BUTTON->setObjectName(QStringLiteral("CANCEL_BUTTON"));
  CANCEL_BUTTON->setGeometry(140, 96, 100, 34);
  GlyphArt::Dress(CANCEL_BUTTON, {GlyphArt::Icon::Cancel, tr("Cancel"), GlyphArt::Kind::Bar, false});
  Button_OK = new TGlyphButton(this);
  Button_OK->setObjectName(QStringLiteral("Button_OK"));
  Button_OK->setGeometry(20, 96, 110, 34);
  GlyphArt::Dress(Button_OK, {GlyphArt::Icon::Update, tr("Download Now"), GlyphArt::Kind::Bar, true});
  Button_OK->setVisible(false);

  Timer1.setInterval(500);
  Timer1.setSingleShot(true);
  connect(&Timer1, &QTimer::timeout, this, &TUpdata_form::Timer1Timer);
  connect(Button_OK, &TGlyphButton::clicked, this, &TUpdata_form::Button_OKClick);
  connect(CANCEL_BUTTON, &TGlyphButton::clicked, this, &TUpdata_form::CANCEL_BUTTONClick);
}

void TUpdata_form::Prepare(int fileCount) {
  Label1->setText(UpdateController::CounterText(0, fileCount));
  SetGauge(0, 0, UpdateController::GaugeText(0, 1));
}

void TUpdata_form::SetCounter(const QString& text) {
  Label1->setText(text);
}

void TUpdata_form::SetGauge(qint64 value, qint64 maximum, const QString& text) {
  // Bytes are scaled into the bar's 0..10000 range, so 37 of 100 bytes gives 3700. A zero or
  // negative maximum gives 0 instead of dividing by zero.
  Gauge1->setValue(maximum > 0 ? int(double(value) / double(maximum) * kGaugeSteps) : 0);
  Gauge1->setFormat(text);
}

void TUpdata_form::CloseFromController() {
  Timer1.stop();
  // The flag lets closeEvent skip asking the controller, which is already stopping; it is cleared
  // again once close returns.
  closingFromController_ = true;
  close();
  closingFromController_ = false;
}

void TUpdata_form::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TUpdata_form::FormShow() {
  Button_OK->setEnabled(true);
  Timer1.start();
}

void TUpdata_form::Timer1Timer() {
  // Stopped first so the automatic press happens only once per showing.
  Timer1.stop();
  Button_OKClick();
}

void TUpdata_form::Button_OKClick() {
  // The disabled button marks the download as started; FormShow and FormClose enable it again.
  Button_OK->setEnabled(false);
  if (controller_) controller_->StartDownload();
}

void TUpdata_form::CANCEL_BUTTONClick() {
  if (controller_) controller_->CancelDownload();  // closes the window through the view when it stops
}

// The close box and Escape: the same as Cancel; the window stays while the update goes on.
void TUpdata_form::closeEvent(QCloseEvent* event) {
  // CancelDownload's answer decides: when it returns false the close is ignored and the window
  // stays.
  if (!closingFromController_ && controller_ && !controller_->CancelDownload()) {
    event->ignore();
    return;
  }
  // QDialog's own close handling would call reject() again; accepting is enough to hide.
  Timer1.stop();
  FormClose();
  event->accept();
}

// Escape calls reject; routing it through close makes it pass the same cancel check as the close
// box.
void TUpdata_form::reject() {
  close();
}

void TUpdata_form::FormClose() {
  Button_OK->setEnabled(true);
}
