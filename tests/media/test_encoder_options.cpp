// Option strings: tokenising, the accepted vocabulary, and the refusals SetOutput/AddTask give.

#include "media/EncoderOptions.h"
#include "media/FFEncoder.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using media::SplitOptionString;

// SplitOptionString returns the words, or returns nothing and sets an error text. Runs of spaces
// separate words and double quotes group text and are removed. A backslash-escaped quote inside
// quotes becomes a literal quote, and quotes mid-word join the parts, so a"b c"d gives the single
// word ab cd. An empty pair of quotes gives an empty word, and empty input gives an empty list
// rather than a failure.
TEST(EncoderOptions, SplitsLikeAShellForDoubleQuotes) {
  struct Case {
    QString text;
    QStringList words;
  } cases[] = {
      {" -b:v 1000k  -ac 2 ", {"-b:v", "1000k", "-ac", "2"}},
      {" -vf \"pad=852:480:106:0:black,scale=1280:720\" -sn",
       {"-vf", "pad=852:480:106:0:black,scale=1280:720", "-sn"}},
      {"-vf \"drawtext=text=\\\"a b\\\"\"", {"-vf", "drawtext=text=\"a b\""}},
      {"a\"b c\"d", {"ab cd"}},
      {"-x \"\"", {"-x", ""}},
      {"", {}},
  };
  for (const Case& c : cases) {
    QString error;
    auto words = SplitOptionString(c.text, &error);
    // ASSERT stops at the first case that fails to split, because the dereference below needs a
    // value.
    ASSERT_TRUE(words.has_value()) << c.text.toStdString();
    EXPECT_EQ(*words, c.words) << c.text.toStdString();
  }
  QString error;
  // An unclosed quote is refused, and the error text mentions the quote.
  EXPECT_FALSE(SplitOptionString(" -vf \"scale=2:2", &error).has_value());
  EXPECT_TRUE(error.contains("quote"));
}

// Options apply in order. -target pal-dvd sets a whole preset, including the video bitrate, so the
// earlier -b:v 500k becomes 6000000, while -ac, -ar and -c:a after it override the preset's
// values. The input facts are null here because pal-dvd names its norm.
TEST(EncoderOptions, LaterOptionsOverrideATargetPreset) {
  QString error;
  media::OutputSettings s;
  auto words = SplitOptionString(" -b:v 500k -target pal-dvd -ac 2 -ar 44100 -c:a mp2", &error);
  ASSERT_TRUE(media::ParseOutputOptions(*words, nullptr, s, &error)) << error.toStdString();
  EXPECT_EQ(s.format, "dvd");
  EXPECT_EQ(s.videoCodec, "mpeg2video");
  EXPECT_EQ(s.audioCodec, "mp2");
  EXPECT_EQ(s.videoOptions["b"], "6000000");  // the preset came after -b:v
  EXPECT_EQ(s.sampleRate, 44100);
  EXPECT_EQ(s.channels, 2);
  EXPECT_EQ(s.width, 720);
  EXPECT_EQ(s.height, 576);
  EXPECT_EQ(s.frameRate.num, 25);
  EXPECT_EQ(s.formatOptions["muxrate"], "10080000");
}

// A target without a pal- or ntsc- prefix picks the norm from the input frame rate. Rates of 25
// and 24 give the 288-line frame, and 30000/1001 and 30 give the 240-line frame.
TEST(EncoderOptions, BareTargetTakesTheNormFromTheInputRate) {
  struct Case {
    AVRational rate;
    int height;
  } cases[] = {{{25, 1}, 288}, {{30000, 1001}, 240}, {{24, 1}, 288}, {{30, 1}, 240}};
  for (const Case& c : cases) {
    media::InputFacts facts;
    facts.frameRate = c.rate;
    media::OutputSettings s;
    QString error;
    ASSERT_TRUE(media::ParseOutputOptions({"-target", "vcd"}, &facts, s, &error));
    EXPECT_EQ(s.height, c.height) << c.rate.num << "/" << c.rate.den;
  }
}

