// The output window "Output Process": its settings controls and the per-format restrictions, the
// folder button, and real runs of short generated clips driven from its buttons (progress, pause
// and resume, a broken clip reported while the run goes on, the stop question answered by a
// timer, "back", the tray picture, the completion sound). Writes its screenshot during a run.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QSystemTrayIcon>
#include <QTest>

#include <set>

#include "app/core/ProgramPaths.h"
#include "app/core/SettingsStore.h"
#include "app/session/AppSession.h"
#include "app/ui/widgets/Skin.h"
#include "app/ui/widgets/TGlyphButton.h"
#include "batch/RunMath.h"
#include "batch/ui/RunTray.h"
#include "batch/ui/TrayArt.h"
#include "effects/Effects.h"
#include "filelist/FileList.h"
#include "layers/LayerList.h"
#include "output/ui/OutputWindow.h"
#include "preview/PreviewFixture.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

template <class Pred>
bool RunEventsUntil(Pred done, int ms = 30000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

void RunEventsFor(int ms) {
  RunEventsUntil([] { return false; }, ms);
}

QString ScreenshotDir() {
  const QString dir = qEnvironmentVariableIsSet("SW_SCREENSHOT_DIR")
                          ? qEnvironmentVariable("SW_SCREENSHOT_DIR")
                          : QCoreApplication::applicationDirPath() + "/../screenshots";
  QDir().mkpath(dir);
  return dir;
}

// Answers every message box as it appears (polling every 10 ms) and keeps what they said.
class Answerer : public QObject {
 public:
  struct Box {
    QString title, text;
  };
  std::vector<Box> boxes;
  // What to press for a box; the default presses Yes/OK.
  std::function<QMessageBox::StandardButton(const QString& text)> policy;

  Answerer() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box == last_) return;
      last_ = box;
      boxes.push_back({box->windowTitle(), box->text()});
      QMessageBox::StandardButton press = policy ? policy(box->text()) : QMessageBox::NoButton;
      if (press == QMessageBox::NoButton)
        press = box->standardButtons() & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok;
      if (QAbstractButton* b = box->button(press)) b->click();
    });
    timer_.start();
  }
  QStringList Texts() const {
    QStringList t;
    for (const Box& b : boxes) t << b.text;
    return t;
  }

 private:
  QTimer timer_;
  QPointer<QMessageBox> last_;
};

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

// Clicks a check or radio box on its indicator, where a user aims (a click on the empty part of a
// stretched box does not toggle it).
void ClickBox(QAbstractButton* b) {
  QStyleOptionButton option;
  option.initFrom(b);
  const bool radio = qobject_cast<QRadioButton*>(b) != nullptr;
  const QRect indicator = b->style()->subElementRect(
      radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, b);
  QTest::mouseClick(b, Qt::LeftButton, {}, indicator.center());
}

QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

// A short WAV so that the completion sound has something to play.
QString WriteChime(const QString& path) {
  const int rate = 8000, n = 400;
  QByteArray pcm(n * 2, 0);
  for (int i = 0; i < n; ++i)
    reinterpret_cast<int16_t*>(pcm.data())[i] = int16_t((i % 16 < 8) ? 6000 : -6000);
  auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
  const QByteArray wav = "RIFF" + le32(36 + n * 2) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate) +
                         le32(rate * 2) + le16(2) + le16(16) + "data" + le32(n * 2) + pcm;
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size() ? path : QString();
}

