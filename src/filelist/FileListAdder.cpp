/*
 * Keeps a main-thread queue of batches and a locked queue of probe jobs shared with the worker
 * threads. queue prechecks every name on the main thread and hands only the names to be probed to
 * the workers; each worker probes with its own decoder and posts the result back to the main
 * thread, where drain passes finished names to the list in their given order and finishes each
 * batch once all its names are in.
 */
#include "filelist/FileListAdder.h"

#include "app/core/ThreadHandover.h"

#include <QDir>
#include <QThread>

#include <algorithm>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "filelist/FileProbe.h"
#include "media/FFDecoder.h"

FileListAdder::FileListAdder(FileList& list, QObject* parent, int threads) : QObject(parent), list_(list) {
  // Lets AddResult travel through queued signal connections.
  qRegisterMetaType<AddResult>("AddResult");
  prober_ = [](TFFDecoder& decoder, const QString& path, TList_item& item) {
    return ProbeFile(decoder, path, item);
  };
  // E.g. eight processors give four workers, one gives one.
  const int n = threads > 0 ? threads : std::clamp(QThread::idealThreadCount(), 1, 4);
  for (int i = 0; i < n; ++i) workers_.emplace_back([this] { workerLoop(); });
}

FileListAdder::~FileListAdder() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // Unstarted jobs are dropped under the lock; workers mid-probe finish that probe, then see
    // stopping_ and return, so join waits only for them.
    jobs_.clear();
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void FileListAdder::SetProber(WorkerProber prober) {
  std::lock_guard<std::mutex> lock(mutex_);
  prober_ = std::move(prober);
}

void FileListAdder::AddFiles(const QStringList& names) {
  queue(names, false);
}

void FileListAdder::AddFolder(const QString& folder) {
  if (folder.isEmpty() || !QDir(folder).exists()) return;
  queue(FileList::FolderNames(folder), true);
}

void FileListAdder::queue(const QStringList& names, bool fromFolder) {
  // An empty folder still makes a batch, which drain finishes at once with its reports and busy
  // signals.
  if (names.isEmpty() && !fromFolder) return;
  const bool wasBusy = Busy();
  Batch b;
  b.id = nextBatch_++;
  b.names = names;
  b.result = FileList::BeginBatch();
  b.outcomes.resize(static_cast<size_t>(names.size()));
  std::vector<Job> jobs;
  for (qsizetype i = 0; i < names.size(); ++i) {
    // Prechecked against the list as it is now; a name also queued in an earlier unfinished batch
    // passes as Probe and is caught by AddProbed's own Contains test.
    const FileList::PrecheckResult pre = list_.Precheck(names[i], fromFolder);
    b.prechecks.push_back(pre);
    if (pre == FileList::PrecheckResult::Probe)
      jobs.push_back({b.id, static_cast<size_t>(i), names[i]});
    else
      b.outcomes[static_cast<size_t>(i)].done = true;
  }
  batches_.push_back(std::move(b));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Job& j : jobs) jobs_.push_back(std::move(j));
  }
  wake_.notify_all();
  if (!wasBusy) emit busyChanged(true);
  drain();  // a batch of duplicates only is complete at once
}

void FileListAdder::workerLoop() {
#if defined(__linux__)
  // Probing yields to the window: the main thread keeps answering while a folder is read.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 5);
#endif
  TFFDecoder decoder;
  for (;;) {
    Job job;
    WorkerProber prober;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      // The prober is copied under the lock so SetProber can replace it while this probe runs.
      prober = prober_;
    }
    auto item = std::make_shared<TList_item>();
    bool ok = false, failed = false;
    try {
      ok = prober(decoder, job.path, *item);
    } catch (...) {
      failed = true;
    }
    QMetaObject::invokeMethod(
        this, Handover([this, job, ok, failed, item] { delivered(job.batch, job.index, ok, failed, item); }),
        Qt::QueuedConnection);
  }
}

void FileListAdder::delivered(quint64 batch, size_t index, bool ok, bool failed,
                              std::shared_ptr<TList_item> item) {
  for (Batch& b : batches_) {
    if (b.id != batch) continue;
    Outcome& o = b.outcomes[index];
    o.done = true;
    o.failed = failed;
    // A refused or thrown probe leaves item null, which AddProbed reports as unrecognised or beeps
    // for.
    if (ok && !failed) o.item = std::make_unique<TList_item>(std::move(*item));
    break;
  }
  drain();
}

void FileListAdder::drain() {
  // A report box runs its own event loop; deliveries that arrive meanwhile wait for this loop.
  if (draining_) return;
  draining_ = true;
  while (!batches_.empty()) {
    Batch& b = batches_.front();
    while (b.next < b.outcomes.size() && b.outcomes[b.next].done) {
      Outcome& o = b.outcomes[b.next];
      list_.AddProbed(b.result, b.names[static_cast<qsizetype>(b.next)], b.prechecks[b.next],
                      std::move(o.item), o.failed);
      ++b.next;
    }
    if (b.next < b.outcomes.size()) break;
    // The result is copied because popping the batch destroys b before FinishBatch uses it.
    const AddResult result = b.result;
    batches_.pop_front();
    list_.FinishBatch(result);
    emit batchFinished(result);
    if (batches_.empty()) emit busyChanged(false);
  }
  draining_ = false;
}
