#pragma once

// What a batch run may do once every video has been written: show the destination in the file
// manager, restart or shut down the computer. Nothing here runs a command line: the file manager
// is asked over the session bus (DesktopActions) and the computer is restarted or powered off by
// logind (org.freedesktop.login1.Manager) over the system bus. Main thread only.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

class AfterDoneActions : public QObject {
 public:
  explicit AfterDoneActions(QObject* parent = nullptr);

  // The bus logind answers on: the system bus unless a test gives a private one.
  void SetSystemBus(const QDBusConnection& bus) { systemBus_ = bus; }

  // Opening the destination: the latest output file selected in its folder when it exists,
  // otherwise the folder outputDir opened.
  void OpenDestination(const QString& latestOutput, const QString& outputDir);

  // Asks logind to restart or power off the computer (interactive: the desktop may ask the user
  // for permission). done runs on the main thread with an empty text when logind accepted, or
  // logind's reason when it refused or did not answer.
  using Done = std::function<void(const QString& error)>;
  void Restart(Done done);
  void ShutDown(Done done);

 private:
  void callManager(const QString& method, Done done);

  QDBusConnection systemBus_;
};
