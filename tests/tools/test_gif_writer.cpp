// The GIF encoder against two independent decoders: Qt's GIF reader (which the picture layer and
// the image library use) and libavcodec's GIF decoder behind the GIF demuxer.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "GifWriter.h"
#include "layers/PictureReader.h"
#include "media/AvHandles.h"
#include "support/TestSupport.h"

namespace {

// A w x h picture of up to `colours` distinct opaque colours scattered by seed; with holes,
// every seventh pixel (and one with alpha 127) is see-through and one has alpha 128.
QImage Pattern(int w, int h, int colours, uint32_t seed, bool holes) {
  // Format_ARGB32 keeps colours unpremultiplied, so the alpha 127 and 128 pixels below keep their
  // exact red, green and blue for the comparison later.
  QImage image(w, h, QImage::Format_ARGB32);
  // The state is derived from the seed alone, so a seed always yields the same picture; each frame
  // in a test uses its own seed and so gets its own picture.
  uint32_t state = seed * 2654435761u + 1;
  // A xorshift step: three shift-and-xor mixes of the 32-bit state.
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The colour number lies in 0..colours-1, so with colours 1 every opaque pixel gets colour
      // number 0.
      const uint32_t c = next() % uint32_t(colours);
      // Spread the colour numbers over the cube so that they stay distinct.
      QRgb rgb = qRgb(int(c * 37 % 256), int(c * 101 % 253), int((c * 7 + c / 3) % 251));
      // The test uses the pixel's row-major index: in a 2 x 2 picture index 3 is pixel (1,1). Its
      // alpha is next() % 127, which is 0..126 and so always under the 128 cut-off.
      if (holes && (x + y * w) % 7 == 3) rgb = qRgba(0, 200, 0, int(next() % 127));
      image.setPixel(x, y, rgb);
    }
  }
  // These writes replace whatever the loop put at the first and last pixels, so each picture with
  // holes checks both sides of the cut-off.
  if (holes && w * h > 2) {
    image.setPixel(w - 1, h - 1, qRgba(10, 20, 30, 127));  // just below the threshold
    image.setPixel(0, 0, qRgba(200, 100, 50, 128));        // just at it: opaque
  }
  return image;
}

// What a GIF can hold of a source picture: alpha below 128 becomes a transparent pixel (compared
// as alpha 0 only), any other pixel keeps its colour, opaque.
void ExpectSamePicture(const QImage& decodedAny, const QImage& source, const char* decoder, int frame) {
  // Both decoders hand back their own formats; converting to ARGB32 lets every pixel be compared
  // as one QRgb.
  const QImage decoded = decodedAny.convertToFormat(QImage::Format_ARGB32);
  // A size mismatch ends only this helper; the caller goes on to its next frame.
  ASSERT_EQ(decoded.size(), source.size()) << decoder << " frame " << frame;
  int wrong = 0;
  // Checking stops after five wrong pixels, which keeps a failing case's output short.
  for (int y = 0; y < source.height() && wrong < 5; ++y) {
    for (int x = 0; x < source.width() && wrong < 5; ++x) {
      const QRgb s = source.pixel(x, y), d = decoded.pixel(x, y);
      // A transparent source pixel only needs decoded alpha 0, whatever its colour. Any other
      // pixel must match exactly with alpha forced to 255: qRgba(200,100,50,128) must come back as
      // qRgb(200,100,50).
      const bool same = qAlpha(s) < 128 ? qAlpha(d) == 0 : (d == (s | 0xFF000000u));
      if (!same) {
        ++wrong;
        ADD_FAILURE() << decoder << " frame " << frame << " pixel " << x << "," << y << ": " << std::hex << d
                      << " for " << s;
      }
    }
  }
}

// The two vectors run in parallel, holding one entry per decoded frame in decoding order.
struct FfmpegFrames {
  std::vector<QImage> pictures;
  std::vector<int64_t> durationsCs;
};

