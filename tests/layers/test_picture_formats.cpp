// Picture formats Qt's image plugins lack, read through libavcodec: JPEG 2000, PCX and DCX,
// PSD, run-length Targa and the other signed formats. Every fixture is made here, with
// libavcodec's encoders or byte by byte, so each case knows the exact pixels it wrote.
#include "layers/AvPicture.h"
#include "layers/ImageLayer.h"
#include "layers/PictureReader.h"
#include "media/AvHandles.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The fixture: four flat blocks on a 19 x 13 picture (odd sizes catch row padding faults).
// Left top opaque red, right top opaque green, left bottom half-transparent blue, right
// bottom fully transparent yellow. Samples sit well inside the blocks, away from the edges a
// lossy code blurs.
constexpr int kW = 19, kH = 13;
struct Block {
  int x, y;  // sample point
  int r, g, b, a;
};
constexpr Block kBlocks[] = {{4, 3, 230, 20, 20, 255},
                             {14, 3, 20, 200, 40, 255},
                             {4, 10, 30, 40, 220, 128},
                             {14, 10, 250, 240, 10, 0}};

const Block& BlockAt(int x, int y) {
  return kBlocks[(y < 7 ? 0 : 2) + (x < 10 ? 0 : 1)];
}

QImage SourcePicture() {
  QImage image(kW, kH, QImage::Format_ARGB32);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const Block& b = BlockAt(x, y);
      image.setPixel(x, y, qRgba(b.r, b.g, b.b, b.a));
    }
  }
  return image;
}

// A channel composed over white the way the reader rounds it.
int OverWhite(int c, int a) {
  return (c * a + 255 * (255 - a) + 127) / 255;
}

