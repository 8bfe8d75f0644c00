// A batch run on the real encoder: options built for probed entries, a task whose input vanished
// after queueing, progress lines and the end of the run.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "batch/BatchRun.h"
#include "batch/EncoderController.h"
#include "batch/FramePainter.h"
#include "effects/Effects.h"
#include "filelist/FileList.h"
#include "layers/LayerList.h"
#include "media/FFDecoder.h"
#include "output/OptionBuilder.h"
#include "output/OutputNames.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

namespace {

// Records what the run reports. Only the fields the test checks are kept: warnings, each clip line
// with its whole-run percent, the indices of finished tasks, and whether the end counted as
// stopped.
struct RecordingView : BatchView {
  QStringList warnings, lines;
  std::vector<int> run, finished;
  bool completed = false, stopped = false;
  void ShowWarning(const QString& t) override { warnings << t; }
  void Progress(const RunProgress& p) override {
    lines << p.ClipLine;
    run.push_back(p.Run);
  }
  void TaskFinished(int i, const QString&) override { finished.push_back(i); }
  void Completed(bool s) override {
    completed = true;
    stopped = s;
  }
};

// Three short clips are queued. Then the middle input is deleted, so queueing succeeds but that
// task fails inside the encoder, while the other two are still encoded.
TEST(BatchEngine, VanishedInputFailsItsTaskAndTheRunGoesOn) {
  EnsureTestApp();
  TestDir dir;
  TestClipRecipe recipe;
  recipe.width = 96;
  recipe.height = 64;
  recipe.seconds = 0.4;
  QStringList inputs;
  for (const char* name : {"a.mp4", "b_Title_x.mp4", "c.mp4"}) {
    inputs << dir.file(QString::fromLatin1(name));
    ASSERT_EQ(MakeTestClip(inputs.last(), recipe), "");
  }
  TFFDecoder decoder;
  FileList list(decoder);
  ASSERT_EQ(list.AddFiles(inputs).Added, 3);

  OutputChoices choices;
  ApplyFormat(choices, ofMP4);
  choices.ToNewFolder = false;
  LayerList layers;  // no layers, but an effect: every frame goes through the hook
  ResetEffects();
  EffBrightness = 40;
  // With no layers, only the nonzero brightness makes the hook needed; the assertion guards that
  // premise.
  ASSERT_TRUE(NeedsVideoHook(layers));

  TFFEncoder encoder;
  EncoderController engine(encoder);
  RecordingView view;
  BatchRun run(engine, &view);
  run.SetVideoHook(MakeVideoHook(layers));
  run.Open(list.Count());
  QStringList all;
  for (int i = 0; i < list.Count(); ++i) all << list.Item(i).FullPath;
  // Output names are checked against the list's own reservations instead of the disk. Each
  // successful build reserves its name, so a later entry cannot be given the same output.
  OutputNames names(all);
  const auto build = [&](int i, QString& error) {
    OptionEnvironment env = OptionEnvironment::System();
    env.FileExists = [&names](const QString& name) { return names.Taken(name); };
    const TList_item& it = list.Item(i);
    OutputSource src;
    src.FullPath = it.FullPath;
    src.VideoKbps = it.VideoKbps;
    src.AudioKbps = it.AudioKbps;
    src.Width = it.Width;
    src.Height = it.Height;
    src.Channels = it.Channels;
    src.AudioCodec = it.AudioCodec;
    src.VideoCodec = it.VideoCodec;
    const BuiltOptions b = BuildOutputOptions(choices, src, true, {}, env);
    if (b.Ok) names.Reserve(b.OutputName);
    error = b.Error;
    return b.Ok ? std::optional<QueuedTask>(QueuedTask{b.Input, b.Output}) : std::nullopt;
  };
  ASSERT_TRUE(run.Queue(list.Count(), build)) << view.warnings.join('\n').toStdString();
  ASSERT_EQ(run.Outcomes().size(), 3u);
  EXPECT_EQ(run.Outcomes()[1].Output, dir.file("b_Title_x_(new).mp4"));
  // Removed only after queueing, so the failure comes from the encoder at run time and not from
  // the builder.
  ASSERT_TRUE(QFile::remove(inputs[1]));

  ASSERT_TRUE(run.Start());
  QElapsedTimer t;
  t.start();
  while (!view.completed && t.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  // Reset before the assertion, so the brightness is cleared even if the assertion below returns
  // early.
  ResetEffects();
  ASSERT_TRUE(view.completed);

  // A failed task makes the run end as stopped, even though the remaining tasks were still run.
  EXPECT_TRUE(view.stopped);
  EXPECT_EQ(view.finished, (std::vector<int>{0, 2}));
  // First the encoder's own error, which names the input. Then the failure message, whose name is
  // cut through the last "_Title": "b_Title_x_(new).mp4" becomes "_x_(new).mp4".
  ASSERT_EQ(view.warnings.size(), 2) << view.warnings.join('\n').toStdString();
  EXPECT_TRUE(view.warnings[0].contains("b_Title_x.mp4")) << view.warnings[0].toStdString();
  EXPECT_EQ(view.warnings[1], "_x_(new).mp4 can not be convert, click 'Ok' button continue.");
  EXPECT_TRUE(view.lines.contains("Current Clip [1/3]: " + dir.file("a_(new).mp4")));
  EXPECT_TRUE(view.lines.contains("Current Clip [3/3]: " + dir.file("c_(new).mp4")));
  // The whole-run percent never goes backwards across the tasks.
  for (size_t i = 1; i < view.run.size(); ++i) EXPECT_GE(view.run[i], view.run[i - 1]);
  EXPECT_EQ(ProbeMedia(dir.file("a_(new).mp4"), false).error, "");
  EXPECT_EQ(ProbeMedia(dir.file("c_(new).mp4"), false).error, "");
  EXPECT_FALSE(run.AllFinished());
}

}  // namespace
