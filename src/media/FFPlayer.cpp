#include "media/FFPlayer.h"

#include "app/core/ThreadHandover.h"
#include "media/AvHandles.h"
#include "media/ColorConvert.h"
#include "media/Decoding.h"
#include "media/FileUrl.h"
#include "media/FrameScaler.h"
#include "media/PlayerClock.h"
#include "media/PlayerQueue.h"
#include "media/ScalerImage.h"
#include "media/SdlAudio.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <SDL2/SDL.h>

#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace {

constexpr AVRational kMicros{1, 1000000};
constexpr size_t kVideoPacketBytes = 16u << 20;
constexpr size_t kAudioPacketBytes = 4u << 20;
constexpr size_t kFramesAhead = 3;
constexpr int64_t kPositionEveryUs = 200000;
// A slow machine still sees a picture now and then instead of dropping everything.
constexpr int kMaxDropsInARow = 12;
// How many frames before a seek target are decoded whole, also those no other frame refers to.
constexpr int64_t kSeekDecodeAllFrames = 4;
// How far sound may trail the clock before it is skipped, up to the clock (when the device does
// not lead): sound and picture stay within 40 ms of each other.
constexpr int64_t kAudioLagUs = 40000;

QString AvText(int err) {
  return QString::fromStdString(av::ErrorText(err));
}

// Decoded sound waiting for the audio device: signed 16-bit interleaved samples with the media
// time of their first sample. Filled by the audio thread, drained by SDL's callback.
class AudioFifo {
 public:
  void SetLimit(size_t bytes) { limit_ = bytes; }

  // Waits while the fifo holds its limit; false once aborted.
  bool Push(std::vector<uint8_t> data, int64_t ptsUs, int64_t endUs, int serial) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return aborted_ || bytes_ < limit_; });
    if (aborted_) return false;
    bytes_ += data.size();
    lastEndUs_ = endUs;
    chunks_.push_back({std::move(data), 0, ptsUs, serial});
    return true;
  }

  // Copies up to len bytes of the given serial (older data is dropped). When the sound to come
  // starts before lateBeforeUs (-1: never), what lies before skipToUs is skipped first. Returns
  // the bytes copied and, through ptsUs, the media time of the first copied sample.
  size_t Read(uint8_t* out, size_t len, int serial, int bytesPerSec, int frameBytes, int64_t lateBeforeUs,
              int64_t skipToUs, int64_t& ptsUs) {
    size_t got = 0;
    bool catchingUp = false;
    ptsUs = -1;
    {
      std::lock_guard lock(mutex_);
      while (got < len && !chunks_.empty()) {
        Chunk& c = chunks_.front();
        if (c.serial != serial) {
          bytes_ -= c.data.size() - c.offset;
          chunks_.pop_front();
          continue;
        }
        if (got == 0 && lateBeforeUs >= 0) {
          const int64_t at = c.ptsUs + int64_t(c.offset) * 1000000 / bytesPerSec;
          catchingUp = catchingUp || at < lateBeforeUs;
          if (catchingUp && at < skipToUs) {
            size_t skip = size_t((skipToUs - at) * bytesPerSec / 1000000);
            skip -= skip % size_t(frameBytes);
            skip = std::min(skip, c.data.size() - c.offset);
            c.offset += skip;
            bytes_ -= skip;
            if (c.offset == c.data.size()) {
              chunks_.pop_front();
              continue;
            }
          }
        }
        if (ptsUs < 0) ptsUs = c.ptsUs + int64_t(c.offset) * 1000000 / bytesPerSec;
        const size_t n = std::min(len - got, c.data.size() - c.offset);
        std::memcpy(out + got, c.data.data() + c.offset, n);
        got += n;
        c.offset += n;
        bytes_ -= n;
        if (c.offset == c.data.size()) chunks_.pop_front();
      }
    }
    room_.notify_one();
    return got;
  }

  void MarkEnd(int serial) {
    std::lock_guard lock(mutex_);
    endSerial_ = serial;
  }
  // True once all sound of this serial up to the end of the file has been handed to the device,
  // or the clock has passed its end (a device that stopped asking for data cannot hold up the end).
  bool Drained(int serial, int64_t clockUs) const {
    std::lock_guard lock(mutex_);
    return endSerial_ == serial && (chunks_.empty() || clockUs > lastEndUs_ + 200000);
  }
  void Flush() {
    {
      std::lock_guard lock(mutex_);
      chunks_.clear();
      bytes_ = 0;
      endSerial_ = -1;
      lastEndUs_ = 0;
    }
    room_.notify_all();
  }
  void Abort() {
    {
      std::lock_guard lock(mutex_);
      aborted_ = true;
    }
    room_.notify_all();
  }

 private:
  struct Chunk {
    std::vector<uint8_t> data;
    size_t offset;
    int64_t ptsUs;
    int serial;
  };
  mutable std::mutex mutex_;
  std::condition_variable room_;
  std::deque<Chunk> chunks_;  // guarded by mutex_
  size_t bytes_ = 0;          // guarded by mutex_
  int endSerial_ = -1;        // guarded by mutex_
  int64_t lastEndUs_ = 0;     // guarded by mutex_; media time where the queued sound ends
  bool aborted_ = false;      // guarded by mutex_
  size_t limit_ = 1 << 16;
};

}  // namespace