// Encodes one frame with the named libavcodec encoder; empty when anything fails. A frame in
// AV_PIX_FMT_PAL8 gets the blocks as palette indices 0..3.
QByteArray Encode(const char* encoderName, AVPixelFormat format,
                  const std::vector<std::pair<const char*, const char*>>& options) {
  const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
  if (!codec) return {};
  av::CodecContext ctx(avcodec_alloc_context3(codec));
  ctx->width = kW;
  ctx->height = kH;
  ctx->pix_fmt = format;
  ctx->time_base = {1, 25};
  ctx->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
  AVDictionary* dict = nullptr;
  for (const auto& [k, v] : options) av_dict_set(&dict, k, v, 0);
  const int opened = avcodec_open2(ctx.get(), codec, &dict);
  av_dict_free(&dict);
  if (opened < 0) return {};

  av::Frame frame = av::MakeFrame();
  frame->width = kW;
  frame->height = kH;
  frame->format = format;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return {};
  if (format == AV_PIX_FMT_PAL8) {
    auto* palette = reinterpret_cast<uint32_t*>(frame->data[1]);
    std::memset(palette, 0, AVPALETTE_SIZE);
    for (int i = 0; i < 4; ++i)
      palette[i] = 0xFF000000u | uint32_t(kBlocks[i].r << 16 | kBlocks[i].g << 8 | kBlocks[i].b);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(&BlockAt(x, y) - kBlocks);
      }
    }
  } else {
    const QImage src = SourcePicture();
    const AVPixelFormat srcFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB;
    av::Sws sws(sws_getContext(kW, kH, srcFormat, kW, kH, format, SWS_POINT | SWS_ACCURATE_RND, nullptr,
                               nullptr, nullptr));
    if (!sws) return {};
    const uint8_t* srcData[4] = {src.constBits(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {static_cast<int>(src.bytesPerLine()), 0, 0, 0};
    sws_scale(sws.get(), srcData, srcStride, 0, kH, frame->data, frame->linesize);
  }
  av::Packet packet = av::MakePacket();
  if (avcodec_send_frame(ctx.get(), frame.get()) < 0) return {};
  avcodec_send_frame(ctx.get(), nullptr);
  if (avcodec_receive_packet(ctx.get(), packet.get()) < 0) return {};
  return QByteArray(reinterpret_cast<const char*>(packet->data), packet->size);
}

// PSD writing, big-endian throughout.
void Put16(QByteArray& out, int v) {
  out.append(char(v >> 8 & 0xFF));
  out.append(char(v & 0xFF));
}
void Put32(QByteArray& out, uint32_t v) {
  Put16(out, int(v >> 16));
  Put16(out, int(v & 0xFFFF));
}

// PackBits: runs of 3 or more repeat, the rest go out as literal stretches of up to 128.
QByteArray PackBits(const QByteArray& row) {
  QByteArray out;
  int i = 0;
  const int n = static_cast<int>(row.size());
  while (i < n) {
    int run = 1;
    while (i + run < n && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 3) {
      out.append(char(1 - run));
      out.append(row[i]);
      i += run;
      continue;
    }
    int lit = 0;
    while (i + lit < n && lit < 128) {
      if (i + lit + 2 < n && row[i + lit] == row[i + lit + 1] && row[i + lit] == row[i + lit + 2]) break;
      ++lit;
    }
    out.append(char(lit - 1));
    out.append(row.mid(i, lit));
    i += lit;
  }
  return out;
}

// A minimal PSD: header, empty colour mode data, resources and layer sections, then the merged
// image as planar channels (R, G, B, then alpha when channels is 4; grey alone when 1).
QByteArray WritePsd(int channels, bool rle) {
  QByteArray out("8BPS");
  Put16(out, 1);        // version
  out.append(6, '\0');  // reserved
  Put16(out, channels);
  Put32(out, kH);
  Put32(out, kW);
  Put16(out, 8);                      // bits per channel
  Put16(out, channels == 1 ? 1 : 3);  // grey or RGB
  Put32(out, 0);                      // colour mode data
  Put32(out, 0);                      // image resources
  Put32(out, 0);                      // layer and mask information
  Put16(out, rle ? 1 : 0);
  std::vector<QByteArray> rows;
  for (int c = 0; c < channels; ++c) {
    for (int y = 0; y < kH; ++y) {
      QByteArray row;
      for (int x = 0; x < kW; ++x) {
        const Block& b = BlockAt(x, y);
        const int grey = (b.r + b.g + b.b) / 3;
        const int v = channels == 1 ? grey : c == 0 ? b.r : c == 1 ? b.g : c == 2 ? b.b : b.a;
        row.append(char(v));
      }
      rows.push_back(rle ? PackBits(row) : row);
    }
  }
  if (rle) {
    for (const QByteArray& r : rows) Put16(out, static_cast<int>(r.size()));
  }
  for (const QByteArray& r : rows) out.append(r);
  return out;
}

// A DCX holding the given PCX pages, laid out as writers do: a 1024-entry offset table.
QByteArray WriteDcx(const std::vector<QByteArray>& pages) {
  QByteArray out;
  auto put32le = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.append(char(v >> (8 * i) & 0xFF));
  };
  put32le(987654321);
  uint32_t offset = 4 + 4 * 1024;
  for (const QByteArray& p : pages) {
    put32le(offset);
    offset += static_cast<uint32_t>(p.size());
  }
  while (out.size() < 4 + 4 * 1024) put32le(0);
  for (const QByteArray& p : pages) out.append(p);
  return out;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

enum class Alpha { Kept, Dropped };
enum class Colour { Rgb, Grey };

struct FormatCase {
  const char* label;
  const char* fileName;
  QByteArray bytes;
  Alpha alpha;
  int tolerance;  // per channel, for the codec's loss
  Colour colour = Colour::Rgb;
  // Bytes the picture needs; what follows (a Targa footer, a later DCX page) may be lost.
  int needed = 0;  // 0: all of them
  int Needed() const { return needed > 0 ? needed : static_cast<int>(bytes.size()); }
};

// Targa files end in a 26-byte footer that the picture does not need.
constexpr int kTargaFooter = 26;

std::vector<FormatCase> Cases() {
  const QByteArray pcx = Encode("pcx", AV_PIX_FMT_RGB24, {});
  const QByteArray pcxPalette = Encode("pcx", AV_PIX_FMT_PAL8, {});
  const QByteArray j2k = Encode("jpeg2000", AV_PIX_FMT_RGB24, {{"format", "j2k"}, {"pred", "dwt53"}});
  const QByteArray jp2 = Encode("jpeg2000", AV_PIX_FMT_RGB24, {{"format", "jp2"}, {"pred", "dwt53"}});
  // OpenJPEG refuses more resolution levels than a 13-pixel-high picture can halve into.
  const QByteArray jp2Alpha =
      Encode("libopenjpeg", AV_PIX_FMT_RGBA, {{"format", "jp2"}, {"numresolution", "2"}});
  const QByteArray j2kAlpha =
      Encode("libopenjpeg", AV_PIX_FMT_RGBA, {{"format", "j2k"}, {"numresolution", "2"}});
  const QByteArray tga = Encode("targa", AV_PIX_FMT_BGRA, {});
  const QByteArray tgaRaw = Encode("targa", AV_PIX_FMT_BGRA, {{"rle", "0"}});
  const QByteArray pam = Encode("pam", AV_PIX_FMT_RGBA, {});
  const QByteArray sgi = Encode("sgi", AV_PIX_FMT_RGBA, {});
  const QByteArray xwd = Encode("xwd", AV_PIX_FMT_BGR24, {});
  const QByteArray pix = Encode("alias_pix", AV_PIX_FMT_BGR24, {});
  const QByteArray otherPage = Encode("pcx", AV_PIX_FMT_GRAY8, {});
  return {
      {"JPEG 2000 boxes", "logo.jp2", jp2, Alpha::Dropped, 0},
      {"JPEG 2000 code stream", "logo.j2k", j2k, Alpha::Dropped, 0},
      {"JPEG 2000 code stream as .jpc", "logo.jpc", j2k, Alpha::Dropped, 0},
      {"JPEG 2000 code stream as .j2c", "logo.j2c", j2k, Alpha::Dropped, 0},
      {"JPEG 2000 boxes with alpha", "alpha.jp2", jp2Alpha, Alpha::Kept, 0},
      {"JPEG 2000 code stream with alpha", "alpha.j2k", j2kAlpha, Alpha::Kept, 0},
      {"PCX true colour", "logo.pcx", pcx, Alpha::Dropped, 0},
      {"PCX with a palette", "palette.pcx", pcxPalette, Alpha::Dropped, 0},
      {"PCX under a picture name of another kind", "logo.png", pcx, Alpha::Dropped, 0},
      {"JPEG 2000 without an extension", "logo", jp2, Alpha::Dropped, 0},
      // The first page keeps its palette at its own end, so the page must end where the
      // second begins.
      {"DCX, first of two pages", "pages.dcx", WriteDcx({pcxPalette, otherPage}), Alpha::Dropped, 0,
       Colour::Rgb, 4 + 4 * 1024 + static_cast<int>(pcxPalette.size())},
      {"PSD RGB raw", "rgb.psd", WritePsd(3, false), Alpha::Dropped, 0},
      {"PSD RGBA run-length", "rgba.psd", WritePsd(4, true), Alpha::Kept, 0},
      {"PSD RGBA raw", "rgba-raw.psd", WritePsd(4, false), Alpha::Kept, 0},
      {"PSD grey run-length", "grey.psd", WritePsd(1, true), Alpha::Dropped, 0, Colour::Grey},
      {"Targa run-length with alpha", "logo.tga", tga, Alpha::Kept, 0, Colour::Rgb,
       int(tga.size()) - kTargaFooter},
      {"Targa run-length as .targa", "logo.targa", tga, Alpha::Kept, 0, Colour::Rgb,
       int(tga.size()) - kTargaFooter},
      {"Targa run-length as .vst", "logo.vst", tga, Alpha::Kept, 0, Colour::Rgb,
       int(tga.size()) - kTargaFooter},
      {"Targa uncompressed with alpha", "raw.tga", tgaRaw, Alpha::Kept, 0, Colour::Rgb,
       int(tgaRaw.size()) - kTargaFooter},
      {"PAM with alpha", "logo.pam", pam, Alpha::Kept, 0},
      {"PAM with alpha as .pxm", "logo.pxm", pam, Alpha::Kept, 0},
      {"PAM with alpha as .ppm", "logo.ppm", pam, Alpha::Kept, 0},
      {"SGI with alpha", "logo.sgi", sgi, Alpha::Kept, 0},
      {"XWD", "logo.xwd", xwd, Alpha::Dropped, 0},
      {"Alias PIX", "logo.pix", pix, Alpha::Dropped, 0},
  };
}

void ExpectFixture(const PictureFrame& f, const FormatCase& c) {
  ASSERT_EQ(f.Picture.Width(), kW);
  ASSERT_EQ(f.Picture.Height(), kH);
  ASSERT_EQ(f.AlphaMask.Width(), kW);
  ASSERT_EQ(f.AlphaMask.Height(), kH);
  EXPECT_EQ(f.FrameCount, 1);
  EXPECT_EQ(f.DelayCs, 3);
  for (const Block& b : kBlocks) {
    const int a = c.alpha == Alpha::Kept ? b.a : 255;
    int r = b.r, g = b.g, bl = b.b;
    if (c.colour == Colour::Grey) r = g = bl = (b.r + b.g + b.b) / 3;
    const uint8_t* p = f.Picture.Pixel(b.x, b.y);  // B, G, R
    const uint8_t* m = f.AlphaMask.Pixel(b.x, b.y);
    EXPECT_NEAR(p[2], OverWhite(r, a), c.tolerance) << c.label << " red at " << b.x << "," << b.y;
    EXPECT_NEAR(p[1], OverWhite(g, a), c.tolerance) << c.label << " green at " << b.x << "," << b.y;
    EXPECT_NEAR(p[0], OverWhite(bl, a), c.tolerance) << c.label << " blue at " << b.x << "," << b.y;
    EXPECT_EQ(m[0], a) << c.label << " mask at " << b.x << "," << b.y;
    EXPECT_TRUE(m[0] == m[1] && m[1] == m[2]) << c.label;
  }
  // The corners belong to the blocks too: rows and columns are not shifted or cut.
  const uint8_t* corner = f.Picture.Pixel(kW - 1, 0);
  EXPECT_NEAR(corner[1], OverWhite(c.colour == Colour::Grey ? 86 : 200, 255), c.tolerance + 2) << c.label;
}

TEST(PictureFormats, EveryFormatReadsWithItsColoursAndAlpha) {
  TestDir dir;
  for (const FormatCase& c : Cases()) {
    SCOPED_TRACE(c.label);
    if (c.bytes.isEmpty()) {
      ADD_FAILURE() << "no fixture made";
      continue;
    }
    const QString path = dir.file(QString::fromUtf8(c.fileName));
    ASSERT_TRUE(WriteFile(path, c.bytes));
    PictureReader reader;
    PictureFrame f;
    ASSERT_TRUE(reader.ReadFrame(path, 0, f));
    ExpectFixture(f, c);
    // A later frame of a still picture is its only frame.
    PictureFrame again;
    ASSERT_TRUE(reader.ReadFrame(path, 5, again));
    EXPECT_EQ(again.Picture.Pixel(4, 3)[2], f.Picture.Pixel(4, 3)[2]);
  }
}

TEST(PictureFormats, QtLacksTheseFormatsHere) {
  // Guards the premise of the cases above: were Qt to read them itself, the libavcodec path
  // would go untested. (Qt's Targa plugin reads none of these Targa files, run-length or not.)
  TestDir dir;
  for (const FormatCase& c : Cases()) {
    const QString path = dir.file(QString::fromUtf8(c.fileName));
    ASSERT_TRUE(WriteFile(path, c.bytes));
    QImageReader qt(path);
    qt.setDecideFormatFromContent(true);
    EXPECT_TRUE(qt.read().isNull()) << c.label;
  }
}

TEST(PictureFormats, TruncatedFilesFailAndLeaveTheFrameAlone) {
  TestDir dir;
  for (const FormatCase& c : Cases()) {
    // One byte short of whole, fractions of it, and cuts through and around the headers.
    std::set<int> cuts = {c.Needed() - 1};
    for (const double keep : {0.9, 0.5, 0.1}) cuts.insert(static_cast<int>(c.Needed() * keep));
    for (const int n : {1, 3, 10, 17, 18, 19, 100, 127, 128, 129, 511, 512, 513, 4100, 4101}) {
      if (n < c.Needed()) cuts.insert(n);
    }
    for (const int n : cuts) {
      if (n < 1) continue;
      SCOPED_TRACE(std::string(c.label) + " cut to " + std::to_string(n) + " of " +
                   std::to_string(c.bytes.size()));
      const QString path = dir.file(QStringLiteral("cut-%1").arg(QString::fromUtf8(c.fileName)));
      ASSERT_TRUE(WriteFile(path, c.bytes.left(n)));
      PictureReader reader;
      PictureFrame f;
      f.Picture.SetSize(2, 2);
      f.Picture.Fill(1, 2, 3);
      f.FrameCount = 7;
      EXPECT_FALSE(reader.ReadFrame(path, 0, f));
      EXPECT_EQ(f.Picture.Width(), 2);
      EXPECT_EQ(f.Picture.Pixel(1, 1)[2], 3);
      EXPECT_EQ(f.FrameCount, 7);
    }
  }
}

TEST(PictureFormats, DamagedBytesNeverCrashTheDecoder) {
  // Bytes overwritten in the headers and the data: a file may then be refused or read as
  // something else, but decoding must stay inside its buffers (the sanitizer build checks)
  // and never hand back an empty or oversized picture.
  uint32_t seed = 20240607;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (const FormatCase& c : Cases()) {
    const int size = static_cast<int>(c.bytes.size());
    for (int round = 0; round < 40; ++round) {
      QByteArray bytes = c.bytes;
      const int hits = 1 + static_cast<int>(next() % 4);
      for (int i = 0; i < hits; ++i) {
        // Half of the damage lands in the first 600 bytes, where the headers and tables are.
        const int span = (next() & 1) ? std::min(size, 600) : size;
        const int at = static_cast<int>(next() % static_cast<uint32_t>(span));
        const uint32_t kind = next() % 3;
        bytes[at] = kind == 0 ? char(0) : kind == 1 ? char(0xFF) : char(next() & 0xFF);
      }
      const QImage image = DecodeStillPicture(bytes, QString::fromUtf8(c.fileName));
      if (!image.isNull()) {
        EXPECT_GT(image.width(), 0) << c.label << " round " << round;
        EXPECT_GT(image.height(), 0) << c.label << " round " << round;
        EXPECT_LE(qint64(image.width()) * image.height() * 4, kMaxStillPictureBytes) << c.label;
      }
    }
  }
}

// One flat frame of any size through a lossless JPEG 2000 code stream.
QByteArray EncodeFlat(AVPixelFormat format, QSize size, const uint8_t value[3]) {
  const AVCodec* codec = avcodec_find_encoder_by_name("jpeg2000");
  if (!codec) return {};
  av::CodecContext ctx(avcodec_alloc_context3(codec));
  ctx->width = size.width();
  ctx->height = size.height();
  ctx->pix_fmt = format;
  ctx->time_base = {1, 25};
  AVDictionary* dict = nullptr;
  av_dict_set(&dict, "format", "j2k", 0);
  av_dict_set(&dict, "pred", "dwt53", 0);
  const int opened = avcodec_open2(ctx.get(), codec, &dict);
  av_dict_free(&dict);
  if (opened < 0) return {};
  av::Frame frame = av::MakeFrame();
  frame->width = size.width();
  frame->height = size.height();
  frame->format = format;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return {};
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
  for (int plane = 0; plane < 3 && frame->data[plane]; ++plane) {
    const bool chroma = plane > 0 && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
    const int w = chroma ? AV_CEIL_RSHIFT(size.width(), desc->log2_chroma_w) : size.width();
    const int h = chroma ? AV_CEIL_RSHIFT(size.height(), desc->log2_chroma_h) : size.height();
    const int bytes = format == AV_PIX_FMT_RGB24 ? 3 * w : w;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < bytes; ++x)
        frame->data[plane][y * frame->linesize[plane] + x] =
            format == AV_PIX_FMT_RGB24 ? value[x % 3] : value[plane];
  }
  av::Packet packet = av::MakePacket();
  if (avcodec_send_frame(ctx.get(), frame.get()) < 0) return {};
  avcodec_send_frame(ctx.get(), nullptr);
  if (avcodec_receive_packet(ctx.get(), packet.get()) < 0) return {};
  return QByteArray(reinterpret_cast<const char*>(packet->data), packet->size);
}

