#pragma once

// Helpers for the window tests (offscreen, header only: the test binaries link Qt Widgets through
// the window libraries they test).

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <QFile>

#include <unistd.h>

#include <cstdlib>
#include <functional>

// One QApplication for the test process, on the offscreen platform, with a private runtime folder.
inline QApplication& UiTestApp() {
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
      const QString dir = QDir::tempPath() + QStringLiteral("/sw-ui-test-runtime-%1").arg(getuid());
      QDir().mkpath(dir);
      QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit());
    }
    static int argc = 1;
    static char name[] = "sw_ui_test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

// Answers the next modal window (message box, dialog) that appears within timeoutMs: polls
// QApplication::activeModalWidget() every 10 ms and hands it to `answer` once. Returns the timer,
// which deletes itself after answering or timing out.
inline QTimer* AnswerNextModal(std::function<void(QWidget*)> answer, int timeoutMs = 5000,
                               QWidget* ignore = nullptr) {
  auto* timer = new QTimer;
  auto* waited = new int(0);
  QObject::connect(timer, &QTimer::timeout, [timer, waited, answer = std::move(answer), timeoutMs, ignore] {
    QWidget* modal = QApplication::activeModalWidget();
    *waited += 10;
    if ((modal && modal != ignore) || *waited > timeoutMs) {
      timer->stop();
      if (modal && modal != ignore) answer(modal);
      delete waited;
      timer->deleteLater();
    }
  });
  timer->start(10);
  return timer;
}
