// Every frame size through every place the engine turns a decoded frame into a 32-bit picture:
// the decoder's bitmap copy (thumbnails, render), the transcoder's drawing hook (run) and the
// player. libswscale's vector code writes past a row's last pixel at most widths; these
// sizes once overran the pictures' memory. ctest also runs this binary under glibc's heap
// checker (the *_heap_checked entry), which catches writes made inside the libraries, where the
// address sanitizer does not look.

#include "media/FFDecoder.h"
#include "media/FFPlayer.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

QString Name(QSize s) {
  return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// The greatest difference of a colour channel of any pixel from c.
int WorstDifference(const QImage& image, QRgb c) {
  int worst = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(c)), std::abs(qGreen(p) - qGreen(c)),
                        std::abs(qBlue(p) - qBlue(c))});
    }
  return worst;
}

class FrameSizes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureTestApp();
    dir_ = new TestDir;
    for (QSize s : AwkwardFrameSizes()) {
      const QString path = dir_->file(Name(s) + ".mkv");
      const QString error = MakeTestClip(path, AnySizeClipRecipe(s));
      ASSERT_EQ(error, QString()) << Name(s).toStdString();
      clips_.emplace_back(s, path);
    }
  }
  static void TearDownTestSuite() {
    clips_.clear();
    delete dir_;
    dir_ = nullptr;
  }
  static inline TestDir* dir_ = nullptr;
  static inline std::vector<std::pair<QSize, QString>> clips_;
};

TEST_F(FrameSizes, DecoderCopiesFramesOfEverySize) {
  TFFDecoder decoder;
  QImage bitmap;
  for (const auto& [size, clip] : clips_) {
    SCOPED_TRACE(Name(size).toStdString());
    ASSERT_TRUE(decoder.LoadFile(clip)) << decoder.LastError().toStdString();
    for (int frame = 0; frame < 2; ++frame) {
      ASSERT_TRUE(decoder.Decode(-1));
      ASSERT_TRUE(decoder.CopyToBitmap(bitmap));
      ASSERT_EQ(bitmap.size(), size);
      EXPECT_EQ(bitmap.format(), QImage::Format_RGB32);
      // Every pixel, the last column and row too, has the clip's colour.
      EXPECT_LE(WorstDifference(bitmap, kAnySizeClipColour), 4) << "frame " << frame;
    }
  }
  // A picture the caller kept a copy of is not written over by the next frame.
  ASSERT_TRUE(decoder.LoadFile(clips_.back().second));
  ASSERT_TRUE(decoder.Decode(-1));
  ASSERT_TRUE(decoder.CopyToBitmap(bitmap));
  const QImage kept = bitmap;
  const QImage before = kept.copy();
  ASSERT_TRUE(decoder.Decode(-1));
  ASSERT_TRUE(decoder.CopyToBitmap(bitmap));
  EXPECT_EQ(kept, before);
  EXPECT_NE(bitmap.constBits(), kept.constBits());
}

// The scaled copy (the effect dialog's small views): any frame size to any picture size, straight
// from the decoder's format, every pixel the clip's colour; a kept picture is not written over.
TEST_F(FrameSizes, DecoderScalesFramesOfEverySizeToAnySize) {
  TFFDecoder decoder;
  QImage bitmap;
  EXPECT_TRUE(decoder.FrameSize().isEmpty());
  EXPECT_FALSE(decoder.CopyToBitmap(bitmap, QSize(8, 8)));
  const QSize targets[] = {{1, 1}, {2, 2}, {3, 7}, {320, 178}, {101, 57}};
  for (const auto& [size, clip] : clips_) {
    SCOPED_TRACE(Name(size).toStdString());
    ASSERT_TRUE(decoder.LoadFile(clip)) << decoder.LastError().toStdString();
    EXPECT_TRUE(decoder.FrameSize().isEmpty());
    ASSERT_TRUE(decoder.Decode(-1));
    EXPECT_EQ(decoder.FrameSize(), size);
    EXPECT_FALSE(decoder.CopyToBitmap(bitmap, QSize(0, 5)));
    for (QSize target : targets) {
      SCOPED_TRACE(Name(target).toStdString());
      ASSERT_TRUE(decoder.CopyToBitmap(bitmap, target)) << decoder.LastError().toStdString();
      ASSERT_EQ(bitmap.size(), target);
      EXPECT_EQ(bitmap.format(), QImage::Format_RGB32);
      EXPECT_LE(WorstDifference(bitmap, kAnySizeClipColour), 4);
    }
  }
  const QImage kept = bitmap;
  const QImage before = kept.copy();
  ASSERT_TRUE(decoder.Decode(-1));
  ASSERT_TRUE(decoder.CopyToBitmap(bitmap, kept.size()));
  EXPECT_EQ(kept, before);
  EXPECT_NE(bitmap.constBits(), kept.constBits());
}

