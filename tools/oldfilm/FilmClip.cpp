/*
 * Writes a synthetic old-film clip: MPEG-4 video in an AVI file, whose frames are noisy grey
 * pictures with a vignette, flicker, dust and hairs. WriteFilmClip checks the options, then sets
 * up the muxer, stream and encoder and writes the header. For each frame it paints luma into a
 * reused vector with PaintLuma, copies it into the frame, fills the chroma planes with a fixed
 * warm tint and passes the frame to EncodeAndWrite. A final nullptr call drains the encoder before
 * the trailer. One Rng, seeded from the options, feeds every frame in order, so the same seed and
 * options repeat the same pictures. Failures return a message, and success returns an empty
 * string.
 */
#include "FilmClip.h"

#include "media/AvHandles.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// splitmix64: small, seedable and good enough for texture.
class Rng {
 public:
  explicit Rng(uint64_t seed) : x_(seed) {}
  uint64_t Next() {
    uint64_t z = (x_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Gives 0 for n <= 0, otherwise a value from 0 to n - 1, so Int(3) is a radius of 0, 1 or 2.
  int Int(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  // Keeps the top 53 bits of Next and scales them into [0, 1).
  double Unit() { return (Next() >> 11) * (1.0 / 9007199254740992.0); }

 private:
  uint64_t x_;
};

// Luma of one frame: vignette x flicker, grain, then dust and the odd hair drawn dark.
void PaintLuma(std::vector<uint8_t>& y, int w, int h, const std::vector<float>& vignette, Rng& rng) {
  // One brightness factor per frame, in [0.96, 1.04).
  const double flicker = 1.0 + (rng.Unit() - 0.5) * 0.08;
  for (int i = 0; i < w * h; ++i) {
    // The sum of two uniform values minus 1 lies in (-1, 1) and peaks at 0, so grain is within
    // ±10. At the centre, 228 x 1.04 + 10 = 247, which the clamp caps at 235.
    const double grain = (rng.Unit() + rng.Unit() - 1.0) * 10.0;
    y[static_cast<size_t>(i)] = static_cast<uint8_t>(
        std::clamp(228.0 * vignette[static_cast<size_t>(i)] * flicker + grain, 16.0, 235.0));
  }
  auto dot = [&](int cx, int cy, int r, int value) {
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        const int px = cx + dx, py = cy + dy;
        if (px < 0 || py < 0 || px >= w || py >= h || dx * dx + dy * dy > r * r) continue;
        uint8_t& v = y[static_cast<size_t>(py * w + px)];
        // Keeps the darker of the pixel and the speck's value, so specks only darken. The random 0
        // to 19 added per pixel roughens their tone.
        v = static_cast<uint8_t>(std::min<int>(v, value + rng.Int(20)));
      }
  };
  // Each frame gets 2 to 7 specks, with radius 0 to 2 and darkness 40 to 119.
  const int specks = 2 + rng.Int(6);
  for (int i = 0; i < specks; ++i) dot(rng.Int(w), rng.Int(h), rng.Int(3), 40 + rng.Int(80));
  // One frame in six on average. The hair takes 15 to 54 one-pixel steps, and its heading drifts
  // by up to 0.3 rad per step.
  if (rng.Int(6) == 0) {  // a hair: a short wandering dark curve
    double px = rng.Int(w), py = rng.Int(h), angle = rng.Unit() * 6.283;
    const int length = 15 + rng.Int(40);
    for (int i = 0; i < length; ++i) {
      dot(static_cast<int>(px), static_cast<int>(py), 0, 50);
      angle += (rng.Unit() - 0.5) * 0.6;
      px += std::cos(angle);
      py += std::sin(angle);
    }
  }
}

std::string Fail(const std::string& what, int err) {
  return what + ": " + av::ErrorText(err);
}

// Sends one frame (or nullptr to flush) and writes every packet the encoder gives back.
std::string EncodeAndWrite(AVCodecContext* enc, AVFrame* frame, AVFormatContext* out, AVStream* st,
                           AVPacket* pkt) {
  int ret = avcodec_send_frame(enc, frame);
  if (ret < 0) return Fail("sending a frame to the encoder", ret);
  for (;;) {
    ret = avcodec_receive_packet(enc, pkt);
    // EAGAIN means the encoder wants more input, and EOF follows a finished flush. Both end this
    // call without error.
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return {};
    if (ret < 0) return Fail("encoding", ret);
    // Packets carry encoder time-base stamps, while the muxer may have set the stream's time base
    // differently when the header was written.
    av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
    pkt->stream_index = st->index;
    ret = av_interleaved_write_frame(out, pkt);
    if (ret < 0) return Fail("writing a packet", ret);
  }
}

}  // namespace

std::string WriteFilmClip(const std::string& path, const FilmClipOptions& o) {
  // Even sizes are needed because the 4:2:0 chroma planes are half the width and height.
  if (o.width < 16 || o.height < 16 || o.width % 2 || o.height % 2 || o.fps < 1 || o.frames < 1)
    return "the clip needs an even size of at least 16 x 16, a frame rate and frames";
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!codec) return "this FFmpeg has no MPEG-4 encoder";

