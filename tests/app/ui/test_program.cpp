// The program as processes: a second start hands over to the first and ends, a start after the
// first was killed takes over its name; a later start's files reach the running window, which
// comes back from being minimised; the library check's message ends the start.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QTest>

#include <csignal>

#include "app/core/ProgramPaths.h"
#include "app/session/AppSession.h"
#include "app/ui/MainWindow.h"
#include "app/ui/ProgramStart.h"
#include "app/ui/widgets/TGlyphButton.h"
#include "effects/Effects.h"
#include "filelist/FileListAdder.h"
#include "prefs/UpdateFixture.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

QString ProgramPath() {
  return QCoreApplication::applicationDirPath() + "/stampwise";
}

QString UniqueName(const char* what) {
  return QStringLiteral("sw-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(what));
}

QProcessEnvironment Env(const QString& instance) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("SDL_AUDIODRIVER", "dummy");
  env.insert("STAMPWISE_INSTANCE_NAME", instance);
  // The first show runs the update schedule: its request goes to a closed local port, never out.
  env.insert("https_proxy", "http://127.0.0.1:9");
  env.insert("http_proxy", "http://127.0.0.1:9");
  env.remove("no_proxy");
  return env;
}

bool Answers(const QString& name) {
  QLocalSocket s;
  s.connectToServer(name);
  const bool ok = s.waitForConnected(200);
  s.abort();
  return ok;
}

struct Program {
  QProcess p;
  Program(const QString& instance, const QStringList& args) {
    p.setProcessEnvironment(Env(instance));
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(ProgramPath(), QStringList{"--no-splash"} + args);
  }
  ~Program() {
    if (p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished(5000);
    }
  }
};

TEST(Program, SecondStartHandsOverAndEnds) {
  UiTestApp();
  TestDir dir;
  TestClipRecipe r;
  r.seconds = 0.4;
  ASSERT_EQ(MakeTestClip(dir.file("clip.mp4"), r), "");
  const QString name = UniqueName("twice");
  Program first(name, {});
  ASSERT_TRUE(QTest::qWaitFor([&] { return Answers(name); }, 30000)) << "the first start never listened";

  Program second(name, {dir.file("clip.mp4")});
  ASSERT_TRUE(second.p.waitForFinished(15000));
  EXPECT_EQ(second.p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.p.exitCode(), 0);
  Program third(name, {});
  ASSERT_TRUE(third.p.waitForFinished(15000));
  EXPECT_EQ(third.p.exitCode(), 0);
  EXPECT_EQ(first.p.state(), QProcess::Running);

  // The first one dies without closing its name; the next start takes it over and stays.
  ::kill(static_cast<pid_t>(first.p.processId()), SIGKILL);
  ASSERT_TRUE(first.p.waitForFinished(5000));
  Program fourth(name, {});
  ASSERT_TRUE(QTest::qWaitFor([&] { return Answers(name); }, 30000));
  QTest::qWait(300);
  EXPECT_EQ(fourth.p.state(), QProcess::Running);
  fourth.p.terminate();
  fourth.p.waitForFinished(10000);
}

TEST(Program, FailedLibraryCheckShowsTheMessageAndEnds) {
  QApplication& app = UiTestApp();
  TestDir root;
  ProgramPaths::SetOverrideRoot(root.path());
  const QByteArray saved = qgetenv("SDL_AUDIODRIVER");
  qputenv("SDL_AUDIODRIVER", "no-such-driver");
  QString text, title;
  AnswerNextModal([&](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      text = box->text();
      title = box->windowTitle();
      box->accept();
    }
  });
  StartOptions o;
  o.Splash = false;
  o.InstanceName = UniqueName("libcheck");
  const int code = RunProgram(app, o);
  qputenv("SDL_AUDIODRIVER", saved);
  ProgramPaths::SetOverrideRoot({});
  EXPECT_EQ(code, 1);
  EXPECT_EQ(text, "Can not find required files, please reinstall!");
  EXPECT_EQ(title, "Tips");
}

TEST(Program, LaterStartHandsItsFilesToTheRunningWindow) {
  UiTestApp();
  TestDir root, media;
  ProgramPaths::SetOverrideRoot(root.path());
  // The program folder's film texture clip, which the start opens for the old-film effect.
  ASSERT_TRUE(QDir().mkpath(root.file("Data")));
  ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/Data/oldfilm.dat",
                          root.file("Data/oldfilm.dat")));
  EffectsShutdown();
  TestClipRecipe r;
  r.width = 96;
  r.height = 54;
  r.seconds = 0.4;
  ASSERT_EQ(MakeTestClip(media.file("one.mp4"), r), "");
  r.withAudio = false;
  ASSERT_EQ(MakeTestClip(media.file("two.mkv"), r), "");
  {
    StartOptions o;
    o.Splash = false;
    o.InstanceName = UniqueName("handover");
    o.Updates = TestOptions();
    ProgramStart program(o);
    ASSERT_EQ(program.Start(), ProgramStart::Outcome::Running);
    MainWindow* form = program.MainForm();
    form->showMinimized();
    QApplication::processEvents();

    // The later start is a real process: it hands over and ends; the files arrive in its order.
    Program later(o.InstanceName, {media.file("two.mkv"), media.file("one.mp4")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return later.p.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(later.p.exitCode(), 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return program.Session()->Files().Count() == 2 && !form->Adder().Busy(); }, 30000));
    EXPECT_EQ(program.Session()->Files().Item(0).FullPath, media.file("two.mkv"));
    EXPECT_EQ(program.Session()->Files().Item(1).FullPath, media.file("one.mp4"));
    EXPECT_FALSE(form->isMinimized());
    EXPECT_TRUE(form->isVisible());

    // Every window the start hangs on the main window opens from its button now.
    for (TGlyphButton* b : {form->ADD_TEXT_BUTTON, form->ADD_IMAGE_BUTTON, form->ADD_SIGN_BUTTON,
                            form->EFFECT_BUTTON, form->RUN_Button})
      EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(FilmTextureLoaded());
  }
  // The program's end released the film texture clip.
  EXPECT_FALSE(FilmTextureLoaded());
  ProgramPaths::SetOverrideRoot({});
}

}  // namespace
