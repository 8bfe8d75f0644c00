#include "prefs/ui/TUpdata_form.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "prefs/UpdateController.h"

namespace {
constexpr int kGaugeSteps = 10000;  // the bar's own range; the byte counts may exceed an int
}

TUpdata_form::TUpdata_form(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Update"));
  setObjectName(QStringLiteral("TUpdata_form"));
  Label6 = new QLabel(tr("Updating ..."), this);
  Label1 = new QLabel(QStringLiteral("[1/1]"), this);
  Gauge1 = new QProgressBar(this);
  Gauge1->setRange(0, kGaugeSteps);
  Gauge1->setValue(0);
  Gauge1->setFormat(QStringLiteral("0 %"));
  Gauge1->setTextVisible(true);
  Gauge1->setAccessibleName(tr("Download progress"));
  CANCEL_BUTTON = new QPushButton(tr("Cancel"), this);
  CANCEL_BUTTON->setAutoDefault(false);
  Button_OK = new QPushButton(tr("Download Now"), this);
  Button_OK->setVisible(false);

  auto* top = new QHBoxLayout;
  top->addWidget(Label6);
  top->addStretch();
  top->addWidget(Label1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button_OK);
  buttons->addWidget(CANCEL_BUTTON);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Gauge1);
  layout->addLayout(buttons);
  setMinimumWidth(360);

  Timer1.setInterval(500);
  Timer1.setSingleShot(true);
  connect(&Timer1, &QTimer::timeout, this, &TUpdata_form::Timer1Timer);
  connect(Button_OK, &QPushButton::clicked, this, &TUpdata_form::Button_OKClick);
  connect(CANCEL_BUTTON, &QPushButton::clicked, this, &TUpdata_form::CANCEL_BUTTONClick);
}

void TUpdata_form::Prepare(int fileCount) {
  Label1->setText(UpdateController::CounterText(0, fileCount));
  SetGauge(0, 0, UpdateController::GaugeText(0, 1));
}

void TUpdata_form::SetCounter(const QString& text) {
  Label1->setText(text);
}

void TUpdata_form::SetGauge(qint64 value, qint64 maximum, const QString& text) {
  Gauge1->setValue(maximum > 0 ? int(double(value) / double(maximum) * kGaugeSteps) : 0);
  Gauge1->setFormat(text);
}

void TUpdata_form::CloseFromController() {
  Timer1.stop();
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
  Timer1.stop();
  Button_OKClick();
}

void TUpdata_form::Button_OKClick() {
  Button_OK->setEnabled(false);
  if (controller_) controller_->StartDownload();
}

void TUpdata_form::CANCEL_BUTTONClick() {
  if (controller_) controller_->CancelDownload();  // closes the window through the view when it stops
}

// The close box and Escape: the same as Cancel; the window stays while the update goes on.
void TUpdata_form::closeEvent(QCloseEvent* event) {
  if (!closingFromController_ && controller_ && !controller_->CancelDownload()) {
    event->ignore();
    return;
  }
  // QDialog's own close handling would call reject() again; accepting is enough to hide.
  Timer1.stop();
  FormClose();
  event->accept();
}

void TUpdata_form::reject() {
  close();
}

void TUpdata_form::FormClose() {
  Button_OK->setEnabled(true);
}
