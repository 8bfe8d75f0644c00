/*
 * Checks that the video filter chains BuildOutputOptions writes for padded and scaled outputs are
 * accepted by libavfilter, and that they produce the expected frame size. configure builds a real
 * buffer, chain and buffersink graph for the input size and reads the size at the sink.
 * pictureAspect takes the pad numbers out of a chain and works out how wide the input picture
 * appears once the padded frame is stretched to the output. The first test runs both over a table
 * of formats, norms and sizes, and the second checks the bar height for PAL VCD.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/pixdesc.h>
}

#include "media/AvHandles.h"
#include "output/OptionBuilder.h"
#include "output/OutputTestUtil.h"

namespace {

// The width and height are filled only when ok is true; on failure, error holds libavfilter's text
// for the first failing code.
struct ChainResult {
  bool ok = false;
  int width = 0;
  int height = 0;
  QString error;
};

// Configures "buffer -> chain -> buffersink" for a yuv420p input of the given size, the way the
// engine does, and reports the size that comes out.
ChainResult configure(const QString& chain, int width, int height) {
  ChainResult r;
  av::FilterGraph graph(avfilter_graph_alloc());
  AVFilterContext* src = nullptr;
  AVFilterContext* sink = nullptr;
  // The pixel format goes in as its numeric enum value. The time base is 1/25 and the pixels are
  // square, so the size at the sink depends only on the chain.
  const QByteArray args = QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=1/25:pixel_aspect=1/1")
                              .arg(width)
                              .arg(height)
                              .arg(int(AV_PIX_FMT_YUV420P))
                              .toLatin1();
  // Each later step runs only while err is still non-negative, so the reported error is the first
  // failing step's code.
  int err = avfilter_graph_create_filter(&src, avfilter_get_by_name("buffer"), "in", args.constData(),
                                         nullptr, graph.get());
  if (err >= 0)
    err = avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                       graph.get());
  // The names are seen from the chain's side. "outputs" is the source's open pad "in", which feeds
  // the chain's first input. "inputs" is the sink's pad "out", which the chain's last output
  // feeds. Both lists are freed right after parsing on every path.
  AVFilterInOut* outputs = avfilter_inout_alloc();
  AVFilterInOut* inputs = avfilter_inout_alloc();
  outputs->name = av_strdup("in");
  outputs->filter_ctx = src;
  inputs->name = av_strdup("out");
  inputs->filter_ctx = sink;
  if (err >= 0)
    err = avfilter_graph_parse_ptr(graph.get(), chain.toLatin1().constData(), &inputs, &outputs, nullptr);
  avfilter_inout_free(&inputs);
  avfilter_inout_free(&outputs);
  // Configuring settles formats and sizes across all links. Only after it succeeds are the sink's
  // width and height meaningful.
  if (err >= 0) err = avfilter_graph_config(graph.get(), nullptr);
  if (err < 0) {
    r.error = QString::fromStdString(av::ErrorText(err));
    return r;
  }
  r.ok = true;
  r.width = av_buffersink_get_w(sink);
  r.height = av_buffersink_get_h(sink);
  return r;
}

// The picture's width/height after "pad,scale" (the padded frame is stretched to the output).
double pictureAspect(const QString& chain, int iw, int ih, int ow, int oh) {
  // The regex captures the pad's width and height, then its x and y offsets, which go unused. It
  // matches only a chain that starts with pad.
  static const QRegularExpression pad(QStringLiteral("^pad=(\\d+):(\\d+):(\\d+):(\\d+):black,"));
  const auto m = pad.match(chain);
  // Without a pad, the picture fills the whole output frame.
  if (!m.hasMatch()) return double(ow) / oh;
  const double pw = m.captured(1).toDouble(), ph = m.captured(2).toDouble();
  // The input covers iw/pw of the padded width and ih/ph of its height. Example: 640x480 padded to
  // 640x524 and scaled to 352x288 spans 352 by 480 × 288 / 524 ≈ 263.8, an aspect of about 1.334
  // against the input's 1.333.
  return (iw * ow / pw) / (ih * oh / ph);
}

TEST(FilterChains, FFmpegAcceptsEveryPadAndThePictureKeepsItsShape) {
  const struct {
    int format;
    int norm;          // -1: the format's own
    const char* size;  // nullptr: the format's own
    int width;
    int height;
    int outWidth;
    int outHeight;
  } cases[] = {
      {ofVCD, nmPAL, nullptr, 640, 480, 352, 288},
      {ofVCD, nmNTSC, nullptr, 1920, 1080, 352, 240},
      {ofVCD, nmPAL, nullptr, 480, 640, 352, 288},
      {ofDVD, nmPAL, nullptr, 720, 576, 720, 576},
      {ofDVD, nmNTSC, nullptr, 1280, 720, 720, 480},
      {ofDVD, nmNTSC, nullptr, 176, 144, 720, 480},
      {ofMPG, nmNTSC, "352x288 - cif", 1280, 720, 352, 288},
      {ofMPG, nmPAL, "1920x1080 - hd1080", 720, 576, 1920, 1080},
      {ofAVI, -1, "1280x720 - hd720", 641, 361, 1280, 720},
      {ofAVI, -1, "128x96 - sqcif", 100, 100, 128, 96},
      {ofAVI, -1, "7680x4800 - whuxga", 1920, 1080, 7680, 4800},
      {of3GP, -1, "176x144 - qcif", 1920, 1080, 176, 144},
      {of3GP, -1, "704x576 - 4cif", 360, 640, 704, 576},
  };
  for (const auto& c : cases) {
    OutputChoices choices = ChoicesFor(c.format);
    if (c.norm >= 0) choices.Norm = c.norm;
    if (c.size) choices.FrameSize = FindItem(FrameSizeItems(c.format), QString::fromLatin1(c.size));
    OutputSource source = AviSource();
    source.Width = c.width;
    source.Height = c.height;
    // Passing true makes the video encoded rather than copied. So a chain is written even where
    // the sizes already match, as in the 720x576 DVD case.
    const BuiltOptions built = BuildOutputOptions(choices, source, true, {}, TestEnvironment());
    ASSERT_TRUE(built.Ok) << built.Error.toStdString();
    const QString what = QStringLiteral("%1 %2x%3: %4")
                             .arg(FormatToken(c.format))
                             .arg(c.width)
                             .arg(c.height)
                             .arg(built.Filters);
    ASSERT_FALSE(built.Filters.isEmpty()) << what.toStdString();
    // The same chain must appear quoted after -vf in the option string, so the chain tested here
    // is the one the encoder receives.
    EXPECT_TRUE(built.Output.Options.contains(QStringLiteral("-vf \"%1\"").arg(built.Filters)));
    const ChainResult r = configure(built.Filters, c.width, c.height);
    ASSERT_TRUE(r.ok) << what.toStdString() << " " << r.error.toStdString();
    EXPECT_EQ(r.width, c.outWidth) << what.toStdString();
    EXPECT_EQ(r.height, c.outHeight) << what.toStdString();
    // Shown at the written aspect (the output frame's own proportions), the picture keeps the
    // input's proportions within a pixel's rounding.
    const double shown = pictureAspect(built.Filters, c.width, c.height, c.outWidth, c.outHeight);
    // Within 2%, which leaves room for the pad sizes being whole, rounded pixels.
    EXPECT_NEAR(shown / (double(c.width) / c.height), 1.0, 0.02) << what.toStdString();
  }
}

TEST(FilterChains, PalVcdBarsAreTwelveTargetPixels) {
  OutputChoices choices = ChoicesFor(ofVCD);
  choices.Norm = nmPAL;
  const BuiltOptions built = BuildOutputOptions(choices, AviSource(), false, {}, TestEnvironment());
  ASSERT_TRUE(built.Ok);
  EXPECT_TRUE(built.Output.Options.contains(" -target pal-vcd"));
  // The pad height is captured first and the top offset second; for 640x480 these are 524 and 22.
  static const QRegularExpression pad(QStringLiteral("^pad=640:(\\d+):0:(\\d+):black,scale=352:288$"));
  const auto m = pad.match(built.Filters);
  ASSERT_TRUE(m.hasMatch()) << built.Filters.toStdString();
  // The bar is the top offset scaled to the 288-line target. For example, 22 × 288 / 524 ≈ 12.09,
  // which rounds to 12.
  const double bar = m.captured(2).toDouble() * 288.0 / m.captured(1).toDouble();
  EXPECT_EQ(qRound(bar), 12);
}

}  // namespace