struct TFFPlayer::Session {
  struct Pkt {
    av::Packet pkt;  // null: the end of the file
    int serial = 0;
  };
  struct Frm {
    QImage image;
    int64_t timeUs = 0, durUs = 0;
    int serial = 0;
    bool end = false;
  };

  TFFPlayer* owner = nullptr;
  int id = 0;
  QString fileName;
  TVideoSink* sink = nullptr;
  std::function<void(QImage&, int64_t)> hook;

  av::InputContext fmt;
  int videoIndex = -1, audioIndex = -1;
  av::CodecContext vdec, adec;
  int64_t durationUs = 0, startUs = 0, frameDurUs = 40000;
  double fileAspect = 0.0;

  TPlayerQueue<Pkt> videoPackets{kVideoPacketBytes};
  TPlayerQueue<Pkt> audioPackets{kAudioPacketBytes};
  TPlayerQueue<Frm> frames{kFramesAhead};
  TPlayerClock clock;

  SDL_AudioDeviceID device = 0;
  int audioRate = 0, audioChannels = 0, bytesPerSec = 0;
  bool audioMaster = false;  // the device paces playback (a real output, not a stand-in)
  AudioFifo fifo;
  // The sound last handed to the device: its media times and when it was handed over.
  std::mutex soundMutex;
  int64_t soundFromUs = -1, soundToUs = -1;  // guarded by soundMutex
  TPlayerClock::Clock::time_point soundAt;   // guarded by soundMutex

  // Seeking: Seek bumps `serial`; everything queued under an older serial is stale.
  std::atomic<int> serial{0};
  std::mutex mutex;
  std::condition_variable wake;
  bool paused = false;        // guarded by mutex
  bool ended = false;         // guarded by mutex
  bool abort = false;         // guarded by mutex
  bool seekPending = false;   // guarded by mutex
  int64_t seekTargetUs = -1;  // guarded by mutex; the target of the current serial
  QString error;              // guarded by mutex

  std::mutex frameMutex;
  QImage current;  // guarded by frameMutex
  std::atomic<int64_t> shown{0}, dropped{0};

  std::vector<std::thread> threads;
  std::atomic<int> threadsRunning{0};

  ~Session() {
    RequestAbort();
    Join();
    if (device) SDL_CloseAudioDevice(device);
  }

  void RequestAbort() {
    {
      std::lock_guard lock(mutex);
      abort = true;
    }
    wake.notify_all();
    videoPackets.Abort();
    audioPackets.Abort();
    frames.Abort();
    fifo.Abort();
  }

