#include "media/FFDecoder.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <cstdlib>
#include <map>

namespace {

// A clip made by our own encoder from lavfi sources; empty string on failure (the encoder's
// message goes to the test log).
QString MakeClip(const TestDir& dir, const QString& name, const TestClipRecipe& recipe) {
  const QString path = dir.file(name);
  const QString err = MakeTestClip(path, recipe);
  if (!err.isEmpty()) {
    ADD_FAILURE() << name.toStdString() << ": " << err.toStdString();
    return {};
  }
  return path;
}

// 320x240 at 25 fps with stereo 44.1 kHz sound, H.264 with a key frame every 10 frames so seeks
// have to decode forward from an earlier key frame, and AAC.
TestClipRecipe AvClip(double seconds, const QString& extra = {}) {
  TestClipRecipe s;
  s.seconds = seconds;
  s.videoCodec = "libx264";
  s.audioCodec = "aac";
  s.extraOptions = "-g 10 -b:v 300k -b:a 96k " + extra;
  return s;
}

// The reader of the information text the file list and the information dialog use: the value is
// what follows `label` up to the first of `ends`, looked for only among the `window` characters
// that begin with the label; without an end there, the rest of the window.
QString ValueAfter(const QString& text, const QString& label, const QString& ends, int window = 51) {
  const int at = text.indexOf(label);
  if (at < 0) return {};
  const QString span = text.mid(at, window);
  int end = span.size();
  for (QChar c : ends) {
    const int e = span.indexOf(c, label.size());
    if (e >= 0 && e < end) end = e;
  }
  return span.mid(label.size(), end - label.size());
}

struct Parsed {
  QString duration12, sizeText, videoCodec, audioCodec, kbps, fileName;
};

Parsed ParseInfo(const QString& text) {
  Parsed p;
  const int at = text.indexOf("Duration: ");
  if (at >= 0) p.duration12 = text.mid(at + 10, 12);
  p.sizeText = ValueAfter(text, "File Size: ", "\r").toUpper();
  p.videoCodec = ValueAfter(text, "Video: ", ",").section(' ', 0, 0);
  p.audioCodec = ValueAfter(text, "Audio: ", ",").section(' ', 0, 0);
  const QString br = ValueAfter(text, "bitrate: ", "\r");
  p.kbps = br.isEmpty() ? QString() : br.left(br.size() - 4).trimmed();
  p.fileName = ValueAfter(text, "File Name: ", ",\r", 256);
  return p;
}

QRgb PixelAt(const QImage& img, int x, int y) {
  return img.pixel(x, y);
}

}  // namespace

TEST(Decoder, LavfiGraphOpensWithForcedFormatAndReportsItsStream) {
  TFFDecoder dec;
  ASSERT_TRUE(dec.LoadFile("testsrc2=size=320x240:rate=25:duration=1", "lavfi"))
      << dec.LastError().toStdString();
  EXPECT_EQ(dec.ForcedFormat(), "lavfi");
  TFFDecoder::VideoStreamInfo v;
  ASSERT_TRUE(dec.GetVideoStreamInfo(v));
  EXPECT_EQ(v.Width, 320);
  EXPECT_EQ(v.Height, 240);
  EXPECT_EQ(double(v.FrameRateNum) / v.FrameRateDen, 25.0);
  TFFDecoder::AudioStreamInfo a;
  EXPECT_FALSE(dec.GetAudioStreamInfo(a));
  EXPECT_EQ(a.BitRate, -1);
  EXPECT_EQ(a.Channels, -1);
  EXPECT_EQ(a.SampleRate, -1);
  EXPECT_LT(dec.FrameTime(), 0);
  QImage img;
  EXPECT_FALSE(dec.CopyToBitmap(img));
}

