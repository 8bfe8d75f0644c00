#include "media/PlayerSession.h"

#include "media/FrameScaler.h"
#include "media/ScalerImage.h"

#include <optional>

void TFFPlayer::Session::VideoLoop() {
  av::Frame frame = av::MakeFrame();
  av::Frame held = av::MakeFrame();  // the last frame before a seek target
  bool haveHeld = false, emitted = false;
  int decSerial = -1, lateInARow = 0;
  int64_t target = -1;
  media::FrameScaler toRgb;
  av::ScalerImage pictures;
  const AVStream* st = fmt->streams[videoIndex];

  auto emitFrame = [&](AVFrame* f) -> bool {
    const int64_t t = TimeOf(f, st);
    const int64_t dur =
        f->pkt_duration > 0 ? av_rescale_q(f->pkt_duration, st->time_base, kMicros) : frameDurUs;
    // Into RGB with the frame's own matrix and range.
    SwsContext* sws = toRgb.ToRgb(f, AV_PIX_FMT_RGB32, SWS_BICUBIC);
    if (!sws) return true;
    // A new picture per frame unless nobody holds the previous one any more: the sink and
    // CurrentFrame callers may still hold earlier ones.
    QImage img;
    if (!pictures.Prepare(img, f->width, f->height, QImage::Format_RGB32)) return true;
    uint8_t* dst[4] = {img.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(img.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, f->data, f->linesize, 0, f->height, dst, dstStride);
    if (hook && owner->VideoHook()) {
      hook(img, t);
      if (img.format() != QImage::Format_RGB32) img = img.convertToFormat(QImage::Format_RGB32);
    }
    emitted = true;
    return frames.Push(Frm{std::move(img), t, dur, decSerial, false});
  };

  while (std::optional<Pkt> p = videoPackets.Pop()) {
    if (p->serial != serial.load()) continue;
    if (p->serial != decSerial) {
      avcodec_flush_buffers(vdec.get());
      decSerial = p->serial;
      std::lock_guard lock(mutex);
      target = seekTargetUs;
      haveHeld = emitted = false;
      lateInARow = 0;
    }
    // Before a seek target, frames no other frame refers to are not decoded at all: they would
    // not be shown. The last few before the target are, for a target past the last frame.
    AVDiscard skip = AVDISCARD_DEFAULT;
    if (target >= 0 && p->pkt && p->pkt->pts != AV_NOPTS_VALUE) {
      const int64_t packetUs = av_rescale_q(p->pkt->pts, st->time_base, kMicros) - startUs;
      if (packetUs + kSeekDecodeAllFrames * frameDurUs <= target) skip = AVDISCARD_NONREF;
    }
    vdec->skip_frame = skip;
    avcodec_send_packet(vdec.get(), p->pkt ? p->pkt.get() : nullptr);
    for (;;) {
      const int err = avcodec_receive_frame(vdec.get(), frame.get());
      if (err == AVERROR_EOF) {
        // A target past the last frame shows the last frame.
        if (haveHeld && !emitted && !emitFrame(held.get())) return;
        av_frame_unref(held.get());
        haveHeld = false;
        avcodec_flush_buffers(vdec.get());
        if (!frames.Push(Frm{{}, 0, 0, decSerial, true})) return;
        break;
      }
      if (err < 0) break;  // EAGAIN, or a damaged frame: go on with the next packet
      if (decSerial != serial.load()) {
        av_frame_unref(frame.get());
        continue;
      }
      const int64_t t = TimeOf(frame.get(), st);
      if (target >= 0) {
        const int64_t dur =
            frame->pkt_duration > 0 ? av_rescale_q(frame->pkt_duration, st->time_base, kMicros) : frameDurUs;
        if (t + dur <= target) {
          av_frame_unref(held.get());
          av_frame_move_ref(held.get(), frame.get());
          haveHeld = true;
          continue;
        }
        target = -1;
        av_frame_unref(held.get());
        haveHeld = false;
      }
      // Frames already behind the clock are dropped before the costly conversion and hook.
      if (emitted && !clock.Paused() && t + 2 * frameDurUs < clock.NowUs() && lateInARow < kMaxDropsInARow) {
        ++lateInARow;
        ++dropped;
        av_frame_unref(frame.get());
        continue;
      }
      lateInARow = 0;
      const bool ok = emitFrame(frame.get());
      av_frame_unref(frame.get());
      if (!ok) return;
    }
  }
}
