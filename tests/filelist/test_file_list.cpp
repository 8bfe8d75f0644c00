// Adding, refusing, reporting, removing and clearing file list entries; probing generated clips.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include "filelist/FileFilter.h"
#include "filelist/FileList.h"
#include "filelist/FileProbe.h"
#include "media/FFDecoder.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

namespace {

// Every name is a video unless it contains "bad"; "boom" makes the probe throw.
bool FakeProbe(const QString& path, TList_item& item) {
  // The throw is tested before "bad", so a name holding both words throws rather than being
  // refused; the list is expected to catch it, beep once and go on.
  if (path.contains(QLatin1String("boom"))) throw std::runtime_error("decoder blew up");
  if (path.contains(QLatin1String("bad"))) return false;
  // Only width and height are filled; the tests here look at no other field the probe could set.
  item.Width = 320;
  item.Height = 240;
  return true;
}

// Counts every callback instead of just noting it, so tests can check how many times the list told
// the view each thing.
struct RecordingView : FileListView {
  QStringList tips;
  int available = 0, emptiedByClear = 0, emptiedByRemove = 0, beeps = 0;
  void ShowTips(const QString& t) override { tips << t; }
  void EntriesAvailable() override { ++available; }
  // One override serves both ways a list empties; byClear picks the counter, so an empty list
  // after Clear is told apart from one after the last Remove.
  void ListEmptied(bool byClear) override { ++(byClear ? emptiedByClear : emptiedByRemove); }
  void Beep() override { ++beeps; }
};

// Paths are numbered from 1, e.g. stem "bad" and n 2 give "/v/bad1.avi" and "/v/bad2.avi"; a "bad"
// stem makes every name fail FakeProbe.
QStringList Names(const QString& stem, int n) {
  QStringList out;
  for (int i = 1; i <= n; ++i) out << QStringLiteral("/v/%1%2.avi").arg(stem).arg(i);
  return out;
}

TEST(FileList, AddsInOrderAndSelectsTheLast) {
  RecordingView view;
  FileList list(FakeProbe, &view);
  const AddResult r = list.AddFiles({"/v/a.avi", "/v/b.avi", "/v/c.avi"});
  EXPECT_EQ(r.Added, 3);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Item(0).FullPath, "/v/a.avi");
  // The selection moves to the last entry added, and only that entry has its Selected flag set.
  EXPECT_EQ(list.SelectedIndex(), 2);
  EXPECT_TRUE(list.Item(2).Selected);
  EXPECT_FALSE(list.Item(0).Selected);
  // EntriesAvailable fires once for the batch of three, not once per entry.
  EXPECT_EQ(view.available, 1);
  EXPECT_TRUE(view.tips.isEmpty());
  EXPECT_TRUE(list.AddFiles({}).Added == 0);  // a cancelled dialog changes nothing
  EXPECT_EQ(list.SelectedIndex(), 2);
}

TEST(FileList, DuplicateIsRefusedAndReportedOnce) {
  RecordingView view;
  FileList list(FakeProbe, &view);
  list.AddFiles({"/v/a.avi"});
  const AddResult r = list.AddFiles({"/v/a.avi", "/v/A.avi"});  // case-sensitive identity
  // Only the exact "/v/a.avi" counts as a duplicate; "/v/A.avi" is added, which makes two entries.
  EXPECT_EQ(r.Duplicates, 1);
  EXPECT_EQ(list.Count(), 2);
  ASSERT_EQ(view.tips.size(), 1);
  // With one duplicate the text says "file has been" and carries no count, unlike the plural form
  // checked further down.
  EXPECT_EQ(view.tips[0], "Below file has been added to list, please don't repeat the adding.\r\r/v/a.avi\r");
}

