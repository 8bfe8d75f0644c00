// A stand-in for the desktop's services on a private test bus. It owns the names of logind and
// of the file manager, answers their methods and prints one line per call on stdout:
//   Reboot <interactive>       PowerOff <interactive>       ShowItems <uri>... | <startup id>
// Options: --address <bus address> (required); --refuse (logind answers with an error).
// Commands on stdin: "release-filemanager" gives up the file manager's name ("released" answers).

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QSocketNotifier>
#include <QStringList>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

void Say(const QString& line) {
  std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
  std::fflush(stdout);
}

bool g_refuse = false;

}  // namespace

class Login1 : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
 public slots:
  void Reboot(bool interactive) { answer(QStringLiteral("Reboot"), interactive); }
  void PowerOff(bool interactive) { answer(QStringLiteral("PowerOff"), interactive); }

 private:
  void answer(const QString& method, bool interactive) {
    Say(method + (interactive ? QStringLiteral(" true") : QStringLiteral(" false")));
    if (g_refuse)
      sendErrorReply(QStringLiteral("org.freedesktop.login1.NotPermitted"),
                     QStringLiteral("Operation not permitted by the test's policy"));
  }
};

class FileManager1 : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
 public slots:
  void ShowItems(const QStringList& uris, const QString& startupId) {
    Say(QStringLiteral("ShowItems ") + uris.join(QLatin1Char(' ')) + QStringLiteral(" | ") + startupId);
  }
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString address;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--address") && i + 1 < args.size()) address = args[++i];
    if (args[i] == QLatin1String("--refuse")) g_refuse = true;
  }
  if (address.isEmpty()) {
    Say(QStringLiteral("error no --address"));
    return 2;
  }
  QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("recorder"));
  if (!bus.isConnected()) {
    Say(QStringLiteral("error ") + bus.lastError().message());
    return 2;
  }
  Login1 login1;
  FileManager1 files;
  const auto exported = QDBusConnection::ExportAllSlots;
  if (!bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &login1, exported) ||
      !bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &files, exported) ||
      !bus.registerService(QStringLiteral("org.freedesktop.login1")) ||
      !bus.registerService(QStringLiteral("org.freedesktop.FileManager1"))) {
    Say(QStringLiteral("error ") + bus.lastError().message());
    return 2;
  }
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char buf[256];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf - 1);
    if (n <= 0) {
      input.setEnabled(false);
      app.quit();  // the test has gone
      return;
    }
    const QString command = QString::fromLatin1(buf, int(n)).trimmed();
    if (command == QLatin1String("release-filemanager")) {
      bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
      Say(QStringLiteral("released"));
    }
  });
  Say(QStringLiteral("ready"));
  return app.exec();
}

#include "dbus_recorder.moc"