  void Join() {
    for (std::thread& t : threads)
      if (t.joinable()) t.join();
    threads.clear();
  }

  bool Aborted() {
    std::lock_guard lock(mutex);
    return abort;
  }

  // A frame without a time is shown as at the start.
  int64_t TimeOf(const AVFrame* f, const AVStream* st) const {
    return std::max<int64_t>(media::FrameTimeUs(f, st, startUs), 0);
  }

  void Start() {
    auto run = [this](void (Session::*fn)()) {
      ++threadsRunning;
      threads.emplace_back([this, fn] {
        (this->*fn)();
        // The last thread out lets the owner release a session stopped without waiting.
        if (--threadsRunning == 0) {
          TFFPlayer* o = owner;
          const int sid = id;
          o->Post([o, sid] { o->Reap(sid); });
        }
      });
    };
    run(&Session::DemuxLoop);
    run(&Session::VideoLoop);
    run(&Session::PresentLoop);
    if (adec) run(&Session::AudioLoop);
  }

  // ---- demux thread ----
  void DemuxLoop() {
    av::Packet pkt = av::MakePacket();
    int mySerial = serial.load();
    bool endSent = false;
    for (;;) {
      int64_t target = -1;
      {
        std::unique_lock lock(mutex);
        if (endSent) wake.wait(lock, [&] { return abort || seekPending; });
        if (abort) return;
        if (seekPending) {
          seekPending = false;
          target = seekTargetUs;
          mySerial = serial.load();
        }
      }
      if (target >= 0) {
        const int64_t ts = target + startUs;
        int err = avformat_seek_file(fmt.get(), -1, INT64_MIN, ts, ts, 0);
        if (err < 0) err = av_seek_frame(fmt.get(), -1, ts, AVSEEK_FLAG_BACKWARD);
        if (err < 0) av_seek_frame(fmt.get(), -1, startUs, AVSEEK_FLAG_BACKWARD);
        endSent = false;
        continue;
      }
      const int err = av_read_frame(fmt.get(), pkt.get());
      if (err < 0) {
        if (err != AVERROR_EOF && !(fmt->pb && avio_feof(fmt->pb))) {
          std::lock_guard lock(mutex);
          error = QStringLiteral("%1: %2").arg(fileName, AvText(err));
        }
        if (!videoPackets.Push(Pkt{nullptr, mySerial}, 1)) return;
        if (adec && !audioPackets.Push(Pkt{nullptr, mySerial}, 1)) return;
        endSent = true;
        continue;
      }
      const bool isVideo = pkt->stream_index == videoIndex;
      const bool isAudio = adec && pkt->stream_index == audioIndex;
      if (!isVideo && !isAudio) {
        av_packet_unref(pkt.get());
        continue;
      }
      Pkt p{av::MakePacket(), mySerial};
      av_packet_move_ref(p.pkt.get(), pkt.get());
      const size_t cost = size_t(p.pkt->size) + 64;
      if (!(isVideo ? videoPackets : audioPackets).Push(std::move(p), cost)) return;
    }
  }