TEST(Decoder, CopiesFramesAsRgb32WithTheRightChannelOrder) {
  struct Case {
    const char* colour;
    QRgb expected;
  };
  const Case cases[] = {{"red", qRgb(255, 0, 0)},
                        {"lime", qRgb(0, 255, 0)},
                        {"blue", qRgb(0, 0, 255)},
                        {"white", qRgb(255, 255, 255)},
                        {"black", qRgb(0, 0, 0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    TFFDecoder dec;
    ASSERT_TRUE(dec.LoadFile(QString("color=c=%1:size=64x48:rate=25:duration=0.2").arg(c.colour), "lavfi"));
    ASSERT_TRUE(dec.Decode());
    QImage img;
    ASSERT_TRUE(dec.CopyToBitmap(img));
    EXPECT_EQ(img.format(), QImage::Format_RGB32);
    EXPECT_EQ(img.size(), QSize(64, 48));
    const QRgb p = PixelAt(img, 32, 24);
    EXPECT_NEAR(qRed(p), qRed(c.expected), 3);
    EXPECT_NEAR(qGreen(p), qGreen(c.expected), 3);
    EXPECT_NEAR(qBlue(p), qBlue(c.expected), 3);
  }
}

// The scaled copy keeps each part of the picture in its place: a frame red on the left half and
// blue on the right, shrunk and stretched.
TEST(Decoder, ScaledCopiesKeepThePictureInPlace) {
  TFFDecoder dec;
  ASSERT_TRUE(
      dec.LoadFile("color=c=red:size=64x48:rate=25:duration=0.2[a];"
                   "color=c=blue:size=64x48:rate=25:duration=0.2[b];[a][b]hstack",
                   "lavfi"))
      << dec.LastError().toStdString();
  ASSERT_TRUE(dec.Decode());
  EXPECT_EQ(dec.FrameSize(), QSize(128, 48));
  for (QSize size : {QSize(17, 9), QSize(4, 2), QSize(301, 61)}) {
    SCOPED_TRACE(size.width());
    QImage img;
    ASSERT_TRUE(dec.CopyToBitmap(img, size));
    ASSERT_EQ(img.size(), size);
    for (int y : {0, size.height() - 1}) {
      const QRgb left = img.pixel(0, y), right = img.pixel(size.width() - 1, y);
      EXPECT_GT(qRed(left), 240);
      EXPECT_LT(qBlue(left), 15);
      EXPECT_GT(qBlue(right), 240);
      EXPECT_LT(qRed(right), 15);
    }
  }
}

// A picture is turned into RGB by its matrix and range tags, the way the run reads it: one colour
// written in each matrix and range comes back the same.
TEST(Decoder, ReadsEachMatrixAndRangeAsTagged) {
  struct Case {
    const char* matrix;  // the scaler's name and the tag's
    const char* range;
  };
  const Case cases[] = {{"smpte170m", "tv"}, {"bt709", "tv"},     {"bt709", "pc"},
                        {"bt2020nc", "tv"},  {"smpte240m", "tv"}, {"fcc", "pc"}};
  const QColor colour(200, 60, 30);
  TestDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.matrix << " " << c.range);
    TestClipRecipe recipe;
    recipe.width = 64;
    recipe.height = 48;
    recipe.seconds = 0.12;
    recipe.withAudio = false;
    recipe.videoSource = QStringLiteral("color=c=0xC83C1E");
    recipe.sourceFormat = QStringLiteral("rgb24");
    recipe.videoCodec = QStringLiteral("ffv1");
    const QString scalerMatrix = QString(c.matrix) == "bt2020nc" ? "bt2020" : c.matrix;
    recipe.extraOptions = QStringLiteral(
                              " -vf scale=out_color_matrix=%1:out_range=%2 -pix_fmt yuv444p"
                              " -colorspace %3 -color_range %2")
                              .arg(scalerMatrix, c.range, c.matrix);
    const QString file = MakeClip(dir, QStringLiteral("%1_%2.mkv").arg(c.matrix, c.range), recipe);
    ASSERT_FALSE(file.isEmpty());
    ASSERT_EQ(ProbeMedia(file).colour.value(0), c.matrix);
    TFFDecoder dec;
    ASSERT_TRUE(dec.LoadFile(file)) << dec.LastError().toStdString();
    ASSERT_TRUE(dec.Decode());
    QImage img;
    ASSERT_TRUE(dec.CopyToBitmap(img));
    const QRgb p = PixelAt(img, 32, 24);
    EXPECT_NEAR(qRed(p), colour.red(), 3);
    EXPECT_NEAR(qGreen(p), colour.green(), 3);
    EXPECT_NEAR(qBlue(p), colour.blue(), 3);
  }
}

