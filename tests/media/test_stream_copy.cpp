// Copied streams keep the choices made for them: a volume re-encodes the sound, a display aspect
// goes into the copied stream and the container, a stream the container would refuse or store
// wrongly is encoded instead, and a sample rate the encoder cannot write is replaced by the
// nearest one with a note in the task's report.

#include "media/CopyRules.h"
#include "media/FFEncoder.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Shared fixture for the suite. The six clips are made once in SetUpTestSuite and read by every
// test through the static paths, so no test may write over them. Transcode writes each output into
// the same folder under the name a case gives, so output names must differ across all cases.
class StreamCopy : public ::testing::Test {
 protected:
  // Set in SetUpTestSuite and deleted in TearDownTestSuite; it is null outside that span.
  static inline TestDir* dir = nullptr;
  static inline QString mp4;    // h264 + aac, 44100 Hz
  static inline QString avi;    // mpeg4 + mp3, 44100 Hz
  static inline QString flv;    // flv1 + mp3, 44100 Hz
  static inline QString ac3;    // h264 + ac3 in Matroska
  static inline QString mp348;  // h264 + mp3 at 48000 Hz in Matroska
  static inline QString low;    // mpeg4 + aac at 22050 Hz in Matroska
  // Only codecs and sample rate differ from the recipe's defaults. The tests below take the rest
  // from those defaults, such as 25 frames, a width of 320 and ends near one second.
  static void SetUpTestSuite() {
    EnsureTestApp();
    dir = new TestDir;
    // Each entry points at the static path it fills, so one loop both names the file and publishes
    // its path to the tests.
    struct Fixture {
      QString* path;
      const char* name;
      const char* video;
      const char* audio;
      int rate;
    } fixtures[] = {
        {&mp4, "in.mp4", "libx264", "aac", 44100},
        {&avi, "in.avi", "mpeg4", "libmp3lame", 44100},
        {&flv, "in.flv", "flv", "libmp3lame", 44100},
        {&ac3, "ac3.mkv", "libx264", "ac3", 44100},
        {&mp348, "mp348.mkv", "libx264", "libmp3lame", 48000},
        {&low, "low.mkv", "mpeg4", "aac", 22050},
    };
    for (const Fixture& f : fixtures) {
      TestClipRecipe r;
      r.videoCodec = f.video;
      r.audioCodec = f.audio;
      r.sampleRate = f.rate;
      *f.path = dir->file(f.name);
      // An ASSERT here only leaves SetUpTestSuite, so a failing clip stops the loop and leaves
      // every later path empty.
      ASSERT_EQ(MakeTestClip(*f.path, r), QString()) << f.name;
    }
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }

  struct Outcome {
    TTerminateInfo end;
    QStringList log;
    MediaProbe probe;
  };
  // Runs one task from in to outName with opts as the output's option string. It returns how the
  // task ended, the task's report lines and a probe of the written file. If SetOutput fails, it
  // returns early with a made-up terminate record that carries the encoder's error text, and the
  // log and probe stay empty.
  static Outcome Transcode(const QString& in, const QString& outName, const QString& opts) {
    Outcome o;
    TFFEncoder enc;
    const QString out = dir->file(outName);
    // The task added here is task 0, which SetOutput and TaskLog below address.
    EXPECT_EQ(enc.AddTask(in), 0) << enc.LastError().toStdString();
    TOutputOptions options;
    options.FileName = out;
    options.Options = opts;
    if (enc.SetOutput(0, out, options) < 0) {
      o.end = {0, false, true, enc.LastError()};
      return o;
    }
    const EncoderRun run = RunEncoder(enc);
    EXPECT_FALSE(run.timedOut);
    // Only the first terminate record is kept. If the run reports none, a record with the text "no
    // terminate" is made, so the test fails with a reason and never reads an empty list.
    o.end = run.terminates.empty() ? TTerminateInfo{0, false, true, "no terminate"} : run.terminates.front();
    o.log = enc.TaskLog(0);
    o.probe = ProbeMedia(out);
    return o;
  }
};

}  // namespace