// Any open, probe or codec failure returns what was gathered so far, often nothing, so the
// caller's frame-count assertion reports it.
FfmpegFrames DecodeWithFfmpeg(const QString& path) {
  FfmpegFrames out;
  AVFormatContext* raw = nullptr;
  // The GIF demuxer is named explicitly instead of being guessed from the file's contents.
  const AVInputFormat* gif = av_find_input_format("gif");
  if (avformat_open_input(&raw, QFile::encodeName(path).constData(), gif, nullptr) < 0) return out;
  av::InputContext input(raw);
  if (avformat_find_stream_info(input.get(), nullptr) < 0 || input->nb_streams < 1) return out;
  AVStream* stream = input->streams[0];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  av::CodecContext decoder(avcodec_alloc_context3(codec));
  if (!codec || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0)
    return out;
  av::Packet packet = av::MakePacket();
  av::Frame frame = av::MakeFrame();
  // Takes every frame the decoder has ready. avcodec_receive_frame stops returning 0 once it needs
  // more input or has been fully flushed.
  auto drain = [&] {
    while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
      // AV_PIX_FMT_RGB32 is packed in native word order, the same layout as QImage::Format_ARGB32,
      // so rows can be copied byte for byte.
      EXPECT_EQ(frame->format, AV_PIX_FMT_RGB32);
      QImage image(frame->width, frame->height, QImage::Format_ARGB32);
      // Rows are copied one at a time because linesize may include padding past width * 4 bytes.
      for (int y = 0; y < frame->height; ++y)
        std::memcpy(image.scanLine(y), frame->data[0] + std::ptrdiff_t(y) * frame->linesize[0],
                    size_t(frame->width) * 4);
      out.pictures.push_back(image);
      // The duration is converted from the stream's time base to centiseconds: with a 1/1000 base,
      // 70 becomes 7.
      out.durationsCs.push_back(av_rescale_q(frame->pkt_duration, stream->time_base, AVRational{1, 100}));
      // The frame is released so the next receive can reuse it.
      av_frame_unref(frame.get());
    }
  };
  // A packet the decoder rejects is skipped rather than ending the read. It is still unreferenced
  // afterwards.
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    if (avcodec_send_packet(decoder.get(), packet.get()) >= 0) drain();
    av_packet_unref(packet.get());
  }
  // A null packet starts draining, so frames the decoder still holds come out in the final drain.
  avcodec_send_packet(decoder.get(), nullptr);
  drain();
  return out;
}

struct RoundTripCase {
  int width, height, colours, frames;
  bool holes;
};

class GifRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(GifRoundTrip, BothDecodersReadBackEveryPixelAndDelay) {
  const RoundTripCase c = GetParam();
  std::vector<GifFrame> frames;
  // Frame i is shown for 4 + 3i centiseconds (4, 7, 10, 13), so a swapped or shared delay would
  // show up.
  for (int i = 0; i < c.frames; ++i)
    frames.push_back({Pattern(c.width, c.height, c.colours, 11u + i, c.holes), 4 + 3 * i});
  const QByteArray bytes = GifWriter::EncodeGif(frames);
  ASSERT_FALSE(bytes.isEmpty());
  // A palette of at most 255 colours plus one transparent index fits the 256 entries a GIF colour
  // table can hold.
  ASSERT_LE(GifWriter::BuildPalette(frames).size(), 255u);