// A "J" format is the full range by its name: frames that carry no range tag (a filter graph's
// format=yuvj420p leaves it out) are read in the full range all the same, frame after frame.
TEST(Decoder, ReadsUntaggedFullRangeFormatsInTheFullRange) {
  const char* const graphs[] = {"format=yuvj420p", "format=yuvj422p", "format=yuvj444p", "format=yuvj440p"};
  const QColor colour(200, 60, 30);
  for (const char* tail : graphs) {
    SCOPED_TRACE(tail);
    TFFDecoder dec;
    const QString graph = QStringLiteral("color=c=0xC83C1E:size=66x50:rate=25:duration=0.2,") + tail;
    ASSERT_TRUE(dec.LoadFile(graph, "lavfi")) << dec.LastError().toStdString();
    for (int frame = 0; frame < 3; ++frame) {
      ASSERT_TRUE(dec.Decode()) << frame;
      QImage img;
      ASSERT_TRUE(dec.CopyToBitmap(img));
      const QRgb p = PixelAt(img, 33, 25);
      EXPECT_NEAR(qRed(p), colour.red(), 3) << frame;
      EXPECT_NEAR(qGreen(p), colour.green(), 3) << frame;
      EXPECT_NEAR(qBlue(p), colour.blue(), 3) << frame;
    }
  }
}

TEST(Decoder, DecodesEveryFrameInOrderThenEndsAndSeekRestarts) {
  TFFDecoder dec;
  ASSERT_TRUE(dec.LoadFile("testsrc2=size=160x120:rate=25:duration=1", "lavfi"));
  int count = 0;
  int64_t last = -1;
  while (dec.Decode()) {
    EXPECT_EQ(dec.FrameTime(), count * 40000);
    EXPECT_GT(dec.FrameTime(), last);
    last = dec.FrameTime();
    ++count;
  }
  EXPECT_EQ(count, 25);
  EXPECT_TRUE(dec.EndOfFile());
  EXPECT_FALSE(dec.Decode());
  // The previews loop by seeking after the end; an unseekable graph must play again too.
  ASSERT_TRUE(dec.Seek(0));
  EXPECT_FALSE(dec.EndOfFile());
  ASSERT_TRUE(dec.Decode());
  EXPECT_EQ(dec.FrameTime(), 0);
  ASSERT_TRUE(dec.Seek(520000));
  ASSERT_TRUE(dec.Decode());
  EXPECT_EQ(dec.FrameTime(), 520000);
}