TEST_F(StreamCopy, AVolumeReencodesCopiedAudio) {
  // The gain is the expected ratio of peaks, with 256 as the unchanged volume: 512 doubles the
  // peak (gain 2) and 128 halves it (0.5). At 256 the audio stays copied and no note is written.
  // In the AC-3 case the written codec is aac, not ac3.
  struct Case {
    const char* name;
    QString* in;
    const char* out;
    const char* opts;
    const char* audio;  // codec written
    double gain;
    bool noted;  // the report says the audio was encoded instead of copied
  } cases[] = {
      {"MP4/AAC to MP4", &mp4, "vol.mp4", " -vol 512 -c:v copy -c:a copy", "aac", 2, true},
      {"AVI/MP3 to AVI", &avi, "vol.avi", " -vol 128 -c:v copy -c:a copy", "mp3", 0.5, true},
      {"FLV to FLV", &flv, "vol.flv", " -ar 44100 -vol 128 -c:v copy -c:a copy", "mp3", 0.5, true},
      {"AC-3 into MP4: the format's encoder", &ac3, "vol_ac3.mp4", " -vol 512 -c:v copy -c:a copy", "aac", 2,
       true},
      {"256 is the volume as it is: still copied", &mp4, "vol256.mp4", " -vol 256 -c:v copy -c:a copy", "aac",
       1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double inPeak = ProbeMedia(*c.in).audioPeak;
    ASSERT_GT(inPeak, 0.05);
    const Outcome o = Transcode(*c.in, c.out, c.opts);
    ASSERT_FALSE(o.end.Exception) << o.end.ExceptionMsg.toStdString();
    EXPECT_TRUE(o.end.Finished);
    EXPECT_EQ(o.probe.audioCodec, c.audio);
    // The margin is 15% of the expected peak. For example, an input peak of 0.4 at gain 2 expects
    // 0.8 ± 0.12.
    EXPECT_NEAR(o.probe.audioPeak, inPeak * c.gain, inPeak * c.gain * 0.15);
    EXPECT_EQ(o.probe.videoFrames, 25);
    // The report must be non-empty exactly when the audio was encoded instead of copied, and it
    // must then mention the volume.
    EXPECT_EQ(!o.log.isEmpty(), c.noted) << o.log.join("; ").toStdString();
    if (c.noted) {
      EXPECT_TRUE(o.log.join(' ').contains("volume")) << o.log.join("; ").toStdString();
    }
  }
}

TEST_F(StreamCopy, AnAspectGoesIntoTheCopiedStreamAndContainer) {
  struct Case {
    QString* in;
    const char* out;
    const char* aspect;
  } cases[] = {
      {&mp4, "asp.mp4", "16:9"},
      {&mp4, "asp.mkv", "16:9"},
      {&mp4, "asp.mov", "1.77777777777778"},
      {&avi, "asp.avi", "1.77777777777778"},
  };
  // The aspect is given once as a ratio and once as a decimal. Every form must land in the copied
  // stream as the same sample aspect, with no report note.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    const Outcome o =
        Transcode(*c.in, c.out, QStringLiteral(" -aspect %1 -c:v copy -c:a copy").arg(c.aspect));
    ASSERT_FALSE(o.end.Exception) << o.end.ExceptionMsg.toStdString();
    // 320x240 shown at 16:9: each pixel 4:3 wide.
    EXPECT_NEAR(o.probe.sampleAspect, 4.0 / 3, 0.01);
    // A copy keeps the stored frame size, so only the sample aspect carries the aspect: (16/9) /
    // (320/240) = 4/3.
    EXPECT_EQ(o.probe.width, 320);
    EXPECT_EQ(o.probe.videoFrames, 25);
    EXPECT_TRUE(o.log.isEmpty()) << o.log.join("; ").toStdString();
  }
}