// Everything a window needs: settings, the list, the layers, the engine, a stand-in main window
// with a tray icon and menu.
class OutputWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UiTestApp();
    clips_ = new TestDir;
    TestClipRecipe r;
    r.width = 160;
    r.height = 120;
    r.seconds = 2;
    r.sampleRate = 22050;
    r.videoCodec = "libx264";
    r.audioCodec = "aac";
    error_ = MakeTestClip(clips_->file("first.mp4"), r);
    r.seconds = 1;
    if (error_.isEmpty()) error_ = MakeTestClip(clips_->file("broken.mp4"), r);
    // An odd size, another container, odd audio.
    r.width = 318;
    r.height = 240;
    r.seconds = 1.5;
    r.videoCodec = "mpeg4";
    r.audioCodec = "libmp3lame";
    r.channels = 1;
    r.sampleRate = 11025;
    if (error_.isEmpty()) error_ = MakeTestClip(clips_->file("third.avi"), r);
    // A long one for pausing and stopping.
    r = TestClipRecipe{};
    r.width = 480;
    r.height = 360;
    r.seconds = 20;
    r.videoCodec = "mpeg4";
    r.audioCodec = "aac";
    if (error_.isEmpty()) error_ = MakeTestClip(clips_->file("long.mp4"), r);
  }
  static void TearDownTestSuite() {
    delete clips_;
    clips_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(error_.isEmpty()) << error_.toStdString();
    ResetEffects();
    // The session and the window read the settings of this folder's program.
    ProgramPaths::SetOverrideRoot(work_.path());
    settings_ = SettingsStore();
    out_ = work_.file("out");
    ASSERT_TRUE(QDir().mkpath(out_));
    settings_.SetOutputDIR(out_);
    settings_.SetSoundFile(WriteChime(work_.file("chime.wav")));
    settings_.SetSound(true);
    session_ = std::make_unique<AppSession>();  // its output folder from OutputDIR
    session_->SetAfterDone(0);
    QString error;
    ASSERT_TRUE(LoadMagentaRectangle(Layers(), &error)) << error.toStdString();
    main_.resize(400, 300);
    main_.setWindowTitle("Stampwise");
    main_.show();
    tray_ = std::make_unique<RunTray>(&trayIcon_, &trayMenu_);
    form_ = std::make_unique<OutputWindow>(*session_, session_->Choices(), &main_, tray_.get(), settings_);
  }
  void TearDown() override {
    if (form_ && form_->isVisible()) {
      Answerer yes;
      form_->close();
      RunEventsFor(50);
    }
    form_.reset();
    session_.reset();
    ProgramPaths::SetOverrideRoot(QString());
  }

  FileList& Files() { return session_->Files(); }
  LayerList& Layers() { return session_->Layers(); }
  const OutputChoices& Choices() { return session_->Choices(); }
  TFFEncoder& Encoder() { return session_->Encoder().Encoder(); }

  // Copies a clip into the work folder and lists it.
  void List(const QStringList& names) {
    QStringList paths;
    for (const QString& n : names) {
      const QString p = work_.file(n);
      QFile::copy(clips_->file(n), p);
      paths << p;
    }
    Files().AddFiles(paths);
    ASSERT_EQ(Files().Count(), paths.size());
  }

  static TestDir* clips_;
  static QString error_;
  TestDir work_;
  SettingsStore settings_;
  QString out_;
  std::unique_ptr<AppSession> session_;
  QWidget main_;
  QSystemTrayIcon trayIcon_;
  QMenu trayMenu_;
  std::unique_ptr<RunTray> tray_;
  std::unique_ptr<OutputWindow> form_;
};
TestDir* OutputWindowTest::clips_ = nullptr;
QString OutputWindowTest::error_;

