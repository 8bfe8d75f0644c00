#pragma once

// What the run's window asks of the program's working set: the run and its engine, the entries,
// and the one place that prepares, queues and starts a run. AppSession is the program's; the
// presenter's tests stand in a scripted engine. Main thread only.

#include "batch/BatchRun.h"

// How the run button's start went.
enum class RunStart {
  Started,     // queued and running
  Queued,      // queued, not started yet
  Resumed,     // a paused run goes on
  NoFolder,    // "To New Folder" names a folder that does not exist and is not the default
               // output folder (which is made on first use); shown as a tip
  NotQueued,   // an entry could not be queued (shown as a warning); nothing runs
  NotStarted,  // the engine refused to start (nothing to run)
};

class RunSource {
 public:
  virtual ~RunSource() = default;
  virtual BatchRun& Run() = 0;
  virtual RunEngine& Engine() = 0;
  // The entries a run would queue.
  virtual int EntryCount() const = 0;
  // False when a run would change nothing but the format: no layer and every effect 0.
  virtual bool HasChanges() const = 0;
  // Before the run's window opens: the preview stopped (waiting), the film texture rewound, the
  // worker's priority from ThreadMode, the run opened for the entries.
  virtual void PrepareRun() = 0;
  // The run button: a paused run resumes; otherwise the folder check, every entry queued, started.
  virtual RunStart StartRun() = 0;
  // The after-done choice 0..5.
  virtual int AfterDone() const = 0;
};
