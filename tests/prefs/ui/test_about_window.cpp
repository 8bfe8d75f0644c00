// The About and splash windows: version, links opened through the desktop (recorded here), the
// splash's fade run on its real timers and cut short by clicks.

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include <algorithm>

#include "app/core/IniFile.h"
#include "app/core/ProgramPaths.h"
#include "prefs/ProgramVersion.h"
#include "prefs/ui/TABOUT_Form.h"
#include "prefs/ui/TLOGO_FLASH.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls << url; }
};

TEST(AboutWindow, ShowsTheVersionAndOpensItsLinks) {
  UiTestApp();
  TestDir dir;
  const QString ini = dir.file("Setup.ini");
  ASSERT_TRUE(IniFile::Write(ini, "Setup", "HomePage", "https://example.org/home"));
  TABOUT_Form about(nullptr, ProductLinks(SettingsStore(ini)));
  EXPECT_EQ(about.windowTitle(), "About");
  EXPECT_EQ(about.size(), QSize(408, 233));
  EXPECT_EQ(about.ver->text(), ProgramVersion());
  EXPECT_TRUE(about.Label5->text().contains("support@stampwise.org"));
  EXPECT_TRUE(about.Label4->text().contains("https://example.org/home"));
  UrlRecorder recorder;
  QDesktopServices::setUrlHandler("mailto", &recorder, "open");
  QDesktopServices::setUrlHandler("https", &recorder, "open");
  emit about.Label5->linkActivated("#");
  emit about.Label4->linkActivated("#");
  QDesktopServices::unsetUrlHandler("mailto");
  QDesktopServices::unsetUrlHandler("https");
  ASSERT_EQ(recorder.urls.size(), 2);
  EXPECT_EQ(recorder.urls[0].toString(), "mailto:support@stampwise.org");
  EXPECT_EQ(recorder.urls[1].toString(), "https://example.org/home");
}

TEST(SplashWindow, FadesInHoldsAndFadesOutOnItsTimers) {
  UiTestApp();
  TLOGO_FLASH splash;
  EXPECT_EQ(splash.size(), QSize(420, 160));
  QElapsedTimer t;
  t.start();
  splash.ShowSplash();  // modal until it has faded out
  const qint64 ms = t.elapsed();
  EXPECT_GE(ms, 2900);  // about 0.5 s in, 2 s held, 0.8 s out
  EXPECT_LT(ms, 8000);
  const std::vector<int>& set = splash.Opacities();
  ASSERT_FALSE(set.empty());
  EXPECT_EQ(set.front(), 0);
  EXPECT_EQ(set.back(), 5);
  EXPECT_EQ(*std::max_element(set.begin(), set.end()), 255);
  EXPECT_FALSE(splash.isVisible());
  EXPECT_FALSE(QApplication::overrideCursor());  // the wait pointer is gone again
}

TEST(SplashWindow, AClickDuringTheFadeInShortensIt) {
  UiTestApp();
  TLOGO_FLASH splash;
  AnswerNextModal([&](QWidget*) {
    QTest::mousePress(splash.Image1, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_DOUBLE_EQ(splash.windowOpacity(), 1.0);
    QTest::mouseRelease(splash.Image1, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(splash.Fader().FadingOut());
  });
  QElapsedTimer t;
  t.start();
  splash.ShowSplash();
  EXPECT_LT(t.elapsed(), 2500);  // no 2 s hold
  EXPECT_EQ(splash.Opacities().back(), 5);
}

}  // namespace

#include "test_about_window.moc"
