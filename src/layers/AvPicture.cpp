#include "layers/AvPicture.h"

#include "media/AvHandles.h"
#include "media/ScalerImage.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// QImage::Format_ARGB32 holds 0xAARRGGBB words in native byte order.
constexpr AVPixelFormat kQtArgb32 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB;

// libavformat's image pipe demuxers recognise the formats by their signatures; we only use
// them to name the decoder, and only for the formats listed here. Left out on purpose: Sun
// raster (its decoder paints a cut-off file without complaint), the formats Qt owns, and
// those nobody hands us as a logo.
struct ContentFormat {
  const char* demuxer;
  AVCodecID codec;
};
constexpr ContentFormat kByContent[] = {
    {"j2k_pipe", AV_CODEC_ID_JPEG2000}, {"pcx_pipe", AV_CODEC_ID_PCX}, {"psd_pipe", AV_CODEC_ID_PSD},
    {"pam_pipe", AV_CODEC_ID_PAM},      {"sgi_pipe", AV_CODEC_ID_SGI}, {"xwd_pipe", AV_CODEC_ID_XWD},
};

// Extensions that name the decoder when the content alone does not: Targa and Alias PIX have
// no signature. The signed formats are listed too, for a file whose header another demuxer
// happens to claim first.
struct ExtensionFormat {
  const char* extension;
  AVCodecID codec;
};
constexpr ExtensionFormat kByExtension[] = {
    {"tga", AV_CODEC_ID_TARGA},    {"targa", AV_CODEC_ID_TARGA},  {"vda", AV_CODEC_ID_TARGA},
    {"icb", AV_CODEC_ID_TARGA},    {"vst", AV_CODEC_ID_TARGA},    {"pix", AV_CODEC_ID_ALIAS_PIX},
    {"pcx", AV_CODEC_ID_PCX},      {"psd", AV_CODEC_ID_PSD},      {"jp2", AV_CODEC_ID_JPEG2000},
    {"j2k", AV_CODEC_ID_JPEG2000}, {"j2c", AV_CODEC_ID_JPEG2000}, {"jpc", AV_CODEC_ID_JPEG2000},
};

// A DCX file: this signature, a table of up to 1023 little-endian page offsets ended by 0,
// then the pages, each a whole PCX file.
constexpr uint32_t kDcxMagic = 987654321;

AVCodecID CodecFromContent(const QByteArray& bytes, const QByteArray& fileName) {
  // libavformat's PNM probe wants a digit or comment on the second line, which PAM headers
  // ("P7", then "WIDTH ...") never have.
  if (bytes.size() > 3 && bytes.startsWith("P7") &&
      (bytes[2] == '\n' || bytes[2] == '\r' || bytes[2] == ' ')) {
    return AV_CODEC_ID_PAM;
  }
  // The probes read a few hundred bytes at most; they expect zeroed padding after the data.
  const int n = static_cast<int>(std::min<qsizetype>(bytes.size(), 4096));
  std::vector<uint8_t> head(static_cast<std::size_t>(n) + AVPROBE_PADDING_SIZE, 0);
  std::memcpy(head.data(), bytes.constData(), static_cast<std::size_t>(n));
  AVProbeData probe{};
  probe.filename = fileName.constData();
  probe.buf = head.data();
  probe.buf_size = n;
  int score = 0;
  // is_opened = 1: only demuxers that read a file's bytes, never image2's guess by name.
  const AVInputFormat* format = av_probe_input_format3(&probe, 1, &score);
  if (!format || score <= 0) return AV_CODEC_ID_NONE;
  for (const ContentFormat& f : kByContent) {
    if (std::strcmp(format->name, f.demuxer) == 0) return f.codec;
  }
  return AV_CODEC_ID_NONE;
}