TEST_F(OutputWindowTest, FormatRestrictions) {
  List({"first.mp4"});
  ASSERT_TRUE(form_->OpenOutputWindow());
  const QStringList full = FrameSizeItems(ofAVI);
  ASSERT_EQ(full.size(), 30);
  struct Row {
    int format;
    QStringList video, audio;
    const char* norm;
    bool sizeEnabled;
    QStringList sizes;
    const char* size;
  } rows[] = {
      {ofAVI,
       {"Auto", "DivX", "XviD", "MPEG4", "H264"},
       {"Auto", "MP3"},
       "Auto",
       true,
       full,
       "Keep Original"},
      {ofMPG, {"Auto", "MPEG1VIDEO", "MPEG2VIDEO"}, {"Auto"}, "NTSC", true, full, "Keep Original"},
      {ofMP4, {"Auto", "MPEG4", "H264"}, {"Auto", "AAC", "AC3", "MP3"}, "Auto", true, full, "Keep Original"},
      {ofWMV,
       {"Auto", "WMV1", "WMV2", "WMV3"},
       {"Auto", "WMAV1", "WMAV2"},
       "Auto",
       true,
       full,
       "Keep Original"},
      {ofMKV, {"Auto", "H264", "AVC1"}, {"Auto", "AAC", "AC3"}, "Auto", true, full, "Keep Original"},
      {ofMOV, {"Auto", "MPEG4", "H264"}, {"Auto", "AAC", "AC3", "MP3"}, "Auto", true, full, "Keep Original"},
      {ofRM, {"Auto", "RV10", "RV20"}, {"Auto"}, "Auto", true, full, "Keep Original"},
      {of3GP,
       {"Auto", "H263"},
       {"Auto"},
       "Auto",
       true,
       {"128x96 - sqcif", "176x144 - qcif", "352x288 - cif", "704x576 - 4cif"},
       "176x144 - qcif"},
      {ofFLV, {"Auto", "FLV"}, {"Auto", "AAC", "MP3"}, "Auto", true, full, "Keep Original"},
      {ofSWF, {"Auto", "FLV"}, {"Auto", "MP3"}, "Auto", true, full, "Keep Original"},
      {ofVCD, {"Auto", "MPEG1VIDEO", "MPEG2VIDEO"}, {"Auto", "MP2"}, "NTSC", false, full, "Keep Original"},
      {ofDVD,
       {"Auto", "MPEG1VIDEO", "MPEG2VIDEO"},
       {"Auto", "AC3", "MP2", "MP3"},
       "NTSC",
       false,
       full,
       "Keep Original"},
  };
  // Choices that no format touches.
  Choose(form_->grpFrameRate, "25");
  Choose(form_->grpAudioChannels, "Mono");
  Choose(form_->VideoBitrate, "2000");
  for (const Row& row : rows) {
    // Something other than the defaults first, so that the change visibly resets them.
    if (form_->cboFrameSize->isEnabled()) form_->cboFrameSize->setCurrentIndex(2);
    form_->Video_Encoder->setCurrentIndex(form_->Video_Encoder->count() - 1);
    emit form_->Video_Encoder->activated(form_->Video_Encoder->count() - 1);
    // AVI is chosen already: come back to it from DVD.
    if (row.format == ofAVI) Choose(form_->ComboBox_format, FormatItems()[ofDVD]);
    Choose(form_->ComboBox_format, FormatItems()[row.format]);
    const std::string at = FormatItems()[row.format].toStdString();
    EXPECT_EQ(Items(form_->Video_Encoder), row.video) << at;
    EXPECT_EQ(form_->Video_Encoder->currentText(), "Auto") << at;
    EXPECT_EQ(Items(form_->Audio_Encoder), row.audio) << at;
    EXPECT_EQ(form_->Audio_Encoder->currentText(), "Auto") << at;
    EXPECT_EQ(form_->Norm->currentText(), row.norm) << at;
    EXPECT_EQ(form_->cboFrameSize->isEnabled(), row.sizeEnabled) << at;
    EXPECT_EQ(Items(form_->cboFrameSize), row.sizes) << at;
    EXPECT_EQ(form_->cboFrameSize->currentText(), row.size) << at;
    EXPECT_EQ(form_->grpFrameRate->currentText(), "25") << at;
    EXPECT_EQ(form_->grpAudioChannels->currentText(), "Mono") << at;
    EXPECT_EQ(form_->VideoBitrate->currentText(), "2000") << at;
    // The window's state is the choices a run is built from.
    EXPECT_EQ(Choices().Format, row.format) << at;
    EXPECT_EQ(FrameSizeItems(Choices().Format)[Choices().FrameSize], row.size) << at;
  }
}