TEST(FileList, ReportsListNineNamesThenDots) {
  struct Case {
    int count;
    int namesListed;
    bool dots;
  } cases[] = {{1, 1, false}, {2, 2, false}, {9, 9, false}, {10, 9, true}, {12, 9, true}};
  // Each case gets a fresh list and view, so counts and tips never carry over from the case
  // before.
  for (const Case& c : cases) {
    RecordingView view;
    FileList list(FakeProbe, &view);
    const QStringList bad = Names(QStringLiteral("bad"), c.count);
    const AddResult r = list.AddFiles(bad);
    EXPECT_EQ(r.Unrecognised, c.count);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.SelectedIndex(), -1);
    ASSERT_EQ(view.tips.size(), 1);
    // The expected report is two carriage returns, then at most nine names each ending in one,
    // then six dots when more were refused; for count 10 that is names 1 to 9 and "......", the
    // tenth left out.
    QString report = QStringLiteral("\r\r");
    for (int i = 0; i < c.namesListed; ++i) report += bad[i] + QLatin1Char('\r');
    if (c.dots) report += QStringLiteral("......");
    // The singular wording ends in ": 1", the plural puts the count in parentheses, e.g. "(12):".
    const QString want =
        c.count == 1 ? QStringLiteral("Stampwise does not recognizing file: 1") + report
                     : QStringLiteral("Stampwise does not recognizing files (%1):").arg(c.count) + report;
    EXPECT_EQ(view.tips[0], want);
  }
  // Twelve duplicates: count 12, nine names, dots.
  RecordingView view;
  FileList list(FakeProbe, &view);
  const QStringList twelve = Names(QStringLiteral("v"), 12);
  list.AddFiles(twelve);
  // Drops anything the first AddFiles reported, so only the duplicate report of the second is
  // checked.
  view.tips.clear();
  list.AddFiles(twelve);
  ASSERT_EQ(view.tips.size(), 1);
  EXPECT_TRUE(view.tips[0].startsWith(
      "Below files have been added to list, please don't repeat the adding. (12):\r\r/v/v1.avi\r"));
  // The ninth name is the last one listed; names 10 to 12 are left to the dots.
  EXPECT_TRUE(view.tips[0].endsWith("/v/v9.avi\r......"));
}

TEST(FileList, RemoveKeepsIndexAndClearEmpties) {
  RecordingView view;
  FileList list(FakeProbe, &view);
  list.AddFiles({"/v/a.avi", "/v/b.avi", "/v/c.avi"});
  // Removing the last of three leaves the selection on the new last index, 1, rather than on
  // nothing.
  list.Remove();  // the last of three
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.SelectedIndex(), 1);
  EXPECT_TRUE(list.Item(1).Selected);
  list.Select(0);
  // Removing index 0 keeps index 0 selected, which now holds b.avi.
  list.Remove();
  EXPECT_EQ(list.SelectedIndex(), 0);
  EXPECT_EQ(list.SelectedItem()->FullPath, "/v/b.avi");
  list.Select(7);  // below the last row: keeps the selection
  EXPECT_EQ(list.SelectedIndex(), 0);
  list.Remove();
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.SelectedIndex(), -1);
  // Only the Remove that emptied the list is counted; the one before it left an entry behind.
  EXPECT_EQ(view.emptiedByRemove, 1);
  list.Remove();  // nothing selected: nothing happens
  list.AddFiles({"/v/a.avi", "/v/b.avi"});
  // Clear reports through ListEmptied(true), counted apart from the Remove above.
  list.Clear();
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.SelectedIndex(), -1);
  EXPECT_EQ(view.emptiedByClear, 1);
}

TEST(FileList, ProbeThatThrowsBeepsAndGoesOn) {
  RecordingView view;
  FileList list(FakeProbe, &view);
  // The throwing name comes first, so the test shows a.avi is still added after the exception.
  const AddResult r = list.AddFiles({"/v/boom.avi", "/v/a.avi"});
  EXPECT_EQ(r.Added, 1);
  EXPECT_EQ(view.beeps, 1);
}

