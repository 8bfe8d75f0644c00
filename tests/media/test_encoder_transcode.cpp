// What a task writes: the hook's bitmap and what it draws, stream copy, the option vocabulary's
// effect on the output, and subtitles.

#include "media/FFEncoder.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QPainter>

extern "C" {
#include <libavutil/macros.h>
}

#include <gtest/gtest.h>

#include <atomic>

namespace {

// One 320x240 25 fps clip with stereo audio for the whole suite, in three containers.
class EncoderTranscode : public ::testing::Test {
 protected:
  // Shared by every test in the suite and removed in TearDownTestSuite.
  static inline TestDir* dir = nullptr;
  static inline QString mp4;  // h264 + aac
  static inline QString avi;  // mpeg4 + mp3
  // Builds both clips from one recipe. The second clip only swaps the codecs, so both clips share
  // the same length, size and rate.
  static void SetUpTestSuite() {
    EnsureTestApp();
    dir = new TestDir;
    mp4 = dir->file("in.mp4");
    avi = dir->file("in.avi");
    TestClipRecipe recipe;
    recipe.videoCodec = "libx264";
    ASSERT_EQ(MakeTestClip(mp4, recipe), QString());
    recipe.videoCodec = "mpeg4";
    recipe.audioCodec = "libmp3lame";
    ASSERT_EQ(MakeTestClip(avi, recipe), QString());
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }

  // Runs one task and returns its terminate record.
  TTerminateInfo transcode(const QString& in, const QString& out, const QString& opts, bool hook = false,
                           TFFEncoder* encoder = nullptr) {
    TFFEncoder local;
    // Passing the caller's encoder lets handlers set on it see this run; otherwise a local encoder
    // is used.
    TFFEncoder& enc = encoder ? *encoder : local;
    // Task index 0 is expected, so an encoder that is passed in must not hold any tasks yet.
    EXPECT_EQ(enc.AddTask(in), 0) << enc.LastError().toStdString();
    TOutputOptions o;
    o.FileName = out;
    o.Options = opts;
    o.VideoInputHook = hook;
    // A refusal comes back as a terminate record carrying LastError, so the callers' Exception
    // checks report it even though nothing ran.
    if (enc.SetOutput(0, out, o) < 0) return {0, false, true, enc.LastError()};
    EncoderRun run = RunEncoder(enc);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.terminates.size(), 2u);
    // Guards the front() call below when no event arrived.
    if (run.terminates.empty()) return {0, false, true, "no terminate event"};
    return run.terminates.front();
  }
};

}  // namespace

TEST_F(EncoderTranscode, HookSeesInputFramesAndWhatItDrawsIsEncoded) {
  TFFEncoder enc;
  std::vector<int64_t> pts;
  QSize size;
  QImage::Format format = QImage::Format_Invalid;
  const QImage* firstBitmap = nullptr;
  bool sameBitmap = true;
  // Records each PTS, the bitmap's size and format, and whether the same QImage pointer comes with
  // every frame. It then paints over the bitmap in place.
  enc.OnVideoInputHook = [&](VideoHookInfo& h) {
    pts.push_back(h.PTS);
    size = h.Bitmap->size();
    format = h.Bitmap->format();
    if (!firstBitmap) firstBitmap = h.Bitmap;
    sameBitmap = sameBitmap && firstBitmap == h.Bitmap;
    QPainter p(h.Bitmap);
    p.fillRect(0, 0, 160, 120, QColor(255, 0, 0));  // top-left quarter of the input
  };
  const QString out = dir->file("hook.mp4");
  // The output halves the frame: the red quarter must come out as the top-left 80x60.
  TTerminateInfo t = transcode(mp4, out, " -b:v 2000k -c:v libx264 -vf \"scale=160:120\"", true, &enc);
  ASSERT_FALSE(t.Exception) << t.ExceptionMsg.toStdString();
  EXPECT_TRUE(t.Finished);
  ASSERT_EQ(pts.size(), 25u);
  EXPECT_EQ(size, QSize(320, 240));
  EXPECT_EQ(format, QImage::Format_RGB32);
  EXPECT_TRUE(sameBitmap);
  // PTS starts at 0 and steps by 40000 per frame. At 25 fps a frame lasts 0.04 s, which is 40000
  // in microseconds.
  EXPECT_EQ(pts.front(), 0);
  for (size_t i = 1; i < pts.size(); ++i) EXPECT_EQ(pts[i] - pts[i - 1], 40000) << i;

  MediaProbe p = ProbeMedia(out);
  EXPECT_EQ(p.width, 160);
  EXPECT_EQ(p.height, 120);
  EXPECT_EQ(p.videoFrames, 25);
  // Frame 10 is decoded. After the output is halved, the red quarter covers 0..79 by 0..59.
  QImage frame = DecodeVideoFrame(out, 10);
  ASSERT_FALSE(frame.isNull());
  // Both points lie inside the 80x60 red area, and the thresholds leave room for lossy coding.
  for (QPoint at : {QPoint(20, 20), QPoint(70, 50)}) {
    QColor c = frame.pixelColor(at);
    EXPECT_GT(c.red(), 200) << at.x();
    EXPECT_LT(c.green(), 60) << at.x();
  }
  // The point (120,100) lies outside the red area and must not look red.
  QColor outside = frame.pixelColor(120, 100);
  EXPECT_FALSE(outside.red() > 200 && outside.green() < 60 && outside.blue() < 60);
}