TEST_F(OutputWindowTest, DestinationVbrAndTheFolderButton) {
  List({"first.mp4"});
  ASSERT_TRUE(form_->OpenOutputWindow());
  EXPECT_EQ(form_->windowTitle(), "Output Process");
  EXPECT_TRUE(form_->RadioButton2->isChecked());
  EXPECT_EQ(QDir::fromNativeSeparators(form_->Edit1->text()), out_);
  EXPECT_TRUE(form_->Edit1->isEnabled());
  ClickBox(form_->RadioButton1);
  EXPECT_FALSE(form_->Edit1->isEnabled());
  EXPECT_FALSE(form_->openfolderbutton->isEnabled());
  EXPECT_FALSE(Choices().ToNewFolder);
  ClickBox(form_->RadioButton2);
  EXPECT_TRUE(form_->Edit1->isEnabled());
  EXPECT_TRUE(form_->openfolderbutton->isEnabled());

  EXPECT_TRUE(form_->VideoBitrate->isEnabled());
  ClickBox(form_->VBR_CHECK);
  EXPECT_TRUE(Choices().VBR);
  EXPECT_FALSE(form_->VideoBitrate->isEnabled());
  ClickBox(form_->VBR_CHECK);
  EXPECT_TRUE(form_->VideoBitrate->isEnabled());
  EXPECT_FALSE(form_->VBR_CHECK->toolTip().isEmpty());
  ClickBox(form_->text_check);
  EXPECT_FALSE(Choices().Subtitle);

  // Typing a folder goes into the choices; the browser's choice also into OutputDIR.
  form_->Edit1->clear();
  QTest::keyClicks(form_->Edit1, work_.file("typed"));
  EXPECT_EQ(Choices().Folder, work_.file("typed"));
  const QString picked = work_.file("picked");
  ASSERT_TRUE(QDir().mkpath(picked));
  AnswerNextModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(QDir(dialog->directory()).absolutePath(), out_);
    dialog->selectFile(picked);
    QMetaObject::invokeMethod(dialog, "accept");
  });
  Click(form_->openfolderbutton);
  EXPECT_EQ(QDir::fromNativeSeparators(form_->Edit1->text()), picked);
  EXPECT_EQ(QDir::fromNativeSeparators(settings_.OutputDIR()), picked);
  // Cancelling the browser changes nothing.
  AnswerNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
  Click(form_->openfolderbutton);
  EXPECT_EQ(QDir::fromNativeSeparators(form_->Edit1->text()), picked);

  // A folder that does not exist is reported before anything is queued.
  form_->Edit1->clear();
  QTest::keyClicks(form_->Edit1, work_.file("nowhere"));
  Answerer answers;
  Click(form_->run_button);
  ASSERT_TRUE(RunEventsUntil([&] { return !answers.boxes.empty(); }, 3000));
  EXPECT_EQ(answers.boxes[0].title, "Tips");
  EXPECT_EQ(answers.boxes[0].text, RunMath::kNoFolder);
  EXPECT_FALSE(Encoder().Working());
  EXPECT_TRUE(form_->ComboBox_format->isEnabled());
}