  // ---- video decoding thread ----
  void VideoLoop() {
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
          const int64_t dur = frame->pkt_duration > 0
                                  ? av_rescale_q(frame->pkt_duration, st->time_base, kMicros)
                                  : frameDurUs;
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
        if (emitted && !clock.Paused() && t + 2 * frameDurUs < clock.NowUs() &&
            lateInARow < kMaxDropsInARow) {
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

  // ---- presentation thread ----
  void Show(Frm& f, bool forcePosition, int64_t& lastPosted) {
    TPresentedFrame pf;
    pf.Image = f.image;
    pf.TimeUs = f.timeUs;
    pf.ScreenWidth = owner->ScreenWidth();
    pf.ScreenHeight = owner->ScreenHeight();
    const float ar = owner->AspectRatio();
    pf.AspectRatio = ar > 0 ? ar : fileAspect;
    if (sink) sink->PresentFrame(pf);
    {
      std::lock_guard lock(frameMutex);
      current = f.image;
    }
    f.image = QImage();
    ++shown;
    if (forcePosition || f.timeUs - lastPosted >= kPositionEveryUs || f.timeUs < lastPosted) {
      lastPosted = f.timeUs;
      TFFPlayer* o = owner;
      const int64_t t = f.timeUs;
      o->Post([o, t] {
        if (o->OnPosition) o->OnPosition(t);
      });
    }
  }

  // Starts the clock and the sound with the first frame of `mySerial` (not for a serial that a
  // newer seek has replaced: its sound waits for its own first frame).
  void StartRunning(int mySerial) {
    std::lock_guard lock(mutex);
    if (paused || abort || serial.load() != mySerial) return;
    clock.SetPaused(false);
    if (device) SDL_PauseAudioDevice(device, 0);
  }

  // Waits out the last frame and the sound, then reports the end (or the read error).
  void HandleEnd(int mySerial, int64_t endUs) {
    {
      std::unique_lock lock(mutex);
      for (;;) {
        if (abort || serial.load() != mySerial) return;
        if (paused) {
          wake.wait(lock);
          continue;
        }
        const int64_t left = endUs - clock.NowUs();
        if (left > 0) {
          wake.wait_for(lock, std::chrono::microseconds(left));
          continue;
        }
        if (device && !fifo.Drained(mySerial, clock.NowUs())) {
          wake.wait_for(lock, std::chrono::milliseconds(20));
          continue;
        }
        break;
      }
      ended = true;
    }
    clock.SetPaused(true);
    TFFPlayer* o = owner;
    const int sid = id;
    QString err;
    {
      std::lock_guard lock(mutex);
      err = error;
    }
    if (!err.isEmpty()) {
      o->Post([o, sid, err] {
        if (o->session_ && o->session_->id == sid) {
          o->lastError_ = err;
          o->Stop(false);
        }
      });
    } else {
      o->PostState(TPlayState::psEnd);
    }
  }

  void PresentLoop() {
    int curSerial = -1, dropsInARow = 0;
    bool first = true;
    int64_t lastShownUs = 0, lastDurUs = frameDurUs, lastPosted = INT64_MIN / 2;
    while (std::optional<Frm> f = frames.Pop()) {
      if (f->serial != serial.load()) continue;
      if (f->serial != curSerial) {
        curSerial = f->serial;
        first = true;
      }
      if (f->end) {
        // A seek that found no frame to show: the sound it held back may run out now.
        if (first) StartRunning(curSerial);
        HandleEnd(curSerial, lastShownUs + lastDurUs);
        continue;
      }
      if (first) {
        // The first frame after opening or seeking is shown at once and sets the clock.
        first = false;
        clock.Set(f->timeUs);
        lastShownUs = f->timeUs;
        lastDurUs = f->durUs;
        Show(*f, true, lastPosted);
        StartRunning(curSerial);
        // A seek while paused shows this one frame and stays paused: a step.
        bool stepped;
        {
          std::lock_guard lock(mutex);
          stepped = paused && curSerial > 0;
        }
        if (stepped) owner->PostState(TPlayState::psStep);
        continue;
      }
      bool stale = false, late = false;
      {
        std::unique_lock lock(mutex);
        for (;;) {
          if (abort) return;
          if (f->serial != serial.load()) {
            stale = true;
            break;
          }
          if (paused) {
            wake.wait(lock);
            continue;
          }
          const int64_t delay = f->timeUs - clock.NowUs();
          if (delay > 1000) {
            wake.wait_for(lock, std::chrono::microseconds(delay));
            continue;
          }
          late = -delay > f->durUs && dropsInARow < kMaxDropsInARow;
          break;
        }
      }
      if (stale || late) {
        if (late) {
          ++dropped;
          ++dropsInARow;
        }
        continue;
      }
      dropsInARow = 0;
      lastShownUs = f->timeUs;
      lastDurUs = f->durUs;
      Show(*f, false, lastPosted);
    }
  }

  // ---- audio decoding thread ----
  void AudioLoop() {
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
        if (err == AVERROR_EOF) {
          fifo.MarkEnd(decSerial);
          avcodec_flush_buffers(adec.get());
          break;
        }
        if (err < 0) break;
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
            const size_t cut = size_t((target - t) * audioRate / 1000000) * frameBytes;
            data.erase(data.begin(), data.begin() + std::min(cut, data.size()));
            t = target;
          }
          target = -1;
        }
        if (data.empty()) continue;
        const int64_t endUs = t + int64_t(data.size() / frameBytes) * 1000000 / audioRate;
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

  // ---- SDL's audio thread ----
  static void AudioCallback(void* userdata, Uint8* stream, int len) {
    auto* s = static_cast<Session*>(userdata);
    int64_t ptsUs = -1;
    // A device that is not a real clock follows the picture: sound that fell behind is skipped.
    const int64_t clockUs = s->audioMaster ? -1 : s->clock.NowUs();
    const size_t got =
        s->fifo.Read(stream, size_t(len), s->serial.load(), s->bytesPerSec, s->audioChannels * 2,
                     clockUs < 0 ? -1 : clockUs - kAudioLagUs, clockUs, ptsUs);
    if (got < size_t(len)) std::memset(stream + got, 0, size_t(len) - got);
    const int volume = std::min<int>(s->owner->AudioVolume(), 240);
    if (s->owner->Mute() || volume == 0) {
      std::memset(stream, 0, size_t(len));
    } else if (volume < 240) {
      auto* samples = reinterpret_cast<int16_t*>(stream);
      for (int i = 0; i < len / 2; ++i) samples[i] = int16_t(samples[i] * volume / 240);
    }
    // The data written now starts playing now: re-anchor the clock to it.
    if (s->audioMaster && got > 0 && ptsUs >= 0) s->clock.Set(ptsUs);
    if (got > 0 && ptsUs >= 0) {
      std::lock_guard lock(s->soundMutex);
      s->soundFromUs = ptsUs;
      s->soundToUs = ptsUs + int64_t(got) * 1000000 / s->bytesPerSec;
      s->soundAt = TPlayerClock::Clock::now();
    }
  }
};

TFFPlayer::TFFPlayer(QObject* parent) : QObject(parent) {}

TFFPlayer::~TFFPlayer() {
  destroying_ = true;
  Stop(true);
  if (sdlAudio_) QuitSdlAudio();
}

void TFFPlayer::Post(std::function<void()> fn) {
  QMetaObject::invokeMethod(this, THandover(std::move(fn)), Qt::QueuedConnection);
}

void TFFPlayer::PostState(TPlayState s) {
  Post([this, s] {
    if (OnState) OnState(s);
  });
}

bool TFFPlayer::Open(const QString& fileName, TVideoSink* sink) {
  Stop(true);
  lastError_.clear();
  lastStats_ = {};
  auto fail = [this](const QString& why) {
    lastError_ = why;
    return false;
  };
  QByteArray url;
  QString why;
  if (!media::InputUrl(fileName, nullptr, &url, &why)) return fail(why);

  auto s = std::make_unique<Session>();
  s->owner = this;
  s->id = nextSessionId_++;
  s->fileName = fileName;
  s->sink = sink;
  s->hook = OnVideoHook;

  AVFormatContext* raw = nullptr;
  int err = avformat_open_input(&raw, url.constData(), nullptr, nullptr);
  if (err < 0) return fail(QStringLiteral("%1: %2").arg(fileName, AvText(err)));
  s->fmt.reset(raw);
  err = avformat_find_stream_info(raw, nullptr);
  if (err < 0) return fail(QStringLiteral("%1: %2").arg(fileName, AvText(err)));
  s->videoIndex = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (s->videoIndex < 0) return fail(QStringLiteral("%1: no video stream").arg(fileName));
  s->audioIndex = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, s->videoIndex, nullptr, 0);
  s->startUs = raw->start_time != AV_NOPTS_VALUE ? raw->start_time : 0;
  s->durationUs = raw->duration != AV_NOPTS_VALUE && raw->duration > 0 ? raw->duration : 0;