// The drawn bitmap reaches the encoder by two ways: converted to 4:2:0 by our own kernel when
// that is what the encoder takes, through the filter graph's scaler otherwise.
TEST_F(EncoderTranscode, DrawnColoursSurviveEveryWayToTheEncoder) {
  struct Case {
    const char* name;
    const char* options;
  };
  const Case cases[] = {
      {"h264.mp4", " -c:v libx264 -b:v 2000k"},                       // 4:2:0, our conversion
      {"mpeg4.avi", " -c:v mpeg4 -q:v 2"},                            // 4:2:0, our conversion
      {"h264-444.mp4", " -c:v libx264 -b:v 2000k -pix_fmt yuv444p"},  // the graph's scaler
      {"png.mov", " -c:v png"},                                       // RGB, the graph's scaler
  };
  const QColor drawn(40, 180, 220);
  // A fresh encoder is made per row, since transcode expects task 0.
  for (const Case& c : cases) {
    TFFEncoder enc;
    enc.OnVideoInputHook = [&](VideoHookInfo& h) {
      QPainter p(h.Bitmap);
      p.fillRect(0, 0, 160, 240, drawn);  // the left half
    };
    const QString out = dir->file(c.name);
    TTerminateInfo t = transcode(mp4, out, c.options, true, &enc);
    ASSERT_FALSE(t.Exception) << c.name << ": " << t.ExceptionMsg.toStdString();
    QImage frame = DecodeVideoFrame(out, 5);
    ASSERT_FALSE(frame.isNull()) << c.name;
    // These are a corner, the opposite corner and the middle of the painted left half. Each
    // channel may differ by up to 10 after coding.
    for (QPoint at : {QPoint(10, 10), QPoint(150, 230), QPoint(80, 120)}) {
      const QColor got = frame.pixelColor(at);
      EXPECT_NEAR(got.red(), drawn.red(), 10) << c.name << " at " << at.x() << "," << at.y();
      EXPECT_NEAR(got.green(), drawn.green(), 10) << c.name << " at " << at.x() << "," << at.y();
      EXPECT_NEAR(got.blue(), drawn.blue(), 10) << c.name << " at " << at.x() << "," << at.y();
    }
    // The right half keeps the picture of the input: not the drawn colour.
    int same = 0;
    // Samples 15 points on row 120, from x 170 to 310. Up to two of them may match the drawn
    // colour by chance from the input picture.
    for (int x = 170; x < 320; x += 10) {
      const QColor got = frame.pixelColor(x, 120);
      same += std::abs(got.red() - drawn.red()) < 12 && std::abs(got.green() - drawn.green()) < 12 &&
              std::abs(got.blue() - drawn.blue()) < 12;
    }
    EXPECT_LT(same, 3) << c.name;
  }
}

// The handler is set but VideoInputHook is false, so it must never run.
TEST_F(EncoderTranscode, WithoutTheHookFlagTheHandlerIsNotCalled) {
  TFFEncoder enc;
  std::atomic<int> calls{0};
  enc.OnVideoInputHook = [&](VideoHookInfo&) { ++calls; };
  TTerminateInfo t = transcode(mp4, dir->file("nohook.mkv"), " -c:v libx264 -c:a aac", false, &enc);
  ASSERT_FALSE(t.Exception) << t.ExceptionMsg.toStdString();
  EXPECT_EQ(calls, 0);
}

