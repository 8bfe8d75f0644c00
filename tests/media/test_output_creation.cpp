// How a task creates its output file: exclusively when it starts (never clobbering, never
// following a link, the rule's next free name when the planned one was taken), or replacing what
// is there only once it has succeeded; a failed task removes only what it created itself.

#include "media/FFEncoder.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>

namespace {

class OutputCreationTest : public ::testing::Test {
 protected:
  static inline TestDir* dir = nullptr;
  static inline QString clip, broken;
  static void SetUpTestSuite() {
    EnsureTestApp();
    dir = new TestDir;
    TestClipRecipe recipe;
    recipe.width = 96;
    recipe.height = 64;
    recipe.seconds = 0.4;
    clip = dir->file("clip.mkv");
    ASSERT_EQ(MakeTestClip(clip, recipe), QString());
    // A clip whose frames stop decoding part-way: it opens and its first frames decode, and the
    // task fails after its output file was written.
    TestClipRecipe longer = recipe;
    longer.seconds = 3;
    broken = dir->file("broken.avi");
    ASSERT_EQ(MakeClipBrokenMidway(broken, longer), QString());
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }

  static QByteArray HashOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
  }
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // The rule the program uses, in a folder of its own: base_(new).mp4, base_(new_1).mp4, ...
  static std::function<QString(int64_t)> Rule(const QString& base) {
    return [base](int64_t n) {
      return n == 0 ? base + "_(new).mp4" : base + QStringLiteral("_(new_%1).mp4").arg(n);
    };
  }
  static TOutputOptions Output(const QString& name, OutputCreation creation,
                               std::function<QString(int64_t)> rule, bool hook = false) {
    TOutputOptions o;
    o.FileName = name;
    o.Options = " -c:v mpeg4 -c:a aac";
    o.VideoInputHook = hook;
    o.Creation = creation;
    o.NameRule = std::move(rule);
    return o;
  }
  static QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
  }
};

}  // namespace

TEST_F(OutputCreationTest, ATakenNameIsNeverWrittenThroughAndTheNextFreeNameIsReported) {
  // Everything that can sit at a name: a file, a folder, links to a file, to a folder and to
  // nothing. Each is left exactly as it was; the task writes the rule's first free name.
  struct Case {
    const char* name;
    std::function<void(const QString& at, const QString& folder)> occupy;
  };
  const Case cases[] = {
      {"file", [](const QString& at, const QString&) { Write(at, "somebody else's finished video"); }},
      {"folder", [](const QString& at, const QString&) { ASSERT_TRUE(QDir().mkpath(at)); }},
      {"link to a file",
       [](const QString& at, const QString& folder) {
         Write(folder + "/target.bin", "the link's target");
         ASSERT_TRUE(QFile::link(folder + "/target.bin", at));
       }},
      {"link to nowhere",
       [](const QString& at, const QString& folder) {
         ASSERT_TRUE(QFile::link(folder + "/nowhere.mp4", at));
       }},
      {"link to a folder",
       [](const QString& at, const QString& folder) {
         ASSERT_TRUE(QDir().mkpath(folder + "/sub"));
         ASSERT_TRUE(QFile::link(folder + "/sub", at));
       }},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = dir->file(QStringLiteral("taken%1").arg(index++));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString base = folder + "/clip";
    const QString planned = base + "_(new).mp4";
    c.occupy(planned, folder);
    const QStringList before = Entries(folder);
    const QByteArray targetBefore = HashOf(folder + "/target.bin");

    TFFEncoder enc;
    ASSERT_EQ(enc.AddTask(clip, {clip, {}}), 0);
    ASSERT_EQ(enc.SetOutput(0, planned, Output(planned, OutputCreation::Exclusive, Rule(base))), 0);
    const EncoderRun run = RunEncoder(enc);
    ASSERT_EQ(run.terminates.size(), 2u);
    ASSERT_FALSE(run.terminates[0].Exception) << run.terminates[0].ExceptionMsg.toStdString();
    const QString written = base + "_(new_1).mp4";
    EXPECT_EQ(enc.GetOutputOptions(0).FileName, written);
    EXPECT_EQ(ProbeMedia(written, false).error, "");
    QStringList after = Entries(folder);
    after.removeOne("clip_(new_1).mp4");
    EXPECT_EQ(after, before) << "nothing else appeared or vanished";
    EXPECT_FALSE(QFileInfo::exists(folder + "/nowhere.mp4")) << "a dangling link was followed";
    EXPECT_EQ(HashOf(folder + "/target.bin"), targetBefore);
    EXPECT_EQ(QFileInfo(planned).isSymLink(), QByteArray(c.name).startsWith("link"));
  }
}

