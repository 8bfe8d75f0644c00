// The update check's windows: message boxes answered by a timer, the update window with its
// counter, gauge and Cancel, the wait pointer; against our own HTTP server.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <deque>

#include "app/ui/widgets/TGlyphButton.h"
#include "prefs/UpdateFixture.h"
#include "prefs/UpdateSettings.h"
#include "prefs/ui/TUpdata_form.h"
#include "prefs/ui/UpdateWindows.h"

namespace {

using State = UpdateController::State;

const QString kAnnouncement = QStringLiteral("Version 2.5 is here.\nFaster and safer.\n");
const QString kFinished =
    QStringLiteral("Downloading finished, the software will restart to complete update.");
const QString kConfirmStop = QStringLiteral("In updating process, are you sure to exit?");

void EnsureWidgetApp() {
  static TestDir runtime;  // a private XDG_RUNTIME_DIR, as Qt expects one
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
  }
  static int argc = 1;
  static char name[] = "stampwise-tests";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

// Answers every message box from a script (OK when it runs out) and watches the update window.
class Answerer : public QObject {
 public:
  explicit Answerer(TUpdata_form* form) : form_(form) {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_.start();
  }
  std::deque<QMessageBox::StandardButton> Script;
  QStringList Boxes;  // "title: text"
  QSet<QString> Counters, Gauges;
  bool WindowSeen = false;
  bool TimerActiveWhenSeen = false;
  bool WaitPointerDuringBox = false;
  std::function<void()> OnWindowSeen;

 private:
  void poll() {
    if (form_->isVisible()) {
      if (!WindowSeen) {
        WindowSeen = true;
        TimerActiveWhenSeen = form_->Timer1.isActive();
        if (OnWindowSeen) OnWindowSeen();
      }
      Counters.insert(form_->Label1->text());
      Gauges.insert(form_->Gauge1->format());
    }
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || box == handled_) return;
    handled_ = box;
    Boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
    WaitPointerDuringBox = WaitPointerDuringBox || QApplication::overrideCursor() != nullptr;
    const QMessageBox::StandardButton answer = Script.empty() ? QMessageBox::Ok : Script.front();
    if (!Script.empty()) Script.pop_front();
    QTimer::singleShot(0, box, [box, answer] { box->button(answer)->click(); });
  }
  QPointer<QMessageBox> handled_;
  TUpdata_form* form_;
  QTimer timer_;
};

struct WindowWorld {
  struct App {
    App() { EnsureWidgetApp(); }
  } app;
  ProgramFolder folder;
  UpdateTestServer server;
  Release release;
  UpdateWindows windows{nullptr, TestOptions()};
  Answerer answerer{windows.UpdateWindow()};
  int quits = 0;

  WindowWorld() {
    const UpdateSettings settings;
    settings.SetPublicKey(TestKey().PublicBase64);
    settings.SetManifestUrl(server.Url(QStringLiteral("/up.txt")).toString());
    folder.InstallUpdater();
    QDir(folder.Path()).mkdir(QStringLiteral("Data"));
    WriteFile(folder.File(QStringLiteral("stampwise")), "old program");
    release.Add(QStringLiteral("stampwise"), QByteArray(200000, 'p'));
    release.Add(QStringLiteral("Data/film.dat"), QByteArray(3000, 'f'));
    release.ServeAll(server);
    QObject::connect(&windows.Controller(), &UpdateController::QuitRequested, [this] { ++quits; });
  }
  TUpdata_form* Form() { return windows.UpdateWindow(); }
  bool WaitIdle(int ms = 15000) {
    return QTest::qWaitFor([this] { return windows.Controller().CurrentState() == State::Idle; }, ms);
  }
  int FileHits() const {
    int hits = 0;
    for (const ReleaseFile& file : release.Files) hits += server.Hits(file.UrlPath);
    return hits;
  }
  void StallFirstFile(qint64 after) {
    UpdateTestServer::Route route = UpdateTestServer::Answer(200, release.Files[0].Bytes);
    route.stallAfter = after;
    server.Serve(release.Files[0].UrlPath, route);
  }
};

