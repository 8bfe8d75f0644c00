#pragma once

// The session as the run's window sees it (RunSource), around a scripted engine: listed entries
// that need no media, queued from their paths into the output folder. The option strings are the
// session's business and are tested there.

#include <QFileInfo>
#include <QString>

#include <optional>

#include "batch/RunMath.h"
#include "batch/RunSource.h"
#include "batch/ScriptedEngine.h"
#include "effects/Effects.h"
#include "filelist/FileList.h"
#include "layers/LayerList.h"

// Listed entries that need no media: the prober fills in what a probe would.
inline bool FakeProbe(const QString& path, TList_item& item) {
  item.FullPath = path;
  item.Width = 320;
  item.Height = 240;
  item.VideoCodec = QStringLiteral("h264");
  item.VideoKbps = QStringLiteral("800");
  item.AudioKbps = QStringLiteral("128");
  item.Channels = 2;
  item.AudioCodec = QStringLiteral("aac");
  item.Duration = 2000000;
  return true;
}

// Entry i is queued from its path into `folder`.
struct ScriptedSource : RunSource {
  ScriptedEngine engine;
  BatchRun run{engine, nullptr};
  FileList files{FakeProbe};
  LayerList layers;
  QString folder;
  bool toNewFolder = true;
  int afterDone = 0, prepared = 0;

  BatchRun& Run() override { return run; }
  RunEngine& Engine() override { return engine; }
  int EntryCount() const override { return files.Count(); }
  bool HasChanges() const override { return !layers.IsEmpty() || !EffectsAllZero(); }
  void PrepareRun() override {
    ++prepared;
    run.Open(files.Count());
  }
  RunStart StartRun() override {
    if (engine.Working()) {
      run.Resume();
      return RunStart::Resumed;
    }
    if (toNewFolder && !QFileInfo(folder).isDir()) {
      if (BatchView* view = run.View()) view->ShowTips(QString::fromLatin1(RunMath::kNoFolder));
      return RunStart::NoFolder;
    }
    const auto build = [this](int i, QString&) -> std::optional<QueuedTask> {
      const QString in = files.Item(i).FullPath;
      QueuedTask task;
      task.Input.FileName = in;
      task.Output.FileName = folder + "/" + QFileInfo(in).completeBaseName() + "_(new).mp4";
      return task;
    };
    if (!run.Queue(files.Count(), build)) return RunStart::NotQueued;
    return run.Start() ? RunStart::Started : RunStart::NotStarted;
  }
  int AfterDone() const override { return afterDone; }
};
