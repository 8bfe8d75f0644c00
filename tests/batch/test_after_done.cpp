// The after-done actions on a private session bus: the file manager's ShowItems with the latest
// output, the folder opened when nobody answers, and logind's Reboot and PowerOff (accepted and
// refused), recorded by our stand-in service. Nothing here can reach the machine's real services.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QUrl>

#include "batch/AfterDone.h"
#include "batch/RunPresenter.h"
#include "batch/ScriptedSource.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

namespace {

// Catches what the program would hand the desktop to open (QDesktopServices' handler for "file").
class OpenedUrls : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls << url; }
};

PrivateBus* g_bus = nullptr;
OpenedUrls* g_opened = nullptr;

// The private bus must be the session bus before anything in the process touches D-Bus.
class BusEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "batch_test_after_done";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = std::make_unique<QGuiApplication>(argc, argv);
    g_bus = new PrivateBus;
    QString error;
    started_ = g_bus->Start({}, &error);
    if (!started_) {
      std::fprintf(stderr, "private bus: %s\n", qPrintable(error));
      return;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", g_bus->Address().toUtf8());
    g_opened = new OpenedUrls;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), g_opened, "open");
  }
  void TearDown() override {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    delete g_opened;
    delete g_bus;
    app_.reset();
  }
  static bool started_;

 private:
  std::unique_ptr<QGuiApplication> app_;
};
bool BusEnvironment::started_ = false;
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new BusEnvironment);

template <class Pred>
bool RunEventsUntil(Pred done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

QDBusConnection PrivateSystemBus() {
  return QDBusConnection::connectToBus(g_bus->Address(), QStringLiteral("stand-in system bus"));
}

class AfterDoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(BusEnvironment::started_) << "no private bus";
    calls_ = g_bus->Calls().size();
    g_opened->urls.clear();
  }
  // The calls recorded since the test began.
  QStringList NewCalls() { return g_bus->Calls().mid(calls_); }
  bool WaitForNewCalls(int n) { return g_bus->WaitForCalls(calls_ + n); }

  TestDir dir_;
  int calls_ = 0;
};

TEST_F(AfterDoneTest, RestartAndShutDownAskLogindInteractively) {
  AfterDoneActions actions;
  actions.SetSystemBus(PrivateSystemBus());
  struct Case {
    bool restart;
    const char* call;
  } cases[] = {{true, "Reboot true"}, {false, "PowerOff true"}};
  for (const Case& c : cases) {
    bool done = false;
    QString error = QStringLiteral("unset");
    const auto onDone = [&](const QString& e) {
      done = true;
      error = e;
    };
    if (c.restart)
      actions.Restart(onDone);
    else
      actions.ShutDown(onDone);
    ASSERT_TRUE(RunEventsUntil([&] { return done; })) << c.call;
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    ASSERT_TRUE(WaitForNewCalls(1));
    EXPECT_EQ(NewCalls().back(), c.call);
    calls_ = g_bus->Calls().size();
  }
}

TEST_F(AfterDoneTest, ARefusalComesBackAsText) {
  PrivateBus refusing;
  QString why;
  // A second bus whose logind says no.
  ASSERT_TRUE(refusing.Start({QStringLiteral("--refuse")}, &why)) << qPrintable(why);
  AfterDoneActions actions;
  actions.SetSystemBus(QDBusConnection::connectToBus(refusing.Address(), QStringLiteral("refusing bus")));
  bool done = false;
  QString error;
  actions.ShutDown([&](const QString& e) {
    done = true;
    error = e;
  });
  ASSERT_TRUE(RunEventsUntil([&] { return done; }));
  EXPECT_EQ(error, "Operation not permitted by the test's policy");
  ASSERT_TRUE(refusing.WaitForCalls(1));
  EXPECT_EQ(refusing.Calls(), QStringList{"PowerOff true"});

  // Nobody on the bus at all: an error, never a hang.
  AfterDoneActions nowhere;
  nowhere.SetSystemBus(QDBusConnection::connectToBus(QStringLiteral("unix:path=") + dir_.file("none"),
                                                     QStringLiteral("no bus")));
  done = false;
  nowhere.Restart([&](const QString& e) {
    done = true;
    error = e;
  });
  ASSERT_TRUE(RunEventsUntil([&] { return done; }));
  EXPECT_FALSE(error.isEmpty());
}

