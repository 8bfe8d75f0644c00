// The session: one place that owns the lists, the design and the engines, plans the output names
// of a run with the one name-taken test, and runs it so that each task creates its file when it
// starts.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "app/session/AppSession.h"
#include "effects/Effects.h"
#include "layers/ProjectFile.h"
#include "layers/TextLayer.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

namespace {

// A filled red rectangle over x 20..60, y 10..50.
const char* kShapeProject = R"({
  "format": "Stampwise project", "version": 1,
  "layers": [{"kind": "shape", "ShapeKind": 2,
              "state": {"Points": [[20, 10], [60, 50]], "LineColor": "#FF0000", "FillColor": "#FF0000",
                        "Fill": 1, "ClosePath": 1, "LineWidth": 2}}],
  "effects": {"EffBrightness": 30},
  "output": {"format": "MP4  (*.mp4) Optimized for portable device", "toNewFolder": false}
})";

// Returns the path even when the file could not be opened, so a caller can pass it on in one
// expression.
QString WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  return path;
}

// An unreadable or missing file yields an empty array.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Polls while running the event loop, so queued signals from worker threads reach the views. Gives
// the final check of done, which is false on timeout.
bool WaitFor(const std::function<bool()>& done, int ms = 120000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// Records what a run reports, so tests can check names, warnings, progress lines and completion
// after the fact.
struct RecordingRunView : BatchView {
  QStringList tips, warnings, lines;
  std::vector<std::pair<int, QString>> finished;
  bool completed = false;
  void ShowTips(const QString& t) override { tips << t; }
  void ShowWarning(const QString& t) override { warnings << t; }
  void Progress(const RunProgress& p) override { lines << p.ClipLine; }
  void TaskFinished(int i, const QString& out) override { finished.emplace_back(i, out); }
  void Completed(bool) override { completed = true; }
};

struct RecordingListView : FileListView {
  int available = 0, emptied = 0;
  QStringList tips;
  void ShowTips(const QString& t) override { tips << t; }
  void EntriesAvailable() override { ++available; }
  void ListEmptied(bool) override { ++emptied; }
};

class Session : public ::testing::Test {
 protected:
  // One folder and two clips for the whole suite. Both clips are named clip.mp4 in different
  // folders, to test name clashes.
  static inline TestDir* dir = nullptr;
  static void SetUpTestSuite() {
    EnsureTestApp();
    dir = new TestDir;
    TestClipRecipe recipe;
    recipe.width = 98;  // awkward sizes: not a multiple of 4, odd frame count
    recipe.height = 66;
    recipe.seconds = 0.36;
    recipe.withAudio = false;
    for (const char* folder : {"one", "two"}) {
      ASSERT_TRUE(QDir().mkpath(dir->file(folder)));
      // MakeTestClip reports failure as a non-empty message.
      ASSERT_EQ(MakeTestClip(dir->file(QStringLiteral("%1/clip.mp4").arg(folder)), recipe), "");
    }
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  // The effect values are globals read by the session (EffBrightness, EffOldFilm), so each test
  // starts and ends with them reset.
  void SetUp() override { ResetEffects(); }
  void TearDown() override { ResetEffects(); }

  static QString Clip(const char* folder) { return dir->file(QStringLiteral("%1/clip.mp4").arg(folder)); }
  // A fresh output folder for one test.
  static QString OutFolder(const QString& name) {
    const QString out = dir->file(name);
    EXPECT_TRUE(QDir().mkpath(out));
    return out;
  }
  // Turning on ToNewFolder with a folder makes every output go into that folder.
  static void ToFolder(AppSession& s, const QString& folder, int format = ofMP4) {
    OutputChoices c = s.Choices();
    ApplyFormat(c, format);
    c.ToNewFolder = true;
    c.Folder = folder;
    s.SetChoices(c);
  }
};

// clip_(new).mp4 exists and clip_(new_1).mp4 is a dangling link; both count as taken, so the two
// same-named inputs get _2 and _3.
TEST_F(Session, PlannedNamesAreUniqueAgainstTheDiskAndEachOther) {
  const QString out = OutFolder("plan");
  WriteFile(out + "/clip_(new).mp4", "an older output");
  ASSERT_TRUE(QFile::link(out + "/gone.mp4", out + "/clip_(new_1).mp4"));  // points nowhere
  AppSession s;
  ASSERT_EQ(s.Files().AddFiles({Clip("one"), Clip("two")}).Added, 2);
  ToFolder(s, out);
  const std::vector<BuiltOptions> plan = s.PlanOutputs();
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(plan[0].OutputName, out + "/clip_(new_2).mp4");
  EXPECT_EQ(plan[1].OutputName, out + "/clip_(new_3).mp4") << "two inputs of one name from two folders";
  // With no effect set, planning adds no video hook; setting a brightness below makes it add one.
  EXPECT_FALSE(plan[0].Output.VideoInputHook);
  // Planning writes nothing, and planning again gives the same names.
  EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 2);
  EXPECT_EQ(s.PlanOutputs()[1].OutputName, plan[1].OutputName);
  EffBrightness = 10;
  EXPECT_TRUE(s.PlanOutputs()[0].Output.VideoInputHook);
}

// Names are planned at queue time but checked again when each task starts.
TEST_F(Session, ARunWritesTheNextFreeNameWhenItsNameWasTakenAfterQueueing) {
  const QString out = OutFolder("taken");
  AppSession s;
  RecordingRunView view;
  s.SetRunView(&view);
  s.SetAfterDone(0);
  ASSERT_EQ(s.Files().AddFiles({Clip("one"), Clip("two")}).Added, 2);
  ToFolder(s, out);
  EffBrightness = 20;  // every frame is painted
  s.PrepareRun();
  ASSERT_EQ(s.QueueRun(), RunStart::Queued);
  ASSERT_EQ(s.Run().Outcomes().size(), 2u);
  EXPECT_EQ(s.Run().Outcomes()[0].Output, out + "/clip_(new).mp4");
  EXPECT_EQ(s.Run().Outcomes()[1].Output, out + "/clip_(new_1).mp4");
  EXPECT_TRUE(QDir(out).isEmpty()) << "names are planned, not created, when queued";

  // Another program takes both names meanwhile: a finished file and a link to nowhere.
  WriteFile(out + "/clip_(new).mp4", "somebody else's video");
  ASSERT_TRUE(QFile::link(out + "/elsewhere.mp4", out + "/clip_(new_1).mp4"));

  ASSERT_TRUE(s.Run().Start());
  ASSERT_TRUE(WaitFor([&] { return view.completed; }));
  EXPECT_TRUE(view.warnings.isEmpty()) << view.warnings.join('\n').toStdString();
  EXPECT_EQ(ReadFile(out + "/clip_(new).mp4"), "somebody else's video");
  // Writing over the dangling link would create its target; it does not exist, so the link was
  // left alone.
  EXPECT_FALSE(QFileInfo::exists(out + "/elsewhere.mp4"));
  EXPECT_TRUE(QFileInfo(out + "/clip_(new_1).mp4").isSymLink());
  // The first task took the first free name; the second found that one gone too and took the next.
  const QString first = out + "/clip_(new_2).mp4", second = out + "/clip_(new_3).mp4";
  EXPECT_EQ(s.Run().Outcomes()[0].Output, first);
  EXPECT_EQ(s.Run().Outcomes()[1].Output, second);
  EXPECT_TRUE(s.Run().AllFinished());
  ASSERT_EQ(view.finished.size(), 2u);
  EXPECT_EQ(view.finished[0].second, first);
  EXPECT_EQ(view.finished[1].second, second);
  // The progress line shows the name actually used, not the one planned at queue time.
  EXPECT_TRUE(view.lines.contains("Current Clip [1/2]: " + first)) << view.lines.join('\n').toStdString();
  EXPECT_EQ(s.Run().LatestOutput(), second);
  for (const QString& f : {first, second}) {
    const MediaProbe p = ProbeMedia(f, true);
    EXPECT_EQ(p.error, "") << f.toStdString();
    EXPECT_EQ(p.width, 98);
    EXPECT_EQ(p.videoFrames, 9);
  }
}

// A missing folder stops the run button before any task is created. A second press on a paused run
// resumes it instead of starting again.
TEST_F(Session, TheRunButtonChecksTheFolderAndResumesAPausedRun) {
  AppSession s;
  RecordingRunView view;
  s.SetRunView(&view);
  ASSERT_EQ(s.Files().AddFiles({Clip("one")}).Added, 1);
  ToFolder(s, dir->file("no/such/folder"));
  s.PrepareRun();
  EXPECT_EQ(s.StartRun(), RunStart::NoFolder);
  EXPECT_EQ(view.tips, QStringList{"Can not find the output folder, please reselect an output folder."});
  EXPECT_EQ(s.Encoder().TaskCount(), 0);

  ToFolder(s, OutFolder("resume"));
  EffBrightness = 20;
  ASSERT_EQ(s.StartRun(), RunStart::Started);
  // Pausing right after start, so the following StartRun meets a paused run.
  s.Run().Pause();
  EXPECT_TRUE(s.Run().Paused());
  EXPECT_EQ(s.StartRun(), RunStart::Resumed) << "the run button resumes a paused run";
  EXPECT_FALSE(s.Run().Paused());
  ASSERT_TRUE(WaitFor([&] { return view.completed; }));
  EXPECT_TRUE(s.Run().AllFinished());
}

// Loading sets layers, effects (including the globals) and output choices together. A failed load,
// whichever section fails, leaves the session as it was.
TEST_F(Session, AProjectLoadsAsOneObjectOrNotAtAll) {
  const QString project = WriteFile(dir->file("design.swp"), kShapeProject);
  AppSession s;
  QString error;
  QStringList warnings;
  ASSERT_TRUE(s.LoadProject(project, &error, &warnings)) << error.toStdString();
  EXPECT_EQ(s.Layers().Count(), 1);
  EXPECT_EQ(s.Effects().Value(EffectKind::Brightness), 30);
  EXPECT_EQ(EffBrightness.load(), 30) << "the settings ApplyEffects reads";
  EXPECT_EQ(s.Choices().Format, ofMP4);
  EXPECT_FALSE(s.Choices().ToNewFolder);
  EXPECT_TRUE(s.HasChanges());
  EXPECT_TRUE(s.LayerFlag());

  // Saved and read back into another session: the same design.
  EffectSettings more = s.Effects();
  more.SetValue(EffectKind::Mirror, 1);
  s.SetEffects(more);
  const QString copy = dir->file("copy.swp");
  ASSERT_TRUE(s.SaveProject(copy, &error)) << error.toStdString();
  ResetEffects();
  AppSession t;
  ASSERT_TRUE(t.LoadProject(copy, &error)) << error.toStdString();
  EXPECT_EQ(t.Layers().Count(), 1);
  EXPECT_EQ(t.Effects(), more);
  EXPECT_EQ(t.Choices(), s.Choices());

  // A project that fails in any section changes nothing.
  struct Bad {
    const char* file;
    QByteArray content;
    const char* says;
  } bad[] = {
      {"missing.swp", {}, "cannot be found"},
      {"garbage.swp", "this is { not json", "damaged"},
      {"badeffect.swp", R"({"format": "Stampwise project", "version": 1, "effects": {"EffBlur": "lots"}})",
       "EffBlur"},
      {"badoutput.swp", R"({"format": "Stampwise project", "version": 1, "output": {"format": "BOGUS"}})",
       "output settings"},
  };
  for (const Bad& b : bad) {
    const QString path = dir->file(b.file);
    // missing.swp has no content, so it is never written and the load fails on a missing file.
    if (!b.content.isEmpty()) WriteFile(path, b.content);
    EXPECT_FALSE(t.LoadProject(path, &error)) << b.file;
    EXPECT_TRUE(error.contains(QString::fromLatin1(b.says))) << error.toStdString();
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(t.Layers().Count(), 1) << b.file;
    EXPECT_EQ(t.Effects(), more) << b.file;
    EXPECT_EQ(t.Choices(), s.Choices()) << b.file;
  }

  // NewProject brings back the empty design and the default output choices, with no changes
  // pending.
  t.NewProject();
  EXPECT_EQ(t.Layers().Count(), 0);
  EXPECT_TRUE(t.Effects().AllZero());
  EXPECT_EQ(t.Choices(), DefaultOutputChoices());
  EXPECT_FALSE(t.HasChanges());
}

// The editors' undo history lives with the layers it points at: opening a project, or a new one,
// drops it (its steps held the old layers), and a failed open keeps it. The design's fingerprint
// follows real changes only.
TEST_F(Session, OpeningADesignDropsTheEditorsHistory) {
  AppSession s;
  LayerEdits& edits = s.Edits();
  const QByteArray empty = s.DesignFingerprint();
  edits.Insert(0, std::make_unique<TTextLayer>(QStringList{"Undo me"}), "Add Text", {});
  edits.Remove(0, "Delete", {});
  edits.Insert(0, std::make_unique<TTextLayer>(QStringList{"Keep me"}), "Add Text", {});
  // Insert, remove, insert: three undo steps that refer to layers of the current design.
  ASSERT_EQ(edits.Stack()->count(), 3);
  EXPECT_NE(s.DesignFingerprint(), empty);
  s.SharedEditorState().SelLayer = 0;

  QString error;
  EXPECT_FALSE(s.LoadProject(dir->file("nothing here.swp"), &error));
  EXPECT_EQ(edits.Stack()->count(), 3) << "a failed open keeps the history";
  ASSERT_TRUE(s.LoadProject(WriteFile(dir->file("history.swp"), kShapeProject), &error))
      << error.toStdString();
  EXPECT_EQ(edits.Stack()->count(), 0);
  EXPECT_EQ(s.SharedEditorState().SelLayer, -1);
  EXPECT_EQ(s.Layers().Count(), 1);
  // Undo has nothing left that could touch the new layers.
  edits.Undo();
  EXPECT_EQ(s.Layers().Count(), 1);

  edits.Insert(0, std::make_unique<TTextLayer>(QStringList{"More"}), "Add Text", {});
  s.NewProject();
  EXPECT_EQ(edits.Stack()->count(), 0);
  EXPECT_EQ(s.Layers().Count(), 0);
  EXPECT_EQ(s.DesignFingerprint(), empty);
}

// HasChanges counts any change. LayerFlag counts only what paints into frames: an effect or a
// visible layer.
TEST_F(Session, ChangesAndTheLayerFlag) {
  AppSession s;
  EXPECT_FALSE(s.HasChanges());
  EXPECT_FALSE(s.LayerFlag());
  EffOldFilm = 2;
  EXPECT_TRUE(s.HasChanges());
  EXPECT_TRUE(s.LayerFlag());
  ResetEffects();
  QString error;
  ASSERT_TRUE(s.LoadProject(WriteFile(dir->file("flag.swp"), kShapeProject), &error)) << error.toStdString();
  // The load set EffBrightness to 30; resetting it leaves the hidden layer as the only change.
  ResetEffects();
  s.Layers().ToggleVisible(0);  // a hidden layer is a change, but paints nothing
  EXPECT_TRUE(s.HasChanges());
  EXPECT_FALSE(s.LayerFlag());
}

TEST_F(Session, TheFileListStopsThePreviewAndTellsItsView) {
  AppSession s;
  RecordingListView view;
  s.SetFileListView(&view);
  std::vector<TPlayState> states;
  QObject::connect(&s.Player(), &PlayerController::stateChanged,
                   [&](TPlayState st) { states.push_back(st); });
  const auto seen = [&](TPlayState st) {
    return std::find(states.begin(), states.end(), st) != states.end();
  };
  ASSERT_EQ(s.Files().AddFiles({Clip("one")}).Added, 1);
  EXPECT_EQ(view.available, 1);
  // Plays with a null sink, so no picture is shown; only the state signals are watched.
  ASSERT_TRUE(s.Player().Play(s.Files().SelectedItem(), nullptr))
      << s.Player().Player().LastError().toStdString();
  ASSERT_TRUE(WaitFor([&] { return seen(TPlayState::psPlay); }, 10000));
  EXPECT_FALSE(seen(TPlayState::psStop));
  s.Files().AddFiles({Clip("two")});
  EXPECT_EQ(view.available, 2);
  EXPECT_TRUE(WaitFor([&] { return seen(TPlayState::psStop); }, 10000)) << "adding files stops the preview";
  s.Files().Clear();
  EXPECT_EQ(view.emptied, 1);
  // A file that does not exist is not added, and its message goes to the list's view.
  s.Files().AddFiles({dir->file("nothing.mp4")});
  EXPECT_EQ(view.tips.size(), 1) << "the list's messages reach the view";
}

TEST_F(Session, EndingTheSessionDuringARunLeavesAFinishedFile) {
  const QString out = OutFolder("shutdown");
  TestClipRecipe longer;
  longer.width = 160;
  longer.height = 120;
  longer.seconds = 6;
  const QString clip = dir->file("long.mp4");
  ASSERT_EQ(MakeTestClip(clip, longer), "");
  QString written;
  {
    AppSession s;
    RecordingRunView view;
    s.SetRunView(&view);
    ASSERT_EQ(s.Files().AddFiles({clip}).Added, 1);
    ToFolder(s, out);
    EffBrightness = 20;
    s.PrepareRun();
    ASSERT_EQ(s.StartRun(), RunStart::Started);
    // Waiting until the output has bytes makes the session end in the middle of encoding.
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(out + "/long_(new).mp4").size() > 0; }, 60000));
    written = s.Run().Outcomes()[0].Output;
    // view is destroyed before s at the end of this block, so it is detached first; otherwise the
    // session could report to a dead view while shutting down.
    s.SetRunView(nullptr);
  }  // the encoder is stopped and waited for; its task closes its file properly
  EXPECT_EQ(written, out + "/long_(new).mp4");
  EXPECT_EQ(ProbeMedia(written, false).error, "");
}

}  // namespace