// The conversion to a 32-bit picture at every awkward size: the libraries' scaler writes past
// a row's last pixel, which once overran the picture (the heap-checked run of this binary is
// what sees such a write). Every pixel, the last column and row too, has the colour.
TEST(PictureFormats, EverySizeReadsToItsLastPixel) {
  struct Kind {
    AVPixelFormat format;
    uint8_t value[3];
    QRgb expected;
    int tolerance;
  };
  const Kind kinds[] = {
      {AV_PIX_FMT_YUV420P, {120, 139, 78}, qRgb(43, 157, 143), 3},
      {AV_PIX_FMT_GRAY8, {100, 0, 0}, qRgb(100, 100, 100), 0},
      {AV_PIX_FMT_RGB24, {200, 30, 90}, qRgb(200, 30, 90), 0},
  };
  for (const Kind& k : kinds) {
    for (QSize size : AwkwardFrameSizes()) {
      SCOPED_TRACE(std::string(av_get_pix_fmt_name(k.format)) + " " + std::to_string(size.width()) + "x" +
                   std::to_string(size.height()));
      const QByteArray bytes = EncodeFlat(k.format, size, k.value);
      ASSERT_FALSE(bytes.isEmpty());
      const QImage image = DecodeStillPicture(bytes, QStringLiteral("flat.j2k"));
      ASSERT_EQ(image.size(), size);
      int worst = 0;
      for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
          const QRgb p = image.pixel(x, y);
          worst =
              std::max({worst, std::abs(qRed(p) - qRed(k.expected)), std::abs(qGreen(p) - qGreen(k.expected)),
                        std::abs(qBlue(p) - qBlue(k.expected))});
        }
      EXPECT_LE(worst, k.tolerance);
    }
  }
}

