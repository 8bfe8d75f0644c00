// Adding through worker threads: entries arrive in the order given whatever order the probes
// finish in, duplicates and reports are decided in order, batches queue, real clips probe the same
// as the synchronous list does.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <thread>

#include "filelist/FileList.h"
#include "filelist/FileListAdder.h"
#include "filelist/FileProbe.h"
#include "media/FFDecoder.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

namespace {

struct RecordingView : FileListView {
  FileList* list = nullptr;
  QStringList order;  // FullPath of the last entry at each change
  QStringList tips;
  int available = 0;
  int beeps = 0;
  int changes = 0;
  // Entries are appended at the end, so the last entry at each change shows the order they arrived
  // in.
  void FileListChanged() override {
    ++changes;
    if (list && !list->Empty()) order << list->Item(list->Count() - 1).FullPath;
  }
  void ShowTips(const QString& t) override { tips << t; }
  void EntriesAvailable() override { ++available; }
  void Beep() override { ++beeps; }
};

// Probes slowly, the earlier names slowest, so the workers finish out of order.
bool SlowProbe(TFFDecoder&, const QString& path, TList_item& item) {
  if (path.contains(QLatin1String("boom"))) throw std::runtime_error("decoder blew up");
  // The digits of the file name set the delay, e.g. "clip3.mp4" gives 3 and sleeps 40 - 4 * 3 = 28
  // ms; clip9 sleeps 4 ms, and 10 or more would not sleep.
  const int n = path.section(QLatin1Char('/'), -1).remove(QRegularExpression(QStringLiteral("\\D"))).toInt();
  std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0, 40 - 4 * n)));
  // Refused only after the sleep, so bad names take time like the rest and can finish out of order
  // too.
  if (path.contains(QLatin1String("bad"))) return false;
  item.Width = 64;
  item.Height = 48;
  return true;
}

// qWaitFor keeps processing events while it polls Busy and gives false once ms milliseconds pass.
bool WaitIdle(FileListAdder& adder, int ms = 20000) {
  return QTest::qWaitFor([&] { return !adder.Busy(); }, ms);
}

TEST(FileListAdder, EntriesArriveInTheOrderGiven) {
  EnsureTestApp();
  RecordingView view;
  // The list gets no probe of its own; every entry here comes through the adder's prober.
  FileList list(nullptr, &view);
  view.list = &list;
  FileListAdder adder(list, nullptr, 3);
  adder.SetProber(SlowProbe);
  QSignalSpy busy(&adder, &FileListAdder::busyChanged);
  QStringList names;
  for (int i = 1; i <= 9; ++i) names << QStringLiteral("/v/clip%1.mp4").arg(i);
  adder.AddFiles(names);
  EXPECT_TRUE(adder.Busy());
  EXPECT_EQ(list.Count(), 0);  // nothing was probed on this thread
  ASSERT_TRUE(WaitIdle(adder));
  ASSERT_EQ(list.Count(), 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(list.Item(i).FullPath, names[i]);
  // Each entry appeared on its own, in order.
  QStringList appended = view.order;
  // A change can leave the same last entry as the one before, so repeats are dropped before
  // comparing with the names.
  appended.removeDuplicates();
  EXPECT_EQ(appended, names);
  EXPECT_EQ(list.SelectedIndex(), 8);
  EXPECT_EQ(view.available, 1);
  // busyChanged fires twice for the batch: true when it starts, false when it ends.
  ASSERT_EQ(busy.count(), 2);
  EXPECT_TRUE(busy[0][0].toBool());
  EXPECT_FALSE(busy[1][0].toBool());
}

TEST(FileListAdder, DuplicatesAndRejectsAreReportedInOrderOnce) {
  EnsureTestApp();
  RecordingView view;
  FileList list(nullptr, &view);
  view.list = &list;
  FileListAdder adder(list, nullptr, 2);
  adder.SetProber(SlowProbe);
  adder.AddFiles({"/v/a1.avi"});
  ASSERT_TRUE(WaitIdle(adder));
  view.tips.clear();
  // Listed already, twice in the batch, refused, and a probe that blows up (a beep).
  adder.AddFiles({"/v/a1.avi", "/v/b2.avi", "/v/bad3.avi", "/v/b2.avi", "/v/boom4.avi", "/v/c5.avi"});
  ASSERT_TRUE(WaitIdle(adder));
  // Three entries in all: a1 from the first batch, then b2 and c5; the second b2, bad3 and boom4
  // are not added.
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Item(1).FullPath, "/v/b2.avi");
  EXPECT_EQ(list.Item(2).FullPath, "/v/c5.avi");
  EXPECT_EQ(view.beeps, 1);
  // The refusal report comes before the duplicate report, and the latter names both a1, listed
  // already, and b2, repeated within the batch.
  ASSERT_EQ(view.tips.size(), 2);
  EXPECT_EQ(view.tips[0], "Stampwise does not recognizing file: 1\r\r/v/bad3.avi\r");
  EXPECT_EQ(
      view.tips[1],
      "Below files have been added to list, please don't repeat the adding. (2):\r\r/v/a1.avi\r/v/b2.avi\r");
}