QImage FrameToImage(const AVFrame& frame) {
  const auto format = static_cast<AVPixelFormat>(frame.format);
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
  const int w = frame.width, h = frame.height;
  if (!desc || w <= 0 || h <= 0 || !sws_isSupportedInput(format)) return {};
  if (static_cast<qint64>(w) * h * 4 > kMaxStillPictureBytes) return {};
  // A palette may carry alpha; a palette without it gives an all-opaque picture either way.
  const bool alpha = (desc->flags & (AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_PAL)) != 0;
  // Converted into padded rows, then copied into a picture of plain rows for keeping.
  av::ScalerImage memory;
  QImage image;
  if (!memory.Prepare(image, w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32)) return {};
  // No scaling happens; the flags only ask for exact rounding and full chroma.
  av::Sws sws(sws_getContext(w, h, format, w, h, kQtArgb32, SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                             nullptr, nullptr, nullptr));
  if (!sws) return {};
  // Grey pictures use the whole 0..255 range whatever the frame says; YUV ones say theirs.
  const bool grey = !(desc->flags & AV_PIX_FMT_FLAG_RGB) && desc->nb_components <= 2;
  const bool fullRange = grey || frame.color_range == AVCOL_RANGE_JPEG;
  const int space =
      frame.colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : static_cast<int>(frame.colorspace);
  sws_setColorspaceDetails(sws.get(), sws_getCoefficients(space), fullRange ? 1 : 0,
                           sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
  const int dstStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
  if (sws_scale(sws.get(), frame.data, frame.linesize, 0, h, dst, dstStride) != h) return {};
  return image.copy();
}

uint16_t Le16(const uint8_t* p) {
  return qFromLittleEndian<uint16_t>(p);
}
uint16_t Be16(const uint8_t* p) {
  return qFromBigEndian<uint16_t>(p);
}
uint32_t Be32(const uint8_t* p) {
  return qFromBigEndian<uint32_t>(p);
}

// Whether the run-length data from pos covers `total` pixels of `unit` bytes each; pos ends
// after the last packet. packet(p) reads the packet header at p: the pixels it stands for,
// whether one value follows to be repeated (or that many literal values), and its size.
template <typename Packet>
bool RunsCover(const uint8_t* d, std::size_t n, std::size_t& pos, uint64_t total, std::size_t unit,
               Packet packet) {
  uint64_t done = 0;
  while (done < total) {
    if (pos >= n) return false;
    const auto [count, repeated, headerBytes] = packet(d + pos);
    if (count == 0 || n - pos < headerBytes) return false;
    pos += headerBytes;
    const std::size_t valueBytes = repeated ? unit : unit * count;
    if (n - pos < valueBytes) return false;
    pos += valueBytes;
    done += count;
  }
  return true;
}

struct RunPacket {
  uint64_t count;
  bool repeated;
  std::size_t headerBytes;
};

// Several decoders paint a file cut short in its last rows without a word (the bytes past
// the end read as zero), so for those formats we check first that the pixel data is all
// there. The other decoders detect it themselves.
bool PixelDataComplete(AVCodecID id, const uint8_t* d, std::size_t n) {
  switch (id) {
    case AV_CODEC_ID_PCX: {
      if (n < 128) return false;
      const int w = Le16(d + 8) - Le16(d + 4) + 1, h = Le16(d + 10) - Le16(d + 6) + 1;
      if (w <= 0 || h <= 0) return false;
      const uint64_t total = uint64_t(Le16(d + 66)) * d[65] * uint64_t(h);
      std::size_t pos = 128;
      const bool rle = d[2] == 1;
      // A run is a byte with the two top bits set and a 6-bit count, then the value.
      if (!RunsCover(d, n, pos, total, 1, [rle](const uint8_t* p) {
            if (rle && (p[0] & 0xC0) == 0xC0) return RunPacket{uint64_t(p[0] & 0x3F), true, 1};
            return RunPacket{1, true, 0};
          })) {
        return false;
      }
      // 256 colours: the palette (a marker byte and 768 bytes) follows the pixels.
      if (d[3] == 8 && d[65] == 1) return n - pos >= 769;
      return true;
    }
    case AV_CODEC_ID_TARGA: {
      if (n < 18) return false;
      const std::size_t cmapBytes = d[1] ? std::size_t(Le16(d + 5)) * ((d[7] + 7u) / 8u) : 0;
      std::size_t pos = 18 + d[0] + cmapBytes;
      const uint64_t total = uint64_t(Le16(d + 12)) * Le16(d + 14);
      const std::size_t unit = (d[16] + 7u) / 8u;
      if (unit == 0) return false;
      if (!(d[2] & 8)) return pos <= n && (n - pos) / unit >= total;
      return RunsCover(d, n, pos, total, unit, [](const uint8_t* p) {
        return RunPacket{uint64_t(p[0] & 0x7F) + 1, (p[0] & 0x80) != 0, 1};
      });
    }
    case AV_CODEC_ID_SGI: {
      if (n < 512) return false;
      // Rows of every channel; only three-dimensional files have more than one channel.
      const uint64_t channels = Be16(d + 4) == 3 ? std::max<uint16_t>(1, Be16(d + 10)) : 1;
      const uint64_t rows = uint64_t(Be16(d + 8)) * channels;
      const uint64_t bytesPerRow = uint64_t(Be16(d + 6)) * std::max<uint8_t>(1, d[3]);
      if (d[2] != 1) return (n - 512) / std::max<uint64_t>(1, bytesPerRow) >= rows;
      // Run-length rows sit where the two tables (starts, then lengths) say.
      if ((n - 512) / 8 < rows) return false;
      for (uint64_t i = 0; i < rows; ++i) {
        const uint64_t start = Be32(d + 512 + 4 * i), length = Be32(d + 512 + 4 * (rows + i));
        if (start > n || length > n - start) return false;
      }
      return true;
    }
    case AV_CODEC_ID_ALIAS_PIX: {
      if (n < 10) return false;
      const uint64_t total = uint64_t(Be16(d)) * Be16(d + 2);
      const std::size_t unit = Be16(d + 8) == 8 ? 1 : 3;
      std::size_t pos = 10;
      return RunsCover(d, n, pos, total, unit, [](const uint8_t* p) { return RunPacket{p[0], true, 1}; });
    }
    default:
      return true;
  }
}

// One packet holding the whole file, one frame out. Anything the decoder flags as damaged
// counts as a failure: a half-decoded picture would be painted as if it were whole.
QImage DecodeWith(AVCodecID id, const uint8_t* data, std::size_t size) {
  const AVCodec* codec = avcodec_find_decoder(id);
  if (!codec || size == 0 || size > static_cast<std::size_t>(kMaxStillPictureBytes)) return {};
  if (!PixelDataComplete(id, data, size)) return {};
  av::CodecContext ctx(avcodec_alloc_context3(codec));
  if (!ctx) return {};
  ctx->thread_count = 1;
  ctx->max_pixels = kMaxStillPictureBytes / 4;
  ctx->err_recognition |= AV_EF_EXPLODE;
  // A file that fails here is not an error of the program (the caller treats it as "no
  // picture"), so this decoder's complaints go to the verbose level instead of the console.
  // The offset belongs to this context only; the global log level stays as it is.
  ctx->log_level_offset = AV_LOG_VERBOSE - AV_LOG_ERROR;
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return {};
  av::Packet packet = av::MakePacket();
  av::Frame frame = av::MakeFrame();
  if (!packet || !frame || av_new_packet(packet.get(), static_cast<int>(size)) < 0) return {};
  std::memcpy(packet->data, data, size);
  packet->flags |= AV_PKT_FLAG_KEY;
  if (avcodec_send_packet(ctx.get(), packet.get()) < 0) return {};
  avcodec_send_packet(ctx.get(), nullptr);
  if (avcodec_receive_frame(ctx.get(), frame.get()) < 0) return {};
  if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0) return {};
  return FrameToImage(*frame);
}