  s->vdec = media::OpenDecoder(raw->streams[s->videoIndex], fileName, &why);
  if (!s->vdec) return fail(why);
  AVStream* vst = raw->streams[s->videoIndex];
  if (vst->codecpar->width <= 0 || vst->codecpar->height <= 0)
    return fail(QStringLiteral("%1: the video stream has no picture size").arg(fileName));
  const AVRational rate = av_guess_frame_rate(raw, vst, nullptr);
  if (rate.num > 0 && rate.den > 0) s->frameDurUs = av_rescale_q(1, av_inv_q(rate), kMicros);
  const AVRational sar = av_guess_sample_aspect_ratio(raw, vst, nullptr);
  s->fileAspect = double(vst->codecpar->width) * (sar.num > 0 ? av_q2d(sar) : 1.0) / vst->codecpar->height;

  // Sound: without a decoder or an audio device the file plays silently on the system clock.
  QString noSound;
  if (s->audioIndex >= 0) s->adec = media::OpenDecoder(raw->streams[s->audioIndex], fileName, &noSound);
  if (s->adec) {
    if (!sdlAudio_) sdlAudio_ = InitSdlAudio();
    const AVCodecParameters* apar = raw->streams[s->audioIndex]->codecpar;
    if (sdlAudio_ && apar->sample_rate > 0) {
      SDL_AudioSpec want{}, have{};
      want.freq = apar->sample_rate;
      want.format = AUDIO_S16SYS;
      want.channels = Uint8(std::clamp(apar->ch_layout.nb_channels, 1, 2));
      // 20 ms buffers: a whole number of milliseconds keeps drivers that pace by sleeping
      // (SDL's dummy output among them) on time.
      want.samples = Uint16(want.freq % 50 == 0 ? want.freq / 50 : 1024);
      want.callback = &Session::AudioCallback;
      want.userdata = s.get();
      s->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                      SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
      if (s->device && have.format == AUDIO_S16SYS && have.channels > 0 && have.freq > 0) {
        s->audioRate = have.freq;
        s->audioChannels = have.channels;
        s->bytesPerSec = have.freq * have.channels * 2;
        s->fifo.SetLimit(size_t(s->bytesPerSec) / 4);
        // The stand-in drivers consume sound at whatever rate they like; the system clock leads then.
        const char* driver = SDL_GetCurrentAudioDriver();
        s->audioMaster = !(driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0));
      } else {
        if (s->device) SDL_CloseAudioDevice(s->device);
        s->device = 0;
      }
    }
    if (!s->device) s->adec.reset();
  }

  s->Start();
  session_ = std::move(s);
  const int64_t duration = session_->durationUs;
  Post([this, duration] {
    if (OnFileOpen) OnFileOpen(duration);
  });
  PostState(TPlayState::psPlay);
  return true;
}

