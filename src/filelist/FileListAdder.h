#pragma once

// Adding files to the list without stalling the window: the names of a batch (open dialog, drop,
// folder, a later start's command line) are probed on worker threads, each with its own decoder,
// and the entries are handed to the list on the main thread strictly in the order the names were
// given, each as soon as it and every name before it are done. Batches queue behind each other;
// the reports of a batch are shown when its last name is in. Duplicates are decided in order on
// the main thread, so a name given twice is reported once.
//
// The list belongs to the main thread; the workers never touch it. Destroying the adder waits for
// the probes under way and drops the rest.

#include <QObject>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "filelist/FileList.h"

class TFFDecoder;

Q_DECLARE_METATYPE(AddResult)

class FileListAdder : public QObject {
  Q_OBJECT
 public:
  // Probes one file on a worker thread with that worker's own decoder (ProbeFile by default).
  // Must be safe to call from several threads at once.
  using WorkerProber = std::function<bool(TFFDecoder& decoder, const QString& path, TList_item& item)>;

  // threads: worker count; 0 picks one per processor, at most 4.
  explicit FileListAdder(FileList& list, QObject* parent = nullptr, int threads = 0);
  ~FileListAdder() override;

  void SetProber(WorkerProber prober);

  // Queue a batch; an empty one changes nothing.
  void AddFiles(const QStringList& names);
  void AddFolder(const QString& folder);

  // True while any batch is queued or being probed.
  bool Busy() const { return !batches_.empty(); }
  int Threads() const { return static_cast<int>(workers_.size()); }

 signals:
  void busyChanged(bool busy);
  // A batch is complete: every name was handed to the list and the reports shown.
  void batchFinished(const AddResult& result);

 private:
  struct Outcome {
    bool done = false;
    bool failed = false;
    std::unique_ptr<TList_item> item;
  };
  struct Batch {
    quint64 id = 0;
    QStringList names;
    std::vector<FileList::PrecheckResult> prechecks;
    std::vector<Outcome> outcomes;
    size_t next = 0;  // the first name not yet handed to the list
    AddResult result;
  };
  struct Job {
    quint64 batch;
    size_t index;
    QString path;
  };

  void queue(const QStringList& names, bool fromFolder);
  void workerLoop();
  void delivered(quint64 batch, size_t index, bool ok, bool failed, std::shared_ptr<TList_item> item);
  void drain();

  FileList& list_;
  std::deque<Batch> batches_;  // main thread only
  quint64 nextBatch_ = 1;
  bool draining_ = false;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;   // guarded by mutex_
  WorkerProber prober_;    // guarded by mutex_
  bool stopping_ = false;  // guarded by mutex_
  std::vector<std::thread> workers_;
};
