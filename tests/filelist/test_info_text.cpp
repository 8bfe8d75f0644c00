// Reading probe and information-window facts out of the decoder's information text.

#include <gtest/gtest.h>

#include "filelist/FileProbe.h"
#include "filelist/InfoText.h"
#include "filelist/VideoInfo.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

using namespace InfoText;

namespace {

const QString kSample = QStringLiteral(
    "Duration: 02:05:00.120, start: 0.000000, bitrate: 1532 kb/s\r"
    "File Size: 1.4 mb\r"
    "Stream #0:0: Video: h264 (High), yuv420p, 640x480, 25.00 fps, 1400 kb/s,\r"
    "Stream #0:1: Audio: aac (LC), 44100 Hz, 2 channels, 128 kb/s,\r"
    "File Name: /videos/holiday/clip one.mp4\r");

// Each case reads the value that follows the first occurrence of label and stops at the first of
// the mark characters. The span is counted from the label's start, so the value holds at most span
// minus the label's length characters: in the fourth case 12 − 7 gives "01234". A missing label,
// or a mark right after the label, gives an empty value.
TEST(InfoText, ValueAfterEndsAtMarkOrSpanEnd) {
  struct Case {
    const char* text;
    const char* label;
    const char* marks;
    int span;
    const char* want;
  } cases[] = {
      {"File Size: 12 kb\rnext", "File Size: ", "\r", 51, "12 kb"},
      {"a, File Size: 12 kb, x\r", "File Size: ", ",\r", 51, "12 kb"},
      {"no label here\r", "File Size: ", "\r", 51, ""},
      // No end mark within the span: the value runs to the span's end and never beyond.
      {"Label: 0123456789\r", "Label: ", "\r", 12, "01234"},
      {"Label: \r", "Label: ", "\r", 51, ""},
      // Only the first label counts.
      {"Video: a,\rVideo: b,\r", "Video: ", ",", 51, "a"},
  };
  // The case text is streamed with a failure so the failing case can be found.
  for (const Case& c : cases)
    EXPECT_EQ(ValueAfter(QString::fromLatin1(c.text), QString::fromLatin1(c.label),
                         QString::fromLatin1(c.marks), c.span),
              QString::fromLatin1(c.want))
        << c.text;
}

// From kSample: the duration is kept as its twelve characters, hh:mm:ss.mmm. The size unit "mb"
// comes back upper-cased. Only the codec's first word is kept, so "h264 (High)" gives "h264". The
// container rate "1532 kb/s" loses its unit.
TEST(InfoText, ProbeReadsDurationSizeCodecsAndContainerRate) {
  const ProbeText t = ReadProbeText(kSample);
  EXPECT_EQ(t.DurationTwelve, "02:05:00.120");
  EXPECT_EQ(t.SizeText, "1.4 MB");
  EXPECT_EQ(t.VideoCodec, "h264");
  EXPECT_EQ(t.AudioCodec, "aac");
  EXPECT_EQ(t.BitrateKbps, "1532");
}

// When the audio stream line and the "bitrate:" label are both absent, those fields come back
// empty rather than with a default. "20 kb" still gets its unit upper-cased.
TEST(InfoText, ProbeWithoutAudioOrContainerRate) {
  const ProbeText t = ReadProbeText(QStringLiteral(
      "Duration: 00:00:01.000, start: 0.000000\rFile Size: 20 kb\rStream #0:0: Video: mpeg4, yuv420p,\r"));
  EXPECT_EQ(t.AudioCodec, "");
  EXPECT_EQ(t.BitrateKbps, "");
  EXPECT_EQ(t.VideoCodec, "mpeg4");
  EXPECT_EQ(t.SizeText, "20 KB");
}

// The name comes last; whatever it holds, it fills no other field and is read whole.
TEST(InfoText, AFileNameCannotFillAnotherField) {
  // Fact lines as the decoder writes them, each ending in CR. The name line is appended after them
  // in each case.
  const QString facts = QStringLiteral(
      "Duration: 00:00:01.000, start: 0.000000\rFile Size: 20 kb\rStream #0:0: Video: mpeg4, yuv420p,\r");
  // Each name tries to pass for another line: a comma and an audio label, a container rate,
  // CR-separated stream and size lines, and its own label followed by a duration.
  struct Case {
    const char* name;
    const char* shown;  // Edit1: the name after its last folder, up to a comma or CR
  } cases[] = {
      {"/v/clip, Audio: x.mkv", "clip"},
      {"/v/Audio: x, bitrate: 99 kb/s.mkv", "Audio: x"},
      {"/v/a\rStream #0:1: Audio: mp3, 44100 Hz,\rFile Size: 9 GB.mkv", "a"},
      {"/v/File Name: Duration: 09:09:09.999\rVideo: vp9.mkv", "File Name: Duration: 09:09:09.999"},
  };
  // The fields are width, height, bit rate, frame rate numerator and denominator. A bit rate of -1
  // leaves Edit3 with only the container rate, which these facts lack, so Edit3 must stay empty.
  TFFDecoder::VideoStreamInfo v{320, 240, -1, 25, 1};
  TFFDecoder::AudioStreamInfo a;  // no audio: all -1
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString text = facts + QStringLiteral("File Name: ") + QString::fromUtf8(c.name) + '\r';
    const ProbeText t = ReadProbeText(text);
    EXPECT_EQ(t.AudioCodec, "");
    EXPECT_EQ(t.VideoCodec, "mpeg4");
    EXPECT_EQ(t.BitrateKbps, "");
    EXPECT_EQ(t.SizeText, "20 KB");
    EXPECT_EQ(t.DurationTwelve, "00:00:01.000");
    const VideoInfoFields f = VideoInfoFromText(text, v, a, {});
    EXPECT_EQ(f.Edit1, QString::fromUtf8(c.shown));
    EXPECT_EQ(f.Edit2, "00:00:01.000");
    EXPECT_EQ(f.Edit3, "");
    // edit5 keeps the size exactly as written ("20 kb"), unlike SizeText, which upper-cases the
    // unit.
    EXPECT_EQ(f.edit5, "20 kb");
    EXPECT_EQ(f.edit7, "mpeg4");
    EXPECT_EQ(f.edit10, "");
  }
  // A name line at the very start is still split off. It ends at its first CR, and the text after
  // it becomes the facts.
  const InfoParts first = SplitInfoText(QStringLiteral("File Name: /v/b.avi\rDuration: 00:00:02.000\r"));
  EXPECT_EQ(first.NameLine, "File Name: /v/b.avi\r");
  EXPECT_EQ(first.Facts, "Duration: 00:00:02.000\r");
  // Without any "File Name: " line, the whole text is facts and the name line is empty.
  EXPECT_EQ(SplitInfoText(facts).Facts, facts);
  EXPECT_EQ(SplitInfoText(facts).NameLine, "");
}