TEST(PictureFormats, BrokenAndMissingFilesFail) {
  TestDir dir;
  QByteArray psd = WritePsd(3, false);
  QByteArray badDepth = psd;
  badDepth[23] = 3;  // 3 bits per channel
  QByteArray hugePsd = psd;
  hugePsd[14] = hugePsd[18] = char(0x7F);  // 2 billion rows and columns, no data for them
  QByteArray dcxPastEnd = WriteDcx({Encode("pcx", AV_PIX_FMT_RGB24, {})});
  dcxPastEnd[6] = char(0x7F);  // first page offset far past the end
  const std::pair<const char*, QByteArray> files[] = {
      {"empty.psd", QByteArray()},
      {"zeros.tga", QByteArray(600, '\0')},
      {"text.jp2", QByteArray("not a picture at all, only words")},
      {"depth.psd", badDepth},
      {"huge.psd", hugePsd},
      {"past-end.dcx", dcxPastEnd},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    const QString path = dir.file(QString::fromUtf8(name));
    ASSERT_TRUE(WriteFile(path, bytes));
    PictureReader reader;
    PictureFrame f;
    EXPECT_FALSE(reader.ReadFrame(path, 0, f));
    EXPECT_TRUE(f.Picture.IsEmpty());
    EXPECT_TRUE(DecodeStillPicture(bytes, QString::fromUtf8(name)).isNull());
  }
  PictureReader reader;
  PictureFrame f;
  EXPECT_FALSE(reader.ReadFrame(dir.file("missing.pcx"), 0, f));
  EXPECT_FALSE(reader.ReadFrame(dir.path(), 0, f));  // a folder
}