TEST(FileList, FolderAddsListedExtensionsOnlyAndSkipsSubfolders) {
  TestDir dir;
  // Writes one byte so each file exists and is not empty; none is a real video, since FakeProbe
  // decides by name alone.
  const auto touch = [&](const QString& name) {
    QFile f(dir.file(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  };
  touch(QStringLiteral("clip.avi"));
  touch(QStringLiteral("CLIP2.MP4"));
  touch(QStringLiteral("notes.txt"));
  touch(QStringLiteral("noext"));
  // A dot-leading name with a listed extension; the expected counts leave it out of both the added
  // and the unrecognised.
  touch(QStringLiteral(".hidden.avi"));
  touch(QStringLiteral("bad.mkv"));
  // A subfolder whose name ends in a listed extension; neither it nor inner.avi shows up in the
  // expected results.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub.avi")));
  touch(QStringLiteral("sub.avi/inner.avi"));

  RecordingView view;
  FileList list(FakeProbe, &view);
  const AddResult r = list.AddFolder(dir.path());
  EXPECT_EQ(r.Added, 2);
  EXPECT_EQ(r.Unrecognised, 3);  // notes.txt and noext untested, bad.mkv failed the probe
  QStringList added;
  for (int i = 0; i < list.Count(); ++i) added << list.Item(i).FullPath;
  // Sorted so the check does not depend on the order the folder is listed in.
  added.sort();
  EXPECT_EQ(added, QStringList({dir.path() + "/CLIP2.MP4", dir.path() + "/clip.avi"}));
  EXPECT_TRUE(r.UnrecognisedReport.contains(dir.path() + "/notes.txt\r"));
  // Adding the folder again reports both as duplicates.
  EXPECT_EQ(list.AddFolder(dir.path() + "/").Duplicates, 2);
  // A folder that does not exist is expected to add nothing.
  EXPECT_EQ(list.AddFolder(dir.file("missing")).Added, 0);
}

TEST(FileFilter, ExtensionTestSearchesTheWholeFilterText) {
  struct Case {
    const char* name;
    bool listed;
  } cases[] = {{"a.avi", true},  {"a.MOV", true},  {"a.dvr-ms", true}, {"a.m2ts", true}, {"a.txt", false},
               {"a.png", false}, {"noext", false}, {"a.v", true}};  // ".v" is inside ".vob"
  // The name is streamed into the failure message so a failing case shows which one it was.
  for (const Case& c : cases)
    EXPECT_EQ(FileFilter::ExtensionListed(QString::fromLatin1(c.name)), c.listed) << c.name;
}

// Probing real clips made by our encoder.
class ProbeClips : public ::testing::Test {
 protected:
  // Probing real files needs the test application, made once for the whole suite.
  static void SetUpTestSuite() { EnsureTestApp(); }
  TestDir dir_;
  TFFDecoder decoder_;
};

TEST_F(ProbeClips, ClipWithSoundFillsEveryField) {
  const QString path = dir_.file(QStringLiteral("clip.mp4"));
  TestClipRecipe recipe;
  recipe.width = 320;
  recipe.height = 240;
  // MakeTestClip is expected to return an empty string; anything else fails the test here with
  // that text shown.
  ASSERT_EQ(MakeTestClip(path, recipe), "");
  TList_item item;
  ASSERT_TRUE(ProbeFile(decoder_, path, item));
  EXPECT_EQ(item.FullPath, path);
  EXPECT_EQ(item.Width, 320);
  EXPECT_EQ(item.Height, 240);
  // One second of clip reads "00:00:01"; Duration is checked against 1e6 within 1e5, i.e. one
  // second give or take a tenth in microseconds.
  EXPECT_EQ(item.DurationText, "00:00:01");
  EXPECT_NEAR(static_cast<double>(item.Duration), 1e6, 1e5);
  EXPECT_EQ(item.VideoCodec, "h264");
  EXPECT_EQ(item.AudioCodec, "aac");
  EXPECT_EQ(item.Channels, 2);
  EXPECT_TRUE(item.ForcedFormat.isEmpty());
  EXPECT_FALSE(item.SizeText.isEmpty());
  EXPECT_EQ(item.SizeText, item.SizeText.toUpper());
  bool numeric = false;
  // VideoKbps is text, and it must parse as a whole number.
  item.VideoKbps.toInt(&numeric);
  EXPECT_TRUE(numeric) << item.VideoKbps.toStdString();
  EXPECT_NE(item.AudioKbps, "");
  // 320x240 fits as 100x75 centred on black: the top rows stay black, the middle is picture.
  ASSERT_EQ(item.Thumbnail.size(), QSize(100, 80));
  // Column 50 is the middle; row 0 lies in the black band above the 75-row picture inside the
  // 80-row thumbnail, while row 40 falls inside the picture.
  EXPECT_EQ(item.Thumbnail.pixelColor(50, 0), QColor(Qt::black));
  EXPECT_NE(item.Thumbnail.pixelColor(50, 40), QColor(Qt::black));
  // After probing, the decoder passed in is expected to be closed again.
  EXPECT_FALSE(decoder_.IsOpen());
}

TEST_F(ProbeClips, SilentClipHasNoAudioFacts) {
  const QString path = dir_.file(QStringLiteral("silent.avi"));
  TestClipRecipe recipe;
  recipe.width = 160;
  recipe.height = 120;
  recipe.withAudio = false;
  ASSERT_EQ(MakeTestClip(path, recipe), "");
  TList_item item;
  ASSERT_TRUE(ProbeFile(decoder_, path, item));
  // Without sound the codec is empty and Channels is -1, yet AudioKbps is still expected to read
  // "128".
  EXPECT_EQ(item.AudioCodec, "");
  EXPECT_EQ(item.Channels, -1);
  EXPECT_EQ(item.AudioKbps, "128");
  // A small frame is never enlarged: 160x120 shrinks to 100x75.
  EXPECT_EQ(item.Thumbnail.size(), QSize(100, 80));
}

TEST_F(ProbeClips, NonVideosAreRejected) {
  // Six inputs, each failing differently: a still picture, text under a video extension, an empty
  // file, the folder itself, a missing path and a sound-only clip.
  QImage still(64, 48, QImage::Format_RGB32);
  still.fill(Qt::red);
  ASSERT_TRUE(still.save(dir_.file(QStringLiteral("still.png"))));
  QFile text(dir_.file(QStringLiteral("notes.avi")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("just some words, not a video\n");
  text.close();
  QFile(dir_.file(QStringLiteral("empty.mp4"))).open(QIODevice::WriteOnly);
  TestClipRecipe audioOnly;
  // The -vn option asks the encoder for no video stream, so the clip has sound only.
  audioOnly.extraOptions = QStringLiteral(" -vn");
  const QString audioPath = dir_.file(QStringLiteral("sound.m4a"));
  ASSERT_EQ(MakeTestClip(audioPath, audioOnly), "");
  RecordingView view;
  // This list probes with the real decoder instead of a fake.
  FileList list(decoder_, &view);
  const AddResult r = list.AddFiles({dir_.file(QStringLiteral("still.png")), text.fileName(),
                                     dir_.file(QStringLiteral("empty.mp4")), dir_.path(),
                                     dir_.file(QStringLiteral("missing.avi")), audioPath});
  EXPECT_EQ(r.Added, 0);
  // All six count as unrecognised, the folder and the missing path included, and they share one
  // report.
  EXPECT_EQ(r.Unrecognised, 6);
  ASSERT_EQ(view.tips.size(), 1);
  EXPECT_TRUE(view.tips[0].startsWith("Stampwise does not recognizing files (6):\r\r"));
}

}  // namespace
