#pragma once

// A run engine that does what the test says: tasks are counted, events are sent by hand.

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

#include "batch/RunEngine.h"

// Inputs containing "noopen" are refused by AddTask, outputs containing "badopt" by SetOutput.
// `written` plays the names the tasks actually created (empty: the queued name).
struct ScriptedEngine : RunEngine {
  int tasks = 0, clears = 0, stops = 0, pauses = 0, resumes = 0, delivered = 0, priority = -1;
  bool working = false, hooked = false;
  QString lastError;
  std::map<int, QString> written;
  std::map<int, QStringList> logs;      // what the engine noted per task
  std::vector<TTerminateInfo> pending;  // events "posted" but not yet delivered
  int AddTask(const QString& in, const TInputOptions&) override {
    if (in.contains(QLatin1String("noopen"))) {
      lastError = in + QStringLiteral(": No such file or directory");
      return -1;
    }
    return tasks++;
  }
  int SetOutput(int, const QString& out, const TOutputOptions&) override {
    if (out.contains(QLatin1String("badopt"))) {
      lastError = QStringLiteral("Unknown encoder 'nonesuch'");
      return -1;
    }
    return 0;
  }
  QString LastError() const override { return lastError; }
  bool StartTask() override { return working = tasks > 0; }
  void Pause() override { ++pauses; }
  void Resume() override { ++resumes; }
  void Stop(bool) override {
    ++stops;
    working = false;
  }
  void ClearTasks() override {
    ++clears;
    tasks = 0;
    written.clear();
  }
  bool Working() const override { return working; }
  int TaskCount() const override { return tasks; }
  void SetThreadPriority(int p) override { priority = p; }
  void SetVideoHook(std::function<void(VideoHookInfo&)> hook) override { hooked = static_cast<bool>(hook); }
  QString OutputFileName(int task) const override {
    const auto it = written.find(task);
    return it == written.end() || task >= tasks ? QString() : it->second;
  }
  QStringList TaskLog(int task) const override {
    const auto it = logs.find(task);
    return it == logs.end() ? QStringList() : it->second;
  }
  void DeliverPendingEvents() override {
    std::vector<TTerminateInfo> events;
    events.swap(pending);
    for (const TTerminateInfo& t : events) {
      ++delivered;
      emit terminated(t);
    }
  }

  void SendProgress(int task, int64_t pos, int64_t total) { emit progress({task, pos, total}); }
  void SendTerminate(int task, bool finished, const QString& error = {}) {
    if (task == -1) working = false;
    emit terminated({task, finished, !error.isEmpty(), error});
  }
};
