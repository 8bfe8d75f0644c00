// Renders each window in a known state (the demo clip listed, the demo project open; the preview
// holding the clip at two seconds; "Output Process" paused part-way through a run) and writes
// the pictures the README shows. They go to SW_SCREENSHOT_DIR when that is set (scripts/
// screenshots.sh points it at docs/screenshots), else to the build folder. Each picture is
// compared with the one in docs/screenshots, with a tolerance for text rendering: a window that
// changed needs its picture refreshed.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QTest>

#include <cstdlib>

#include "app/core/IniFile.h"
#include "app/core/ProgramPaths.h"
#include "app/session/AppSession.h"
#include "app/ui/EditorWindows.h"
#include "app/ui/MainWindow.h"
#include "app/ui/ProgramStart.h"
#include "app/ui/RunWindows.h"
#include "app/ui/widgets/Skin.h"
#include "app/ui/widgets/TGlyphButton.h"
#include "filelist/FileListAdder.h"
#include "filelist/ui/TINFO_form.h"
#include "output/OutputChoices.h"
#include "output/ui/OutputWindow.h"
#include "prefs/ui/TABOUT_Form.h"
#include "prefs/ui/TLOGO_FLASH.h"
#include "prefs/ui/Toption_form.h"
#include "preview/ui/PreviewPanel.h"
#include "preview/ui/VideoDisplay.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

QString OutDir() {
  const QString dir = qEnvironmentVariableIsSet("SW_SCREENSHOT_DIR")
                          ? qEnvironmentVariable("SW_SCREENSHOT_DIR")
                          : QCoreApplication::applicationDirPath() + "/../screenshots";
  QDir().mkpath(dir);
  return dir;
}

// Share of pixels that differ clearly, and the mean difference per channel.
void Compare(const QImage& a, const QImage& b, double* clearShare, double* meanDiff) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  qint64 clear = 0, sum = 0;
  for (int r = 0; r < x.height(); ++r)
    for (int c = 0; c < x.width(); ++c) {
      const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
      const int d =
          std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
      sum += d;
      if (d > 96) ++clear;
    }
  const double n = double(x.width()) * x.height();
  *clearShare = clear / n;
  *meanDiff = sum / (3 * n);
}

void Keep(const QString& name, const QImage& shot) {
  ASSERT_FALSE(shot.isNull()) << name.toStdString();
  // Not a blank picture.
  const QImage small = shot.scaled(32, 32);
  QSet<QRgb> colours;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) colours.insert(small.pixel(x, y));
  EXPECT_GT(colours.size(), 20) << name.toStdString();
  ASSERT_TRUE(shot.save(OutDir() + "/" + name + ".png")) << name.toStdString();
  const QImage stored(QStringLiteral(SW_SOURCE_DIR "/docs/screenshots/") + name + ".png");
  if (stored.isNull() || qEnvironmentVariableIsSet("SW_SCREENSHOT_DIR")) return;
  ASSERT_EQ(stored.size(), shot.size()) << name.toStdString() << ": refresh with scripts/screenshots.sh";
  double share = 0, mean = 0;
  Compare(stored, shot, &share, &mean);
  EXPECT_LT(share, 0.02) << name.toStdString() << ": refresh with scripts/screenshots.sh";
  EXPECT_LT(mean, 4.0) << name.toStdString() << ": refresh with scripts/screenshots.sh";
}

// The window's own picture with its menu bar.
QImage Shot(QWidget* w) {
  QApplication::processEvents();
  return w->grab().toImage();
}

