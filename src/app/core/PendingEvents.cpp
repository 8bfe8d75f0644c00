/*
 * Runs one processEvents pass that skips user input, and only when an application object exists
 * and the caller is on its thread.
 */
#include "app/core/PendingEvents.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

void LetPendingEventsRun() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread())
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
