// The core lets pending events run in one way only: on the main thread, never user input (so no
// window can re-enter a core call), and nowhere but through LetPendingEventsRun.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <thread>

#include "app/core/PendingEvents.h"
#include "support/TestMedia.h"

namespace {

TEST(PendingEvents, QueuedCallsAndTimersRunOnTheMainThreadOnly) {
  EnsureTestApp();
  QObject receiver;
  int calls = 0;
  QMetaObject::invokeMethod(
      &receiver, [&] { ++calls; }, Qt::QueuedConnection);
  QTimer::singleShot(0, &receiver, [&] { ++calls; });
  // Another thread asking does nothing: only the main thread pumps.
  std::thread worker([] { LetPendingEventsRun(); });
  worker.join();
  EXPECT_EQ(calls, 0);
  LetPendingEventsRun();
  EXPECT_EQ(calls, 2);
}

// Every place in the core that pumps events goes through LetPendingEventsRun, which excludes user
// input. The front ends (the command-line tool, the windows under */ui/) run their own loops.
TEST(PendingEvents, NoCoreFilePumpsEventsItself) {
  const QString src = QStringLiteral(SW_SOURCE_DIR "/src");
  const QRegularExpression pump(QStringLiteral("processEvents\\s*\\(|QEventLoop\\s*(::|\\w+\\s*[;({])"));
  int scanned = 0;
  QStringList offenders;
  QDirIterator it(src, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString rel = path.mid(src.size() + 1);
    if (rel.startsWith("cli/") || rel.contains("/ui/") || rel == "app/core/PendingEvents.cpp") continue;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    ++scanned;
    if (QString::fromUtf8(f.readAll()).contains(pump)) offenders << rel;
  }
  EXPECT_GT(scanned, 50);
  EXPECT_TRUE(offenders.isEmpty()) << offenders.join(", ").toStdString();
}

}  // namespace
