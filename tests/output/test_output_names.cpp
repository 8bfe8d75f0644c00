// The one name-taken test and the unique-name rule that a task applies again when its planned name
// was taken after the run was queued.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "output/OptionBuilder.h"
#include "output/OutputNames.h"
#include "output/OutputTestUtil.h"
#include "support/TestSupport.h"

namespace {

// A path is taken if anything is there, even a dangling link, or if it is an input or reserved
// output, compared after normalising spellings like "sub/.." and "//".
TEST(OutputNames, AnyEntryOnDiskAnInputOrAnEarlierOutputIsTaken) {
  TestDir dir;
  const QString file = dir.file("file.avi");
  QFile(file).open(QIODevice::WriteOnly);
  ASSERT_TRUE(QDir().mkpath(dir.file("folder.avi")));
  ASSERT_TRUE(QFile::link(dir.file("nowhere.avi"), dir.file("dangling.avi")));
  ASSERT_TRUE(QFile::link(file, dir.file("link.avi")));
  // QFileInfo::exists follows the link and reports false, which is why OnDisk must not rely on it.
  ASSERT_FALSE(QFileInfo::exists(dir.file("dangling.avi"))) << "the case the old test missed";

  OutputNames names({dir.file("input.avi")});
  names.Reserve(dir.path() + "/sub/../given.avi");
  struct Case {
    QString path;
    bool taken;
  } cases[] = {
      {file, true},
      {dir.file("folder.avi"), true},
      {dir.file("dangling.avi"), true},
      {dir.file("link.avi"), true},
      {dir.file("input.avi"), true},       // not on disk, but an input of the run
      {dir.path() + "//input.avi", true},  // in another spelling
      {dir.file("given.avi"), true},       // given to an earlier entry
      {dir.file("free.avi"), false},
      {dir.file("nowhere.avi"), false},  // the dangling link's target
  };
  for (const Case& c : cases) EXPECT_EQ(names.Taken(c.path), c.taken) << c.path.toStdString();
  EXPECT_TRUE(OutputNames::OnDisk(dir.file("dangling.avi")));
  EXPECT_FALSE(OutputNames::OnDisk(QString()));
  // The builder's own view of the machine uses the same test.
  EXPECT_TRUE(OptionEnvironment::System().FileExists(dir.file("dangling.avi")));
}

// n = 0 adds "_(new)", 1 to 100000 add "_(new_n)", and anything outside 0..100000 gives an empty
// name.
TEST(OutputNames, TheRuleCountsFromNewThroughItsBound) {
  struct Case {
    int64_t n;
    const char* name;
  } cases[] = {{0, "/o/clip_(new).avi"},
               {1, "/o/clip_(new_1).avi"},
               {12, "/o/clip_(new_12).avi"},
               {100000, "/o/clip_(new_100000).avi"},
               {100001, ""},
               {-1, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(OutputNameCandidate("/o/clip", ".avi", c.n), QString::fromLatin1(c.name)) << c.n;
  // The format's suffix stays after the marker, giving "/o/a_(new_2)_rv20.rm".
  EXPECT_EQ(OutputNameCandidate("/o/a", "_rv20.rm", 2), "/o/a_(new_2)_rv20.rm");
}

// Each built output has a NameRule that maps n straight to a candidate name, so NameRule(0) is
// "clip_(new)" even though that path is passed to TestEnvironment. RM and PAL VCD add their
// suffixes. With ToNewFolder off the input's folder is kept, and only the part after the last dot
// ("my.clip") is replaced.
TEST(OutputNames, EveryBuiltOutputCarriesItsOwnRuleToTheTask) {
  struct Case {
    OutputChoices choices;
    QString input;
    QString first, third;
  };
  OutputChoices original = ChoicesFor(ofMP4);
  original.ToNewFolder = false;
  OutputChoices vcd = ChoicesFor(ofVCD);
  vcd.Norm = nmPAL;
  const Case cases[] = {
      {ChoicesFor(ofAVI), "/in/clip.avi", "/out/clip_(new).avi", "/out/clip_(new_3).avi"},
      {ChoicesFor(ofRM), "/in/clip.avi", "/out/clip_(new)_rv20.rm", "/out/clip_(new_3)_rv20.rm"},
      {vcd, "/in/clip.avi", "/out/clip_(new)_pal_vcd.mpg", "/out/clip_(new_3)_pal_vcd.mpg"},
      {original, "/in/my.clip.avi", "/in/my.clip_(new).mp4", "/in/my.clip_(new_3).mp4"},
  };
  for (const Case& c : cases) {
    const BuiltOptions b = BuildOutputOptions(c.choices, AviSource(c.input), false, {},
                                              TestEnvironment({"/out/clip_(new).avi"}));
    ASSERT_TRUE(b.Ok) << b.Error.toStdString();
    ASSERT_TRUE(b.Output.NameRule);
    EXPECT_EQ(b.Output.NameRule(0), c.first);
    EXPECT_EQ(b.Output.NameRule(3), c.third);
    EXPECT_EQ(b.Output.NameRule(100001), "");
    // Outputs are created exclusively, so a name taken after the run was queued is found when the
    // task creates its file.
    EXPECT_EQ(b.Output.Creation, OutputCreation::Exclusive);
  }
}

}  // namespace