// Where the facts end and the name line begins, for texts of every shape (found by fuzz_info_text:
// an empty first line made the name line's label count as facts).
TEST(InfoText, TheTextSplitsBeforeTheLineThatNamesTheFile) {
  // The label starts a name line only at the start of the text or right after a CR. The
  // fifth-from-last case has it after a comma, so it stays in the facts. A name line after other
  // lines runs to the text's end, CRs included ("a\rb\r"). One at the very start ends at its first
  // CR, so a second name line stays in the facts.
  struct Case {
    const char* text;
    const char* facts;
    const char* nameLine;
  } cases[] = {
      {"Duration: 1\rFile Name: /v/a.avi\r", "Duration: 1\r", "File Name: /v/a.avi\r"},
      {"\rFile Name: /v/Duration: 9.avi\r", "\r", "File Name: /v/Duration: 9.avi\r"},
      {"\r\rFile Name: a\rb\r", "\r\r", "File Name: a\rb\r"},
      {"File Name: /v/b.avi\rDuration: 2\r", "Duration: 2\r", "File Name: /v/b.avi\r"},
      {"File Name: /v/Duration: 3.avi", "", "File Name: /v/Duration: 3.avi"},
      {"File Name: \rFile Name: x\r", "File Name: x\r", "File Name: \r"},
      {"Duration: 4\r", "Duration: 4\r", ""},
      {"Duration: 5, File Name: x\r", "Duration: 5, File Name: x\r", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const InfoParts parts = SplitInfoText(QString::fromUtf8(c.text));
    EXPECT_EQ(parts.Facts, QString::fromUtf8(c.facts));
    EXPECT_EQ(parts.NameLine, QString::fromUtf8(c.nameLine));
  }
  // A name that reads like a duration fills no other field behind an empty first line either.
  const QString text = QStringLiteral("\rFile Name: /v/Duration: 09:09:09.999, x.avi\r");
  // The duration label sits inside the name line, so the facts hold no duration.
  EXPECT_EQ(ReadProbeText(text).DurationTwelve, "");
  EXPECT_EQ(VideoInfoFromText(text, {}, {}, {}).Edit2, "");
  // Edit1 is what follows the last '/' up to the comma.
  EXPECT_EQ(VideoInfoFromText(text, {}, {}, {}).Edit1, "Duration: 09:09:09.999");
}

// The same through the decoder: a silent clip whose name reads like an audio line.
TEST(InfoText, ASilentFileNamedLikeAnAudioLineHasNoAudio) {
  // The application must exist before the decoder and the clip maker run.
  EnsureTestApp();
  TestDir dir;
  TestClipRecipe silent;
  silent.width = 64;
  silent.height = 48;
  silent.seconds = 0.2;
  silent.withAudio = false;
  const QString path = dir.file("clip, Audio: x.mkv");
  // MakeTestClip returns an empty string on success and an error text otherwise.
  ASSERT_EQ(MakeTestClip(path, silent), QString());
  TFFDecoder decoder;
  TList_item item;
  ASSERT_TRUE(ProbeFile(decoder, path, item));
  EXPECT_EQ(item.AudioCodec, "");
  const std::optional<VideoInfoFields> f = ReadVideoInfo(decoder, path);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->edit10, "");
  // The real decoder's text gives the same result as the hand-made ones: the shown name ends at
  // the comma.
  EXPECT_EQ(f->Edit1, "clip");
  // Whatever codec the clip maker chose, the real video codec still fills edit7.
  EXPECT_FALSE(f->edit7.isEmpty());
}

