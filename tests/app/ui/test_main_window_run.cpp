// A batch run as a user makes it, through the program's own main window (RunWindows hung on it as
// at start-up), offscreen: the demo project open, three clips listed (one breaks after it was
// listed), Start opens "Output Process", MP4 at 1280x720 (1500 kbit/s) is chosen and run. Both bars move, the
// time left is shown, pause holds the encoder and the run button resumes it, "back" goes to the
// tray whose picture follows the progress, the broken clip is reported and the run goes on, the
// completion sound plays once per finished video; the failure keeps the after-done action back.
// A second run with "Exit and Open Destination Folder" from the Tools menu shows the latest
// output through the file manager (a stand-in on a private session bus) and ends the program.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <QUrl>

#include <set>

#include "app/core/ProgramPaths.h"
#include "app/core/SettingsStore.h"
#include "app/session/AppSession.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RunWindows.h"
#include "app/ui/widgets/TGlyphButton.h"
#include "batch/CompletionSound.h"
#include "batch/RunMath.h"
#include "batch/ui/RunTray.h"
#include "effects/Effects.h"
#include "filelist/FileListAdder.h"
#include "output/OutputChoices.h"
#include "output/ui/OutputWindow.h"
#include "support/PrivateBus.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// Catches what the program hands the desktop to open when no file manager answers.
class OpenedUrls : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls << url; }
};

PrivateBus* g_bus = nullptr;
OpenedUrls* g_opened = nullptr;

// The private bus is the session bus before anything in the process touches D-Bus.
class BusEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    UiTestApp();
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
  }
  static bool started_;
};
bool BusEnvironment::started_ = false;
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new BusEnvironment);

template <class Pred>
bool RunEventsUntil(Pred done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

void RunEventsFor(int ms) {
  RunEventsUntil([] { return false; }, ms);
}

void Click(TGlyphButton* b) {
  ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->objectName().toStdString();
  QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

void Choose(QComboBox* box, const QString& text) {
  const int i = box->findText(text);
  ASSERT_GE(i, 0) << text.toStdString();
  box->setCurrentIndex(i);
  emit box->activated(i);
}

// Answers every message box as it appears and keeps what they said.
class Answerer : public QObject {
 public:
  struct Box {
    QString title, text;
  };
  std::vector<Box> boxes;
  Answerer() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box == last_) return;
      last_ = box;
      boxes.push_back({box->windowTitle(), box->text()});
      // OK; a question about unsaved changes is answered "Discard".
      if (QAbstractButton* b = box->button(QMessageBox::Ok))
        b->click();
      else if (QAbstractButton* d = box->button(QMessageBox::Discard))
        d->click();
    });
    timer_.start();
  }
  QString Texts() const {
    QStringList t;
    for (const Box& b : boxes) t << b.title + ": " + b.text;
    return t.join(" / ");
  }

 private:
  QTimer timer_;
  QPointer<QMessageBox> last_;
};

// "hh:mm:ss" in seconds; -1 for anything else ("??:??:??").
int Seconds(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(':'));
  if (parts.size() != 3) return -1;
  int total = 0;
  for (const QString& p : parts) {
    bool ok = false;
    const int v = p.toInt(&ok);
    if (!ok) return -1;
    total = total * 60 + v;
  }
  return total;
}

// Whether the demo design's gold frame (its shape layer, (16, 250)-(236, 340) on the input's
// frame, 5 pixels wide) shows on the left edge of a picture scaled by `scale` from the input,
// over the clip's dark blue: gold has far more red than blue.
bool HasGoldFrame(const QImage& picture, double scale, QString* why) {
  const QColor edge = picture.pixelColor(int(16 * scale), int(300 * scale));
  const QColor inside = picture.pixelColor(int(120 * scale), int(300 * scale));
  *why = QStringLiteral("edge %1, inside %2").arg(edge.name(), inside.name());
  return edge.red() > edge.blue() + 80 && inside.blue() > inside.red();
}

class MainWindowRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(BusEnvironment::started_) << "no private bus";
    ProgramPaths::SetOverrideRoot(root_.path());
    out_ = root_.file("out");
    ASSERT_TRUE(QDir().mkpath(out_));
    SettingsStore settings;
    settings.SetOutputDIR(out_);
    // The chime the build synthesised, as the program plays it.
    const QString chime = QCoreApplication::applicationDirPath() + "/Complete.wav";
    ASSERT_TRUE(QFile::exists(chime));
    settings.SetSoundFile(chime);
    settings.SetSound(true);
    ResetEffects();

    // Three clips: a dark 16:9 one the watermark shows on, one that breaks, an odd-sized AVI.
    TestClipRecipe r;
    r.width = 640;
    r.height = 360;
    r.seconds = 4;
    r.sampleRate = 22050;
    r.videoSource = QStringLiteral("color=c=0x102060");
    r.videoCodec = "libx264";
    r.audioCodec = "aac";
    clips_ = {root_.file("dark.mp4"), root_.file("breaks.mp4"), root_.file("odd.avi")};
    ASSERT_EQ(MakeTestClip(clips_[0], r), QString());
    r.seconds = 1;
    ASSERT_EQ(MakeTestClip(clips_[1], r), QString());
    r = TestClipRecipe{};
    r.width = 318;
    r.height = 240;
    r.seconds = 1.5;
    r.videoCodec = "mpeg4";
    r.audioCodec = "libmp3lame";
    r.channels = 1;
    r.sampleRate = 11025;
    ASSERT_EQ(MakeTestClip(clips_[2], r), QString());

    session_ = std::make_unique<AppSession>();
    form_ = std::make_unique<MainWindow>(*session_);
    windows_ = new RunWindows(*form_, *session_);  // as the program's start hangs them on
    form_->SetFirstShowAction([] {});              // no update check
    form_->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    if (windows_ && windows_->Output()->isVisible()) {
      AnswerNextModal([](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) box->button(QMessageBox::Yes)->click();
      });
      windows_->Output()->close();
    }
    form_.reset();
    session_.reset();
    ResetEffects();
    ProgramPaths::SetOverrideRoot({});
  }

  TFFEncoder& Encoder() { return session_->Encoder().Encoder(); }

  TestDir root_;
  QString out_;
  QStringList clips_;
  std::unique_ptr<AppSession> session_;
  std::unique_ptr<MainWindow> form_;
  RunWindows* windows_ = nullptr;  // the form's child
};