TEST_F(AfterDoneTest, TheDestinationShowsTheLatestFileOrOpensTheFolder) {
  const QString out = dir_.file("clip_(new).mp4");
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  AfterDoneActions actions;
  actions.OpenDestination(out, dir_.path());
  ASSERT_TRUE(WaitForNewCalls(1));
  EXPECT_EQ(NewCalls().join("\n").toStdString(),
            ("ShowItems " + QUrl::fromLocalFile(out).toString() + " |").toStdString());
  EXPECT_TRUE(g_opened->urls.isEmpty());

  // No output yet, or the file has gone: the folder opens instead.
  for (const QString& latest : {QString(), dir_.file("gone.mp4")}) {
    g_opened->urls.clear();
    actions.OpenDestination(latest, dir_.path());
    ASSERT_EQ(g_opened->urls.size(), 1);
    EXPECT_EQ(g_opened->urls[0], QUrl::fromLocalFile(dir_.path()));
  }
  EXPECT_EQ(NewCalls().size(), 1);
}

TEST_F(AfterDoneTest, RunEndsWithTheChosenActionOnTheBus) {
  ResetEffects();
  QDir().mkpath(dir_.file("out"));
  ScriptedSource source;
  source.folder = dir_.file("out");
  source.files.AddFiles({dir_.file("a.mp4")});
  ScriptedEngine& engine = source.engine;
  struct View : RunView {
    QStringList tips;
    void ShowTips(const QString& t) override { tips << t; }
  } view;
  RunPresenter presenter(source, view, SettingsStore(dir_.file("Setup.ini")));
  presenter.AfterDone().SetSystemBus(PrivateSystemBus());
  source.afterDone = 4;  // "Restart Computer"
  presenter.FormShow();
  presenter.run_buttonClick();
  ASSERT_TRUE(engine.working);
  engine.SendTerminate(0, true);
  engine.SendTerminate(-1, true);
  ASSERT_TRUE(WaitForNewCalls(1));
  EXPECT_EQ(NewCalls(), QStringList{"Reboot true"});
  RunEventsUntil([&] { return !presenter.WindowOpen(); }, 200);
  EXPECT_TRUE(view.tips.isEmpty());  // accepted: nothing to say

  // A failed task suppresses the action.
  presenter.FormClose();
  calls_ = g_bus->Calls().size();
  presenter.FormShow();
  presenter.run_buttonClick();
  engine.SendTerminate(0, false, QStringLiteral("broken"));
  engine.SendTerminate(-1, true);
  RunEventsUntil([] { return false; }, 300);
  EXPECT_TRUE(NewCalls().isEmpty());
}

// logind says no: the run's window shows why, in a message box of its own ("Tips").
TEST_F(AfterDoneTest, ARefusedRestartOrShutDownIsShownAfterTheRun) {
  PrivateBus refusing;
  QString why;
  ASSERT_TRUE(refusing.Start({QStringLiteral("--refuse")}, &why)) << qPrintable(why);
  ResetEffects();
  QDir().mkpath(dir_.file("out"));
  struct Case {
    int choice;
    const char* call;
    const char* tip;
  } cases[] = {
      {4, "Reboot true",
       "The computer could not be restarted.\nOperation not permitted by the test's policy"},
      {5, "PowerOff true",
       "The computer could not be shut down.\nOperation not permitted by the test's policy"},
  };
  int calls = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    ScriptedSource source;
    source.folder = dir_.file("out");
    source.files.AddFiles({dir_.file("a.mp4")});
    struct View : RunView {
      QStringList tips;
      void ShowTips(const QString& t) override { tips << t; }
    } view;
    RunPresenter presenter(source, view, SettingsStore(dir_.file("Setup.ini")));
    presenter.AfterDone().SetSystemBus(
        QDBusConnection::connectToBus(refusing.Address(), QStringLiteral("refusing %1").arg(c.choice)));
    source.afterDone = c.choice;
    presenter.FormShow();
    presenter.run_buttonClick();
    ASSERT_TRUE(source.engine.working);
    source.engine.SendTerminate(0, true);
    source.engine.SendTerminate(-1, true);
    ASSERT_TRUE(refusing.WaitForCalls(++calls));
    EXPECT_EQ(refusing.Calls().back(), c.call);
    ASSERT_TRUE(RunEventsUntil([&] { return !view.tips.isEmpty(); }));
    EXPECT_EQ(view.tips, QStringList{QString::fromUtf8(c.tip)});
  }
  EXPECT_TRUE(NewCalls().isEmpty());  // nothing reached the session bus's stand-in
}

TEST_F(AfterDoneTest, ShowItemsWithoutAFileManagerOpensTheFolder) {
  // The stand-in gives up the file manager's name (every test runs in its own process and bus).
  const QString out = dir_.file("clip_(new).mkv");
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  ASSERT_TRUE(g_bus->ReleaseFileManager());
  AfterDoneActions actions;
  actions.OpenDestination(out, dir_.file("elsewhere"));
  ASSERT_EQ(g_opened->urls.size(), 1);
  EXPECT_EQ(g_opened->urls[0], QUrl::fromLocalFile(dir_.path()));  // the file's own folder
  EXPECT_TRUE(NewCalls().isEmpty());
}

}  // namespace

#include "test_after_done.moc"