// The stream rate (bits per second) replaces the container text only when 1000 < rate < 5000000,
// with both ends excluded. It is then divided by 1000 and truncated: 1001 gives "1" and 4999999
// gives "4999". -1, 1000 and 5000000 all fall back to "900".
TEST(InfoText, VideoKbpsTakesStreamRateOnlyStrictlyInsideRange) {
  struct Case {
    int64_t stream;
    const char* want;
  } cases[] = {{-1, "900"},       {1000, "900"},     {1001, "1"},
               {1400999, "1400"}, {4999999, "4999"}, {5000000, "900"}};
  for (const Case& c : cases) EXPECT_EQ(VideoKbpsText(QStringLiteral("900"), c.stream), c.want) << c.stream;
}

TEST(InfoText, AudioKbpsAndFrameRateTexts) {
  EXPECT_EQ(AudioKbpsText(128000), "128");
  EXPECT_EQ(AudioKbpsText(127999), "127.999");
  EXPECT_EQ(AudioKbpsText(-1), "128");  // no audio stream
  EXPECT_EQ(AudioKbpsText(0), "0");
  struct Case {
    int num, den;
    const char* want;
  } rates[] = {{25, 1, "25"}, {30000, 1001, "29.97"}, {24000, 1001, "23.98"},
               {1, 2, ".5"},  {-1, -1, "1"},          {5, 0, ""}};
  for (const Case& c : rates) EXPECT_EQ(FrameRateText(c.num, c.den), c.want) << c.num << "/" << c.den;
}

TEST(VideoInfo, TwelveFieldsOfAFileWithSound) {
  TFFDecoder::VideoStreamInfo v{640, 480, 1400000, 25, 1};
  TFFDecoder::AudioStreamInfo a{128000, 2, 44100};
  const QDateTime created(QDate(2024, 3, 9), QTime(7, 5, 3));
  const VideoInfoFields f = VideoInfoFromText(kSample, v, a, created);
  EXPECT_EQ(f.Edit1, "clip one.mp4");
  EXPECT_EQ(f.Edit2, "02:05:00.120");
  EXPECT_EQ(f.Edit3, "1400 kbps");  // the stream's own rate wins
  EXPECT_EQ(f.edit5, "1.4 mb");
  // The creation time is written as date and time joined by a comma.
  EXPECT_EQ(f.edit6, "2024-03-09,07:05:03");
  EXPECT_EQ(f.edit7, "h264");
  EXPECT_EQ(f.edit8, "640 X 480 pixels");
  EXPECT_EQ(f.edit9, "25 fps");
  EXPECT_EQ(f.edit10, "aac");
  EXPECT_EQ(f.edit11, "128 kbps");
  EXPECT_EQ(f.edit12, "44100 Hz");
  EXPECT_EQ(f.edit13, "2");
  // Named() lists the twelve fields in order by their names. There is no edit4, so edit5 is at
  // index 3 and edit13 at index 11.
  const auto named = f.Named();
  EXPECT_STREQ(named[0].first, "Edit1");
  EXPECT_STREQ(named[3].first, "edit5");
  EXPECT_STREQ(named[11].first, "edit13");
}

TEST(VideoInfo, SilentFileWithoutContainerRate) {
  const QString text = QStringLiteral(
      "Duration: 00:00:01.000, start: 0.000000\rFile Size: 20 kb\rStream #0:0: Video: mpeg4, yuv420p,\r"
      "File Name: /x/a.avi\r");
  TFFDecoder::VideoStreamInfo v{320, 240, -1, 25, 1};
  TFFDecoder::AudioStreamInfo a;  // all -1
  // A null QDateTime leaves edit6 empty. With every audio value at -1, all the audio fields stay
  // empty, even though AudioKbpsText(-1) on its own gives "128".
  const VideoInfoFields f = VideoInfoFromText(text, v, a, QDateTime());
  EXPECT_EQ(f.Edit3, "");
  EXPECT_EQ(f.edit6, "");
  EXPECT_EQ(f.edit10, "");
  EXPECT_EQ(f.edit11, "");
  EXPECT_EQ(f.edit12, "");
  EXPECT_EQ(f.edit13, "");
  // A container rate is used when the stream has none in range; it ends at the comma or CR.
  const VideoInfoFields g =
      VideoInfoFromText(QStringLiteral("Duration: 00:00:01.000, start: 0.0, bitrate: 96 kb/s\r"), v, a, {});
  // The container rate keeps its own unit ("kb/s"), while a stream rate is written as "kbps".
  EXPECT_EQ(g.Edit3, "96 kb/s");
}

}  // namespace