// The hook draws over the whole frame; the colour must reach both ways to the encoder (our own
// 4:2:0 conversion, the graph's scaler from RGB) at every size, to the last pixel.
TEST_F(FrameSizes, HookDrawsIntoFramesOfEverySize) {
  struct Way {
    const char* name;
    const char* options;
  };
  const Way ways[] = {{"yuv", " -c:v ffv1 -pix_fmt yuv420p"}, {"rgb", " -c:v ffv1 -pix_fmt bgr0"}};
  const QColor drawn(40, 180, 220);
  for (const auto& [size, clip] : clips_) {
    for (const Way& way : ways) {
      SCOPED_TRACE(Name(size).toStdString() + " " + way.name);
      TFFEncoder enc;
      int hooked = 0;
      QSize seen;
      enc.OnVideoInputHook = [&](VideoHookInfo& h) {
        ++hooked;
        seen = h.Bitmap->size();
        h.Bitmap->fill(drawn);
      };
      ASSERT_EQ(enc.AddTask(clip), 0) << enc.LastError().toStdString();
      const QString out = dir_->file(Name(size) + "-" + way.name + ".mkv");
      TOutputOptions o;
      o.FileName = out;
      o.Options = QString::fromLatin1(way.options);
      o.VideoInputHook = true;
      ASSERT_GE(enc.SetOutput(0, out, o), 0) << enc.LastError().toStdString();
      const EncoderRun run = RunEncoder(enc);
      ASSERT_FALSE(run.timedOut);
      ASSERT_FALSE(run.terminates.empty());
      ASSERT_FALSE(run.terminates.front().Exception) << run.terminates.front().ExceptionMsg.toStdString();
      EXPECT_EQ(seen, size);
      EXPECT_EQ(hooked, 3);
      const QImage frame = DecodeVideoFrame(out, 1);
      ASSERT_EQ(frame.size(), size);
      for (QPoint at : {QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1)}) {
        const QColor got = frame.pixelColor(at);
        EXPECT_NEAR(got.red(), drawn.red(), 6) << at.x() << "," << at.y();
        EXPECT_NEAR(got.green(), drawn.green(), 6) << at.x() << "," << at.y();
        EXPECT_NEAR(got.blue(), drawn.blue(), 6) << at.x() << "," << at.y();
      }
    }
  }
}

// The player makes a new picture for every frame it shows; a shown picture is never written
// over while the screen holds it.
TEST_F(FrameSizes, PlayerShowsFramesOfAwkwardSizes) {
  struct Sink : VideoSink {
    void PresentFrame(const PresentedFrame& f) override {
      std::lock_guard lock(mutex);
      frames.push_back(f.Image);
    }
    void Clear() override {}
    std::mutex mutex;
    std::vector<QImage> frames;
  };
  for (const auto& [size, clip] : clips_) {
    if (size.width() % 5 != 2 && size.width() < 300) continue;  // a spread of sizes; playing takes real time
    SCOPED_TRACE(Name(size).toStdString());
    Sink sink;
    bool ended = false;
    TFFPlayer player;
    player.OnState = [&](TPlayState s) { ended = ended || s == TPlayState::psEnd; };
    player.SetVideoHook(true);
    player.OnVideoHook = [](QImage& frame, int64_t) {
      frame.setPixel(frame.width() - 1, 0, qRgb(255, 0, 255));
    };
    ASSERT_TRUE(player.Open(clip, &sink)) << player.LastError().toStdString();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    player.Stop(true);
    ASSERT_TRUE(ended);
    std::lock_guard lock(sink.mutex);
    ASSERT_FALSE(sink.frames.empty());
    for (const QImage& f : sink.frames) {
      ASSERT_EQ(f.size(), size);
      EXPECT_EQ(f.pixel(size.width() - 1, 0), qRgb(255, 0, 255));
    }
  }
}

}  // namespace
