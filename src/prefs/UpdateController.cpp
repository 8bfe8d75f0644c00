/*
 * Runs the update check as a state machine: fetch the manifest, ask the user through UpdateView,
 * then download the listed files one after another into staging while hashing them, verify each
 * signature, and finally write Update.dat, commit and start the updater detached. Each transfer's
 * queued Finished carries a generation number, so one from a cancelled or replaced transfer is
 * dropped. A failure discards the staging, and each path ends in endCheck, which clears the
 * per-check data and returns to Idle so another check can start.
 */
#include "prefs/UpdateController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QProcess>
#include <QSet>

#include "app/core/ProgramPaths.h"
#include "app/core/SettingsStore.h"
#include "prefs/ProgramVersion.h"
#include "prefs/UpdatePaths.h"
#include "prefs/UpdateSchedule.h"
#include "prefs/UpdateSettings.h"
#include "prefs/UpdateSignature.h"
#include "prefs/UpdateStaging.h"
#include "prefs/UpdateTransfer.h"
#include "prefs/UpdateView.h"

namespace {

// Byte limits handed to UpdateTransfer: 1 << 20 is 1,048,576 bytes for the manifest, 2 << 30 is
// 2,147,483,648 bytes for each file.
constexpr qint64 kManifestMaxBytes = 1 << 20;
constexpr qint64 kFileMaxBytes = qint64(2) << 30;
// Reserved in StartDownload's seen set, so no manifest entry may land on the list the updater
// reads.
const QString kUpdateDat = QStringLiteral("Update.dat");

// The system's proxy settings for this manager only (the application-wide factory stays alone).
class SystemProxies : public QNetworkProxyFactory {
 public:
  // Installed through setProxyFactory on this manager only; the manager owns the factory, and the
  // application-wide proxy setting is left unchanged.
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
    return systemProxyForQuery(query);
  }
};