TEST(UpdateWindows, AnnouncementUpdateWindowProgressAndHandOver) {
  WindowWorld w;
  int hitsWhenShown = -1;
  w.answerer.OnWindowSeen = [&] { hitsWhenShown = w.FileHits(); };
  w.windows.Controller().CheckNow(true);
  ASSERT_TRUE(w.WaitIdle());

  EXPECT_EQ(w.answerer.Boxes, (QStringList{"Tips: " + kAnnouncement, "Tips: " + kFinished}));
  EXPECT_FALSE(w.answerer.WaitPointerDuringBox);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(w.answerer.WindowSeen);
  EXPECT_TRUE(w.answerer.TimerActiveWhenSeen) << "the download waits for Timer1";
  EXPECT_EQ(hitsWhenShown, 0);
  EXPECT_EQ(w.Form()->windowTitle(), QStringLiteral("Update"));
  EXPECT_EQ(w.Form()->Label6->text(), QStringLiteral("Updating ..."));
  EXPECT_FALSE(w.Form()->Button_OK->isVisible());
  EXPECT_TRUE(w.answerer.Counters.contains(QStringLiteral("[1/2]")));
  EXPECT_TRUE(w.answerer.Counters.contains(QStringLiteral("[2/2]")));
  EXPECT_TRUE(w.answerer.Gauges.contains(QStringLiteral("100 %")));
  EXPECT_FALSE(w.Form()->isVisible());
  EXPECT_EQ(w.quits, 1);
  EXPECT_EQ(ReadAll(w.folder.File(QStringLiteral("stampwise"))), w.release.Files[0].Bytes);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(w.folder.UpdaterRecord()); }, 5000));
}

TEST(UpdateWindows, CancelButtonAsksOnceBytesArrivedAndTheAnswerDecides) {
  WindowWorld w;
  w.StallFirstFile(50000);
  const auto before = Snapshot(w.folder.Path());
  w.windows.Controller().CheckNow(true);
  // The announcement is answered OK by the script; then the first 50000 bytes arrive.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.Form()->Gauge1->format() == QStringLiteral("25 %"); }, 10000));

  w.answerer.Script = {QMessageBox::Cancel};
  QTest::mouseClick(w.Form()->CANCEL_BUTTON, Qt::LeftButton);
  EXPECT_TRUE(w.Form()->isVisible());
  EXPECT_EQ(w.windows.Controller().CurrentState(), State::Downloading);

  w.answerer.Script = {QMessageBox::Ok};
  QTest::mouseClick(w.Form()->CANCEL_BUTTON, Qt::LeftButton);
  EXPECT_FALSE(w.Form()->isVisible());
  EXPECT_EQ(w.windows.Controller().CurrentState(), State::Idle);
  EXPECT_EQ(w.answerer.Boxes,
            (QStringList{"Tips: " + kAnnouncement, "Tips: " + kConfirmStop, "Tips: " + kConfirmStop}));
  EXPECT_EQ(w.quits, 0);
  QTest::qWait(50);
  EXPECT_EQ(Snapshot(w.folder.Path()), before);
}

TEST(UpdateWindows, CloseBoxBeforeTheTimerCancelsWithoutDownloading) {
  WindowWorld w;
  w.answerer.OnWindowSeen = [&] { w.Form()->close(); };
  w.windows.Controller().CheckNow(true);
  ASSERT_TRUE(w.WaitIdle());
  QTest::qWait(700);  // longer than Timer1
  EXPECT_FALSE(w.Form()->isVisible());
  EXPECT_EQ(w.FileHits(), 0);
  EXPECT_EQ(w.answerer.Boxes, QStringList{"Tips: " + kAnnouncement});
}

TEST(UpdateWindows, CloseBoxDuringTheDownloadAsksAndCanBeRefused) {
  WindowWorld w;
  w.StallFirstFile(1000);
  w.windows.Controller().CheckNow(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.Form()->Gauge1->format() == QStringLiteral("1 %"); }, 10000));
  w.answerer.Script = {QMessageBox::Cancel};
  w.Form()->close();
  EXPECT_TRUE(w.Form()->isVisible()) << "the update goes on";
  w.answerer.Script = {QMessageBox::Ok};
  w.Form()->close();
  EXPECT_FALSE(w.Form()->isVisible());
  EXPECT_EQ(w.windows.Controller().CurrentState(), State::Idle);
}

TEST(UpdateWindows, WaitPointerWhileTheManifestIsFetched) {
  WindowWorld w;
  UpdateTestServer::Route slow = UpdateTestServer::Answer(200, QByteArray("1.0\nold\n"));
  slow.delayMs = 300;
  w.server.Serve(QStringLiteral("/up.txt"), slow);
  bool checking = false;
  QObject::connect(&w.windows.Controller(), &UpdateController::CheckingChanged,
                   [&](bool on) { checking = on; });
  w.windows.Controller().CheckNow(true);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  EXPECT_TRUE(checking);
  ASSERT_TRUE(w.WaitIdle());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(checking);
  EXPECT_EQ(w.answerer.Boxes, QStringList{QStringLiteral("Tips: No updates available now!")});
}

}  // namespace
