/*
 * Carries out the end-of-run actions. OpenDestination chooses between selecting a file and opening
 * a folder. Restart and ShutDown both go through callManager, which sends an asynchronous logind
 * Manager call and reports the outcome through done.
 */
#include "batch/AfterDone.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>

#include "app/shell/DesktopActions.h"

namespace {

// logind may wait for the user to confirm through the desktop's permission agent.
constexpr int kLogindTimeoutMs = 120000;

}  // namespace

AfterDoneActions::AfterDoneActions(QObject* parent)
    : QObject(parent), systemBus_(QDBusConnection::systemBus()) {}

void AfterDoneActions::OpenDestination(const QString& latestOutput, const QString& outputDir) {
  // An empty name, or a path that is not an existing regular file, falls back to opening the
  // folder.
  if (latestOutput.isEmpty() || !QFileInfo(latestOutput).isFile())
    DesktopActions::OpenFolder(outputDir);
  else
    DesktopActions::ShowFileInFolder(latestOutput);
}

void AfterDoneActions::Restart(Done done) {
  callManager(QStringLiteral("Reboot"), std::move(done));
}

void AfterDoneActions::ShutDown(Done done) {
  callManager(QStringLiteral("PowerOff"), std::move(done));
}

void AfterDoneActions::callManager(const QString& method, Done done) {
  // Without a bus connection, done runs at once with the bus error or a fixed text, and no call is
  // sent.
  if (!systemBus_.isConnected()) {
    const QString why = systemBus_.lastError().isValid() ? systemBus_.lastError().message()
                                                         : QStringLiteral("The system bus is not available.");
    if (done) done(why);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), method);
  // The boolean argument is logind's interactive flag.
  call << true;  // interactive
  call.setInteractiveAuthorizationAllowed(true);
  // The watcher is parented to this object, and the long timeout leaves time for the user to
  // confirm.
  auto* watcher = new QDBusPendingCallWatcher(systemBus_.asyncCall(call, kLogindTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done = std::move(done)] {
    const QDBusPendingReply<> reply = *watcher;
    // deleteLater runs only after the reply has been copied out of the watcher.
    watcher->deleteLater();
    QString why;
    if (reply.isError())
      why = reply.error().message().isEmpty() ? reply.error().name() : reply.error().message();
    if (done) done(why);
  });
}
