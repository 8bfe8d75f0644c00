// The input's colour goes through a task: its matrix, primaries, transfer and range tags reach
// the output, and its colours come out as they went in, with or without drawing, whichever way
// the frame takes to the encoder.

#include "media/FFEncoder.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// How an input is written from the PAL 100 % colour bars (drawn in BT.601 studio range).
struct Input {
  const char* name;
  const char* file;
  int width, height;
  const char* options;    // our encoder's options that make it
  const char* lossless;   // output options that keep every sample of it
  const char* fourFour;   // output options that take it to 4:4:4 (the scaler's way)
  QStringList colour;     // its tags as decoded: matrix, primaries, transfer, range
  const char* fourRange;  // the range tag that the 4:4:4 output has
};

const Input kInputs[] = {
    {"BT.601 studio range",
     "601.mkv",
     320,
     240,
     " -c:v libx264 -qmin 0 -qmax 0 -pix_fmt yuv420p -colorspace smpte170m -color_primaries smpte170m"
     " -color_trc smpte170m -color_range tv",
     " -c:v libx264 -qmin 0 -qmax 0",
     " -c:v libx264 -qmin 0 -qmax 0 -pix_fmt yuv444p",
     {"smpte170m", "smpte170m", "smpte170m", "tv"},
     "tv"},
    {"BT.709 studio range",
     "709.mkv",
     320,
     240,
     " -c:v libx264 -qmin 0 -qmax 0 -vf scale=out_color_matrix=bt709:out_range=tv -pix_fmt yuv420p"
     " -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv",
     " -c:v libx264 -qmin 0 -qmax 0",
     " -c:v libx264 -qmin 0 -qmax 0 -pix_fmt yuv444p",
     {"bt709", "bt709", "bt709", "tv"},
     "tv"},
    // H.264 in the full range decodes to a "J" format: it stays full in 4:4:4 as the J one.
    {"BT.601 full range",
     "601full.mkv",
     320,
     240,
     " -c:v libx264 -qmin 0 -qmax 0 -vf scale=out_color_matrix=bt601:out_range=pc -pix_fmt yuv420p"
     " -colorspace bt470bg -color_primaries bt470bg -color_trc gamma28 -color_range pc",
     " -c:v libx264 -qmin 0 -qmax 0",
     " -c:v libx264 -qmin 0 -qmax 0 -pix_fmt yuvj444p",
     {"bt470bg", "bt470bg", "bt470bg", "pc"},
     "pc"},
    // FFV1 keeps odd sizes and the plain format, tagged full range; a change of format (to
    // 4:4:4) goes to the studio range, as the filter graph's scaler does.
    {"BT.709 full range at an odd size",
     "709full.mkv",
     317,
     179,
     " -c:v ffv1 -vf scale=out_color_matrix=bt709:out_range=pc -pix_fmt yuv420p"
     " -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range pc",
     " -c:v ffv1",
     " -c:v ffv1 -pix_fmt yuv444p",
     {"bt709", "bt709", "bt709", "pc"},
     "tv"},
    // MJPEG is the full range by its format.
    {"MJPEG",
     "mjpeg.avi",
     320,
     240,
     " -c:v mjpeg -q:v 2 -pix_fmt yuvj420p",
     " -c:v libx264 -qmin 0 -qmax 0",
     " -c:v libx264 -qmin 0 -qmax 0 -pix_fmt yuvj444p",
     {"bt470bg", "unknown", "unknown", "pc"},
     "pc"},
    {"untagged",
     "plain.mkv",
     320,
     240,
     " -c:v libx264 -qmin 0 -qmax 0 -pix_fmt yuv420p -colorspace unknown -color_primaries unknown"
     " -color_trc unknown -color_range unknown",
     " -c:v libx264 -qmin 0 -qmax 0",
     " -c:v libx264 -qmin 0 -qmax 0 -pix_fmt yuv444p",
     {"unknown", "unknown", "unknown", "unknown"},
     "tv"},
};

// The drawn patch and its colour.
const QColor kDrawn(200, 60, 30);
QRect Patch(int width, int height) {
  return {16, 16, width / 3, height / 3};
}

// Pixels whose 7x7 neighbourhood is one colour in the picture: away from the edges of the bars,
// where chroma subsampling mixes neighbours.
bool Flat(const QImage& img, int x, int y) {
  if (x < 3 || y < 3 || x + 3 >= img.width() || y + 3 >= img.height()) return false;
  const QRgb c = img.pixel(x, y);
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx) {
      const QRgb n = img.pixel(x + dx, y + dy);
      if (std::abs(qRed(n) - qRed(c)) > 1 || std::abs(qGreen(n) - qGreen(c)) > 1 ||
          std::abs(qBlue(n) - qBlue(c)) > 1)
        return false;
    }
  return true;
}

