// The settings store reads and writes the file on every access; these say what that costs.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "app/core/CommonRoutines.h"
#include "app/core/SettingsStore.h"

namespace {

// Fills six keys so the timed reads and writes below work on a file that already holds several
// entries, not an empty one.
void fill(const SettingsStore& store) {
  store.SetSnap(QStringLiteral("JPEG"));
  store.SetOutputDIR(QStringLiteral("/home/someone/Videos/out"));
  store.SetSound(true);
  store.SetThreadMode(3);
  store.SetDate(QStringLiteral("2026-12-16"));
  store.Setlogo(QStringLiteral("/home/someone/Pictures/logo.png"));
}

void BM_SettingsRead(benchmark::State& state) {
  QTemporaryDir dir;
  const SettingsStore store(dir.filePath(QStringLiteral("Setup.ini")));
  fill(store);
  // Each iteration reads one key back; DoNotOptimize keeps the result alive so the read is not
  // optimized away.
  for (auto _ : state) benchmark::DoNotOptimize(store.ThreadMode());
}
BENCHMARK(BM_SettingsRead);

void BM_SettingsWrite(benchmark::State& state) {
  QTemporaryDir dir;
  const SettingsStore store(dir.filePath(QStringLiteral("Setup.ini")));
  fill(store);
  int i = 0;
  // The counter changes every iteration, so each write stores a value that differs from the one
  // before.
  for (auto _ : state) benchmark::DoNotOptimize(store.SetDate_count(++i));
}
BENCHMARK(BM_SettingsWrite);

void BM_ShortenPath(benchmark::State& state) {
  const QString path = QStringLiteral("/srv/media/archive/2024/projects/wedding/raw/camera_a/clip_0001.mov");
  // A long path with many folders, shortened once per iteration to kListNameLimit.
  for (auto _ : state) benchmark::DoNotOptimize(ShortenPath(path, kListNameLimit));
}
BENCHMARK(BM_ShortenPath);

}  // namespace

// Supplies main; no Qt application object is created, so all three benchmarks run without one.
BENCHMARK_MAIN();