TEST_F(MainWindowRunTest, ThreeClipsToMp4AtHd720ThenTheAfterDoneAction) {
  const QString demo = QCoreApplication::applicationDirPath() + "/demo/demo.stampwise";
  ASSERT_TRUE(form_->OpenProject(demo));
  ASSERT_EQ(session_->Layers().Count(), 3);
  form_->Adder().AddFiles(clips_);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form_->Adder().Busy(); }, 30000));
  ASSERT_EQ(session_->Files().Count(), 3);
  {  // The middle clip breaks after it was listed.
    QFile broken(clips_[1]);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write(QByteArray(4096, '\x5a'));
  }
  // Tools > After Done > "Open Destination Folder" (what every start begins with).
  form_->MenuAction("AfterDone_2")->trigger();
  ASSERT_EQ(session_->AfterDone(), 2);

  OutputWindow* output = windows_->Output();
  RunTray* tray = windows_->Tray();
  Click(form_->RUN_Button);
  ASSERT_TRUE(output->isVisible());
  EXPECT_EQ(output->windowTitle(), "Output Process");
  EXPECT_EQ(output->Label20->text(), "Current Clip [1/3]: ");
  Choose(output->ComboBox_format, FormatItems()[ofMP4]);
  Choose(output->cboFrameSize, "1280x720 - hd720");
  // The flat clip's own bit rate is a few kbit/s: kept, it would leave nothing of the picture.
  Choose(output->VideoBitrate, "1500");

  // What the user sees while it runs.
  std::set<int> clipValues, runValues, trayPictures;
  QStringList remaining, lines;
  bool minimisedSeen = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    clipValues.insert(output->Gauge->value());
    runValues.insert(output->Main_Gauge->value());
    if (!remaining.contains(output->Label19->text())) remaining << output->Label19->text();
    if (!lines.contains(output->Label20->text())) lines << output->Label20->text();
    if (form_->isMinimized() || !form_->isVisible()) {
      minimisedSeen = true;
      trayPictures.insert(tray->Picture());
    }
  });
  watch.start(5);
  Answerer answers;
  Click(output->run_button);
  EXPECT_TRUE(Encoder().Working());
  EXPECT_FALSE(output->ComboBox_format->isEnabled());
  EXPECT_TRUE(output->pause->isVisible());

  // Pause holds the encoder: nothing moves, not even the elapsed time; the run button resumes.
  ASSERT_TRUE(RunEventsUntil([&] { return output->Gauge->value() >= 5; }, 60000));
  Click(output->pause);
  EXPECT_TRUE(Encoder().Paused());
  EXPECT_EQ(tray->Pause1->text(), "Resume");
  RunEventsFor(200);  // events already on their way
  const int clipHeld = output->Gauge->value(), runHeld = output->Main_Gauge->value();
  const QString elapsedHeld = output->Label16->text();
  RunEventsFor(1200);
  EXPECT_EQ(output->Gauge->value(), clipHeld);
  EXPECT_EQ(output->Main_Gauge->value(), runHeld);
  EXPECT_EQ(output->Label16->text(), elapsedHeld);
  Click(output->run_button);
  EXPECT_FALSE(Encoder().Paused());
  EXPECT_EQ(tray->Pause1->text(), "Pause");
  ASSERT_TRUE(RunEventsUntil([&] { return output->Main_Gauge->value() > runHeld; }, 60000));

  // "back": the run's window and the main window go to the tray (offscreen has none: the main
  // window is minimised); the end of the run brings the main window back.
  Click(output->back_button);
  EXPECT_FALSE(output->isVisible());
  ASSERT_TRUE(RunEventsUntil([&] { return !output->Runner().WindowOpen(); }, 180000))
      << answers.Texts().toStdString();
  watch.stop();
  EXPECT_TRUE(minimisedSeen);
  EXPECT_FALSE(form_->isMinimized());
  EXPECT_TRUE(form_->isVisible());
  EXPECT_FALSE(Encoder().Working());

  // The broken clip: the engine's text, then the program's; the run went on. A failed task keeps
  // the after-done action back, and "Open Destination Folder" has no finished message.
  ASSERT_EQ(answers.boxes.size(), 2u) << answers.Texts().toStdString();
  EXPECT_EQ(answers.boxes[0].title, "Stampwise");
  EXPECT_TRUE(answers.boxes[0].text.contains("breaks.mp4")) << answers.boxes[0].text.toStdString();
  EXPECT_EQ(answers.boxes[1].title, "Stampwise");
  EXPECT_EQ(answers.boxes[1].text,
            out_ + "/breaks_(new).mp4 can not be convert, click 'Ok' button continue.");
  RunEventsFor(300);
  EXPECT_TRUE(g_bus->Calls().isEmpty()) << g_bus->Calls().join(" / ").toStdString();
  EXPECT_TRUE(g_opened->urls.isEmpty());

  // Both bars moved through their range, every clip had its line, a time left was shown, and the
  // tray's picture followed the run to the full one.
  EXPECT_GE(clipValues.size(), 4u);
  EXPECT_GE(runValues.size(), 4u);
  EXPECT_TRUE(runValues.count(100));
  for (const char* clip : {"[1/3]", "[3/3]"})  // the broken clip never got going
    EXPECT_FALSE(lines.filter(clip).isEmpty()) << clip << ": " << lines.join(" | ").toStdString();
  bool estimate = false;
  for (const QString& t : remaining) estimate |= Seconds(t) > 0;
  EXPECT_TRUE(estimate) << remaining.join(" | ").toStdString();
  EXPECT_GE(trayPictures.size(), 2u);
  EXPECT_EQ(tray->Picture(), 10);
  EXPECT_EQ(form_->TrayIcon()->toolTip(), "100 % Processed");

  // Once per finished video.
  EXPECT_EQ(output->Sound().PlayCount(), 2);

  // The two good clips, at 1280x720 with the watermark burnt in.
  const QString dark = out_ + "/dark_(new).mp4", odd = out_ + "/odd_(new).mp4";
  for (const QString& file : {dark, odd}) {
    const MediaProbe probe = ProbeMedia(file, false);
    ASSERT_TRUE(probe.error.isEmpty()) << file.toStdString() << ": " << probe.error.toStdString();
    EXPECT_EQ(probe.width, 1280);
    EXPECT_EQ(probe.height, 720);
  }
  EXPECT_FALSE(QFile::exists(out_ + "/breaks_(new).mp4"));
  QString why;
  EXPECT_TRUE(HasGoldFrame(DecodeVideoFrame(dark, 10), 2.0, &why)) << why.toStdString();

  // Second run, without the broken clip, ending with "Exit and Open Destination Folder".
  session_->Files().Select(1);
  Click(form_->DELETE_Button);
  ASSERT_EQ(session_->Files().Count(), 2);
  form_->MenuAction("AfterDone_3")->trigger();
  ASSERT_EQ(session_->AfterDone(), 3);
  Click(form_->RUN_Button);
  ASSERT_TRUE(output->isVisible());
  EXPECT_EQ(output->Label20->text(), "Current Clip [1/2]: ");
  EXPECT_EQ(output->cboFrameSize->currentText(), "1280x720 - hd720");  // the window kept its choices
  Click(output->run_button);
  ASSERT_TRUE(RunEventsUntil([&] { return !output->Runner().WindowOpen(); }, 180000))
      << answers.Texts().toStdString();
  EXPECT_EQ(answers.boxes.size(), 2u) << answers.Texts().toStdString();
  EXPECT_EQ(output->Sound().PlayCount(), 4);
  // The latest output, selected in the file manager.
  const QString latest = out_ + "/odd_(new_1).mp4";
  EXPECT_EQ(output->Runner().LatestOutput(), latest);
  ASSERT_TRUE(g_bus->WaitForCalls(1));
  EXPECT_EQ(g_bus->Calls(), QStringList{"ShowItems " + QUrl::fromLocalFile(latest).toString() + " |"});
  EXPECT_TRUE(g_opened->urls.isEmpty());
  // And the program ends a second later; the output choices made in the window changed the
  // design, so it asks first about them (answered "Discard").
  ASSERT_TRUE(RunEventsUntil([&] { return !form_->isVisible(); }, 5000));
  ASSERT_EQ(answers.boxes.size(), 3u) << answers.Texts().toStdString();
  EXPECT_EQ(answers.boxes[2].title, "Warning");
  EXPECT_TRUE(answers.boxes[2].text.contains("\"demo\"")) << answers.boxes[2].text.toStdString();
}

}  // namespace

#include "test_main_window_run.moc"