TEST(Decoder, SeekLandsOnTheFrameAtOrJustBeforeTheTarget) {
  TestDir dir;
  const QString clip = MakeClip(dir, "clip.mp4", AvClip(2));
  ASSERT_FALSE(clip.isEmpty());
  TFFDecoder dec;
  ASSERT_TRUE(dec.LoadFile(clip)) << dec.LastError().toStdString();
  // Forward, backward, onto a key frame, between frames, and past the end (the last frame).
  const struct {
    int64_t target, expected;
  } cases[] = {{1000000, 1000000}, {200000, 200000},   {410000, 400000}, {0, 0},
               {1930000, 1920000}, {5000000, 1960000}, {790000, 760000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    ASSERT_TRUE(dec.Seek(c.target));
    ASSERT_TRUE(dec.Decode());
    EXPECT_EQ(dec.FrameTime(), c.expected);
    QImage img;
    EXPECT_TRUE(dec.CopyToBitmap(img));
  }
  // After running off the end, a seek brings frames back.
  while (dec.Decode()) {
  }
  EXPECT_TRUE(dec.EndOfFile());
  ASSERT_TRUE(dec.Seek(100000));
  EXPECT_TRUE(dec.Decode());
  EXPECT_EQ(dec.FrameTime(), 80000);
}

// A seek decodes forward from the key frame before the target and leaves out the pictures on the
// way that nothing refers to: what it lands on must be the very picture the straight decode gives,
// with B-frames (libx264's pyramid) and a long group of pictures, at an awkward size.
TEST(Decoder, SeekGivesTheSamePictureAsDecodingStraightThrough) {
  TestDir dir;
  TestClipRecipe r;
  r.width = 202;
  r.height = 114;
  r.seconds = 2.6;
  r.withAudio = false;
  r.videoCodec = "libx264";
  r.extraOptions = "-g 50 -bf 3 -b:v 400k";
  const QString clip = MakeClip(dir, "bframes.mp4", r);
  ASSERT_FALSE(clip.isEmpty());
  TFFDecoder dec;
  ASSERT_TRUE(dec.LoadFile(clip)) << dec.LastError().toStdString();
  std::map<int64_t, QImage> straight;
  while (dec.Decode()) {
    QImage img;
    ASSERT_TRUE(dec.CopyToBitmap(img));
    straight[dec.FrameTime()] = img.copy();
  }
  ASSERT_EQ(straight.size(), 65u);
  const int64_t last = straight.rbegin()->first;
  // Just after each key frame, deep into a group, onto its last frame, backwards, between frames,
  // and past the end.
  const int64_t targets[] = {1960000, 80000, 1160000, 2040000, 2480000, 600000, 1990000, 9000000, 40000};
  for (int64_t target : targets) {
    SCOPED_TRACE(target);
    ASSERT_TRUE(dec.Seek(target));
    ASSERT_TRUE(dec.Decode());
    auto it = straight.upper_bound(std::min(target, last));
    ASSERT_NE(it, straight.begin());
    --it;
    EXPECT_EQ(dec.FrameTime(), it->first);
    QImage img;
    ASSERT_TRUE(dec.CopyToBitmap(img));
    EXPECT_TRUE(img == it->second) << "the picture differs from the straight decode";
    // The frames after it follow in order, whole.
    ASSERT_TRUE(dec.Decode() || it->first == last);
    if (it->first != last) {
      auto next = std::next(it);
      EXPECT_EQ(dec.FrameTime(), next->first);
      ASSERT_TRUE(dec.CopyToBitmap(img));
      EXPECT_TRUE(img == next->second);
    }
  }
}

namespace {

// 176x144 mpeg4 video for 3 s and no sound.
TestClipRecipe SilentMpeg4() {
  TestClipRecipe s;
  s.width = 176;
  s.height = 144;
  s.seconds = 3;
  s.withAudio = false;
  s.videoCodec = "mpeg4";
  s.extraOptions = "-b:v 200k";
  return s;
}

}  // namespace

TEST(Decoder, InformationTextParsesBackToTheProbedFacts) {
  TestDir dir;
  struct Case {
    QString name;
    TestClipRecipe recipe;
    QString videoCodec, audioCodec, duration12;
    int channels;
  };
  const Case cases[] = {
      {"with sound.mp4", AvClip(2), "h264", "aac", "00:00:02.", 2},
      {"silent.avi", SilentMpeg4(), "mpeg4", "", "00:00:03.000", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const QString clip = MakeClip(dir, c.name, c.recipe);
    ASSERT_FALSE(clip.isEmpty());
    TFFDecoder dec;
    ASSERT_TRUE(dec.LoadFile(clip));
    ASSERT_TRUE(dec.Decode());
    const QString text = dec.FileInfoText();
    ASSERT_TRUE(text.endsWith('\r'));
    EXPECT_FALSE(text.contains('\n'));
    const Parsed p = ParseInfo(text);
    EXPECT_TRUE(p.duration12.startsWith(c.duration12)) << p.duration12.toStdString();
    EXPECT_EQ(p.duration12.size(), 12);
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$").match(p.duration12).hasMatch());
    const int64_t dur = dec.GetFileStreamInfo();
    EXPECT_EQ(p.duration12,
              QString::asprintf("%.2d:%.2d:%.2d.%.3d", int(dur / 3600000000), int(dur / 60000000 % 60),
                                int(dur / 1000000 % 60), int(dur / 1000 % 1000)));
    EXPECT_EQ(p.videoCodec, c.videoCodec);
    EXPECT_EQ(p.audioCodec, c.audioCodec);
    EXPECT_EQ(p.fileName, clip);
    // The size text must be a number and a unit, consistent with the file on disk.
    const QRegularExpressionMatch m = QRegularExpression("^(\\d+\\.\\d\\d) (KB|MB|GB)$").match(p.sizeText);
    ASSERT_TRUE(m.hasMatch()) << p.sizeText.toStdString();
    const double unit = m.captured(2) == "KB" ? 1024.0 : m.captured(2) == "MB" ? 1048576.0 : 1073741824.0;
    EXPECT_NEAR(m.captured(1).toDouble() * unit, QFileInfo(clip).size(), unit / 100);
    bool ok = false;
    const int kbps = p.kbps.toInt(&ok);
    ASSERT_TRUE(ok) << p.kbps.toStdString();
    EXPECT_NEAR(kbps, QFileInfo(clip).size() * 8 / 1000.0 / (dur / 1e6), 30);
    TFFDecoder::AudioStreamInfo a;
    dec.GetAudioStreamInfo(a);
    EXPECT_EQ(a.Channels, c.channels);
    if (c.channels > 0) {
      EXPECT_EQ(a.SampleRate, 44100);
      EXPECT_NEAR(double(a.BitRate), 96000, 15000);
    }
    TFFDecoder::VideoStreamInfo v;
    ASSERT_TRUE(dec.GetVideoStreamInfo(v));
    // The stream's own rate is part of the whole file's.
    EXPECT_GT(v.BitRate, 50000);
    EXPECT_LE(v.BitRate / 1000, kbps + 5);
  }
}

TEST(Decoder, StillPictureReportsOneFrameOfDuration) {
  TestDir dir;
  for (const char* ext : {"jpg", "png", "bmp"}) {
    SCOPED_TRACE(ext);
    const QString pic = dir.file(QString("still.%1").arg(ext));
    EnsureTestApp();  // the JPEG writer is a plugin
    QImage red(64, 48, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(pic));
    TFFDecoder dec;
    ASSERT_TRUE(dec.LoadFile(pic));
    EXPECT_TRUE(dec.Decode());
    EXPECT_EQ(ParseInfo(dec.FileInfoText()).duration12, "00:00:00.040");
  }
}

TEST(Decoder, BadInputFailsCleanly) {
  TestDir dir;
  const QString good = MakeClip(dir, "good.mp4", AvClip(1));
  ASSERT_FALSE(good.isEmpty());
  QFile f(good);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  auto write = [&](const QString& name, const QByteArray& data) {
    QFile out(dir.file(name));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(data);
    return out.fileName();
  };
  QDir(dir.path()).mkdir("folder.mp4");
  TestClipRecipe tone;
  tone.seconds = 0.5;
  tone.withVideo = false;
  tone.channels = 1;
  const QString audioOnly = MakeClip(dir, "tone.wav", tone);
  ASSERT_FALSE(audioOnly.isEmpty());
  const MediaProbe toneFacts = ProbeMedia(audioOnly, false);
  ASSERT_EQ(toneFacts.audioCodec, "pcm_s16le") << "a sound file, not a broken one";
  ASSERT_TRUE(toneFacts.videoCodec.isEmpty());
  const QString cases[] = {
      dir.file("missing.mp4"),
      write("empty.mp4", {}),
      write("notes.mp4", QByteArray("This is not a video at all.\n").repeated(50)),
      write("truncated.mp4", bytes.left(bytes.size() / 2)),
      write("header-only.mp4", bytes.left(64)),
      dir.file("folder.mp4"),
      audioOnly,
      "",
  };
  for (const QString& name : cases) {
    SCOPED_TRACE(name.toStdString());
    TFFDecoder dec;
    EXPECT_FALSE(dec.LoadFile(name));
    EXPECT_FALSE(dec.LastError().isEmpty());
    EXPECT_FALSE(dec.IsOpen());
    EXPECT_FALSE(dec.Decode());
    EXPECT_TRUE(dec.FileInfoText().isEmpty());
    EXPECT_EQ(dec.GetFileStreamInfo(), 0);
  }
  TFFDecoder dec;
  EXPECT_FALSE(dec.LoadFile("nosuchsource=x", "lavfi"));
  EXPECT_FALSE(dec.LoadFile("x", "no-such-format"));
  // The input is never written.
  QFile again(good);
  ASSERT_TRUE(again.open(QIODevice::ReadOnly));
  EXPECT_EQ(again.readAll(), bytes);
}

TEST(Decoder, CorruptDataMidStreamStopsWithoutCrashing) {
  TestDir dir;
  // The index up front, so cutting the tail leaves a file that still opens. The muxer's own
  // options are taken only with the format named.
  TestClipRecipe faststart = AvClip(2, "-movflags +faststart");
  faststart.format = "mp4";
  const QString good = MakeClip(dir, "good.mp4", faststart);
  ASSERT_FALSE(good.isEmpty());
  QFile f(good);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray bytes = f.readAll();
  // Truncated after the index, and a run of garbage in the middle of the media data.
  QByteArray garbled = bytes;
  for (int i = bytes.size() / 3; i < bytes.size() / 3 + 4000; ++i) garbled[i] = char(std::rand());
  for (const QByteArray& data : {bytes.left(bytes.size() * 2 / 3), garbled}) {
    QFile out(dir.file("damaged.mp4"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(data);
    out.close();
    TFFDecoder dec;
    ASSERT_TRUE(dec.LoadFile(out.fileName()));
    int frames = 0;
    while (dec.Decode() && frames < 1000) ++frames;
    EXPECT_GT(frames, 5);
    EXPECT_TRUE(dec.EndOfFile());
    EXPECT_TRUE(dec.Seek(0));
    EXPECT_TRUE(dec.Decode());
  }
}