void TFFPlayer::Stop(bool wait) {
  if (session_) {
    session_->RequestAbort();
    if (session_->device) SDL_PauseAudioDevice(session_->device, 1);
    stopping_.push_back(std::move(session_));
  }
  if (!wait) return;
  std::vector<std::unique_ptr<Session>> all;
  all.swap(stopping_);
  for (auto& s : all) Finish(std::move(s));
}

void TFFPlayer::Reap(int sessionId) {
  auto it =
      std::find_if(stopping_.begin(), stopping_.end(), [&](const auto& s) { return s->id == sessionId; });
  if (it == stopping_.end()) return;
  std::unique_ptr<Session> s = std::move(*it);
  stopping_.erase(it);
  Finish(std::move(s));
}

void TFFPlayer::Finish(std::unique_ptr<Session> s) {
  s->RequestAbort();
  s->Join();
  if (s->device) {
    SDL_CloseAudioDevice(s->device);
    s->device = 0;
  }
  lastStats_ = {s->shown.load(), s->dropped.load()};
  TVideoSink* sink = s->sink;
  s.reset();
  // While the owner is being torn down the sink may already be gone.
  if (sink && !destroying_ && !(session_ && session_->sink == sink)) sink->Clear();
  PostState(TPlayState::psStop);
}

