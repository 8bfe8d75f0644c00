// Every output format of the program with each encoder choice this build has: the file decodes
// back with the expected codecs and frame size, lasts as long as the input (within one frame)
// and keeps its audio in step with the video.

#include "media/FFEncoder.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// One row of the table: the output file name, the option string, the codec names the probe must
// report, and the expected frame size and rate. Rows that stop after fps take channels 2 and
// sampleRate 0 from the member initialisers, and a sampleRate of 0 skips the sample-rate check.
struct FormatCase {
  const char* name;
  const char* file;
  const char* options;  // as the option builder writes them for a 320x240 25 fps stereo input
  const char* video;
  const char* audio;
  int width;
  int height;
  // The expected output rate. It sets both the one-frame length tolerance and the expected frame
  // count of the one-second input; for example, 30000/1001 expects about 30 frames.
  double fps;
  int channels = 2;
  int sampleRate = 0;  // 0: not checked
};

// Each row becomes one test instance. A row that names no codec expects the container's default,
// so AVI auto expects mpeg4 with mp3. The -target rows expect the preset's frame size and rate
// rather than the input's: MPG NTSC asks for scale=320:240 yet expects 352x240 at 30000/1001.
const FormatCase kCases[] = {
    {"AVI auto", "a_(new).avi", " -b:v 1000k -b:a 128k", "mpeg4", "mp3", 320, 240, 25},
    {"AVI DivX", "b_(new).avi",
     " -b:v 1000k -b:a 128k -c:a libmp3lame -c:v mpeg4 -tag:v DIVX -vstrict unofficial -r 15000/1001",
     "mpeg4", "mp3", 320, 240, 15000 / 1001.0},
    {"AVI XviD", "c_(new).avi", " -b:v 1000k -b:a 128k -c:v libxvid", "mpeg4", "mp3", 320, 240, 25},
    {"AVI MPEG4", "d_(new).avi", " -b:v 1000k -b:a 128k -c:a libmp3lame -c:v mpeg4", "mpeg4", "mp3", 320, 240,
     25},
    {"AVI H264", "e_(new).avi", " -b:v 1000k -b:a 128k -c:v libx264 -threads 2", "h264", "mp3", 320, 240, 25},
    {"MPG auto", "f_(new).mpg", " -b:v 1000k -b:a 128k", "mpeg1video", "mp2", 320, 240, 25},
    {"MPG NTSC", "g_(new).mpg",
     " -b:v 1000k -b:a 128k -target ntsc-vcd -aspect 1.33333333333333 -vf \"scale=320:240\"", "mpeg1video",
     "mp2", 352, 240, 30000 / 1001.0, 2, 44100},
    {"MPG MPEG2VIDEO", "h_(new).mpg", " -b:v 1000k -b:a 128k -target pal-vcd -c:v mpeg2video", "mpeg2video",
     "mp2", 352, 288, 25},
    {"MP4 auto", "i_(new).mp4", " -b:v 500k -b:a 128k -c:a aac -astrict experimental", "h264", "aac", 320,
     240, 25},
    {"MP4 H264", "j_(new).mp4", " -b:v 500k -b:a 128k -c:a aac -astrict experimental -c:v libx264 -threads 2",
     "h264", "aac", 320, 240, 25},
    {"MP4 MPEG4", "k_(new).mp4", " -b:v 500k -b:a 128k -c:a aac -astrict experimental -c:v mpeg4", "mpeg4",
     "aac", 320, 240, 25},
    {"WMV", "l_(new).wmv", " -b:v 1000k -b:a 128k -c:a wmav2 -c:v wmv2", "wmv2", "wmav2", 320, 240, 25},
    {"MKV H264 AC3", "m_(new).mkv", " -b:v 500k -b:a 128k -c:a ac3 -c:v libx264 -threads 2", "h264", "ac3",
     320, 240, 25},
    {"MKV AAC", "n_(new).mkv", " -b:v 500k -b:a 128k -c:a aac -astrict experimental -c:v libx264", "h264",
     "aac", 320, 240, 25},
    {"MOV auto", "o_(new).mov", " -b:v 500k -b:a 128k -c:a aac -astrict experimental", "h264", "aac", 320,
     240, 25},
    {"MOV H264 AC3", "p_(new).mov", " -b:v 500k -b:a 128k -c:a ac3 -c:v libx264", "h264", "ac3", 320, 240,
     25},
    {"MOV MP3", "q_(new).mov", " -b:v 500k -b:a 128k -c:a libmp3lame -c:v mpeg4", "mpeg4", "mp3", 320, 240,
     25},
    {"RM", "r_(new)_rv20.rm", " -b:v 1000k -b:a 128k -c:v rv20", "rv20", "ac3", 320, 240, 25},
    {"3GP", "s_(new).3gp",
     " -b:v 500k -ac 1 -ar 8000 -b:a 12.2k -aspect 1.22222222222222 -vf "
     "\"pad=320:260:0:10:black,scale=176:144\"",
     "h263", "aac", 176, 144, 25, 1, 8000},
    {"FLV auto", "t_(new).flv", " -b:v 1000k -b:a 128k -ar 44100", "flv1", "mp3", 320, 240, 25},
    {"FLV AAC", "u_(new).flv", " -b:v 1000k -b:a 128k -ar 22050 -c:a aac -astrict experimental", "flv1",
     "aac", 320, 240, 25, 2, 22050},
    {"SWF", "v_(new).swf", " -b:v 1000k -b:a 128k -ar 44100", "flv1", "mp3", 320, 240, 25},
    {"VCD PAL", "w_(new)_pal_vcd.mpg",
     " -b:v 1000k -b:a 128k -target pal-vcd -aspect 1.22222222222222 -vf "
     "\"pad=320:260:0:10:black,scale=352:288\"",
     "mpeg1video", "mp2", 352, 288, 25, 2, 44100},
    {"VCD NTSC", "x_(new)_ntsc_vcd.mpg",
     " -b:v 1000k -b:a 128k -target ntsc-vcd -aspect 1.46666666666667 -vf \"scale=352:240\"", "mpeg1video",
     "mp2", 352, 240, 30000 / 1001.0, 2, 44100},
    {"DVD NTSC", "y_(new)_ntsc_dvd.mpg",
     " -b:v 1000k -b:a 128k -target ntsc-dvd -aspect 1.5 -vf \"scale=720:480\"", "mpeg2video", "ac3", 720,
     480, 30000 / 1001.0, 2, 48000},
    {"DVD PAL MP2", "z_(new)_pal_dvd.mpg", " -b:v 1000k -b:a 128k -target pal-dvd -c:a mp2", "mpeg2video",
     "mp2", 720, 576, 25, 2, 48000},
    {"DVD MP3 MPEG1", "za_(new)_ntsc_dvd.mpg",
     " -b:v 1000k -b:a 128k -target ntsc-dvd -c:a libmp3lame -c:v mpeg1video", "mpeg1video", "mp3", 720, 480,
     30000 / 1001.0},
};

