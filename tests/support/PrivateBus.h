#pragma once

// A private D-Bus bus for a test: a dbus-daemon of our own (no service activation, nothing of the
// machine's desktop on it) with sw_dbus_recorder standing in for logind and the file manager.
// Needs a QCoreApplication. The daemon and the recorder end with the object.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class PrivateBus {
 public:
  PrivateBus() = default;
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // Starts the daemon and the recorder (extra arguments such as "--refuse"). False with the
  // reason in *error when either does not come up.
  bool Start(const QStringList& recorderArgs = {}, QString* error = nullptr);
  QString Address() const { return address_; }

  // The calls the recorder printed so far, in order.
  QStringList Calls();
  // Waits until at least n calls were printed.
  bool WaitForCalls(int n, int timeoutMs = 5000);
  // Gives up the file manager's name: from now on nobody answers ShowItems.
  bool ReleaseFileManager(int timeoutMs = 5000);

 private:
  void readRecorder();

  QTemporaryDir dir_;
  std::unique_ptr<QProcess> daemon_;
  std::unique_ptr<QProcess> recorder_;
  QString address_;
  QStringList lines_;
};