void TFFPlayer::Pause() {
  if (!session_) return;
  Session& s = *session_;
  {
    std::lock_guard lock(s.mutex);
    if (s.paused) return;
    s.paused = true;
  }
  if (s.device) SDL_PauseAudioDevice(s.device, 1);
  s.clock.SetPaused(true);
  s.wake.notify_all();
  PostState(TPlayState::psPause);
}

void TFFPlayer::Resume() {
  if (!session_) return;
  Session& s = *session_;
  bool ended = false;
  {
    std::lock_guard lock(s.mutex);
    if (!s.paused && !s.ended) return;
    ended = s.ended;
    s.paused = false;
  }
  if (ended) {
    // Playing on after the end starts the file again.
    Seek(0);
    PostState(TPlayState::psPlay);
    return;
  }
  s.clock.SetPaused(false);
  if (s.device) SDL_PauseAudioDevice(s.device, 0);
  s.wake.notify_all();
  PostState(TPlayState::psResume);
}

bool TFFPlayer::Seek(int64_t timeUs) {
  if (!session_) return false;
  Session& s = *session_;
  timeUs = std::max<int64_t>(timeUs, 0);
  if (s.durationUs > 0) timeUs = std::min(timeUs, s.durationUs);
  // Empty the queues before the serial changes: once it has, the demux thread may already be
  // queueing packets from the new position, which must not be thrown away.
  s.videoPackets.Flush();
  s.audioPackets.Flush();
  s.frames.Flush();
  s.fifo.Flush();
  {
    std::lock_guard lock(s.mutex);
    s.seekPending = true;
    s.seekTargetUs = timeUs;
    s.ended = false;
    ++s.serial;
    // The sound of the new place waits for its first frame, as at opening: a device left running
    // would play it while the picture is still being decoded and stay that far ahead.
    if (s.device) SDL_PauseAudioDevice(s.device, 1);
  }
  s.wake.notify_all();
  return true;
}

bool TFFPlayer::Paused() const {
  if (!session_) return false;
  std::lock_guard lock(session_->mutex);
  return session_->paused;
}

bool TFFPlayer::IsOpen() const {
  return bool(session_);
}

QString TFFPlayer::FileName() const {
  return session_ ? session_->fileName : QString();
}

int64_t TFFPlayer::Duration() const {
  return session_ ? session_->durationUs : 0;
}

QImage TFFPlayer::CurrentFrame() const {
  if (!session_) return {};
  std::lock_guard lock(session_->frameMutex);
  return session_->current;
}

QString TFFPlayer::LastError() const {
  return lastError_;
}

int64_t TFFPlayer::SoundTimeUs() const {
  if (!session_) return -1;
  Session& s = *session_;
  std::lock_guard lock(s.soundMutex);
  if (s.soundFromUs < 0) return -1;
  const int64_t sinceUs =
      std::chrono::duration_cast<std::chrono::microseconds>(TPlayerClock::Clock::now() - s.soundAt).count();
  return std::min(s.soundFromUs + sinceUs, s.soundToUs);
}

TFFPlayer::TStats TFFPlayer::Stats() const {
  if (!session_) return lastStats_;
  return {session_->shown.load(), session_->dropped.load()};
}
