/*
 * Checks BuildOutputOptions first against whole option strings, then rule by rule. The rules cover
 * video and audio bit rates, channels and audio copy, what turns a copy into an encode, the
 * machine's answers, unique output names, refusals and a forced input format.
 * FFmpegDefaultEncoder's guess from a file name is checked last. Every case starts from ChoicesFor
 * and AviSource, changes a few fields and builds with TestEnvironment, whose existing files,
 * libfaac and processor count a test can set. The helpers below turn a visible list entry into the
 * index the choices store.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>

#include "output/OptionBuilder.h"
#include "output/OutputTestUtil.h"

namespace {

// A missing item records a failure but still returns its negative index, which then reaches the
// choices.
int sizeIndex(int format, const char* item) {
  const int i = FindItem(FrameSizeItems(format), QString::fromLatin1(item));
  EXPECT_GE(i, 0) << item;
  return i;
}

// The encoder lists depend on the choices' format, so ApplyFormat must run before these lookups.
int videoEncoder(const OutputChoices& c, const char* item) {
  const int i = FindItem(VideoEncoderItems(c), QString::fromLatin1(item));
  EXPECT_GE(i, 0) << item;
  return i;
}

int audioEncoder(const OutputChoices& c, const char* item) {
  const int i = FindItem(AudioEncoderItems(c), QString::fromLatin1(item));
  EXPECT_GE(i, 0) << item;
  return i;
}

// An empty set of names already taken is passed, so the output name depends only on the
// environment's existing files.
BuiltOptions build(const OutputChoices& c, const OutputSource& s, bool layers = false,
                   const OptionEnvironment& env = TestEnvironment()) {
  return BuildOutputOptions(c, s, layers, {}, env);
}

// The setup function changes the AVI defaults. The options field is the exact expected string,
// including leading spaces and any double space.
struct WholeCase {
  const char* name;
  std::function<void(OutputChoices&, OutputSource&)> setup;
  bool layers;
  const char* options;
  const char* outputName;
};

// Whole option strings, traced step by step by hand from the building rules.
TEST(BuildOutputOptions, WholeOptionStrings) {
  const WholeCase cases[] = {
      {"avi to avi, everything kept: both streams copied", [](auto&, auto&) {}, false,
       " -b:v 1000k -b:a 128k -ac 2 -c:a copy -c:v copy", "/out/clip_(new).avi"},
      {"a visible layer re-encodes the video only", [](auto&, auto&) {}, true,
       " -b:v 1000k -b:a 128k -ac 2 -c:a copy", "/out/clip_(new).avi"},
      {"640x480 to PAL VCD",
       [](auto& c, auto&) {
         // PAL VCD is 352x288, so the written aspect is 352/288 ≈ 1.2222. The 640x480 input is
         // padded to 640x524, which is 480 plus 22-line bars, so its shape matches before scaling.
         ApplyFormat(c, ofVCD);
         c.Norm = nmPAL;
       },
       false,
       " -b:v 1000k -b:a 128k -target pal-vcd -ac 2 -aspect 1.22222222222222"
       " -vf \"pad=640:524:0:22:black,scale=352:288\"",
       "/out/clip_(new)_pal_vcd.mpg"},
      {"hd720 pads the sides and overrides the chosen aspect",
       [](auto& c, auto&) {
         // hd720's 16:9 aspect replaces the chosen 4:3. The 640x480 input is padded to 852 wide
         // with a 106-pixel left offset, which is (852 − 640) / 2.
         c.FrameSize = sizeIndex(ofAVI, "1280x720 - hd720");
         c.AspectRatio = FindItem(AspectRatioItems(), "4:3");
       },
       false,
       " -b:v 1000k -b:a 128k -ac 2 -c:a copy -aspect 1.77777777777778"
       " -vf \"pad=852:480:106:0:black,scale=1280:720\"",
       "/out/clip_(new).avi"},
      {"the input's own size still copies, without a filter",
       [](auto& c, auto&) { c.FrameSize = sizeIndex(ofAVI, "640x480 - vga"); }, false,
       " -b:v 1000k -b:a 128k -ac 2 -c:a copy -c:v copy -aspect 1.33333333333333", "/out/clip_(new).avi"},
      {"a chosen aspect without a resolution is passed as it is",
       [](auto& c, auto&) { c.AspectRatio = FindItem(AspectRatioItems(), "16:9"); }, true,
       " -b:v 1000k -b:a 128k -ac 2 -c:a copy -aspect 16:9", "/out/clip_(new).avi"},
      {"RealMedia always encodes RV20",
       [](auto& c, auto&) {
         // RV10 is chosen but rv20 is written, and the name gets a "_rv20" suffix.
         ApplyFormat(c, ofRM);
         c.VideoEncoder = videoEncoder(c, "RV10");
       },
       false, " -b:v 1000k -b:a 128k -ac 2 -c:v rv20", "/out/clip_(new)_rv20.rm"},
      {"MP4 ignores a chosen AC3 encoder",
       [](auto& c, auto&) {
         // The video rate is halved to 500k for MP4, as the bit-rate test traces. The chosen AC3
         // is replaced by aac with -astrict experimental because the input's audio is MP3.
         ApplyFormat(c, ofMP4);
         c.AudioEncoder = audioEncoder(c, "AC3");
       },
       false, " -b:v 500k -b:a 128k -ac 2 -c:a aac -astrict experimental", "/out/clip_(new).mp4"},
      {"MP4 copies AC3 audio when AC3 is chosen",
       [](auto& c, auto& s) {
         // An AC3 input with AC3 chosen is copied instead of encoded.
         ApplyFormat(c, ofMP4);
         c.AudioEncoder = audioEncoder(c, "AC3");
         s.AudioCodec = "ac3";
       },
       false, " -b:v 500k -b:a 128k -ac 2 -c:a copy", "/out/clip_(new).mp4"},
      {"3GP: mono 8 kHz at 12.2k and a fixed H.263 size", [](auto& c, auto&) { ApplyFormat(c, of3GP); },
       false,
       " -b:v 1000k -b:a 12.2k -ac 1 -ar 8000 -c:a aac -astrict experimental"
       " -aspect 1.22222222222222 -vf \"pad=640:524:0:22:black,scale=176:144\"",
       "/out/clip_(new).3gp"},
      {"3GP's first size scales too",
       [](auto& c, auto&) {
         // Index 0 is 128x96, which has the input's 4:3 shape, so the chain only scales with no
         // pad. The aspect written is 1.3333.
         ApplyFormat(c, of3GP);
         c.FrameSize = 0;
       },
       true,
       " -b:v 1000k -b:a 12.2k -ac 1 -ar 8000 -c:a aac -astrict experimental -aspect 1.33333333333333"
       " -vf \"scale=128:96\"",
       "/out/clip_(new).3gp"},
      {"MKV: AC3 audio, x264 video with threads", [](auto& c, auto&) { ApplyFormat(c, ofMKV); }, false,
       " -b:v 500k -b:a 128k -ac 2 -c:a ac3 -c:v libx264", "/out/clip_(new).mkv"},
      {"WMV: WMV2 and WMAV2", [](auto& c, auto&) { ApplyFormat(c, ofWMV); }, false,
       " -b:v 1000k -b:a 128k -ac 2 -c:a wmav2 -c:v wmv2", "/out/clip_(new).wmv"},
      {"FLV: sample rate forced to 44100",
       [](auto& c, auto&) {
         // FLV writes 44100 whatever rate is chosen, and there is no audio copy here.
         ApplyFormat(c, ofFLV);
         c.SampleRate = FindItem(SampleRateItems(), "48000");
       },
       false, " -b:v 1000k -b:a 128k -ac 2 -ar 44100", "/out/clip_(new).flv"},
      {"DivX without a frame rate", [](auto& c, auto&) { c.VideoEncoder = videoEncoder(c, "DivX"); }, false,
       " -b:v 1000k -b:a 128k -ac 2 -c:a copy -c:v mpeg4 -tag:v DIVX -vstrict unofficial -r 15000/1001",
       "/out/clip_(new).avi"},
      {"DivX with a frame rate, XviD names",
       [](auto& c, auto&) {
         // With a frame rate chosen, -r 29.97 appears before the codec options and the trailing -r
         // 15000/1001 of the case above is left out.
         c.VideoEncoder = videoEncoder(c, "DivX");
         c.FrameRate = FindItem(FrameRateItems(), "29.97");
       },
       false, " -b:v 1000k -b:a 128k -ac 2 -r 29.97 -c:a copy -c:v mpeg4 -tag:v DIVX -vstrict unofficial",
       "/out/clip_(new).avi"},
      {"VBR, volume off, no subtitles",
       [](auto& c, auto&) {
         // VBR writes -qscale 6 instead of -b:v, which leaves a double space before -b:a. Volume 0
         // writes -an, and a disabled subtitle writes -sn.
         c.VBR = true;
         c.Volume = FindItem(VolumeItems(), "0");
         c.Subtitle = false;
       },
       false, " -an -qscale 6  -b:a 128k -ac 2 -c:a copy -c:v copy -sn", "/out/clip_(new).avi"},
      {"MPG with NTSC keeps the input size", [](auto& c, auto&) { ApplyFormat(c, ofMPG); }, false,
       " -b:v 1000k -b:a 128k -target ntsc-dvd -ac 2 -aspect 1.33333333333333 -vf \"scale=640:480\"",
       "/out/clip_(new).mpg"},
      {"MPG with a norm and a chosen size pads for that size",
       [](auto& c, auto& s) {
         // The pal-vcd target is still written, but the padding follows the chosen hd720 size. The
         // 320x240 input is padded to 424x240 with a 52-pixel offset, which is (424 − 320) / 2.
         ApplyFormat(c, ofMPG);
         c.Norm = nmPAL;
         c.FrameSize = sizeIndex(ofMPG, "1280x720 - hd720");
         s.Width = 320;
         s.Height = 240;
       },
       false,
       " -b:v 1000k -b:a 128k -target pal-vcd -ac 2 -aspect 1.77777777777778"
       " -vf \"pad=424:240:52:0:black,scale=1280:720\"",
       "/out/clip_(new).mpg"},
      {"DVD with Norm Auto follows a 25 fps input",
       [](auto& c, auto&) {
         // A 25 fps input picks PAL: the target is 720x576 with aspect 720/576 = 1.25. The 640x480
         // input is padded to 640x512, which has that same 1.25 shape, with 16-line bars.
         ApplyFormat(c, ofDVD);
         c.Norm = nmAuto;
       },
       false,
       " -b:v 1000k -b:a 128k -target pal-dvd -ac 2 -aspect 1.25"
       " -vf \"pad=640:512:0:16:black,scale=720:576\"",
       "/out/clip_(new)_pal_dvd.mpg"},
      {"DVD with Norm Auto and 29.97 fps is NTSC",
       [](auto& c, auto& s) {
         // 30000/1001 fps picks NTSC at 720x480, aspect 1.5. The input is padded to 720 wide,
         // which is 480 × 1.5, with 40 pixels on each side.
         ApplyFormat(c, ofDVD);
         c.Norm = nmAuto;
         s.FrameRateNum = 30000;
         s.FrameRateDen = 1001;
       },
       false,
       " -b:v 1000k -b:a 128k -target ntsc-dvd -ac 2 -aspect 1.5"
       " -vf \"pad=720:480:40:0:black,scale=720:480\"",
       "/out/clip_(new)_ntsc_dvd.mpg"},
      {"portrait input pads left and right",
       [](auto& c, auto& s) {
         // A portrait input pads the sides: 480x640 is padded to 1136x640 with a 328-pixel offset,
         // which is (1136 − 480) / 2.
         c.FrameSize = sizeIndex(ofAVI, "1280x720 - hd720");
         s.Width = 480;
         s.Height = 640;
       },
       false,
       " -b:v 1000k -b:a 128k -ac 2 -c:a copy -aspect 1.77777777777778"
       " -vf \"pad=1136:640:328:0:black,scale=1280:720\"",
       "/out/clip_(new).avi"},
      {"original folder, no audio",
       [](auto& c, auto& s) {
         // The output name sits beside the input under /in. With no audio information, no -ac is
         // written and -b:a falls back to 192k, the same value an empty rate gets in the clamp
         // test.
         c.ToNewFolder = false;
         s.Channels = -1;
         s.AudioCodec.clear();
         s.AudioKbps.clear();
       },
       false, " -b:v 1000k -b:a 192k -c:a copy -c:v copy", "/in/clip_(new).avi"},
  };
  // Beyond the option string and name, each case checks a few fixed links: the output file is the
  // output name, the input hook follows the layers flag, the hook depth is 32 bits and the input
  // path passes through unchanged.
  for (const auto& c : cases) {
    OutputChoices choices = ChoicesFor(ofAVI);
    OutputSource source = AviSource();
    c.setup(choices, source);
    const BuiltOptions r = build(choices, source, c.layers);
    ASSERT_TRUE(r.Ok) << c.name << ": " << r.Error.toStdString();
    EXPECT_EQ(r.Output.Options, QString::fromLatin1(c.options)) << c.name;
    EXPECT_EQ(r.OutputName, QString::fromLatin1(c.outputName)) << c.name;
    EXPECT_EQ(r.Output.FileName, r.OutputName) << c.name;
    EXPECT_EQ(r.Output.VideoInputHook, c.layers) << c.name;
    EXPECT_EQ(r.Output.HookBitsPixel, 32);
    EXPECT_EQ(r.Input.FileName, source.FullPath);
  }
}

// Returns the digits of the first -b:v value, or an empty string when none is written.
QString videoRate(const QString& options) {
  static const QRegularExpression re(QStringLiteral(" -b:v (\\d+)k"));
  const auto m = re.match(options);
  return m.hasMatch() ? m.captured(1) : QString();
}

// An input counts as H.264 under names such as "h264 (High)" and "avc1". RealMedia is detected
// from the path's extension in any case, for example ".RMVB", and is multiplied by four into AVI
// but doubled into MP4. Halving drops the remainder, so 801 gives 400. Text that is no number, an
// infinite value or a huge value like 1e300 counts as 1000; "0" also gives 1000, halved to 500.
// Fractions are cut, so 1500.9 gives 1500.
TEST(BuildOutputOptions, VideoBitRateFollowsInputCodecAndOutput) {
  const struct {
    int format;
    const char* encoder;
    const char* codec;
    const char* path;
    const char* kbps;
    const char* expected;
  } cases[] = {
      // H.264 input keeps its rate where the output is H.264 too, doubles it for older codecs.
      {ofMP4, "Auto", "h264", "/in/a.mp4", "800", "800"},
      {ofMKV, "AVC1", "h264 (High)", "/in/a.mkv", "800", "800"},
      {ofFLV, "Auto", "avc1", "/in/a.mp4", "800", "800"},
      {ofAVI, "Auto", "h264", "/in/a.mp4", "800", "1600"},
      {ofAVI, "H264", "h264", "/in/a.mp4", "800", "800"},
      {ofWMV, "Auto", "h264", "/in/a.mp4", "800", "1600"},
      {ofMPG, "Auto", "h264", "/in/a.mp4", "800", "1600"},
      {ofFLV, "FLV", "h264", "/in/a.mp4", "800", "1600"},
      // Other input: H.264-like output halves the rate.
      {ofMP4, "Auto", "mpeg4", "/in/a.avi", "800", "400"},
      {ofMOV, "Auto", "mpeg4", "/in/a.avi", "801", "400"},
      {ofMP4, "MPEG4", "mpeg4", "/in/a.avi", "800", "800"},
      {ofAVI, "H264", "mpeg4", "/in/a.avi", "800", "400"},
      {ofMKV, "Auto", "mpeg4", "/in/a.avi", "800", "400"},
      {ofAVI, "XviD", "mpeg4", "/in/a.avi", "800", "800"},
      // RealMedia input: double or four times.
      {ofMP4, "Auto", "rv40", "/in/a.rm", "300", "600"},
      {ofAVI, "Auto", "rv40", "/in/a.RMVB", "300", "1200"},
      // A rate that is no number counts as 1000.
      {ofAVI, "Auto", "mpeg4", "/in/a.avi", "N/A", "1000"},
      {ofAVI, "Auto", "mpeg4", "/in/a.avi", "", "1000"},
      {ofMP4, "Auto", "mpeg4", "/in/a.avi", "0", "500"},
      {ofAVI, "Auto", "rv40", "/in/a.rm", "1e300", "4000"},
      {ofAVI, "Auto", "mpeg4", "/in/a.avi", "inf", "1000"},
      {ofAVI, "Auto", "mpeg4", "/in/a.avi", "1500.9", "1500"},
  };
  for (const auto& c : cases) {
    OutputChoices choices = ChoicesFor(c.format);
    choices.VideoEncoder = videoEncoder(choices, c.encoder);
    OutputSource source = AviSource(QString::fromLatin1(c.path));
    source.VideoCodec = QString::fromLatin1(c.codec);
    source.VideoKbps = QString::fromLatin1(c.kbps);
    const BuiltOptions r = build(choices, source, true);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(videoRate(r.Output.Options), QString::fromLatin1(c.expected))
        << FormatToken(c.format).toStdString() << " " << c.encoder << " " << c.codec << " " << c.path << " "
        << c.kbps;
  }

  // A chosen bit rate is written as it is, replacing the rate derived from the input.
  OutputChoices chosen = ChoicesFor(ofAVI);
  chosen.VideoBitrate = FindItem(VideoBitrateItems(), "2000");
  EXPECT_EQ(videoRate(build(chosen, AviSource()).Output.Options), "2000");
}

// Under Keep Original, the input rate is clamped to 64 through 192. Empty, non-numeric, NaN or
// huge values give 192, and an in-range fraction such as 96.5 is written as it is. A chosen rate
// is never clamped, so 320 and 16 pass through.
TEST(BuildOutputOptions, AudioBitRateIsClampedUnlessChosen) {
  const struct {
    const char* kbps;
    const char* chosen;
    const char* expected;
  } cases[] = {
      {"128", "Keep Original", " -b:a 128k"},
      {"320", "Keep Original", " -b:a 192k"},
      {"32", "Keep Original", " -b:a 64k"},
      {"abc", "Keep Original", " -b:a 192k"},
      {"", "Keep Original", " -b:a 192k"},
      {"96.5", "Keep Original", " -b:a 96.5k"},
      {"1e300", "Keep Original", " -b:a 192k"},
      {"nan", "Keep Original", " -b:a 192k"},
      {"128", "320", " -b:a 320k"},
      {"500", "16", " -b:a 16k"},
  };
  for (const auto& c : cases) {
    OutputChoices choices = ChoicesFor(ofAVI);
    choices.AudioBitrate = FindItem(AudioBitrateItems(), QString::fromLatin1(c.chosen));
    OutputSource source = AviSource();
    source.AudioKbps = QString::fromLatin1(c.kbps);
    const QString options = build(choices, source, true).Output.Options;
    EXPECT_TRUE(options.contains(QString::fromLatin1(c.expected)))
        << c.kbps << "/" << c.chosen << ": " << options.toStdString();
    // Exactly one -b:a is written, so a chosen rate replaces the derived one rather than adding to
    // it.
    EXPECT_EQ(options.count(QStringLiteral("-b:a")), 1);
  }
}

TEST(BuildOutputOptions, ChannelsAndAudioCopy) {
  const struct {
    int format;
    const char* channels;
    const char* encoder;
    int inputChannels;
    const char* inputCodec;
    const char* ac;  // "-ac" value, "" for none
    const char* ca;  // "-c:a" value, "" for none
  } cases[] = {
      // More than two channels: six only for AC-3 or AAC (the default of the format counts).
      // "Auto" without a copy leaves the encoder to the format.
      {ofAVI, "Keep Original", "Auto", 6, "ac3", "2", ""},
      {ofMP4, "Keep Original", "Auto", 6, "ac3", "6", "copy"},
      {ofMP4, "Keep Original", "AAC", 6, "aac (LC)", "6", "copy"},
      {ofDVD, "Keep Original", "AC3", 6, "dts", "6", "ac3"},
      {ofMKV, "Keep Original", "Auto", 6, "dts", "2", "ac3"},
      {ofMP4, "5.1 Channel Surround", "Auto", 2, "mp3", "6", "aac"},
      {ofAVI, "5.1 Channel Surround", "Auto", 2, "mp3", "2", ""},
      {ofAVI, "Mono", "Auto", 2, "mp3", "1", ""},
      {ofAVI, "Stereo", "Auto", 6, "mp3", "2", ""},
      {ofAVI, "Keep Original", "Auto", 1, "mp3", "1", "copy"},
      // MP3 input goes into a format whose default is MP3: copied although the extension differs.
      {ofFLV, "Keep Original", "Auto", 2, "mp3", "2", "copy"},
      {ofMOV, "Keep Original", "MP3", 2, "mp3", "2", "copy"},
      {ofMOV, "Keep Original", "MP3", 2, "aac", "2", "libmp3lame"},
      // An unknown codec is never "the same" as a format whose default has no encoder.
      {ofVCD, "Keep Original", "Auto", 2, "pcm_s16le", "2", ""},
      {ofMPG, "Keep Original", "Auto", 2, "mp2", "2", "copy"},
  };
  for (const auto& c : cases) {
    OutputChoices choices = ChoicesFor(c.format);
    choices.AudioChannels = FindItem(AudioChannelItems(), QString::fromLatin1(c.channels));
    choices.AudioEncoder = audioEncoder(choices, c.encoder);
    OutputSource source = AviSource(QStringLiteral("/in/a.mts"));
    source.Channels = c.inputChannels;
    source.AudioCodec = QString::fromLatin1(c.inputCodec);
    const QString options = build(choices, source, true).Output.Options;
    // When an option is absent, captured(1) returns a null string, which compares equal to the
    // empty expected value.
    static const QRegularExpression ac(QStringLiteral(" -ac (\\S+)")), ca(QStringLiteral(" -c:a (\\S+)"));
    EXPECT_EQ(ac.match(options).captured(1), QString::fromLatin1(c.ac))
        << FormatToken(c.format).toStdString() << " " << c.channels << " " << c.encoder << " " << c.inputCodec
        << ": " << options.toStdString();
    EXPECT_EQ(ca.match(options).captured(1), QString::fromLatin1(c.ca))
        << FormatToken(c.format).toStdString() << " " << c.channels << " " << c.encoder << " " << c.inputCodec
        << ": " << options.toStdString();
  }
}

// A change to any audio choice must stop the audio copy but leave the video copied. The second
// loop checks the reverse for the video choices.
TEST(BuildOutputOptions, AnyAudioChangePreventsTheCopy) {
  for (const auto& change : std::vector<std::function<void(OutputChoices&)>>{
           [](OutputChoices& c) { c.AudioChannels = 2; }, [](OutputChoices& c) { c.AudioBitrate = 3; },
           [](OutputChoices& c) { c.SampleRate = 4; }}) {
    OutputChoices choices = ChoicesFor(ofAVI);
    change(choices);
    const QString options = build(choices, AviSource()).Output.Options;
    EXPECT_FALSE(options.contains("-c:a copy")) << options.toStdString();
    EXPECT_TRUE(options.contains("-c:v copy")) << options.toStdString();
  }
  for (const auto& change : std::vector<std::function<void(OutputChoices&)>>{
           [](OutputChoices& c) { c.VideoBitrate = 3; }, [](OutputChoices& c) { c.FrameRate = 5; },
           [](OutputChoices& c) { c.FrameSize = 2; }}) {
    OutputChoices choices = ChoicesFor(ofAVI);
    change(choices);
    const QString options = build(choices, AviSource()).Output.Options;
    EXPECT_TRUE(options.contains("-c:a copy")) << options.toStdString();
    EXPECT_FALSE(options.contains("-c:v copy")) << options.toStdString();
  }
}

// A machine with libfaac uses it for MP4 audio. The processor count is written as -threads after
// libx264, for example 8 or 2.
TEST(BuildOutputOptions, MachineAnswersChangeEncoderAndThreads) {
  OutputChoices mp4 = ChoicesFor(ofMP4);
  EXPECT_TRUE(
      build(mp4, AviSource(), true, TestEnvironment({}, true)).Output.Options.endsWith(" -c:a libfaac"));
  OutputChoices mkv = ChoicesFor(ofMKV);
  EXPECT_TRUE(build(mkv, AviSource(), true, TestEnvironment({}, false, 8))
                  .Output.Options.endsWith(" -c:v libx264 -threads 8"));
  OutputChoices h264 = ChoicesFor(ofMOV);
  h264.VideoEncoder = videoEncoder(h264, "H264");
  EXPECT_TRUE(build(h264, AviSource(), true, TestEnvironment({}, false, 2))
                  .Output.Options.endsWith(" -c:v libx264 -threads 2"));
}

// Both clip_(new) and clip_(new_1) already exist in /out, so the next free number is 2.
TEST(BuildOutputOptions, NamesAreUniqueAgainstFilesAndEarlierEntries) {
  OutputChoices choices = ChoicesFor(ofAVI);
  const OptionEnvironment env =
      TestEnvironment({"/out/clip_(new).avi", "/out/clip_(new_1).avi", "/in/clip_(new).avi"});
  EXPECT_EQ(BuildOutputOptions(choices, AviSource(), false, {}, env).OutputName, "/out/clip_(new_2).avi");

  // Two entries of the same name from two folders in one run.
  QSet<QString> taken;
  // The second entry has the same file name from another folder, and it must skip the name the
  // first entry just took.
  const BuiltOptions first = BuildOutputOptions(choices, AviSource("/a/clip.avi"), false, taken, env);
  taken.insert(first.OutputName);
  const BuiltOptions second = BuildOutputOptions(choices, AviSource("/b/clip.avi"), false, taken, env);
  EXPECT_EQ(first.OutputName, "/out/clip_(new_2).avi");
  EXPECT_EQ(second.OutputName, "/out/clip_(new_3).avi");

  // A folder with its own trailing separator, a name with dots, taken names in another spelling.
  choices.Folder = "/out/";
  // The taken name is written with a double separator, yet it still counts as taken. Only the last
  // extension of the dotted name is replaced.
  EXPECT_EQ(
      BuildOutputOptions(choices, AviSource("/a/my.clip.v2.avi"), false, {"/out//my.clip.v2_(new).avi"}, env)
          .OutputName,
      "/out/my.clip.v2_(new_1).avi");

  OptionEnvironment everything = env;
  everything.FileExists = [](const QString&) { return true; };
  // When every candidate name already exists, the build fails, and its error must name the input
  // file.
  const BuiltOptions none = BuildOutputOptions(choices, AviSource(), false, {}, everything);
  EXPECT_FALSE(none.Ok);
  EXPECT_TRUE(none.Error.contains("/in/clip.avi")) << none.Error.toStdString();

  // Beside the input, /in/clip_(new).avi exists, so the name becomes _(new_1). An input without an
  // extension gets .avi added.
  choices.ToNewFolder = false;
  EXPECT_EQ(BuildOutputOptions(choices, AviSource(), false, {}, env).OutputName, "/in/clip_(new_1).avi");
  EXPECT_EQ(BuildOutputOptions(choices, AviSource("/in/noext"), false, {}, env).OutputName,
            "/in/noext_(new).avi");
}

// Each case breaks one precondition: an index outside its list, a negative format, a blank folder
// or an empty input path. Every one must give Ok false together with a non-empty error.
TEST(BuildOutputOptions, RefusesWhatCannotBeBuilt) {
  const struct {
    const char* name;
    std::function<void(OutputChoices&, OutputSource&)> setup;
  } cases[] = {
      {"bit rate outside its list", [](auto& c, auto&) { c.VideoBitrate = 99; }},
      {"negative format", [](auto& c, auto&) { c.Format = -1; }},
      {"3GP size outside its four",
       [](auto& c, auto&) {
         ApplyFormat(c, of3GP);
         c.FrameSize = 4;
       }},
      {"encoder outside the format's row",
       [](auto& c, auto&) {
         ApplyFormat(c, ofRM);
         c.AudioEncoder = 1;
       }},
      {"no output folder", [](auto& c, auto&) { c.Folder = "  "; }},
      {"no input", [](auto&, auto& s) { s.FullPath.clear(); }},
  };
  for (const auto& c : cases) {
    OutputChoices choices = ChoicesFor(ofAVI);
    OutputSource source = AviSource();
    c.setup(choices, source);
    const BuiltOptions r = build(choices, source);
    EXPECT_FALSE(r.Ok) << c.name;
    EXPECT_FALSE(r.Error.isEmpty()) << c.name;
  }
}

// With no forced format, the input options stay empty. Otherwise the format is written as " -f
// name".
TEST(BuildOutputOptions, ForcedInputFormatGoesToTheInputOptions) {
  OutputSource source = AviSource();
  EXPECT_EQ(build(ChoicesFor(ofAVI), source).Input.Options, "");
  source.ForcedFormat = "lavfi";
  EXPECT_EQ(build(ChoicesFor(ofAVI), source).Input.Options, " -f lavfi");
}

// The guess uses only the extension, so ".avi" alone works. An empty string comes back where the
// name gives no encoder for that stream kind, as for a trailing dot or the video of an ".aac"
// file.
TEST(FFmpegDefaultEncoder, GuessesFromTheFileName) {
  const struct {
    const char* name;
    StreamKind kind;
    const char* encoder;
  } cases[] = {
      {".avi", StreamKind::Video, "mpeg4"},
      {".avi", StreamKind::Audio, "libmp3lame"},
      {".mp4", StreamKind::Audio, "aac"},
      {".dvd", StreamKind::Video, "mpeg2video"},
      {"aaa.mp3", StreamKind::Audio, "libmp3lame"},
      {"aaa.h264", StreamKind::Video, "libx264"},
      {"aaa.", StreamKind::Audio, ""},
      {".vcd", StreamKind::Video, ""},
      {"aaa.aac", StreamKind::Video, ""},
      {".3gp", StreamKind::Audio, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FFmpegDefaultEncoder(c.name, c.kind), QString::fromLatin1(c.encoder)) << c.name;
}

}  // namespace