  // Qt's reader.
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer, "gif");
  ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
  // The image count is checked only when there are several frames.
  if (c.frames > 1) {
    EXPECT_EQ(reader.imageCount(), c.frames);
  }
  for (int i = 0; i < c.frames; ++i) {
    const QImage decoded = reader.read();
    ASSERT_FALSE(decoded.isNull()) << "Qt frame " << i << ": " << reader.errorString().toStdString();
    ExpectSamePicture(decoded, frames[size_t(i)].image, "Qt", i);
  }
  // A read past the last frame must give a null image.
  EXPECT_TRUE(reader.read().isNull()) << "no frame beyond the last";

  // The stored delays as our picture reader sees them.
  std::vector<int> delays;
  for (const GifFrame& f : frames) delays.push_back(f.delayCs);
  // The delays parsed from the bytes must equal the requested ones exactly and in order.
  EXPECT_EQ(PictureReader::GifDelaysCs(bytes), delays);

  // libavcodec.
  TestDir dir;
  // libavcodec is fed a file path here, so the encoded bytes go to a file in a test directory
  // first.
  const QString path = dir.file("round.gif");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  file.close();
  const FfmpegFrames ff = DecodeWithFfmpeg(path);
  // A count mismatch stops the test before the vectors are indexed.
  ASSERT_EQ(ff.pictures.size(), size_t(c.frames));
  for (int i = 0; i < c.frames; ++i) {
    ExpectSamePicture(ff.pictures[size_t(i)], frames[size_t(i)].image, "libavcodec", i);
    EXPECT_EQ(ff.durationsCs[size_t(i)], frames[size_t(i)].delayCs) << "frame " << i;
  }
}

// Sizes from one pixel to pictures whose codes fill the 4096-entry string table many times
// (which makes the encoder start new tables), palettes of 1..255 colours, with and without
// transparent pixels.
INSTANTIATE_TEST_SUITE_P(
    Pictures, GifRoundTrip,
    ::testing::Values(RoundTripCase{1, 1, 1, 1, false}, RoundTripCase{2, 2, 3, 1, true},
                      RoundTripCase{3, 1, 2, 2, false}, RoundTripCase{17, 5, 255, 1, false},
                      RoundTripCase{64, 64, 2, 3, true}, RoundTripCase{101, 37, 16, 2, false},
                      RoundTripCase{2, 300, 40, 1, true}, RoundTripCase{318, 240, 200, 2, true},
                      RoundTripCase{640, 2, 255, 1, false}, RoundTripCase{257, 129, 5, 4, true}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) {
      // For example {318, 240, 200, 2, true} is named "318x240_200colours_2frames_holes".
      const RoundTripCase& c = info.param;
      return std::to_string(c.width) + "x" + std::to_string(c.height) + "_" + std::to_string(c.colours) +
             "colours_" + std::to_string(c.frames) + "frames" + (c.holes ? "_holes" : "");
    });

TEST(GifWriter, LoopingExtensionTellsHowOftenToPlay) {
  std::vector<GifFrame> frames = {{Pattern(8, 8, 4, 1, false), 10}, {Pattern(8, 8, 4, 2, false), 10}};
  for (const int loops : {0, 3}) {
    QBuffer buffer;
    buffer.setData(GifWriter::EncodeGif(frames, loops));
    QImageReader reader(&buffer, "gif");
    ASSERT_TRUE(reader.canRead());
    // A loop count of 0 means play forever, which QImageReader reports as -1. A count of 3 is
    // reported as 3.
    EXPECT_EQ(reader.loopCount(), loops == 0 ? -1 : loops) << "loops " << loops;
  }
  // A single picture carries no looping extension.
  const QByteArray still = GifWriter::EncodeGif({{Pattern(8, 8, 4, 1, false), 0}});
  // "NETSCAPE2.0" identifies the looping application extension. A single picture must not carry
  // it, while two frames with the default loop count must.
  EXPECT_FALSE(still.contains("NETSCAPE2.0"));
  EXPECT_TRUE(GifWriter::EncodeGif(frames).contains("NETSCAPE2.0"));
}

TEST(GifWriter, StoredDelaysAreExactFromZeroToTheLargest) {
  std::vector<GifFrame> frames;
  // 65535 is the largest value the 16-bit delay field can store, and 0 and 1 test the lower end.
  const std::vector<int> delays = {0, 1, 2, 3, 100, 65535};
  for (size_t i = 0; i < delays.size(); ++i)
    frames.push_back({Pattern(5, 3, 6, uint32_t(i), false), delays[i]});
  EXPECT_EQ(PictureReader::GifDelaysCs(GifWriter::EncodeGif(frames)), delays);
}