// Each row copies one or both streams. The output must keep 25 frames and end within 0.041 s of
// one second, which is one 25 fps frame plus 1 ms. Audio must stay within 0.05 s of the video at
// the start and 0.1 s at the end.
TEST_F(EncoderTranscode, CopiesStreamsAloneOrBesideAReencodedOne) {
  struct Case {
    const char* name;
    // Points at the suite's clip path, which SetUpTestSuite has filled in before the table is
    // built.
    QString* in;
    const char* out;
    const char* opts;
    const char* video;
    const char* audio;
  } cases[] = {
      {"both, encoder options ignored", &avi, "copy.avi", " -b:v 1000k -b:a 128k -ac 2 -c:a copy -c:v copy",
       "mpeg4", "mp3"},
      {"both into another container", &mp4, "copy.mkv", " -c:v copy -c:a copy", "h264", "aac"},
      {"video copied, audio encoded", &avi, "vcopy.mp4", " -c:v copy -b:a 64k -ac 1 -c:a aac", "mpeg4",
       "aac"},
      {"audio copied, video encoded", &mp4, "acopy.avi", " -b:v 500k -c:v mpeg4 -c:a copy", "mpeg4", "aac"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString out = dir->file(c.out);
    TTerminateInfo t = transcode(*c.in, out, c.opts);
    ASSERT_FALSE(t.Exception) << t.ExceptionMsg.toStdString();
    MediaProbe p = ProbeMedia(out);
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    EXPECT_EQ(p.videoCodec, c.video);
    EXPECT_EQ(p.audioCodec, c.audio);
    EXPECT_EQ(p.videoFrames, 25);
    EXPECT_NEAR(p.videoEndSec, 1.0, 0.041);
    EXPECT_NEAR(p.audioEndSec, p.videoEndSec, 0.1);
    EXPECT_NEAR(p.audioStartSec, p.videoStartSec, 0.05);
  }
}

TEST_F(EncoderTranscode, OptionsShapeTheOutputAsOnTheCommandLine) {
  // The input's audio peak, which the -vol rows compare against. It must be above 0.05 so that
  // halving it can be measured.
  const double inPeak = ProbeMedia(mp4).audioPeak;
  ASSERT_GT(inPeak, 0.05);
  struct Case {
    const char* name;
    const char* opts;
    std::function<void(const MediaProbe&)> check;
  } cases[] = {
      {"frame rate as a fraction", " -c:v mpeg4 -r 15000/1001",
       [](const MediaProbe& p) {
         // 15000/1001 is about 14.985 fps, giving about 15 frames from the one-second input, and
         // 0.07 s is about one frame at that rate.
         EXPECT_NEAR(p.videoFrames, 15, 1);
         EXPECT_NEAR(p.videoEndSec, 1.0, 0.07);
       }},
      {"channels and sample rate", " -c:v mpeg4 -c:a aac -ac 1 -ar 22050",
       [](const MediaProbe& p) {
         EXPECT_EQ(p.channels, 1);
         EXPECT_EQ(p.sampleRate, 22050);
       }},
      {"5.1 from stereo", " -c:v mpeg4 -c:a ac3 -ac 6",
       [](const MediaProbe& p) { EXPECT_EQ(p.channels, 6); }},
      {"no audio", " -c:v mpeg4 -an", [](const MediaProbe& p) { EXPECT_EQ(p.audioCodec, QString()); }},
      {"decimal aspect", " -c:v mpeg4 -aspect 1.77777777777778",
       [](const MediaProbe& p) { EXPECT_NEAR(p.sampleAspect, 16.0 / 9 * 240 / 320, 0.01); }},
      {"pad and scale chain", " -c:v mpeg4 -vf \"pad=400:240:40:0:black,scale=200:120\"",
       [](const MediaProbe& p) {
         // pad widens 320x240 to 400x240, and then scale halves it to 200x120.
         EXPECT_EQ(p.width, 200);
         EXPECT_EQ(p.height, 120);
       }},
      {"size option", " -c:v mpeg4 -s 176x144",
       [](const MediaProbe& p) {
         EXPECT_EQ(p.width, 176);
         EXPECT_EQ(p.height, 144);
       }},
      {"fourcc and strictness", " -c:v mpeg4 -tag:v DIVX -vstrict unofficial -r 15000/1001",
       [](const MediaProbe& p) { EXPECT_EQ(p.videoTag, MKTAG('D', 'I', 'V', 'X')); }},
      {"half volume", " -c:v mpeg4 -c:a libmp3lame -vol 128",
       [inPeak](const MediaProbe& p) { EXPECT_NEAR(p.audioPeak, inPeak / 2, inPeak * 0.1); }},
      {"silence", " -c:v mpeg4 -c:a libmp3lame -vol 0",
       [](const MediaProbe& p) { EXPECT_LT(p.audioPeak, 0.01); }},
      {"quality scale and threads", " -qscale 6 -c:v mpeg4 -threads 2 -b:a 64k",
       [](const MediaProbe& p) { EXPECT_EQ(p.videoFrames, 25); }},
  };
  // Each row writes its own optsN.avi, so no two rows write the same file.
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString out = dir->file(QStringLiteral("opts%1.avi").arg(index++));
    TTerminateInfo t = transcode(mp4, out, c.opts);
    ASSERT_FALSE(t.Exception) << t.ExceptionMsg.toStdString();
    MediaProbe p = ProbeMedia(out);
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    c.check(p);
  }
}