TEST_F(StreamCopy, AStreamThatBreaksARuleOfTheFormatIsEncoded) {
  // The video and audio fields are the codecs the file must hold. An encoded stream shows up as a
  // codec other than the input's, such as flv1 from AVI's mpeg4. The noted word picks which rule
  // the note must name.
  struct Case {
    const char* name;
    QString* in;
    const char* out;
    const char* opts;
    const char* video;
    const char* audio;
    int rate;
    const char* noted;  // a word of the report's note, empty when nothing was changed
  } cases[] = {
      {"48 kHz MP3 into FLV", &mp348, "r48.flv", " -ar 44100 -c:v copy -c:a copy", "h264", "mp3", 44100,
       "48000 Hz"},
      {"48 kHz MP3 into FLV without a rate: the nearest allowed", &mp348, "r48b.flv", " -c:v copy -c:a copy",
       "h264", "mp3", 44100, "48000 Hz"},
      {"48 kHz MP3 into SWF", &mp348, "r48.swf", " -ar 44100 -c:v flv -c:a copy", "flv1", "mp3", 44100,
       "48000 Hz"},
      {"an allowed rate stays copied", &flv, "r44.flv", " -ar 44100 -c:v copy -c:a copy", "flv1", "mp3",
       44100, ""},
      {"MPEG-4 video refused by the SWF header", &avi, "h.swf", " -ar 44100 -c:v copy -c:a copy", "flv1",
       "mp3", 44100, "refuses"},
      {"AC-3 that FLV does not take", &ac3, "ac3.flv", " -c:v copy -c:a copy", "h264", "mp3", 44100,
       "does not take"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Transcode(*c.in, c.out, c.opts);
    ASSERT_FALSE(o.end.Exception) << o.end.ExceptionMsg.toStdString();
    ASSERT_TRUE(o.probe.error.isEmpty()) << o.probe.error.toStdString();
    EXPECT_EQ(o.probe.videoCodec, c.video);
    EXPECT_EQ(o.probe.audioCodec, c.audio);
    EXPECT_EQ(o.probe.sampleRate, c.rate);
    // Encoding one stream instead of copying it must not shorten or shift it. Video must end
    // within 0.05 s of one second, and audio within 0.1 s.
    EXPECT_NEAR(o.probe.videoEndSec, 1.0, 0.05);
    EXPECT_NEAR(o.probe.audioEndSec, 1.0, 0.1);
    const QString log = o.log.join("; ");
    // The test looks only at the first character, so an empty noted string means nothing may be
    // reported at all.
    if (*c.noted) {
      EXPECT_TRUE(log.contains(c.noted)) << log.toStdString();
    } else {
      EXPECT_TRUE(log.isEmpty()) << log.toStdString();
    }
  }
}

TEST_F(StreamCopy, AnUnsupportedSampleRateBecomesTheNearestWithANote) {
  // Each rate is the one the file must hold. AC-3 takes 48000, 44100 or 32000, so 22050 becomes
  // 32000, as the CopyRules test below traces. MP3 in FLV takes 11025, 22050 or 44100, so 48000
  // becomes 44100.
  struct Case {
    const char* name;
    QString* in;
    const char* out;
    const char* opts;
    int rate;
    bool noted;
  } cases[] = {
      {"AC-3 from 22050 Hz", &low, "n.mkv", " -c:v copy -c:a ac3", 32000, true},
      {"AC-3 asked for 22050 Hz", &mp4, "n2.mkv", " -c:v copy -c:a ac3 -ar 22050", 32000, true},
      {"AC-3 at 44100 Hz as it is", &mp4, "n3.mkv", " -c:v copy -c:a ac3", 44100, false},
      {"MP3 asked for 48000 Hz in FLV", &mp4, "n4.flv", " -c:v flv -c:a libmp3lame -ar 48000", 44100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Transcode(*c.in, c.out, c.opts);
    ASSERT_FALSE(o.end.Exception) << o.end.ExceptionMsg.toStdString();
    EXPECT_EQ(o.probe.sampleRate, c.rate);
    const QString log = o.log.join("; ");
    EXPECT_EQ(!log.isEmpty(), c.noted) << log.toStdString();
    if (c.noted) {
      // The note must name the rate actually written, for example "32000 Hz".
      EXPECT_TRUE(log.contains(QString::number(c.rate) + " Hz")) << log.toStdString();
    }
  }
}

// A raw H.264 stream has no times of its own: copied into containers that need them, it gets
// them from its frame rate.
TEST_F(StreamCopy, ARawH264StreamIsCopiedWithTimesFromItsFrameRate) {
  const QString raw = dir->file("raw.h264");
  TestClipRecipe r;
  r.withAudio = false;
  r.videoCodec = "libx264";
  // At 30000/1001 fps, 30 frames last 30 × 1001 / 30000 = 1.001 s. That is the end time the checks
  // below expect.
  r.fps = "30000/1001";
  r.extraOptions = " -an";  // the raw format has no audio at all
  ASSERT_EQ(MakeTestClip(raw, r), QString());
  for (const char* out : {"raw.mp4", "raw.mkv", "raw.mov"}) {
    SCOPED_TRACE(out);
    const Outcome o = Transcode(raw, out, " -c:v copy");
    ASSERT_FALSE(o.end.Exception) << o.end.ExceptionMsg.toStdString();
    EXPECT_TRUE(o.end.Finished);
    EXPECT_EQ(o.probe.videoCodec, "h264");
    EXPECT_EQ(o.probe.videoFrames, 30);
    // Times come from the frame rate, so the first frame must sit at zero and the last frame must
    // end at 1.001 s within 2 ms.
    EXPECT_NEAR(o.probe.videoStartSec, 0, 0.001);
    EXPECT_NEAR(o.probe.videoEndSec, 30 * 1001 / 30000.0, 0.002);
    // The container's duration gets a looser margin of 0.04 s than the stream end's 0.002 s.
    EXPECT_NEAR(o.probe.durationSec, 30 * 1001 / 30000.0, 0.04);
  }
}

// MuxerSampleRates gives the rates a muxer accepts for a codec. It is empty where the muxer sets
// no limit, as for AAC in FLV or MP3 in Matroska.
TEST(CopyRules, SampleRatesTheContainersAllow) {
  const AVOutputFormat* flv = av_guess_format("flv", nullptr, nullptr);
  const AVOutputFormat* swf = av_guess_format("swf", nullptr, nullptr);
  const AVOutputFormat* mkv = av_guess_format("matroska", nullptr, nullptr);
  EXPECT_EQ(media::MuxerSampleRates(flv, AV_CODEC_ID_MP3), (std::vector<int>{11025, 22050, 44100}));
  EXPECT_TRUE(media::MuxerSampleRates(flv, AV_CODEC_ID_AAC).empty());
  EXPECT_EQ(media::MuxerSampleRates(swf, AV_CODEC_ID_MP3), (std::vector<int>{11025, 22050, 44100}));
  EXPECT_TRUE(media::MuxerSampleRates(mkv, AV_CODEC_ID_MP3).empty());
  const std::vector<int> ac3{48000, 44100, 32000};
  struct {
    int wanted, nearest;
  } nearest[] = {{22050, 32000}, {8000, 32000}, {96000, 48000}, {44100, 44100}, {46050, 48000}};
  // The nearest rate goes by distance. For example, 22050 is 9950 from 32000 and 22050 from 44100,
  // so 32000 wins. 46050 is exactly 1950 from both 44100 and 48000, and that tie must give 48000.
  for (auto n : nearest) EXPECT_EQ(media::NearestSampleRate(n.wanted, ac3), n.nearest) << n.wanted;
  // With no allowed rates, the wanted rate comes back unchanged.
  EXPECT_EQ(media::NearestSampleRate(12345, {}), 12345);
  // The result keeps the first list's order. An empty first list counts as no limit and yields the
  // second list whole.
  EXPECT_EQ(media::CommonSampleRates({48000, 44100, 22050}, {11025, 22050, 44100}),
            (std::vector<int>{44100, 22050}));
  EXPECT_EQ(media::CommonSampleRates({}, {11025}), (std::vector<int>{11025}));
}