TEST(GifWriter, ManyColoursAreReducedToCloseOnes) {
  // A smooth two-way gradient of 64 x 64 = 4096 colours.
  QImage gradient(64, 64, QImage::Format_ARGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) gradient.setPixel(x, y, qRgb(x * 4, y * 4, 255 - (x + y) * 2));
  const std::vector<GifFrame> frames = {{gradient, 0}};
  EXPECT_EQ(GifWriter::BuildPalette(frames).size(), 255u);
  QBuffer buffer;
  buffer.setData(GifWriter::EncodeGif(frames));
  QImageReader reader(&buffer, "gif");
  const QImage decoded = reader.read().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(decoded.size(), gradient.size());
  int worst = 0;
  double total = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const QRgb s = gradient.pixel(x, y), d = decoded.pixel(x, y);
      const int e = std::max(
          {std::abs(qRed(s) - qRed(d)), std::abs(qGreen(s) - qGreen(d)), std::abs(qBlue(s) - qBlue(d))});
      worst = std::max(worst, e);
      total += e;
    }
  }
  // The per-pixel error is the largest channel difference. The worst pixel may be off by 24 and
  // the average by 8.
  EXPECT_LE(worst, 24);
  EXPECT_LE(total / (64 * 64), 8.0);
}

TEST(GifWriter, RefusesWhatAGifCannotHold) {
  const QImage a = Pattern(4, 4, 3, 1, false), b = Pattern(5, 4, 3, 1, false);
  // Each of these must give empty bytes: no frames, frames of different sizes, a null picture, a
  // delay outside 0..65535, and a negative loop count.
  EXPECT_TRUE(GifWriter::EncodeGif({}).isEmpty());
  EXPECT_TRUE(GifWriter::EncodeGif({{a, 10}, {b, 10}}).isEmpty()) << "frames of different sizes";
  EXPECT_TRUE(GifWriter::EncodeGif({{QImage(), 10}}).isEmpty()) << "empty picture";
  EXPECT_TRUE(GifWriter::EncodeGif({{a, -1}}).isEmpty());
  EXPECT_TRUE(GifWriter::EncodeGif({{a, 65536}}).isEmpty());
  EXPECT_TRUE(GifWriter::EncodeGif({{a, 10}}, -1).isEmpty());
  TestDir dir;
  // WriteGif returns a non-empty error string on failure, and a failed write must leave no file
  // behind.
  EXPECT_FALSE(GifWriter::WriteGif(dir.file("x.gif"), {}).isEmpty());
  EXPECT_FALSE(QFile::exists(dir.file("x.gif")));
  EXPECT_FALSE(GifWriter::WriteGif(dir.file("missing/x.gif"), {{a, 10}}).isEmpty());
  EXPECT_TRUE(GifWriter::WriteGif(dir.file("y.gif"), {{a, 10}}).isEmpty());
  EXPECT_TRUE(QFile::exists(dir.file("y.gif")));
}

TEST(GifWriter, AllTransparentFramesStayTransparent) {
  QImage clear(9, 7, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  const std::vector<GifFrame> frames = {{clear, 5}, {clear, 5}};
  // With no opaque pixel the palette is empty, yet the encoder must still write two decodable,
  // fully transparent frames.
  EXPECT_TRUE(GifWriter::BuildPalette(frames).empty());
  QBuffer buffer;
  buffer.setData(GifWriter::EncodeGif(frames));
  QImageReader reader(&buffer, "gif");
  for (int i = 0; i < 2; ++i) {
    const QImage decoded = reader.read().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(decoded.size(), clear.size());
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x) EXPECT_EQ(qAlpha(decoded.pixel(x, y)), 0);
  }
}

}  // namespace