// -movflags belongs to the MP4 muxer, which the file name chooses: no -f is needed.
TEST_F(EncoderTranscode, AMuxerOptionNeedsNoFormatName) {
  // Returns the first offsets of the moov and mdat tags in the raw bytes. A tag that is missing,
  // or a file that cannot be opened, gives -1.
  auto atomOrder = [](const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::pair<qsizetype, qsizetype>{-1, -1};
    const QByteArray bytes = f.readAll();
    return std::pair{bytes.indexOf("moov"), bytes.indexOf("mdat")};
  };
  // Both streams are copied, so only -movflags differs between the two files.
  for (const bool fastStart : {true, false}) {
    SCOPED_TRACE(fastStart);
    const QString out = dir->file(fastStart ? "fast.mp4" : "plain.mp4");
    TTerminateInfo t = transcode(
        mp4, out, QStringLiteral(" -c:v copy -c:a copy%1").arg(fastStart ? " -movflags +faststart" : ""));
    ASSERT_FALSE(t.Exception) << t.ExceptionMsg.toStdString();
    const auto [moov, mdat] = atomOrder(out);
    // Both tags must be found past the file's first byte.
    ASSERT_GT(moov, 0);
    ASSERT_GT(mdat, 0);
    EXPECT_EQ(moov < mdat, fastStart) << "the index goes first only with +faststart";
    EXPECT_EQ(ProbeMedia(out).videoFrames, 25);
  }
}

// Subtitles follow the container. Matroska keeps subrip silently, MP4 converts them to mov_text
// with a log entry, AVI drops them with a log entry, and -sn drops them with no entry.
TEST_F(EncoderTranscode, SubtitlesAreCopiedConvertedOrLeftOut) {
  const QString in = dir->file("subs.mkv");
  // The input is a Matroska clip with two subrip cues, built from the default recipe. The probe
  // confirms a single subrip stream before any case runs.
  ASSERT_EQ(MakeClipWithSubtitles(in, TestClipRecipe{}, {"Hello", "World"}), QString());
  ASSERT_EQ(ProbeMedia(in, false).subtitleCodecs, QStringList{"subrip"});
  struct Case {
    const char* out;
    const char* opts;
    QStringList codecs;
    bool warned;
  } cases[] = {
      {"s.mkv", " -c:v libx264", {"subrip"}, false},
      {"s.mp4", " -c:v libx264", {"mov_text"}, true},
      {"s.avi", " -c:v mpeg4", {}, true},
      {"sn.mkv", " -c:v libx264 -sn", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    // Each row gets its own encoder, so TaskLog(0) holds only that run's messages.
    TFFEncoder enc;
    const QString out = dir->file(c.out);
    TTerminateInfo t = transcode(in, out, c.opts, false, &enc);
    ASSERT_FALSE(t.Exception) << t.ExceptionMsg.toStdString();
    EXPECT_TRUE(t.Finished);
    MediaProbe p = ProbeMedia(out);
    EXPECT_EQ(p.subtitleCodecs, c.codecs);
    // warned means the task log is non-empty, and the joined log shows in the failure message.
    EXPECT_EQ(!enc.TaskLog(0).isEmpty(), c.warned) << enc.TaskLog(0).join("; ").toStdString();
    EXPECT_EQ(p.videoFrames, 25);
  }
}
