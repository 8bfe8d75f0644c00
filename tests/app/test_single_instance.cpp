// The single-instance guard: the first start listens, a later one hands over its files and is told
// to end, a name left behind by a dead program is taken over, and garbage is refused.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <thread>

#include "app/shell/SingleInstance.h"
#include "support/TestMedia.h"

namespace {

QString UniqueName(const char* what) {
  return QStringLiteral("sw-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(what));
}

// Runs a later start on its own thread (it blocks while it waits for the answer) and keeps this
// thread's event loop turning so that the first instance can answer.
SingleInstance::Role StartLater(const QString& name, const QStringList& files) {
  std::atomic<bool> done{false};
  SingleInstance::Role role = SingleInstance::Role::Failed;
  std::thread later([&] {
    SingleInstance second(name);
    role = second.Start(files, 5000);
    done = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
  later.join();
  return role;
}

TEST(SingleInstance, FirstListensLaterHandsOverItsFiles) {
  EnsureTestApp();
  const QString name = UniqueName("handover");
  SingleInstance first(name);
  ASSERT_EQ(first.Start({}), SingleInstance::Role::Primary);
  EXPECT_FALSE(first.ServerPath().isEmpty());
  QSignalSpy activated(&first, &SingleInstance::activated);

  const QStringList files = {"/videos/a clip.mp4", QString::fromUtf8("/videos/\xc3\xbc\xc3\xa9.avi")};
  EXPECT_EQ(StartLater(name, files), SingleInstance::Role::Secondary);
  ASSERT_TRUE(QTest::qWaitFor([&] { return activated.count() == 1; }, 5000));
  EXPECT_EQ(activated[0][0].toStringList(), files);

  // A start without files only brings the window forward.
  EXPECT_EQ(StartLater(name, {}), SingleInstance::Role::Secondary);
  ASSERT_TRUE(QTest::qWaitFor([&] { return activated.count() == 2; }, 5000));
  EXPECT_TRUE(activated[1][0].toStringList().isEmpty());
}

TEST(SingleInstance, NameLeftByADeadProgramIsTakenOver) {
  EnsureTestApp();
  const QString name = UniqueName("stale");
  // A socket file nobody listens on, as a crashed program leaves it.
  {
    QLocalServer dead;
    ASSERT_TRUE(dead.listen(name));
    const QString path = dead.fullServerName();
    dead.close();
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));  // the name is taken by a plain file now
  }
  SingleInstance first(name);
  EXPECT_EQ(first.Start({}, 1000), SingleInstance::Role::Primary);
  EXPECT_EQ(StartLater(name, {"/x.mp4"}), SingleInstance::Role::Secondary);
}

TEST(SingleInstance, MessagesRoundTripAndGarbageIsRefused) {
  QStringList files;
  const QStringList in = {"/a b/c.mp4", "/d\"e.avi", "/f\\g.mkv"};
  ASSERT_TRUE(SingleInstance::ReadActivateMessage(SingleInstance::ActivateMessage(in), &files));
  EXPECT_EQ(files, in);
  EXPECT_TRUE(SingleInstance::ActivateMessage(in).endsWith('\n'));
  for (const char* garbage : {"", "hello", "{\"activate\":false}", "[1,2]", "{\"files\":[\"/a\"]}"})
    EXPECT_FALSE(SingleInstance::ReadActivateMessage(garbage, &files)) << garbage;
  // Non-text entries are dropped.
  ASSERT_TRUE(SingleInstance::ReadActivateMessage(R"({"activate":true,"files":["/a",3,null,""]})", &files));
  EXPECT_EQ(files, QStringList{"/a"});
}

TEST(SingleInstance, GarbageOnTheSocketDoesNotActivate) {
  EnsureTestApp();
  const QString name = UniqueName("garbage");
  SingleInstance first(name);
  ASSERT_EQ(first.Start({}), SingleInstance::Role::Primary);
  QSignalSpy activated(&first, &SingleInstance::activated);
  QLocalSocket s;
  s.connectToServer(name);
  ASSERT_TRUE(s.waitForConnected(2000));
  s.write("not json\n");
  s.flush();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return s.state() != QLocalSocket::ConnectedState || s.bytesAvailable(); }, 3000));
  QTest::qWait(50);
  EXPECT_EQ(activated.count(), 0);
}

}  // namespace
