#pragma once

#include <QString>
#include <QUrl>

// What the update check shows. The windows in prefs/ui implement it with message boxes and the
// update window TUpdata_form; the tests implement it with a recording view. Every call comes from
// the main thread, from UpdateController.
class UpdateView {
 public:
  virtual ~UpdateView() = default;

  // A message box captioned "Tips" with OK.
  virtual void ShowTips(const QString& text) = 0;
  // A question captioned "Tips" with OK and Cancel; true for OK (and for any answer but Cancel).
  virtual bool AskTips(const QString& text) = 0;
  // Opens a web address with the system's browser.
  virtual void OpenUrl(const QUrl& url) = 0;
  // The wait pointer while the manifest is fetched.
  virtual void SetWaiting(bool /*waiting*/) {}

  // The update window: shown centred and modal for fileCount files, its counter at "[1/n]". About
  // half a second later it calls UpdateController::StartDownload() (its Timer1); its Cancel button
  // and its close box call UpdateController::CancelDownload().
  virtual void ShowUpdateWindow(int fileCount) = 0;
  // The counter "[i/n]" above the gauge.
  virtual void SetCounter(const QString& text) = 0;
  // The gauge: value of maximum bytes of the current file, and its text ("37 %").
  virtual void SetGauge(qint64 value, qint64 maximum, const QString& text) = 0;
  virtual void CloseUpdateWindow() = 0;
};
