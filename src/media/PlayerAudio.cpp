/*
 * Runs the audio side of a player session. A decoder thread turns packets into interleaved 16-bit
 * sound at the output rate and channel count. The SDL callback reads that sound back, applies the
 * volume and re-anchors the clock. Packets and fifo chunks carry the seek serial, so both sides
 * drop anything from before the last seek.
 */
#include "media/PlayerSession.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <cstring>
#include <optional>

void TFFPlayer::Session::AudioLoop() {
  av::Frame frame = av::MakeFrame();
  av::Swr swr;
  AVChannelLayout outLayout;
  av_channel_layout_default(&outLayout, audioChannels);
  AVChannelLayout inLayout{};
  int inRate = 0, inFormat = -1;
  int decSerial = -1;
  int64_t target = -1;
  const AVStream* st = fmt->streams[audioIndex];
  const int frameBytes = audioChannels * 2;

  while (std::optional<Pkt> p = audioPackets.Pop()) {
    // Packets of an older serial are discarded; the first packet of a new serial flushes the
    // decoder and fetches the seek target used for trimming.
    if (p->serial != serial.load()) continue;
    if (p->serial != decSerial) {
      avcodec_flush_buffers(adec.get());
      decSerial = p->serial;
      std::lock_guard lock(mutex);
      target = seekTargetUs;
    }
    avcodec_send_packet(adec.get(), p->pkt ? p->pkt.get() : nullptr);
    for (;;) {
      const int err = avcodec_receive_frame(adec.get(), frame.get());
      // A null packet puts the decoder into draining; its EOF marks the fifo's end for this serial
      // and flushes the decoder so it accepts packets again.
      if (err == AVERROR_EOF) {
        fifo.MarkEnd(decSerial);
        avcodec_flush_buffers(adec.get());
        break;
      }
      if (err < 0) break;
      // The resampler is rebuilt whenever the input's rate, sample format or layout changes; a
      // frame for which one cannot be set up is dropped.
      if (!swr || frame->sample_rate != inRate || frame->format != inFormat ||
          av_channel_layout_compare(&frame->ch_layout, &inLayout) != 0) {
        SwrContext* raw = nullptr;
        const int made =
            swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_S16, audioRate, &frame->ch_layout,
                                AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        av::Swr fresh(raw);
        if (made < 0 || swr_init(fresh.get()) < 0) {
          av_frame_unref(frame.get());
          continue;
        }
        swr = std::move(fresh);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_copy(&inLayout, &frame->ch_layout);
        inRate = frame->sample_rate;
        inFormat = frame->format;
      }
      int64_t t = TimeOf(frame.get(), st);
      const int outMax = swr_get_out_samples(swr.get(), frame->nb_samples);
      // Room for the most samples swr can return for this input, at 2 bytes per channel.
      std::vector<uint8_t> data(size_t(std::max(outMax, 0)) * frameBytes);
      uint8_t* out[1] = {data.data()};
      const int n = swr_convert(swr.get(), out, outMax, const_cast<const uint8_t**>(frame->extended_data),
                                frame->nb_samples);
      av_frame_unref(frame.get());
      if (n <= 0) continue;
      data.resize(size_t(n) * frameBytes);
      if (target >= 0) {
        // Sound before the seek target is cut so that it starts with the picture.
        const int64_t endUs = t + int64_t(n) * 1000000 / audioRate;
        if (endUs <= target) continue;
        if (t < target) {
          // At 48000 Hz stereo with t at 1000000 and target at 1010000, this cuts 480 frames, or
          // 1920 bytes.
          const size_t cut = size_t((target - t) * audioRate / 1000000) * frameBytes;
          data.erase(data.begin(), data.begin() + std::min(cut, data.size()));
          t = target;
        }
        target = -1;
      }
      if (data.empty()) continue;
      const int64_t endUs = t + int64_t(data.size() / frameBytes) * 1000000 / audioRate;
      // A failed push ends the thread after both layouts are released.
      if (!fifo.Push(std::move(data), t, endUs, decSerial)) {
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        return;
      }
    }
  }
  av_channel_layout_uninit(&inLayout);
  av_channel_layout_uninit(&outLayout);
}

void TFFPlayer::Session::AudioCallback(void* userdata, Uint8* stream, int len) {
  auto* s = static_cast<Session*>(userdata);
  int64_t ptsUs = -1;
  // A device that is not a real clock follows the picture: sound that fell behind is skipped.
  const int64_t clockUs = s->audioMaster ? -1 : s->clock.NowUs();
  const size_t got = s->fifo.Read(stream, size_t(len), s->serial.load(), s->bytesPerSec, s->audioChannels * 2,
                                  clockUs < 0 ? -1 : clockUs - kAudioLagUs, clockUs, ptsUs);
  // A short read is padded with silence, so the device gets len bytes every time.
  if (got < size_t(len)) std::memset(stream + got, 0, size_t(len) - got);
  const int volume = std::min<int>(s->owner->AudioVolume(), 240);
  if (s->owner->Mute() || volume == 0) {
    std::memset(stream, 0, size_t(len));
  } else if (volume < 240) {
    auto* samples = reinterpret_cast<int16_t*>(stream);
    // Volume is scaled in 240ths: at 120 each sample is halved, so 1000 becomes 500.
    for (int i = 0; i < len / 2; ++i) samples[i] = int16_t(samples[i] * volume / 240);
  }
  // The data written now starts playing now: re-anchor the clock to it.
  if (s->audioMaster && got > 0 && ptsUs >= 0) s->clock.Set(ptsUs);
  // The time span of the sound just handed out is recorded with the moment it was handed out,
  // under soundMutex.
  if (got > 0 && ptsUs >= 0) {
    std::lock_guard lock(s->soundMutex);
    s->soundFromUs = ptsUs;
    s->soundToUs = ptsUs + int64_t(got) * 1000000 / s->bytesPerSec;
    s->soundAt = PlayerClock::Clock::now();
  }
}