TEST_F(OutputWindowTest, ARealRunReportsTheBrokenClipAndGoesOn) {
  List({"first.mp4", "broken.mp4", "third.avi"});
  // The middle clip breaks after it was listed.
  {
    QFile broken(work_.file("broken.mp4"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write(QByteArray(4096, '\x5a'));
  }
  session_->SetAfterDone(0);
  ASSERT_TRUE(form_->OpenOutputWindow());
  EXPECT_EQ(form_->Label20->text(), "Current Clip [1/3]: ");
  EXPECT_EQ(form_->Label19->text(), "00:00:00");
  EXPECT_FALSE(form_->back_button->isEnabled());
  Choose(form_->ComboBox_format, FormatItems()[ofMP4]);
  Choose(form_->cboFrameSize, "320x240 - qvga");

  // What the window and the tray show while it runs.
  std::set<int> runValues, pictures;
  QStringList lines;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    runValues.insert(form_->Main_Gauge->value());
    pictures.insert(tray_->Picture());
    if (!lines.contains(form_->Label20->text())) lines << form_->Label20->text();
  });
  watch.start(5);
  Answerer answers;
  Click(form_->run_button);
  EXPECT_FALSE(form_->ComboBox_format->isEnabled());
  EXPECT_FALSE(form_->Edit1->isEnabled());
  EXPECT_FALSE(form_->run_button->isVisible());
  EXPECT_TRUE(form_->pause->isVisible());
  EXPECT_TRUE(form_->back_button->isEnabled());
  ASSERT_TRUE(RunEventsUntil([&] { return !form_->Runner().WindowOpen(); }, 120000));
  watch.stop();

  // The broken clip: the engine's text, then the program's, both titled with its name; then
  // the finished message ("No Action").
  ASSERT_EQ(answers.boxes.size(), 3u) << answers.Texts().join(" / ").toStdString();
  EXPECT_EQ(answers.boxes[0].title, "Stampwise");
  EXPECT_TRUE(answers.boxes[0].text.contains("broken.mp4")) << answers.boxes[0].text.toStdString();
  EXPECT_EQ(answers.boxes[1].title, "Stampwise");
  EXPECT_EQ(answers.boxes[1].text,
            out_ + "/broken_(new).mp4 can not be convert, click 'Ok' button continue.");
  EXPECT_EQ(answers.boxes[2].title, "Tips");
  EXPECT_EQ(answers.boxes[2].text, RunMath::kFinished);

  // Both good clips were written at the chosen size with the watermark in them.
  for (const char* name : {"first_(new).mp4", "third_(new).mp4"}) {
    const QString file = out_ + "/" + name;
    const MediaProbe probe = ProbeMedia(file, false);
    ASSERT_TRUE(probe.error.isEmpty()) << name << ": " << probe.error.toStdString();
    EXPECT_EQ(probe.width, 320) << name;
    EXPECT_EQ(probe.height, 240) << name;
    const QImage frame = DecodeVideoFrame(file, 3);
    ASSERT_FALSE(frame.isNull()) << name;
  }
  // The first clip is 4:3 like the output: the rectangle scales by two.
  QString why;
  EXPECT_TRUE(HasMagentaRectangle(DecodeVideoFrame(out_ + "/first_(new).mp4", 3), 2.0, &why))
      << why.toStdString();

  // Progress as seen: every clip's line, the total bar through its thirds, the tray picture
  // following it up to the full one.
  EXPECT_TRUE(lines.filter("Current Clip [1/3]: ").size() >= 1);
  EXPECT_TRUE(lines.filter("Current Clip [3/3]: ").size() >= 1) << lines.join(" | ").toStdString();
  EXPECT_TRUE(runValues.count(100));
  EXPECT_TRUE(pictures.count(10));
  EXPECT_GE(pictures.size(), 3u);
  EXPECT_EQ(form_->Sound().PlayCount(), 2);  // once per finished video
  EXPECT_EQ(form_->Runner().LatestOutput(), out_ + "/third_(new).mp4");
  EXPECT_FALSE(form_->isVisible());
  EXPECT_FALSE(Encoder().Working());
}

TEST_F(OutputWindowTest, PauseHoldsTheEncoderAndTheTrayMenuStaysInStep) {
  List({"long.mp4"});
  ASSERT_TRUE(form_->OpenOutputWindow());
  Choose(form_->ComboBox_format, FormatItems()[ofMKV]);
  Answerer answers;
  Click(form_->run_button);
  ASSERT_TRUE(RunEventsUntil([&] { return form_->Gauge->value() >= 3; }, 60000));
  Click(form_->pause);
  EXPECT_TRUE(Encoder().Paused());
  EXPECT_TRUE(form_->run_button->isVisible());
  EXPECT_FALSE(form_->pause->isVisible());
  EXPECT_EQ(tray_->Pause1->text(), "Resume");
  RunEventsFor(200);  // events already on their way
  const int held = form_->Gauge->value();
  const QString time = form_->Label16->text();
  RunEventsFor(1500);
  EXPECT_EQ(form_->Gauge->value(), held);
  EXPECT_EQ(form_->Label16->text(), time);  // the elapsed time stands still too
  // The tray's "Resume" continues; its "Pause" holds again; the window's run button resumes.
  tray_->Pause1->trigger();
  EXPECT_FALSE(Encoder().Paused());
  EXPECT_TRUE(form_->pause->isVisible());
  EXPECT_EQ(tray_->Pause1->text(), "Pause");
  ASSERT_TRUE(RunEventsUntil([&] { return form_->Gauge->value() > held; }, 60000));
  tray_->Pause1->trigger();
  EXPECT_TRUE(Encoder().Paused());
  Click(form_->run_button);
  EXPECT_FALSE(Encoder().Paused());
  EXPECT_EQ(tray_->Pause1->text(), "Pause");
  EXPECT_TRUE(answers.boxes.empty());
}