int Distance(QRgb a, QRgb b) {
  return std::max(
      {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

class EncoderColour : public ::testing::Test {
 protected:
  static inline TestDir* dir = nullptr;
  static void SetUpTestSuite() {
    EnsureTestApp();
    dir = new TestDir;
    for (const Input& in : kInputs) {
      TestClipRecipe recipe;
      recipe.width = in.width;
      recipe.height = in.height;
      recipe.seconds = 0.2;
      recipe.withAudio = false;
      recipe.videoSource = QStringLiteral("pal100bars");
      recipe.sourceFormat = QStringLiteral("yuv444p");
      recipe.extraOptions = in.options;
      ASSERT_EQ(MakeTestClip(dir->file(in.file), recipe), QString()) << in.name;
    }
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
};

}  // namespace

TEST_F(EncoderColour, TheInputsAreWhatTheyClaim) {
  for (const Input& in : kInputs) {
    const MediaProbe p = ProbeMedia(dir->file(in.file));
    ASSERT_EQ(p.error, QString()) << in.name;
    EXPECT_EQ(p.width, in.width) << in.name;
    EXPECT_EQ(p.colour, in.colour) << in.name;
  }
  // The same bars, read by their tags, show the same colours: the tags are the truth. (Up to the
  // rounding of converting the bars from one matrix to another when the inputs were made; read
  // with the wrong matrix or range they are 20 levels and more apart.)
  const QImage reference = DecodeVideoFrame(dir->file("601.mkv"), 2);
  for (const char* file : {"709.mkv", "601full.mkv", "mjpeg.avi"}) {
    const QImage img = DecodeVideoFrame(dir->file(file), 2);
    ASSERT_FALSE(img.isNull()) << file;
    int worst = 0;
    for (int y = 0; y < img.height(); y += 7)
      for (int x = 0; x < img.width(); x += 3)
        if (Flat(reference, x, y)) worst = std::max(worst, Distance(reference.pixel(x, y), img.pixel(x, y)));
    EXPECT_LE(worst, 6) << file;
  }
}

// Each input through an empty project (no drawing) and with a patch drawn, to the encoder's
// 4:2:0 (our kernel) and to 4:4:4 (libswscale): the output has the input's tags, and read by them
// its colours are the input's within 2 levels; the patch has the colour drawn.
TEST_F(EncoderColour, TagsAndColoursOfTheInputReachTheOutput) {
  struct Way {
    const char* name;
    bool draw;
    bool fourFour;
  };
  const Way ways[] = {
      {"empty project", false, false},
      {"empty project, 4:4:4", false, true},
      {"drawn, 4:2:0", true, false},
      {"drawn, 4:4:4", true, true},
  };
  int n = 0;
  for (const Input& in : kInputs) {
    const QString input = dir->file(in.file);
    const QImage before = DecodeVideoFrame(input, 2);
    ASSERT_FALSE(before.isNull()) << in.name;
    const QRect patch = Patch(in.width, in.height);
    for (const Way& way : ways) {
      SCOPED_TRACE(testing::Message() << in.name << ", " << way.name);
      TFFEncoder enc;
      enc.OnVideoInputHook = [&](VideoHookInfo& h) {
        QPainter p(h.Bitmap);
        p.fillRect(patch, kDrawn);
      };
      const QString out = dir->file(QStringLiteral("out%1.mkv").arg(n++));
      ASSERT_EQ(enc.AddTask(input), 0);
      TOutputOptions o;
      o.FileName = out;
      o.Options = way.fourFour ? in.fourFour : in.lossless;
      o.VideoInputHook = way.draw;
      ASSERT_EQ(enc.SetOutput(0, out, o), 0) << enc.LastError().toStdString();
      const EncoderRun run = RunEncoder(enc);
      ASSERT_EQ(run.terminates.size(), 2u);
      ASSERT_TRUE(run.terminates[0].Finished) << run.terminates[0].ExceptionMsg.toStdString();

      const MediaProbe p = ProbeMedia(out);
      ASSERT_EQ(p.error, QString());
      QStringList colour = in.colour;
      if (way.fourFour) colour[3] = in.fourRange;
      EXPECT_EQ(p.colour, colour);

      const QImage after = DecodeVideoFrame(out, 2);
      ASSERT_EQ(after.size(), before.size());
      int worstKept = 0, worstDrawn = 0, kept = 0, drawn = 0;
      for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
          const QRect inner = patch.adjusted(3, 3, -3, -3);
          if (way.draw && inner.contains(x, y)) {
            worstDrawn = std::max(worstDrawn, Distance(after.pixel(x, y), kDrawn.rgb()));
            ++drawn;
          } else if (!patch.adjusted(-3, -3, 3, 3).contains(x, y) && Flat(before, x, y)) {
            worstKept = std::max(worstKept, Distance(after.pixel(x, y), before.pixel(x, y)));
            ++kept;
          }
        }
      EXPECT_GT(kept, after.width() * after.height() / 3);
      EXPECT_LE(worstKept, 2);
      if (way.draw) {
        EXPECT_GT(drawn, 100);
        EXPECT_LE(worstDrawn, 2);
      }
    }
  }
}
