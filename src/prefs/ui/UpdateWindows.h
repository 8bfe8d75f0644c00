#pragma once

// The update check's windows: message boxes captioned "Tips", the browser, the wait pointer and
// the update window TUpdata_form, driven by one UpdateController that this object owns.
//
// The main window creates one at start and wires it:
//   UpdateWindows* updates = new UpdateWindows(mainWindow);
//   Help > "Check Update"     -> updates->Controller().CheckNow(true)
//   Options' Button_now       -> updates->Controller().CheckNow(optionsWindowVisible)
//   first show                -> updates->Controller().RunScheduledCheck()
//   Button_now enabled        <- !checking from UpdateController::CheckingChanged
//   UpdateController::QuitRequested -> close the main window (the updater has taken over)

#include <QObject>
#include <QPointer>

#include <memory>

#include "prefs/UpdateController.h"
#include "prefs/UpdateView.h"

class QWidget;
class TUpdata_form;

class UpdateWindows : public QObject, public UpdateView {
  Q_OBJECT
 public:
  // parent: the window message boxes belong to when no other window is active.
  explicit UpdateWindows(QWidget* parent, UpdateOptions options = {});
  ~UpdateWindows() override;

  UpdateController& Controller() { return *controller_; }
  TUpdata_form* UpdateWindow() const { return form_; }

  void ShowTips(const QString& text) override;
  bool AskTips(const QString& text) override;
  void OpenUrl(const QUrl& url) override;
  void SetWaiting(bool waiting) override;
  void ShowUpdateWindow(int fileCount) override;
  void SetCounter(const QString& text) override;
  void SetGauge(qint64 value, qint64 maximum, const QString& text) override;
  void CloseUpdateWindow() override;

 private:
  QWidget* dialogParent() const;

  QPointer<QWidget> parent_;
  QPointer<TUpdata_form> form_;  // owned (deleted with this object)
  std::unique_ptr<UpdateController> controller_;
  bool waiting_ = false;
};