TEST_F(OutputWindowTest, StopAsksAndNoKeepsTheRunGoing) {
  List({"long.mp4"});
  ASSERT_TRUE(form_->OpenOutputWindow());
  Choose(form_->ComboBox_format, FormatItems()[ofMKV]);
  Answerer answers;
  answers.policy = [](const QString&) { return QMessageBox::No; };
  Click(form_->run_button);
  ASSERT_TRUE(RunEventsUntil([&] { return form_->Gauge->value() >= 40; }, 60000));
  // The screenshot of the window during a run, with a time left to show.
  ASSERT_TRUE(RunEventsUntil([&] { return form_->Label19->text() != "00:00:00"; }, 5000));
  Click(form_->pause);
  RunEventsFor(100);
  const QImage shot = form_->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(ScreenshotDir() + "/output_window_running.png"));
  Click(form_->run_button);

  Click(form_->stop_button);
  ASSERT_EQ(answers.boxes.size(), 1u);
  EXPECT_EQ(answers.boxes[0].title, "Warning");
  EXPECT_EQ(answers.boxes[0].text, RunMath::StopQuestion());
  EXPECT_TRUE(Encoder().Working());
  EXPECT_TRUE(form_->isVisible());
  const int before = form_->Gauge->value();
  ASSERT_TRUE(RunEventsUntil([&] { return form_->Gauge->value() > before; }, 60000));

  // The close box asks its own question.
  form_->close();
  ASSERT_EQ(answers.boxes.size(), 2u);
  EXPECT_EQ(answers.boxes[1].text, RunMath::CloseQuestion());
  EXPECT_TRUE(form_->isVisible());

  answers.policy = {};
  Click(form_->stop_button);
  ASSERT_EQ(answers.boxes.size(), 3u);
  EXPECT_FALSE(Encoder().Working());
  EXPECT_FALSE(form_->isVisible());
  EXPECT_FALSE(form_->Runner().WindowOpen());
  // What was written so far is a closed, readable file.
  const MediaProbe probe = ProbeMedia(out_ + "/long_(new).mkv", false);
  EXPECT_TRUE(probe.error.isEmpty()) << probe.error.toStdString();
  // No after-done action and no finished message after a stop.
  RunEventsFor(300);
  EXPECT_EQ(answers.boxes.size(), 3u);

  // Started again, the window runs only what is queued now.
  ASSERT_TRUE(form_->OpenOutputWindow());
  EXPECT_EQ(form_->Label20->text(), "Current Clip [1/1]: ");
  EXPECT_TRUE(form_->ComboBox_format->isEnabled());
  EXPECT_EQ(Encoder().TaskCount(), 0);
}