TEST(Screenshots, EveryWindowInItsKnownState) {
  Skin::Apply(UiTestApp());
  LoadTranslations(UiTestApp());
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
  TestDir root;
  ProgramPaths::SetOverrideRoot(root.path());
  // The sound file the Options window shows, the same everywhere.
  ASSERT_TRUE(
      IniFile::Write(root.file("Setup.ini"), "Setup", "SoundFile", "/usr/share/stampwise/Complete.wav"));
  const QString demo = QCoreApplication::applicationDirPath() + "/demo";
  ASSERT_TRUE(QFile::exists(demo + "/sample.mp4"));
  // The output folder the output window shows, empty, the same everywhere.
  const QString outputs = QDir::tempPath() + "/stampwise-demo/out";
  QDir(outputs).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(outputs));
  ASSERT_TRUE(IniFile::Write(root.file("Setup.ini"), "Setup", "OutputDIR", outputs));
  {
    AppSession session;
    MainWindow form(session);
    new EditorWindows(form, session);  // as the program's start hangs them on
    auto* windows = new RunWindows(form, session);
    form.SetFirstShowAction([] {});  // no update check
    form.show();
    ASSERT_TRUE(form.OpenProject(demo + "/demo.stampwise"));
    // A fixed place, so that the list shows the same name on every machine.
    const QString fixed = QDir::tempPath() + "/stampwise-demo";
    QDir().mkpath(fixed);
    QFile::remove(fixed + "/sample.mp4");
    ASSERT_TRUE(QFile::copy(demo + "/sample.mp4", fixed + "/sample.mp4"));
    form.Adder().AddFiles({fixed + "/sample.mp4"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Adder().Busy(); }, 30000));
    ASSERT_EQ(session.Files().Count(), 1);
    Keep("main-window", Shot(&form));

    AnswerNextModal([&](QWidget*) {
      Keep("options", Shot(form.Options()));
      form.Options()->reject();
    });
    form.OptionClick();
    AnswerNextModal([&](QWidget*) {
      Keep("about", Shot(form.About()));
      form.About()->accept();
    });
    form.AboutClick();
    AnswerNextModal([&](QWidget*) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return form.VideoInfo()->Loaded(); }, 20000));
      // The creation time is the build's; blank it for a stable picture.
      form.VideoInfo()->Field("edit6")->setText(QStringLiteral("2024-01-01,12:00:00"));
      Keep("video-info", Shot(form.VideoInfo()));
      form.VideoInfo()->accept();
    });
    form.FileInformationClick();

    // The demo clip playing, held at two seconds.
    PreviewPanel* panel = windows->Preview();
    session.Files().Select(0);
    panel->Play_ButtonClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->Display->FramesPainted() > 2; }, 10000));
    panel->Pause_ButtonClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.Player().Player().Paused(); }, 5000));
    constexpr int64_t kAtUs = 2000000;
    ASSERT_TRUE(session.Player().Seek(kAtUs));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return std::llabs(panel->Display->PictureTimeUs() - kAtUs) < 50000; }, 10000))
        << panel->Display->PictureTimeUs();
    QTest::qWait(300);  // the position knob and the repaint
    Keep("main-window-playing", Shot(&form));

    // "Output Process" running the demo clip to MP4, paused part-way.
    OutputWindow* output = windows->Output();
    form.RUN_ButtonClick();
    ASSERT_TRUE(output->isVisible());
    output->ComboBox_format->setCurrentIndex(ofMP4);
    emit output->ComboBox_format->activated(ofMP4);
    // Paused as the clip's bar passes 40 %, from the bar's own signal: on a busy machine the
    // progress events can arrive in one batch, and a poll would only see the finished run. (The
    // time left is worked out once a second, so a run that got there within its first second may
    // still show none.)
    bool paused = false;
    QObject::connect(output->Gauge, &QProgressBar::valueChanged, output, [&](int percent) {
      if (paused || percent < 40) return;
      paused = true;
      output->pauseClick();
    });
    output->run_buttonClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return paused; }, 60000)) << output->Gauge->value();
    EXPECT_LT(output->Gauge->value(), 100);
    QTest::qWait(300);
    Keep("output-window", Shot(output));
    AnswerNextModal([](QWidget* w) {
      if (auto* box = qobject_cast<QMessageBox*>(w)) box->button(QMessageBox::Yes)->click();
    });
    output->stop_buttonClick();
    ASSERT_FALSE(output->isVisible());
  }
  Keep("splash", TLOGO_FLASH::Picture(1.0));
  ProgramPaths::SetOverrideRoot({});
}

}  // namespace
