// Queued calls from a worker thread to the main thread through Handover: every call arrives in
// order with what the worker wrote before posting it, and calls dropped with their receiver free
// what they carried; jobs on Qt's thread pool see what their starter wrote and hand back the same
// way. Under ThreadSanitizer (scripts/test.sh --tsan) the same test also proves the
// hand-over is visible to it: without Handover the sanitizer reports the queued call's data.
// A process that started a program through QProcess goes on starting threads (under the sanitizer
// it used to end at its next new thread: cmake/TsanVforkClone.c).
#include <gtest/gtest.h>

#include <QtCore/qtestsupport_core.h>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QProcess>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "app/core/ThreadHandover.h"
#include "support/TestMedia.h"

namespace {

constexpr int kCalls = 400;

TEST(ThreadHandover, QueuedCallsArriveInOrderWithWhatTheWorkerWrote) {
  EnsureTestApp();
  QObject receiver;
  std::vector<int> written(kCalls, -1);  // each slot written by the worker just before its call
  std::vector<int> seen;
  int mismatches = 0;
  std::thread worker([&] {
    for (int i = 0; i < kCalls; ++i) {
      written[i] = i * 3;
      std::vector<int> payload(static_cast<size_t>(i % 7 + 1), i);  // allocated on this thread
      QMetaObject::invokeMethod(&receiver, Handover([&, i, payload = std::move(payload)] {
        seen.push_back(i);
        if (written[i] != i * 3) ++mismatches;
        for (int v : payload)
          if (v != i) ++mismatches;
        if (payload.size() != static_cast<size_t>(i % 7 + 1)) ++mismatches;
      }),
                                Qt::QueuedConnection);
    }
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() == kCalls; }, 60000)) << seen.size();
  worker.join();
  ASSERT_EQ(seen.size(), static_cast<size_t>(kCalls));
  for (int i = 0; i < kCalls; ++i) ASSERT_EQ(seen[i], i);
  EXPECT_EQ(mismatches, 0);
}

TEST(ThreadHandover, CallsDroppedWithTheirReceiverFreeWhatTheyCarry) {
  EnsureTestApp();
  auto carried = std::make_shared<int>(7);
  int ran = 0;
  auto receiver = std::make_unique<QObject>();
  std::thread worker([&, target = receiver.get()] {
    for (int i = 0; i < 50; ++i)
      QMetaObject::invokeMethod(target, Handover([&ran, carried] { ran += *carried > 0; }),
                                Qt::QueuedConnection);
  });
  worker.join();
  EXPECT_EQ(carried.use_count(), 51);  // each pending call holds one copy
  receiver.reset();                    // drops the pending calls unrun
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(carried.use_count(), 1);
}

TEST(ThreadHandover, ThreadPoolJobsSeeWhatTheStarterWroteAndHandBackTheirResults) {
  EnsureTestApp();
  QObject receiver;
  constexpr int kJobs = 64;
  std::vector<std::vector<int>> inputs(kJobs);
  std::vector<long> sums(kJobs, -1);
  int back = 0;
  for (int j = 0; j < kJobs; ++j) {
    inputs[j].assign(static_cast<size_t>(j + 1), j);  // written here, read by the pooled thread
    QThreadPool::globalInstance()->start(Handover([&, j] {
      long sum = 0;
      for (int v : inputs[j]) sum += v;
      auto result = std::make_shared<long>(sum);  // written by the pooled thread, read here
      QMetaObject::invokeMethod(&receiver, Handover([&, j, result] {
        sums[j] = *result;
        ++back;
      }),
                                Qt::QueuedConnection);
    }));
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return back == kJobs; }, 60000)) << back;
  QThreadPool::globalInstance()->waitForDone();
  for (int j = 0; j < kJobs; ++j) EXPECT_EQ(sums[j], long(j) * (j + 1)) << j;
}

TEST(ThreadHandover, ThreadsStartAfterAProgramWasStartedThroughQProcess) {
  EnsureTestApp();
  std::atomic<bool> release{false};
  std::thread waiting([&] {  // this process has more than one thread when the program starts
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });
  for (int round = 0; round < 2; ++round) {
    QProcess program;
    program.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")});
    ASSERT_TRUE(program.waitForFinished(30000)) << round;
    EXPECT_EQ(program.exitCode(), 3) << round;

    int written = 0;
    std::thread after([&] { written = round + 1; });
    after.join();
    EXPECT_EQ(written, round + 1);
    std::atomic<int> pooled{0};
    QThreadPool pool;
    pool.start([&] { pooled = round + 10; });
    pool.waitForDone();
    EXPECT_EQ(pooled.load(), round + 10);
  }
  release = true;
  waiting.join();
}

}  // namespace