TEST_F(OutputWindowTest, BackHidesToTheTrayAndTheEndBringsItBack) {
  List({"first.mp4"});
  session_->SetAfterDone(1);  // "Exit": the main window closes a second after the end
  ASSERT_TRUE(form_->OpenOutputWindow());
  Answerer answers;
  Click(form_->run_button);
  Click(form_->back_button);
  EXPECT_FALSE(form_->isVisible());
  // Offscreen there is no tray: the main window minimises instead of hiding.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    EXPECT_TRUE(main_.isMinimized());
  }
  ASSERT_TRUE(RunEventsUntil([&] { return !form_->Runner().WindowOpen(); }, 60000));
  EXPECT_FALSE(main_.isMinimized());
  EXPECT_EQ(tray_->Picture(), 10);
  EXPECT_EQ(trayIcon_.toolTip(), "100 % Processed");
  EXPECT_TRUE(answers.boxes.empty());
  EXPECT_TRUE(main_.isVisible());
  ASSERT_TRUE(RunEventsUntil([&] { return !main_.isVisible(); }, 3000));
}

TEST_F(OutputWindowTest, TrayExitAsksStopsAndClosesTheMainWindow) {
  List({"long.mp4"});
  ASSERT_TRUE(form_->OpenOutputWindow());
  Answerer answers;
  answers.policy = [](const QString&) { return QMessageBox::No; };
  Click(form_->run_button);
  ASSERT_TRUE(RunEventsUntil([&] { return form_->Gauge->value() >= 1; }, 60000));
  tray_->Exit1->trigger();
  ASSERT_EQ(answers.boxes.size(), 1u);
  EXPECT_EQ(answers.boxes[0].text, RunMath::CloseQuestion());
  EXPECT_TRUE(Encoder().Working());
  EXPECT_FALSE(Encoder().Paused());
  EXPECT_TRUE(main_.isVisible());
  answers.policy = {};
  tray_->Exit1->trigger();
  EXPECT_FALSE(Encoder().Working());
  EXPECT_FALSE(form_->isVisible());
  EXPECT_FALSE(main_.isVisible());
}

TEST_F(OutputWindowTest, NothingToPaintAsksBeforeOpening) {
  Layers().DisposeAll();
  List({"first.mp4"});
  Answerer answers;
  answers.policy = [](const QString&) { return QMessageBox::Cancel; };
  EXPECT_FALSE(form_->OpenOutputWindow());
  ASSERT_EQ(answers.boxes.size(), 1u);
  EXPECT_EQ(answers.boxes[0].title, "Tips");
  EXPECT_EQ(answers.boxes[0].text, RunMath::NoChangesQuestion());
  EXPECT_FALSE(form_->isVisible());
  answers.policy = {};
  EXPECT_TRUE(form_->OpenOutputWindow());
  EXPECT_TRUE(form_->isVisible());
  // Open already: a second start does nothing.
  EXPECT_FALSE(form_->OpenOutputWindow());
}

TEST(TrayArt, ElevenDistinctPicturesCrispAtDoubleScale) {
  UiTestApp();
  std::set<QByteArray> seen;
  for (int k = 0; k < TrayArt::kPictureCount; ++k) {
    const QImage small = TrayArt::ProgressPicture(k, 22);
    const QImage big = TrayArt::ProgressPicture(k, 22, 2.0);
    EXPECT_EQ(small.size(), QSize(22, 22));
    EXPECT_EQ(big.size(), QSize(44, 44));
    EXPECT_EQ(big.deviceIndependentSize(), QSizeF(22, 22));
    seen.insert(QByteArray(reinterpret_cast<const char*>(big.constBits()), int(big.sizeInBytes())));
  }
  EXPECT_EQ(seen.size(), 11u);
  // The ring fills clockwise from the top: at 30 % the right side is lit, the left is not.
  const QImage p = TrayArt::ProgressPicture(3, 64);
  const auto lit = [&](int x, int y) {
    return qAbs(QColor(p.pixel(x, y)).hue() - Skin::AccentColor().hue()) < 10;
  };
  EXPECT_TRUE(lit(58, 32 - 10));
  EXPECT_FALSE(lit(6, 32));
  EXPECT_TRUE(TrayArt::ProgressPicture(-4, 16) == TrayArt::ProgressPicture(0, 16));
  EXPECT_TRUE(TrayArt::ProgressPicture(12, 16) == TrayArt::ProgressPicture(10, 16));
}

}  // namespace
