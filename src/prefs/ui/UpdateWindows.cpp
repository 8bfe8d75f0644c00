/*
 * Serves the UpdateController through Qt: message boxes, the desktop browser, the override cursor
 * and the TUpdata_form window. The constructor creates the form, then the controller with this
 * object as its view, then gives the controller to the form. The destructor undoes these steps in
 * reverse order.
 */
#include "prefs/ui/UpdateWindows.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QWidget>

#include "prefs/ui/TUpdata_form.h"

UpdateWindows::UpdateWindows(QWidget* parent, UpdateOptions options)
    : QObject(parent), parent_(parent), form_(new TUpdata_form(parent)) {
  form_->setWindowModality(Qt::ApplicationModal);
  controller_ = std::make_unique<UpdateController>(*this, std::move(options));
  form_->SetController(controller_.get());
}

UpdateWindows::~UpdateWindows() {
  // Lifts any wait cursor this object pushed, and detaches the form before the controller is
  // destroyed, so no form handler reaches a deleted controller.
  SetWaiting(false);
  form_->SetController(nullptr);
  controller_.reset();
  // form_ is a QPointer, so if the parent has already destroyed the form it is null here and the
  // delete does nothing.
  delete form_.data();
}

QWidget* UpdateWindows::dialogParent() const {
  // The active modal window comes first, then the active window, and parent_ last; if that too is
  // gone, the box opens without a parent.
  if (QWidget* active = QApplication::activeModalWidget()) return active;
  if (QWidget* active = QApplication::activeWindow()) return active;
  return parent_;
}

void UpdateWindows::ShowTips(const QString& text) {
  const bool wasWaiting = waiting_;
  // The wait cursor is lifted while the box is open and put back afterwards to its earlier state.
  SetWaiting(false);
  QMessageBox box(QMessageBox::Information, tr("Tips"), text, QMessageBox::Ok, dialogParent());
  box.exec();
  SetWaiting(wasWaiting);
}

bool UpdateWindows::AskTips(const QString& text) {
  const bool wasWaiting = waiting_;
  SetWaiting(false);
  QMessageBox box(QMessageBox::Question, tr("Tips"), text, QMessageBox::Ok | QMessageBox::Cancel,
                  dialogParent());
  box.setDefaultButton(QMessageBox::Ok);
  const int answer = box.exec();
  SetWaiting(wasWaiting);
  return answer != QMessageBox::Cancel;
}

void UpdateWindows::OpenUrl(const QUrl& url) {
  QDesktopServices::openUrl(url);
}

void UpdateWindows::SetWaiting(bool waiting) {
  // Qt stacks override cursors, so this guard keeps every setOverrideCursor matched by exactly one
  // restoreOverrideCursor.
  if (waiting == waiting_) return;
  waiting_ = waiting;
  if (waiting)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void UpdateWindows::ShowUpdateWindow(int fileCount) {
  form_->Prepare(fileCount);
  CentreOnScreen(form_);
  form_->show();
  form_->raise();
  form_->activateWindow();
}

void UpdateWindows::SetCounter(const QString& text) {
  form_->SetCounter(text);
}

void UpdateWindows::SetGauge(qint64 value, qint64 maximum, const QString& text) {
  form_->SetGauge(value, maximum, text);
}

void UpdateWindows::CloseUpdateWindow() {
  form_->CloseFromController();
}
