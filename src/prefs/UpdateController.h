#pragma once

// UpdateController: the update check and download as the user meets them. It fetches the manifest,
// decides what to show, drives the update window through UpdateView, downloads and verifies the
// files into a staging area, moves them into the program folder together with "Update.dat" and
// hands over to the updater program. Main thread only; everything is asynchronous on the Qt event
// loop (no event pumping inside), so windows stay responsive while it runs.
//
// Entry points for the main window and the Options dialog:
//   CheckNow(manual)     Options' Button_now (manual while the Options window shows) and
//                        Help > "Check Update" (always manual)
//   RunScheduledCheck()  the main window's first show: the start-day schedule, at most once
//   CheckingChanged      Button_now disabled while a check (and its update window) runs
//   QuitRequested        the updater has started: end the program
// The update window calls StartDownload() (its timer) and CancelDownload() (Cancel, close box).

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "prefs/UpdateManifest.h"

class UpdateStaging;
class UpdateTransfer;
class UpdateView;

struct UpdateOptions {
  QString ProgramVersion;        // empty: ProgramVersion(), the About window's version
  QString ProgramFileName;       // first line of Update.dat and the HTTP agent; empty: the executable's name
  int TimeoutMs = 30000;         // a transfer that receives nothing for this long fails
  bool SystemProxy = true;       // false: connect directly (tests)
  std::function<QDate()> Today;  // empty: the current date
};

class UpdateController : public QObject {
  Q_OBJECT
 public:
  enum class State {
    Idle,
    Fetching,       // the manifest is on its way (wait pointer)
    Asking,         // the announcement or a follow-up question is open
    WindowWaiting,  // the update window is shown, the download not started yet
    Downloading,    // file i of n
    Finishing,      // moving the files into place and handing over
  };

  // view must outlive the controller.
  explicit UpdateController(UpdateView& view, UpdateOptions options = {}, QObject* parent = nullptr);
  ~UpdateController() override;

  // The check (Button_nowClick). manual: the network failure and "No updates available now!" are
  // shown; a scheduled check is silent about both. Ignored while a check runs.
  void CheckNow(bool manual);
  // The automatic schedule of the main window's first show; does its work once per controller.
  // True when it started a check.
  bool RunScheduledCheck();

  // The update window's Timer1 (and its hidden "Download Now"): starts the download.
  void StartDownload();
  // Cancel or the close box of the update window. Before the first byte of the current file the
  // update stops at once; later the user confirms "In updating process, are you sure to exit?".
  // True when the update stopped (the window may close).
  bool CancelDownload();

  State CurrentState() const { return state_; }
  // What went wrong last, in the developer's words (a transfer error, the manifest's fault, a
  // refused name); empty after a check that went well. Not shown to the user.
  QString LastProblem() const { return problem_; }

  // Texts as the user sees them.
  static QString GaugeText(qint64 value, qint64 maximum);
  static QString CounterText(int index, int count);

 signals:
  void CheckingChanged(bool checking);
  void QuitRequested();

 private:
  void onManifest(int generation);
  void offerFiles(const ManifestOutcome& outcome);
  void startFile();
  void onFileProgress(qint64 received, qint64 length);
  void onFileFinished(int generation);
  void handleFileResult();
  void finish();
  void failDownload(const QString& message);
  void stopTransfer();
  void endCheck();
  QString programFileName() const;
  QDate today() const;

  UpdateView& view_;
  UpdateOptions options_;
  QNetworkAccessManager manager_;
  State state_ = State::Idle;
  bool manual_ = false;
  bool scheduleRan_ = false;
  QString problem_;

  UpdateTransfer* transfer_ = nullptr;  // owned; deleted later once finished
  int generation_ = 0;                  // tells a stale transfer's queued end from the current one
  bool asking_ = false;                 // the stop question is open
  bool pendingEnd_ = false;             // the transfer ended while the stop question was open

  // The download in progress.
  QString version_;
  std::vector<ManifestFile> files_;
  QString programDir_;
  QStringList relative_;  // destination of file i below the program folder
  QStringList results_;   // the lines of Update.dat
  int index_ = 0;
  qint64 gaugeValue_ = 0;
  QString publicKey_;
  QFile* staged_ = nullptr;
  QString stageError_;
  std::unique_ptr<QCryptographicHash> hash_;
  std::unique_ptr<UpdateStaging> staging_;
};