  AVFormatContext* raw = nullptr;
  int ret = avformat_alloc_output_context2(&raw, nullptr, "avi", path.c_str());
  if (ret < 0 || !raw) return Fail("creating the AVI muxer for " + path, ret);
  av::OutputContext out(raw);
  AVStream* st = avformat_new_stream(out.get(), nullptr);
  if (!st) return "creating the video stream";

  av::CodecContext enc(avcodec_alloc_context3(codec));
  if (!enc) return "allocating the encoder";
  enc->width = o.width;
  enc->height = o.height;
  enc->pix_fmt = AV_PIX_FMT_YUV420P;
  enc->time_base = AVRational{1, o.fps};
  enc->framerate = AVRational{o.fps, 1};
  enc->gop_size = 12;
  enc->flags |= AV_CODEC_FLAG_QSCALE;
  // A fixed quantiser of 8 instead of a bitrate target.
  enc->global_quality = 8 * FF_QP2LAMBDA;
  // Applies when the container needs the codec headers stored once rather than in the stream.
  if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((ret = avcodec_open2(enc.get(), codec, nullptr)) < 0) return Fail("opening the MPEG-4 encoder", ret);
  if ((ret = avcodec_parameters_from_context(st->codecpar, enc.get())) < 0)
    return Fail("stream parameters", ret);
  st->time_base = enc->time_base;

  if ((ret = avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) return Fail("creating " + path, ret);
  if ((ret = avformat_write_header(out.get(), nullptr)) < 0)
    return Fail("writing the header of " + path, ret);

  av::Frame frame = av::MakeFrame();
  av::Packet pkt = av::MakePacket();
  frame->format = enc->pix_fmt;
  frame->width = o.width;
  frame->height = o.height;
  if ((ret = av_frame_get_buffer(frame.get(), 0)) < 0) return Fail("allocating a frame", ret);

  const int w = o.width, h = o.height;
  std::vector<float> vignette(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // dx and dy run from -1 to 1, so the squared distance over 2 reaches 1 at the corners. The
      // factor is 1 at the centre, 0.65 at the corners and about 0.85 at an edge midpoint, where
      // 0.5^1.2 is about 0.435.
      const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
      vignette[static_cast<size_t>(y * w + x)] =
          static_cast<float>(1.0 - 0.35 * std::pow((dx * dx + dy * dy) / 2.0, 1.2));
    }
  Rng rng(o.seed);
  std::vector<uint8_t> luma(static_cast<size_t>(w) * h);
  for (int i = 0; i < o.frames; ++i) {
    // The encoder may still hold the previous frame's buffers, so the frame is made writable
    // before being painted again.
    if ((ret = av_frame_make_writable(frame.get())) < 0) return Fail("reusing a frame", ret);
    PaintLuma(luma, w, h, vignette, rng);
    // Copied row by row because linesize can be wider than w.
    for (int y = 0; y < h; ++y)
      std::copy_n(&luma[static_cast<size_t>(y * w)], w, frame->data[0] + y * frame->linesize[0]);
    // A faint warm tint: blue-difference a little low, red-difference a little high.
    for (int y = 0; y < h / 2; ++y) {
      // 128 is neutral chroma. Blue-difference 122 and red-difference 134 tint every frame
      // slightly warm.
      std::fill_n(frame->data[1] + y * frame->linesize[1], w / 2, uint8_t{122});
      std::fill_n(frame->data[2] + y * frame->linesize[2], w / 2, uint8_t{134});
    }
    // Time base 1 / fps, so frame i is shown at i / fps seconds.
    frame->pts = i;
    if (std::string e = EncodeAndWrite(enc.get(), frame.get(), out.get(), st, pkt.get()); !e.empty())
      return e;
  }
  // A null frame flushes the encoder, so frames it still holds are written before the trailer.
  if (std::string e = EncodeAndWrite(enc.get(), nullptr, out.get(), st, pkt.get()); !e.empty()) return e;
  if ((ret = av_write_trailer(out.get())) < 0) return Fail("finishing " + path, ret);
  return {};
}