// The first page of a DCX file as a PCX decode; null when the bytes are not a sound DCX.
QImage DecodeDcxFirstPage(const QByteArray& bytes) {
  const auto* d = reinterpret_cast<const uint8_t*>(bytes.constData());
  const std::size_t n = static_cast<std::size_t>(bytes.size());
  if (n < 12) return {};
  const std::size_t first = qFromLittleEndian<uint32_t>(d + 4);
  std::size_t end = n;
  const std::size_t second = qFromLittleEndian<uint32_t>(d + 8);
  if (second > first && second < n) end = second;
  // The page starts after the signature, its own entry and at least the table's end mark.
  if (first < 12 || first >= end) return {};
  return DecodeWith(AV_CODEC_ID_PCX, d + first, end - first);
}

}  // namespace

QImage DecodeStillPicture(const QByteArray& bytes, const QString& fileName) {
  if (bytes.size() < 4 || bytes.size() > kMaxStillPictureBytes) return {};
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
  const uint32_t magic =
      uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
  if (magic == kDcxMagic) return DecodeDcxFirstPage(bytes);

  const QByteArray name = fileName.toUtf8();
  std::vector<AVCodecID> candidates;
  if (const AVCodecID id = CodecFromContent(bytes, name); id != AV_CODEC_ID_NONE) candidates.push_back(id);
  const QByteArray ext = QFileInfo(fileName).suffix().toLower().toUtf8();
  for (const ExtensionFormat& f : kByExtension) {
    if (ext == f.extension && std::find(candidates.begin(), candidates.end(), f.codec) == candidates.end()) {
      candidates.push_back(f.codec);
    }
  }
  for (const AVCodecID id : candidates) {
    QImage image = DecodeWith(id, data, static_cast<std::size_t>(bytes.size()));
    if (!image.isNull()) return image;
  }
  return {};
}

QImage ReadStillPicture(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const qint64 size = file.size();
  if (size <= 0 || size > kMaxStillPictureBytes) return {};
  const QByteArray bytes = file.readAll();
  if (bytes.size() != size) return {};
  return DecodeStillPicture(bytes, path);
}
