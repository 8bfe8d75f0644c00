/*
 * Opens a stream's decoder from its stored parameters and time base, turning any failure into
 * readable text, and converts a decoded frame's time stamp into microseconds counted from the
 * start of the file.
 */
#include "media/Decoding.h"

#include <algorithm>

namespace media {

av::CodecContext OpenDecoder(const AVStream* st, const QString& file, QString* error) {
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) {
    *error = QStringLiteral("No decoder for codec '%1' in \"%2\"")
                 .arg(QString::fromUtf8(avcodec_get_name(st->codecpar->codec_id)), file);
    return {};
  }
  av::CodecContext ctx(avcodec_alloc_context3(codec));
  // A failed allocation takes the same error path as a failed open, reported as ENOMEM.
  int err = ctx ? avcodec_parameters_to_context(ctx.get(), st->codecpar) : AVERROR(ENOMEM);
  if (err >= 0) {
    ctx->pkt_timebase = st->time_base;
    ctx->thread_count = 0;  // as many as the library finds useful
    err = avcodec_open2(ctx.get(), codec, nullptr);
  }
  if (err < 0) {
    *error = QStringLiteral("Cannot open the %1 decoder for \"%2\": %3")
                 .arg(QString::fromUtf8(codec->name), file, QString::fromStdString(av::ErrorText(err)));
    return {};
  }
  return ctx;
}

int64_t FrameTimeUs(const AVFrame* f, const AVStream* st, int64_t startUs) {
  int64_t pts = f->best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE) pts = f->pts;
  if (pts == AV_NOPTS_VALUE) return -1;
  // Example: pts 180000 in a 1/90000 time base is 2000000 µs; with startUs 500000 the result is
  // 1500000.
  return std::max<int64_t>(av_rescale_q(pts, st->time_base, AVRational{1, 1000000}) - startUs, 0);
}

}  // namespace media