TEST(PictureFormats, ReaderMovesBetweenQtAndLibavFiles) {
  // One reader, files of both kinds in turn: an animation read through Qt must not leak its
  // state into a PSD read next, nor the other way round.
  TestDir dir;
  const QString psd = dir.file("a.psd");
  ASSERT_TRUE(WriteFile(psd, WritePsd(4, true)));
  const QString png = dir.file("b.png");
  QImage small(3, 2, QImage::Format_RGB32);
  small.fill(qRgb(9, 99, 199));
  ASSERT_TRUE(small.save(png));
  PictureReader reader;
  PictureFrame f;
  ASSERT_TRUE(reader.ReadFrame(png, 0, f));
  EXPECT_EQ(f.Picture.Width(), 3);
  ASSERT_TRUE(reader.ReadFrame(psd, 0, f));
  EXPECT_EQ(f.Picture.Width(), kW);
  EXPECT_EQ(f.AlphaMask.Pixel(4, 10)[0], 128);
  ASSERT_TRUE(reader.ReadFrame(png, 0, f));
  EXPECT_EQ(f.Picture.Width(), 3);
  EXPECT_EQ(f.Picture.Pixel(2, 1)[0], 199);
}

TEST(PictureFormats, PictureLayerPaintsAPsdLogo) {
  TestDir dir;
  const QString path = dir.file("logo.psd");
  ASSERT_TRUE(WriteFile(path, WritePsd(4, true)));
  TImageLayer layer(DefaultPicture(), path, DefaultPictureMask());
  ASSERT_EQ(layer.Picture.Width(), kW);
  ASSERT_EQ(layer.Picture.Height(), kH);
  EXPECT_EQ(layer.Animated, 0);
  EXPECT_EQ(layer.FrameCount, 1);
  layer.State.PosX = 25;  // 10 of 40
  layer.State.PosY = 20;  // 6 of 30
  QImage frame(40, 30, QImage::Format_RGB32);
  frame.fill(qRgb(0, 0, 0));
  layer.Paint(frame, PaintMode::Final, 0);
  // Over black at full opacity: floor(mask * picture / 256) per channel.
  for (const Block& b : kBlocks) {
    const QRgb px = frame.pixel(10 + b.x, 6 + b.y);
    EXPECT_EQ(qRed(px), b.a * OverWhite(b.r, b.a) / 256) << b.x << "," << b.y;
    EXPECT_EQ(qGreen(px), b.a * OverWhite(b.g, b.a) / 256) << b.x << "," << b.y;
    EXPECT_EQ(qBlue(px), b.a * OverWhite(b.b, b.a) / 256) << b.x << "," << b.y;
  }
  EXPECT_EQ(frame.pixel(9, 6) & 0xFFFFFF, 0u);
  EXPECT_EQ(frame.pixel(10 + kW, 6) & 0xFFFFFF, 0u);
  EXPECT_EQ(layer.State.DrawRect, (PixelRect{10, 6, 10 + kW, 6 + kH}));
}

}  // namespace