bool webAddress(const QUrl& url) {
  // Only http or https with a host passes; an empty, relative or other-scheme address is refused,
  // so CheckNow cancels instead of fetching and no such page is opened.
  return url.isValid() && !url.host().isEmpty() &&
         (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

// The updater beside the executable (or where an absolute setting says); never through PATH.
QString updaterPath(const QString& setting, const QString& programDir) {
  // A relative setting is joined to the program folder and cleaned, so "tools/updater" in
  // "/opt/app" gives "/opt/app/tools/updater"; an absolute setting is only cleaned.
  return QDir::cleanPath(QDir::isAbsolutePath(setting) ? setting : programDir + QLatin1Char('/') + setting);
}

bool updaterPresent(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() && info.isExecutable();
}

// Installed under a system prefix, or a folder this user may not change: the program does not
// rewrite itself and offers the web page instead.
bool canUpdateInPlace(const QString& programDir) {
  // A resource folder that differs from the program folder is taken as an installed copy.
  const bool installed =
      QDir::cleanPath(ProgramPaths::ResourceDir()) != QDir::cleanPath(ProgramPaths::ProgramDir());
  return !installed && UpdatePaths::ProgramDirWritable(programDir);
}

QString tipsNetwork() {
  return UpdateController::tr("Can not updating, please check your network connection!");
}
QString tipsNoUpdates() {
  return UpdateController::tr("No updates available now!");
}
QString tipsServer() {
  return UpdateController::tr("Server is unavailable, please try again later!");
}
QString tipsDownloadError() {
  return UpdateController::tr("Downloading error! Please try again later.");
}
QString tipsFinished() {
  return UpdateController::tr("Downloading finished, the software will restart to complete update.");
}
QString tipsRestartFailed() {
  return UpdateController::tr("Restart failed, please close other programs and try again.");
}
QString tipsConfirmStop() {
  return UpdateController::tr("In updating process, are you sure to exit?");
}
QString tipsInstalled() {
  return UpdateController::tr(
      "This copy of the program is installed where it cannot update itself.\n"
      "Open the web page to get the new version?");
}
QString tipsNoUpdater() {
  return UpdateController::tr(
      "The updater program is missing, so the new version cannot be installed from here.\n"
      "The web page with the new version will open now.");
}

}  // namespace

UpdateController::UpdateController(UpdateView& view, UpdateOptions options, QObject* parent)
    : QObject(parent), view_(view), options_(std::move(options)) {
  if (options_.SystemProxy)
    manager_.setProxyFactory(new SystemProxies);
  else
    manager_.setProxy(QNetworkProxy::NoProxy);
}

UpdateController::~UpdateController() {
  delete transfer_;
}

QString UpdateController::GaugeText(qint64 value, qint64 maximum) {
  // Rounds to the nearest percent, so 512 of 2048 gives "25 %"; a zero or negative maximum shows
  // "100 %" instead of dividing by zero.
  const qint64 percent = maximum <= 0 ? 100 : qRound64(double(value) * 100.0 / double(maximum));
  return QString::number(percent) + QStringLiteral(" %");
}

QString UpdateController::CounterText(int index, int count) {
  // The index is zero-based, so index 0 of 3 files shows "[1/3]".
  return QStringLiteral("[%1/%2]").arg(index + 1).arg(count);
}

QString UpdateController::programFileName() const {
  if (!options_.ProgramFileName.isEmpty()) return options_.ProgramFileName;
  const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  // This name goes with every transfer and becomes the first line of Update.dat; a fixed name
  // stands in when the application path yields none.
  return name.isEmpty() ? QStringLiteral("stampwise") : name;
}

QDate UpdateController::today() const {
  // An injected date source in the options replaces the system date for the schedule and for the
  // day written after an update.
  return options_.Today ? options_.Today() : QDate::currentDate();
}

bool UpdateController::RunScheduledCheck() {
  // Only the first call on a controller does anything; later calls return false without touching
  // the store.
  if (scheduleRan_) return false;
  scheduleRan_ = true;
  const SettingsStore store;
  const UpdateSchedule::Step step =
      UpdateSchedule::Advance(store.Date(), store.Date_count(), today(), store.Autoupdata(), store.Updata());
  // The stored day and count are updated as the schedule says even when no check follows or one is
  // already busy.
  if (step.WriteDay) store.SetDate(step.DateText);
  if (step.WriteDay || step.ResetCount) store.SetDate_count(step.Count);
  if (!step.RunCheck || state_ != State::Idle) return false;
  CheckNow(false);
  return true;
}

void UpdateController::CheckNow(bool manual) {
  // A second request while a check, question or download is under way is ignored, manual or not.
  if (state_ != State::Idle) return;
  manual_ = manual;
  problem_.clear();
  state_ = State::Fetching;
  emit CheckingChanged(true);
  view_.SetWaiting(true);
  // Each new transfer bumps the generation; the lambda keeps its own copy so onManifest can tell
  // whether the answer is still current.
  const int generation = ++generation_;
  const QUrl address(UpdateSettings().ManifestUrl());
  transfer_ = new UpdateTransfer(manager_, address, programFileName(), options_.TimeoutMs, kManifestMaxBytes);
  // Queued: the answer is handled (and dialogs opened) outside the network reply's own signals.
  connect(
      transfer_, &UpdateTransfer::Finished, this, [this, generation] { onManifest(generation); },
      Qt::QueuedConnection);
  if (webAddress(address))
    transfer_->Start();
  else
    transfer_->Cancel();  // an address we do not fetch counts as no connection
}

void UpdateController::onManifest(int generation) {
  // A stale generation, a transfer already gone, or any state but Fetching drops the call.
  if (generation != generation_ || !transfer_ || state_ != State::Fetching) return;
  const UpdateTransfer::Result result = transfer_->Outcome();
  const QByteArray body = transfer_->Body();
  // Kept for diagnosis even when the user only sees a general tip.
  problem_ = transfer_->ErrorText();
  transfer_->deleteLater();
  transfer_ = nullptr;
  view_.SetWaiting(false);
  state_ = State::Asking;

  // An oversized manifest is reported even on an automatic check, while other network failures
  // stay silent unless the check was manual.
  if (result == UpdateTransfer::Result::TooLong) {
    view_.ShowTips(tipsServer());
    return endCheck();
  }
  if (result != UpdateTransfer::Result::Done) {
    if (manual_) view_.ShowTips(tipsNetwork());
    return endCheck();
  }
  const ManifestOutcome outcome =
      ParseManifest(body, options_.ProgramVersion.isEmpty() ? ProgramVersion() : options_.ProgramVersion);
  switch (outcome.Outcome) {
    case ManifestOutcome::Kind::NotNewer:
      if (manual_) view_.ShowTips(tipsNoUpdates());
      return endCheck();
    case ManifestOutcome::Kind::NoDownload:
      // A manifest without anything to download ends quietly, manual or not.
      return endCheck();
    case ManifestOutcome::Kind::Malformed:
      problem_ = outcome.Problem;
      view_.ShowTips(tipsServer());
      return endCheck();
    case ManifestOutcome::Kind::Link:
      if (view_.AskTips(outcome.Message)) view_.OpenUrl(outcome.Link);
      return endCheck();
    case ManifestOutcome::Kind::Files:
      return offerFiles(outcome);
  }
}

void UpdateController::offerFiles(const ManifestOutcome& outcome) {
  if (!view_.AskTips(outcome.Message)) return endCheck();
  const UpdateSettings settings;
  const QString programDir = UpdatePaths::CanonicalProgramDir(ProgramPaths::ProgramDir());
  const QUrl latest(settings.LatestUrl());
  // Both branches open LatestURL only when it is an http or https address; otherwise nothing
  // opens.
  if (!canUpdateInPlace(programDir)) {
    if (view_.AskTips(tipsInstalled()) && webAddress(latest)) view_.OpenUrl(latest);
    return endCheck();
  }
  if (!updaterPresent(updaterPath(settings.Updater(), ProgramPaths::ProgramDir()))) {
    view_.ShowTips(tipsNoUpdater());
    if (webAddress(latest)) view_.OpenUrl(latest);
    return endCheck();
  }
  // Only from here is the download data kept; WindowWaiting is the one state in which
  // StartDownload proceeds.
  version_ = outcome.Version;
  files_ = outcome.Files;
  programDir_ = programDir;
  state_ = State::WindowWaiting;
  view_.ShowUpdateWindow(static_cast<int>(files_.size()));
}

void UpdateController::StartDownload() {
  // Runs once per offer: any other state, including a download already started, ignores the call.
  if (state_ != State::WindowWaiting) return;
  state_ = State::Downloading;
  // Every name is judged before anything is fetched or written.
  relative_.clear();
  QSet<QString> seen{kUpdateDat};
  for (const ManifestFile& file : files_) {
    QString why;
    const QString relative = UpdatePaths::RelativeDestination(file.DestinationLine, file.Address, &why);
    // Update.dat is in the set from the start, so a file aimed at it fails here too; the reason is
    // replaced to name the clash.
    if (!relative.isEmpty() && seen.contains(relative))
      why = QStringLiteral("two files for one place: ") + relative;
    // An empty path means RelativeDestination refused the name and left its reason in why; one bad
    // entry fails the whole download before any byte is fetched.
    if (relative.isEmpty() || seen.contains(relative) ||
        !UpdatePaths::NoLinksBelow(programDir_, relative, &why)) {
      problem_ = why;
      return failDownload(tipsDownloadError());
    }
    seen.insert(relative);
    relative_ << relative;
  }
  publicKey_ = UpdateSettings().PublicKey();
  staging_ = std::make_unique<UpdateStaging>();
  // The program file name comes first; each verified file's full path is appended after it, in
  // manifest order.
  results_ = QStringList{programFileName()};
  index_ = 0;
  startFile();
}

void UpdateController::startFile() {
  const ManifestFile& file = files_[static_cast<size_t>(index_)];
  const QString relative = relative_[index_];
  gaugeValue_ = 0;
  view_.SetCounter(CounterText(index_, static_cast<int>(files_.size())));
  view_.SetGauge(0, 0, GaugeText(0, 1));
  // The link check is repeated right before staging each file, so a link created under the folder
  // since StartDownload is still caught.
  if (!UpdatePaths::NoLinksBelow(programDir_, relative, &problem_)) return failDownload(tipsDownloadError());
  // The returned file belongs to staging_ and is only used while staging_ lives.
  staged_ = staging_->Stage(programDir_ + QLatin1Char('/') + relative, &problem_);
  if (!staged_) return failDownload(problem_);
  hash_ = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
  stageError_.clear();
  // Each chunk is hashed and written as it arrives; a short write keeps the file's error text and
  // returns false, so the data stops being accepted and SinkFailed can show that reason.
  const auto sink = [this](const QByteArray& chunk) {
    hash_->addData(chunk);
    if (staged_->write(chunk) == chunk.size()) return true;
    stageError_ = staged_->errorString();
    return false;
  };
  const int generation = ++generation_;
  transfer_ =
      new UpdateTransfer(manager_, file.Address, programFileName(), options_.TimeoutMs, kFileMaxBytes, sink);
  // Progress is a direct connection, unlike Finished; gaugeValue_ is what CancelDownload looks at
  // to decide whether to ask.
  connect(transfer_, &UpdateTransfer::Progress, this, &UpdateController::onFileProgress);
  connect(
      transfer_, &UpdateTransfer::Finished, this, [this, generation] { onFileFinished(generation); },
      Qt::QueuedConnection);
  transfer_->Start();
}

void UpdateController::onFileProgress(qint64 received, qint64 length) {
  gaugeValue_ = received;
  view_.SetGauge(received, length, GaugeText(received, length));
}

void UpdateController::onFileFinished(int generation) {
  if (generation != generation_ || !transfer_ || state_ != State::Downloading) return;
  // While CancelDownload's stop question is open the end is only marked; CancelDownload queues it
  // again if the user goes on, and stopTransfer clears the mark if not.
  if (asking_) {
    pendingEnd_ = true;  // handled once the stop question is answered
    return;
  }
  handleFileResult();
}

void UpdateController::handleFileResult() {
  const UpdateTransfer::Result result = transfer_->Outcome();
  const QString transferError = transfer_->ErrorText();
  // Set before the switch so any failure names the file's address; cleared once the file verifies.
  problem_ = files_[static_cast<size_t>(index_)].Address.toString() + QStringLiteral(": ") + transferError;
  transfer_->deleteLater();
  transfer_ = nullptr;
  switch (result) {
    // Running, Cancelled, TooLong and Truncated all end the download with the same general tip.
    case UpdateTransfer::Result::Running:
    case UpdateTransfer::Result::Cancelled:
    case UpdateTransfer::Result::TooLong:
    case UpdateTransfer::Result::Truncated:
      return failDownload(tipsDownloadError());
    case UpdateTransfer::Result::Unreachable:
      return failDownload(tipsNetwork());
    case UpdateTransfer::Result::SinkFailed:
      return failDownload(stageError_.isEmpty() ? transferError : stageError_);
    case UpdateTransfer::Result::Done:
      break;
  }
  const ManifestFile& file = files_[static_cast<size_t>(index_)];
  // The signed statement binds the manifest version, the relative destination and the SHA-256 of
  // the received bytes, so the same bytes signed for another place or version fail.
  const QByteArray statement = UpdateSignature::Statement(version_, relative_[index_], hash_->result());
  if (!UpdateSignature::Verify(publicKey_, statement, file.Signature)) {
    problem_ = QStringLiteral("the signature does not match: ") + relative_[index_];
    return failDownload(tipsDownloadError());
  }
  problem_.clear();
  results_ << programDir_ + QLatin1Char('/') + relative_[index_];
  // Goes on with the next file in manifest order; after the last one, finish writes the list.
  if (++index_ < static_cast<int>(files_.size())) return startFile();
  finish();
}

void UpdateController::finish() {
  state_ = State::Finishing;
  // Shows a full gauge, "100 %", while the list is written and the updater started.
  view_.SetGauge(1, 1, GaugeText(1, 1));
  const QString updateDat = programDir_ + QLatin1Char('/') + kUpdateDat;
  QFile* list = staging_->Stage(updateDat, &problem_);
  if (!list) return failDownload(problem_);
  QByteArray lines;
  // One line per result in the local file-name encoding, ended by CR LF; three files give four
  // lines, the program name first.
  for (const QString& line : results_) lines += QFile::encodeName(line) + QByteArrayLiteral("\r\n");
  if (list->write(lines) != lines.size()) return failDownload(problem_ = list->errorString());
  // The staged files are committed before the updater starts, so it finds them in place.
  if (!staging_->Commit(&problem_)) return failDownload(problem_);

  view_.ShowTips(tipsFinished());
  const QString updater = updaterPath(UpdateSettings().Updater(), ProgramPaths::ProgramDir());
  // An argument list, never a shell: the updater gets the path of Update.dat and starts in the
  // program folder.
  if (!updaterPresent(updater) || !QProcess::startDetached(updater, {updateDat}, programDir_)) {
    problem_ = QStringLiteral("the updater did not start: ") + updater;
    staging_->Rollback();
    staging_.reset();
    view_.ShowTips(tipsRestartFailed());
    view_.CloseUpdateWindow();
    return endCheck();
  }
  // Finish comes before the reset here, unlike the failure paths, where the reset alone discards
  // the staging.
  staging_->Finish();
  staging_.reset();
  const SettingsStore store;
  // A completed update restarts the schedule: count 0 and today's date.
  store.SetDate_count(0);
  store.SetDate(UpdateSchedule::DayText(today()));
  view_.CloseUpdateWindow();
  endCheck();
  // Emitted last, once the controller is back in Idle, so the owner can quit the program.
  emit QuitRequested();
}

void UpdateController::failDownload(const QString& message) {
  stopTransfer();
  staging_.reset();  // removes every staged file: the program folder is as it was
  // Finishing while the tip is shown makes CancelDownload return false from the closing window;
  // endCheck then sets Idle.
  state_ = State::Finishing;
  view_.ShowTips(message);
  view_.CloseUpdateWindow();
  endCheck();
}

// Returns true when the window may close: at once in WindowWaiting, Idle, Fetching and Asking;
// false while finishing, while the stop question is open, or when the user chooses to go on.
bool UpdateController::CancelDownload() {
  switch (state_) {
    case State::WindowWaiting:
      break;
    case State::Downloading:
      if (asking_) return false;
      // Nothing received yet means nothing to lose, so the download stops without asking.
      if (gaugeValue_ > 0) {
        asking_ = true;
        const bool stop = view_.AskTips(tipsConfirmStop());
        asking_ = false;
        if (!stop) {
          if (pendingEnd_) {
            // The file ended while the question was open: go on once this handler has returned.
            pendingEnd_ = false;
            QMetaObject::invokeMethod(
                this, [this, generation = generation_] { onFileFinished(generation); }, Qt::QueuedConnection);
          }
          return false;
        }
      }
      break;
    case State::Finishing:
      return false;
    default:
      return true;
  }
  stopTransfer();
  staging_.reset();
  state_ = State::Finishing;
  view_.CloseUpdateWindow();
  endCheck();
  return true;
}

void UpdateController::stopTransfer() {
  pendingEnd_ = false;
  if (!transfer_) return;
  ++generation_;  // its queued end, if any, is now stale
  // Without this its Progress or Finished could still reach the controller after the cancel.
  transfer_->disconnect(this);
  transfer_->Cancel();
  transfer_->deleteLater();
  transfer_ = nullptr;
}

void UpdateController::endCheck() {
  // Clears every per-check field but not staging_, which its callers reset or finish beforehand.
  files_.clear();
  relative_.clear();
  results_.clear();
  // Cleared because it points into the staging, which may already be gone.
  staged_ = nullptr;
  hash_.reset();
  state_ = State::Idle;
  view_.SetWaiting(false);
  emit CheckingChanged(false);
}