TEST_F(OutputCreationTest, WithoutARuleATakenNameFailsTheTaskAndTouchesNothing) {
  const QString folder = dir->file("norule");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString taken = folder + "/out.mp4";
  Write(taken, "not to be overwritten");
  const QString dangling = folder + "/dangling.mp4";
  ASSERT_TRUE(QFile::link(folder + "/gone.mp4", dangling));

  TFFEncoder enc;
  for (const QString& out : {taken, dangling}) {
    ASSERT_GE(enc.AddTask(clip, {clip, {}}), 0);
    ASSERT_EQ(enc.SetOutput(enc.TaskCount() - 1, out, Output(out, OutputCreation::Exclusive, {})), 0);
  }
  const EncoderRun run = RunEncoder(enc);
  ASSERT_EQ(run.terminates.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(run.terminates[i].Exception);
    EXPECT_TRUE(run.terminates[i].ExceptionMsg.startsWith("Cannot create output file \"" + folder))
        << run.terminates[i].ExceptionMsg.toStdString();
    EXPECT_TRUE(run.terminates[i].ExceptionMsg.contains("File exists"))
        << run.terminates[i].ExceptionMsg.toStdString();
  }
  QFile f(taken);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "not to be overwritten");
  EXPECT_TRUE(QFileInfo(dangling).isSymLink());
  EXPECT_FALSE(QFileInfo::exists(folder + "/gone.mp4"));
}

TEST_F(OutputCreationTest, AFailedTaskRemovesOnlyTheFileItCreated) {
  const QString folder = dir->file("failed");
  ASSERT_TRUE(QDir().mkpath(folder));
  // Task 0 fails part-way through its input: its own file goes.
  // Task 1 fails the same way, but while it ran somebody put their own file at its name: it stays.
  const QString own = folder + "/own.mp4";
  const QString replaced = folder + "/replaced.mp4";
  const QString foreign = folder + "/foreign.tmp";
  Write(foreign, "a file moved in by somebody else");
  std::atomic<bool> movedIn{false};

  TFFEncoder enc;
  enc.OnVideoInputHook = [&](VideoHookInfo& info) {
    if (info.TaskIndex == 1 && !movedIn.exchange(true))
      ::rename(QFile::encodeName(foreign), QFile::encodeName(replaced));
  };
  for (const QString& out : {own, replaced}) {
    ASSERT_GE(enc.AddTask(broken, {broken, {}}), 0);
    ASSERT_EQ(enc.SetOutput(enc.TaskCount() - 1, out, Output(out, OutputCreation::Exclusive, {}, true)), 0);
  }
  const EncoderRun run = RunEncoder(enc);
  ASSERT_EQ(run.terminates.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(run.terminates[i].Exception) << i;
    EXPECT_TRUE(run.terminates[i].ExceptionMsg.contains("Decoding failed"))
        << run.terminates[i].ExceptionMsg.toStdString();
  }
  ASSERT_TRUE(movedIn);
  EXPECT_FALSE(QFileInfo::exists(own));
  QFile f(replaced);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "a file moved in by somebody else");
}

TEST_F(OutputCreationTest, ReplaceSwapsInTheNewFileOnlyWhenTheTaskSucceeded) {
  const QString folder = dir->file("replace");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString kept = folder + "/kept.mp4";        // the task fails: the old file stays
  const QString swapped = folder + "/swapped.mp4";  // the task succeeds: replaced
  const QString link = folder + "/link.mp4";        // a dangling link is replaced, not followed
  Write(kept, "old video, kept");
  Write(swapped, "old video, replaced");
  ASSERT_TRUE(QFile::link(folder + "/elsewhere.mp4", link));

  TFFEncoder enc;
  const struct { QString in, out; } tasks[] = {{broken, kept}, {clip, swapped}, {clip, link}};
  for (const auto& t : tasks) {
    ASSERT_GE(enc.AddTask(t.in, {t.in, {}}), 0);
    ASSERT_EQ(enc.SetOutput(enc.TaskCount() - 1, t.out, Output(t.out, OutputCreation::Replace, {})), 0);
  }
  const EncoderRun run = RunEncoder(enc);
  ASSERT_EQ(run.terminates.size(), 4u);
  EXPECT_TRUE(run.terminates[0].Exception);
  EXPECT_FALSE(run.terminates[1].Exception) << run.terminates[1].ExceptionMsg.toStdString();
  EXPECT_FALSE(run.terminates[2].Exception) << run.terminates[2].ExceptionMsg.toStdString();
  QFile f(kept);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "old video, kept");
  EXPECT_EQ(ProbeMedia(swapped, false).error, "");
  EXPECT_FALSE(QFileInfo(link).isSymLink());
  EXPECT_EQ(ProbeMedia(link, false).error, "");
  EXPECT_FALSE(QFileInfo::exists(folder + "/elsewhere.mp4"));
  EXPECT_EQ(Entries(folder), QStringList({"kept.mp4", "link.mp4", "swapped.mp4"}))
      << "no temporary file left";
  EXPECT_EQ(enc.GetOutputOptions(1).FileName, swapped);
}