TEST(FileListAdder, BatchesQueueBehindEachOther) {
  EnsureTestApp();
  RecordingView view;
  FileList list(nullptr, &view);
  view.list = &list;
  FileListAdder adder(list, nullptr, 2);
  adder.SetProber(SlowProbe);
  QSignalSpy finished(&adder, &FileListAdder::batchFinished);
  adder.AddFiles({"/v/x1.avi", "/v/x2.avi"});
  adder.AddFiles({"/v/y9.avi", "/v/x1.avi"});  // its x1 is a duplicate of the first batch's
  ASSERT_TRUE(WaitIdle(adder));
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Item(2).FullPath, "/v/y9.avi");
  ASSERT_EQ(finished.count(), 2);
  // batchFinished carries each batch's AddResult; the second batch counts its x1 as a duplicate.
  EXPECT_EQ(finished[1][0].value<AddResult>().Duplicates, 1);
}

TEST(FileListAdder, DestroyingWhileBusyDropsTheRest) {
  EnsureTestApp();
  FileList list(nullptr, nullptr);
  // Atomic because the probes that count it run on worker threads.
  std::atomic<int> started{0};
  {
    FileListAdder adder(list, nullptr, 2);
    adder.SetProber([&](TFFDecoder&, const QString&, TList_item&) {
      ++started;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      return true;
    });
    QStringList names;
    for (int i = 0; i < 50; ++i) names << QStringLiteral("/v/n%1.avi").arg(i);
    adder.AddFiles(names);
    // Gives the workers about 20 ms, less than one 30 ms probe, before the adder is destroyed at
    // the end of the block.
    QTest::qWait(20);
  }
  EXPECT_LT(started.load(), 50);
  // Lets results already posted reach the list before counting; even then fewer than all 50 are
  // expected.
  QCoreApplication::processEvents();
  EXPECT_LT(list.Count(), 50);
}

TEST(FileListAdder, RealFolderProbesLikeTheListItself) {
  EnsureTestApp();
  TestDir dir;
  TestClipRecipe odd;
  // An odd width, a short length and a low sample rate, so the comparison also covers less usual
  // clips.
  odd.width = 318;
  odd.height = 240;
  odd.seconds = 0.7;
  odd.sampleRate = 22050;
  ASSERT_EQ(MakeTestClip(dir.file("a.mp4"), odd), "");
  TestClipRecipe silent;
  silent.width = 48;
  silent.height = 26;
  silent.withAudio = false;
  silent.seconds = 0.5;
  ASSERT_EQ(MakeTestClip(dir.file("b.avi"), silent), "");
  QFile text(dir.file("notes.txt"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a video");
  text.close();

  FileList list(nullptr, nullptr);
  // Built with only the list, so the adder probes with its default prober and real decoding.
  FileListAdder adder(list);
  adder.AddFolder(dir.path());
  ASSERT_TRUE(WaitIdle(adder, 60000));
  ASSERT_EQ(list.Count(), 2);

  TFFDecoder decoder;
  // The synchronous list on its own decoder is the reference the adder must match field by field,
  // thumbnails included.
  FileList reference(decoder, nullptr);
  reference.AddFolder(dir.path());
  ASSERT_EQ(reference.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const TList_item& a = list.Item(i);
    const TList_item& b = reference.Item(i);
    EXPECT_EQ(a.FullPath, b.FullPath);
    EXPECT_EQ(a.Width, b.Width);
    EXPECT_EQ(a.Height, b.Height);
    EXPECT_EQ(a.Duration, b.Duration);
    EXPECT_EQ(a.DurationText, b.DurationText);
    EXPECT_EQ(a.AudioCodec, b.AudioCodec);
    EXPECT_EQ(a.Channels, b.Channels);
    EXPECT_TRUE(a.Thumbnail == b.Thumbnail) << a.FullPath.toStdString();
  }
}

}  // namespace