// Suite-level state. One directory and one H.264 input clip are made once and shared by every row,
// and static inline lets them be defined inside the class.
class EncoderFormats : public ::testing::TestWithParam<FormatCase> {
 protected:
  static inline TestDir* dir = nullptr;
  static inline QString input;
  static void SetUpTestSuite() {
    EnsureTestApp();
    dir = new TestDir;
    input = dir->file("input.mp4");
    TestClipRecipe recipe;
    recipe.videoCodec = "libx264";
    // MakeTestClip returns an empty string on success and error text otherwise, so a failure shows
    // that text.
    ASSERT_EQ(MakeTestClip(input, recipe), QString());
  }
  static void TearDownTestSuite() {
    delete dir;
    // Reset so that no later use sees the deleted directory.
    dir = nullptr;
  }
};

}  // namespace

TEST_P(EncoderFormats, WritesAFileThatDecodesBackInStep) {
  const FormatCase& c = GetParam();
  TFFEncoder enc;
  const QString out = dir->file(c.file);
  // AddTask returns the new task's index, which is 0 for the first task of a fresh encoder.
  ASSERT_EQ(enc.AddTask(input), 0);
  TOutputOptions o;
  o.FileName = out;
  o.Options = c.options;
  o.VideoInputHook = true;  // as in a watermarking run
  int frames = 0;
  // Counts hook calls, one per input frame. The input lasts one second at 25 fps, which is why 25
  // is expected below.
  enc.OnVideoInputHook = [&](VideoHookInfo&) { ++frames; };
  ASSERT_EQ(enc.SetOutput(0, out, o), 0) << enc.LastError().toStdString();
  EncoderRun run = RunEncoder(enc);
  // RunEncoder gathers terminate events. Exactly two are expected, and the first one carries the
  // task's exception state.
  ASSERT_EQ(run.terminates.size(), 2u);
  ASSERT_FALSE(run.terminates[0].Exception) << run.terminates[0].ExceptionMsg.toStdString();
  EXPECT_EQ(frames, 25);

  MediaProbe p = ProbeMedia(out);
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  EXPECT_EQ(p.videoCodec, c.video);
  EXPECT_EQ(p.audioCodec, c.audio);
  EXPECT_EQ(p.width, c.width);
  EXPECT_EQ(p.height, c.height);
  EXPECT_EQ(p.channels, c.channels);
  if (c.sampleRate) {
    EXPECT_EQ(p.sampleRate, c.sampleRate);
  }
  // The length of one frame in seconds: 0.04 at 25 fps, or about 0.0334 at 30000/1001.
  const double frame = 1.0 / c.fps;
  // AVI stores no presentation times, so H.264 with B-frames starts two frames late there.
  const double lengthError =
      std::min(std::abs(p.videoEndSec - 1.0), std::abs(p.videoEndSec - p.videoStartSec - 1.0));
  // One frame of slack plus 5 ms for rounding, which is 0.045 s at 25 fps.
  EXPECT_LE(lengthError, frame + 0.005) << p.videoStartSec << " .. " << p.videoEndSec;
  // The clip lasts one second, so the frame count should equal fps. A tolerance of 1.01 admits one
  // frame either way, so 29 or 30 pass at 29.97.
  EXPECT_NEAR(p.videoFrames, c.fps, 1.01);
  // Audio must start within 0.09 s and end within 0.1 s of the video.
  EXPECT_NEAR(p.audioStartSec, p.videoStartSec, 0.09);
  EXPECT_NEAR(p.audioEndSec, p.videoEndSec, 0.1);
}

// Builds one test per kCases row, named from the row's name field.
INSTANTIATE_TEST_SUITE_P(AllRows, EncoderFormats, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FormatCase>& info) {
                           // gtest test names allow only letters, digits and underscores, so every
                           // other character becomes '_' (AVI H264 becomes AVI_H264), and the row
                           // names stay distinct after this. The cast to unsigned char keeps
                           // negative char values away from isalnum.
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });
