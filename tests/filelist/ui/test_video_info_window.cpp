// "Video Info" on real generated clips: the twelve fields fill in from a fresh read, a silent clip
// leaves the audio fields empty, a file that went away closes the window at once.

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <map>

#include "app/ui/widgets/TGlyphButton.h"
#include "filelist/ui/TINFO_form.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// Shows the window for path; once its fields are in, records them and presses OK.
std::map<QString, QString> ShowAndRead(TINFO_form& form, const QString& path) {
  std::map<QString, QString> fields;
  AnswerNextModal([&](QWidget*) {
    if (!QTest::qWaitFor([&] { return form.Loaded() || !form.isVisible(); }, 20000)) return;
    if (!form.isVisible()) return;
    for (const char* n : {"Edit1", "Edit2", "Edit3", "edit5", "edit6", "edit7", "edit8", "edit9", "edit10",
                          "edit11", "edit12", "edit13"})
      fields[QLatin1String(n)] = form.Field(n)->text();
    form.findChild<TGlyphButton*>(QStringLiteral("ok_BUTTON"))->Click();
  });
  form.ShowFile(path);
  return fields;
}

TEST(VideoInfoWindow, ShowsTheFactsOfAClip) {
  UiTestApp();
  TestDir dir;
  TestClipRecipe r;
  r.width = 318;
  r.height = 240;
  r.fps = QStringLiteral("30000/1001");
  r.seconds = 1.2;
  r.channels = 1;
  r.sampleRate = 22050;
  const QString path = dir.file("odd clip.mp4");
  ASSERT_EQ(MakeTestClip(path, r), "");
  TINFO_form form;
  EXPECT_EQ(form.windowTitle(), "Video Info");
  EXPECT_EQ(form.size(), QSize(444, 510));
  auto f = ShowAndRead(form, path);
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(f["Edit1"], "odd clip.mp4");
  EXPECT_TRUE(f["Edit2"].startsWith("00:00:01.")) << f["Edit2"].toStdString();
  EXPECT_EQ(f["edit8"], "318 X 240 pixels");
  EXPECT_EQ(f["edit9"], "29.97 fps");
  EXPECT_EQ(f["edit12"], "22050 Hz");
  EXPECT_EQ(f["edit13"], "1");
  EXPECT_FALSE(f["edit7"].isEmpty());
  EXPECT_FALSE(f["edit10"].isEmpty());
  EXPECT_FALSE(f["edit6"].isEmpty());
  EXPECT_TRUE(f["edit11"].endsWith(" kbps")) << f["edit11"].toStdString();
}

TEST(VideoInfoWindow, SilentClipHasEmptyAudioFields) {
  UiTestApp();
  TestDir dir;
  TestClipRecipe r;
  r.width = 18;
  r.height = 10;
  r.withAudio = false;
  r.seconds = 0.4;
  const QString path = dir.file("silent.avi");
  ASSERT_EQ(MakeTestClip(path, r), "");
  TINFO_form form;
  auto f = ShowAndRead(form, path);
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(f["edit8"], "18 X 10 pixels");
  for (const char* n : {"edit10", "edit11", "edit12", "edit13"}) EXPECT_EQ(f[n], "") << n;
}

TEST(VideoInfoWindow, FileThatWentAwayClosesTheWindow) {
  UiTestApp();
  TestDir dir;
  TINFO_form form;
  // The window must close by itself; after 10 s this closes it and the test fails.
  bool forced = false;
  QTimer::singleShot(10000, &form, [&] {
    forced = form.isVisible();
    form.reject();
  });
  form.ShowFile(dir.file("gone.mp4"));
  EXPECT_FALSE(forced);
  EXPECT_TRUE(form.Loaded());
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(form.Field("Edit1")->text().isEmpty());
}

}  // namespace