// Each test gets a fresh directory and encoder with task 0 already added. No encoding runs in
// these tests; only SetOutput's checks are exercised.
class EncoderSetOutput : public ::testing::Test {
 protected:
  TestDir dir;
  TFFEncoder enc;
  int task = -1;
  void SetUp() override {
    EnsureTestApp();
    task = enc.AddTask(dir.file("in.mp4"));
    ASSERT_EQ(task, 0);
  }
  // Passes the same path both as FileName and as SetOutput's argument, and returns SetOutput's
  // code: 0 when accepted, negative when refused.
  int set(const QString& file, const QString& opts, bool hook = false) {
    TOutputOptions o;
    o.FileName = dir.file(file);
    o.Options = opts;
    o.VideoInputHook = hook;
    return enc.SetOutput(task, dir.file(file), o);
  }
};

// Every string must be accepted, including stream copy, -target presets, quoted -vf chains, and an
// -f format for a file name with an unknown extension. The last four rows use -movflags, which is
// accepted when the file name chooses the MP4 or MOV muxer, or when -f does so from anywhere in
// the string, even after -movflags.
TEST_F(EncoderSetOutput, AcceptsTheVocabularyOfTheOptionBuilder) {
  struct Case {
    const char* file;
    const char* opts;
  } cases[] = {
      {"a.avi", " -b:v 1000k -b:a 128k -ac 2 -c:a copy -c:v copy"},
      {"a.avi",
       " -qscale 6  -b:a 128k -c:a libmp3lame -c:v mpeg4 -tag:v DIVX -vstrict unofficial -r 15000/1001"},
      {"a.avi", " -b:v 2000k -b:a 192k -c:v libxvid -aspect 1.33333333333333 -vf \"scale=320:240\""},
      {"a.mpg", " -b:v 1000k -b:a 128k -target ntsc-dvd -ac 2 -c:v mpeg2video"},
      {"a.mp4",
       " -b:v 800k -b:a 128k -ac 2 -ar 44100 -c:a aac -astrict experimental -c:v libx264 -threads 2 -sn"},
      {"a.wmv", " -b:v 800k -b:a 128k -c:a wmav2 -c:v wmv2"},
      {"a.mkv", " -b:v 800k -b:a 128k -ac 6 -c:a ac3 -c:v libx264"},
      {"a.mov", " -vol 200 -b:v 800k -b:a 64k -c:a aac -astrict experimental -c:v mpeg4"},
      {"a_rv20.rm", " -b:v 800k -b:a 64k -c:v rv20"},
      {"a.3gp", " -b:v 200k -ac 1 -ar 8000 -b:a 12.2k -c:v h263 -vf \"scale=176:144\""},
      {"a.flv", " -b:v 800k -b:a 64k -ar 44100 -c:a libmp3lame -c:v flv"},
      {"a.swf", " -an -b:v 800k -ar 22050 -c:v flv"},
      {"a_pal_vcd.mpg",
       " -b:v 1000k -b:a 128k -target pal-vcd -aspect 1.22222222222222 -vf "
       "\"pad=352:312:0:12:black,scale=352:288\""},
      {"a_ntsc_dvd.mpg", " -b:v 1000k -b:a 128k -target ntsc-dvd -c:a ac3"},
      {"a.out", " -f matroska -s 320x240 -pix_fmt yuv420p -g 12 -maxrate:v 2M -bufsize:v 1M"},
      // A muxer's own option for the muxer the file name stands for, or -f names anywhere.
      {"a.mp4", " -movflags +faststart"},
      {"a.mov", " -movflags +faststart -c:v mpeg4"},
      {"a.out", " -movflags +faststart -f mp4"},
      {"a.mkv", " -reserve_index_space 4096"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(set(c.file, c.opts), 0) << c.file << c.opts << " -> " << enc.LastError().toStdString();
}

// Each string must be refused, and LastError must contain the given text. That text is the
// option's name, the unknown codec for -c:v, quote for an unclosed quote, or output format for an
// unknown extension. -movflags is refused for Matroska, when -f matroska overrides the .mp4 name,
// with a stream specifier, and with an unknown flag.
TEST_F(EncoderSetOutput, RefusesBadOptionsNamingTheOptionAndReason) {
  struct Case {
    const char* file;
    const char* opts;
    const char* mentions;
  } cases[] = {
      {"a.mp4", " -bogus 1", "-bogus"},
      {"a.mp4", " -b:v abc", "-b:v"},
      {"a.mp4", " -b:a 12.2q", "-b:a"},
      {"a.mp4", " -c:v nosuchcodec", "nosuchcodec"},
      {"a.mp4", " -c:a nosuchcodec", "-c:a"},
      {"a.mp4", " -r 0", "-r"},
      {"a.mp4", " -r fast", "-r"},
      {"a.mp4", " -ac two", "-ac"},
      {"a.mp4", " -ar -5", "-ar"},
      {"a.mp4", " -vf \"nosuchfilter=1\"", "-vf"},
      {"a.mp4", " -vf \"split[a][b]\"", "-vf"},
      {"a.mp4", " -ac", "-ac"},
      {"a.mp4", " -f nosuchformat", "-f"},
      {"a.mp4", " -target pal-svcd", "-target"},
      {"a.mp4", " -aspect wide", "-aspect"},
      {"a.mp4", " -tag:v TOOLONG", "-tag:v"},
      {"a.mp4", " -vstrict bogus", "strict"},
      {"a.mp4", " -vol loud", "-vol"},
      {"a.mp4", " -qscale high", "-qscale"},
      {"a.mp4", " stray", "stray"},
      {"a.mp4", " -vf \"scale=2:2", "quote"},
      {"a.mp4", " -muxrate abc", "-muxrate"},
      {"a.nosuchext", " -b:v 100k", "output format"},
      {"a.mkv", " -movflags +faststart", "-movflags"},
      {"a.mp4", " -movflags +faststart -f matroska", "-movflags"},
      {"a.mp4", " -movflags:v +faststart", "-movflags"},
      {"a.mp4", " -movflags nosuchflag", "-movflags"},
  };
  // The same task is set again for each case, so each refusal is checked right after its own call.
  for (const Case& c : cases) {
    EXPECT_LT(set(c.file, c.opts), 0) << c.opts;
    EXPECT_TRUE(enc.LastError().contains(c.mentions)) << c.opts << " -> " << enc.LastError().toStdString();
  }
}

// With the hook on, the video must be decoded so it can be drawn on. Copying video is therefore
// refused, while copying audio is still accepted.
TEST_F(EncoderSetOutput, RefusesCopyingVideoThatIsDrawnOn) {
  EXPECT_LT(set("a.mp4", " -c:v copy", true), 0);
  EXPECT_TRUE(enc.LastError().contains("copy"));
  EXPECT_EQ(set("a.mp4", " -c:a copy", true), 0);
}

// GetOutputOptions returns what SetOutput stored, including the option string verbatim with its
// leading space. An unknown index gives an empty FileName, and SetOutput for an unknown task is
// refused.
TEST_F(EncoderSetOutput, KeepsTheOptionsForGetOutputOptions) {
  ASSERT_EQ(set("a.mp4", " -b:v 300k", true), 0);
  TOutputOptions o = enc.GetOutputOptions(0);
  EXPECT_EQ(o.FileName, dir.file("a.mp4"));
  EXPECT_EQ(o.Options, " -b:v 300k");
  EXPECT_TRUE(o.VideoInputHook);
  EXPECT_EQ(enc.GetOutputOptions(5).FileName, QString());
  EXPECT_LT(enc.SetOutput(7, dir.file("a.mp4"), {}), 0);
}

// The second argument holds input options, and -f lavfi makes testsrc2 an accepted input. Refused
// calls add no task, so the count stays at 2, and after ClearTasks, StartTask(1) fails.
TEST(EncoderAddTask, ChecksInputOptions) {
  EnsureTestApp();
  TFFEncoder enc;
  EXPECT_EQ(enc.AddTask("testsrc2", {"", " -f lavfi"}), 0);
  EXPECT_EQ(enc.AddTask("x.avi", {"", ""}), 1);
  EXPECT_LT(enc.AddTask("x.avi", {"", " -f nosuchdemuxer"}), 0);
  EXPECT_TRUE(enc.LastError().contains("-f"));
  EXPECT_LT(enc.AddTask("x.avi", {"", " -bogus 1"}), 0);
  EXPECT_TRUE(enc.LastError().contains("-bogus"));
  EXPECT_LT(enc.AddTask("", {}), 0);
  EXPECT_EQ(enc.TaskCount(), 2);
  enc.ClearTasks();
  EXPECT_EQ(enc.TaskCount(), 0);
  EXPECT_FALSE(enc.StartTask(1));
}
