/*
 * Runs a dbus-daemon on a socket inside the object's temporary folder, plus a recorder process
 * connected to it, and collects the recorder's stdout lines. Start writes the bus config, launches
 * the daemon, reads the address it prints, then launches the recorder and waits for its "ready"
 * line. readRecorder fills lines_ only while Qt events are processed, so Calls, WaitForCalls and
 * ReleaseFileManager all process events before they look at lines_. The destructor kills both
 * processes.
 */
#include "support/PrivateBus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>

namespace {

// Session bus config in which %1 becomes the socket path inside dir_. The default policy lets any
// peer own any name, send anywhere and eavesdrop, so the recorder can claim the names it answers
// for.
constexpr const char* kConfig =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Runs the event loop in slices of at most 10 ms until done() holds or timeoutMs passes. done() is
// tested before the deadline on each turn, so a predicate that turns true just as time runs out
// still counts. Returns false only on timeout.
template <class Pred>
bool Pump(Pred done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace

// Kills the recorder before the daemon and waits up to 3 s for each. Either pointer is null when
// Start returned before creating that process.
PrivateBus::~PrivateBus() {
  for (auto* p : {recorder_.get(), daemon_.get()}) {
    if (!p) continue;
    p->kill();
    p->waitForFinished(3000);
  }
}

bool PrivateBus::Start(const QStringList& recorderArgs, QString* error) {
  const auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  if (daemon.isEmpty()) return fail(QStringLiteral("dbus-daemon is not installed"));
  if (!dir_.isValid()) return fail(QStringLiteral("no temporary folder"));
  const QString config = dir_.filePath(QStringLiteral("bus.conf"));
  QFile conf(config);
  if (!conf.open(QIODevice::WriteOnly) ||
      conf.write(QString::fromLatin1(kConfig).arg(dir_.filePath(QStringLiteral("bus"))).toUtf8()) < 0)
    return fail(QStringLiteral("cannot write ") + config);
  conf.close();

  daemon_ = std::make_unique<QProcess>();
  // --nofork keeps the daemon as this QProcess's own child, and --print-address=1 makes it write
  // its address to stdout once it listens.
  daemon_->start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                          QStringLiteral("--print-address=1")});
  if (!daemon_->waitForStarted(5000)) return fail(QStringLiteral("dbus-daemon did not start"));
  // Waits until a line arrives or the daemon exits. The second canReadLine tells these two cases
  // apart; when the daemon exited, its stderr becomes the reason.
  if (!Pump([&] { return daemon_->canReadLine() || daemon_->state() == QProcess::NotRunning; }, 10000) ||
      !daemon_->canReadLine())
    return fail(QStringLiteral("dbus-daemon printed no address: ") +
                QString::fromLocal8Bit(daemon_->readAllStandardError()));
  address_ = QString::fromLatin1(daemon_->readLine()).trimmed();

  recorder_ = std::make_unique<QProcess>();
  // Connected before start so that no early output is lost.
  QObject::connect(recorder_.get(), &QProcess::readyReadStandardOutput, [this] { readRecorder(); });
  recorder_->start(QStringLiteral(SW_DBUS_RECORDER),
                   QStringList{QStringLiteral("--address"), address_} + recorderArgs);
  if (!recorder_->waitForStarted(5000)) return fail(QStringLiteral("the recorder did not start"));
  // Same pattern as for the daemon: stop waiting when the recorder exits, then require that
  // "ready" actually arrived.
  if (!Pump(
          [&] {
            return lines_.contains(QStringLiteral("ready")) || recorder_->state() == QProcess::NotRunning;
          },
          10000) ||
      !lines_.contains(QStringLiteral("ready")))
    return fail(QStringLiteral("the recorder did not come up: ") + lines_.join(QLatin1Char(' ')));
  // The handshake line is dropped so that Calls returns only calls.
  lines_.removeAll(QStringLiteral("ready"));
  return true;
}

// Takes whole lines only; a partial line stays in the process buffer until its newline arrives.
void PrivateBus::readRecorder() {
  while (recorder_->canReadLine()) lines_ << QString::fromUtf8(recorder_->readLine()).trimmed();
}

// Processes pending events first so that output the recorder has already written reaches lines_.
// The "released" acknowledgement is filtered out because it is not a call.
QStringList PrivateBus::Calls() {
  QCoreApplication::processEvents();
  QStringList calls = lines_;
  calls.removeAll(QStringLiteral("released"));
  return calls;
}

bool PrivateBus::WaitForCalls(int n, int timeoutMs) {
  return Pump([&] { return Calls().size() >= n; }, timeoutMs);
}

// Start must have succeeded, because recorder_ is used here. The command goes to the recorder's
// stdin, and the wait ends on its "released" line.
bool PrivateBus::ReleaseFileManager(int timeoutMs) {
  recorder_->write("release-filemanager\n");
  return Pump([&] { return lines_.contains(QStringLiteral("released")); }, timeoutMs);
}
