/*
 * Drives playback sessions. Open builds a Session holding the demuxer, the decoders and an
 * optional SDL audio device, starts it and makes it session_. Stop asks the session to abort and
 * moves it to stopping_. With wait, every stopped session is joined and released through Finish;
 * otherwise it stays there until Reap releases it by id. Pause, Resume and Seek change the open
 * session's state under its mutex and wake its threads through wake, and callbacks reach the
 * owner's thread only as queued calls through Post.
 */
#include "media/FFPlayer.h"

#include "app/core/ThreadHandover.h"
#include "media/FileUrl.h"
#include "media/PlayerSession.h"
#include "media/SdlAudio.h"

#include <QMetaObject>

#include <algorithm>
#include <cstring>

TFFPlayer::TFFPlayer(QObject* parent) : QObject(parent) {}

// destroying_ is set first so that Finish leaves alone a sink that may already be gone. The SDL
// audio subsystem is shut down only if Open started it.
TFFPlayer::~TFFPlayer() {
  destroying_ = true;
  Stop(true);
  if (sdlAudio_) QuitSdlAudio();
}

// The call is queued even on the player's own thread, so a handler never runs inside the call that
// caused it.
void TFFPlayer::Post(std::function<void()> fn) {
  QMetaObject::invokeMethod(this, Handover(std::move(fn)), Qt::QueuedConnection);
}

void TFFPlayer::PostState(TPlayState s) {
  Post([this, s] {
    if (OnState) OnState(s);
  });
}

// Any earlier session is stopped and fully released first. Each failure returns through fail,
// which records the reason, and the unique_ptr then destroys the partly built Session.
bool TFFPlayer::Open(const QString& fileName, VideoSink* sink) {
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
  // The id is how Reap finds this session among stopping_.
  s->id = nextSessionId_++;
  s->fileName = fileName;
  s->sink = sink;
  // The hook is copied now, so later changes to OnVideoHook affect only the next file.
  s->hook = OnVideoHook;

  AVFormatContext* raw = nullptr;
  // On failure avformat_open_input frees the context itself, so raw is handed to fmt only after
  // success.
  int err = avformat_open_input(&raw, url.constData(), nullptr, nullptr);
  if (err < 0) return fail(QStringLiteral("%1: %2").arg(fileName, Session::AvText(err)));
  s->fmt.reset(raw);
  err = avformat_find_stream_info(raw, nullptr);
  if (err < 0) return fail(QStringLiteral("%1: %2").arg(fileName, Session::AvText(err)));
  s->videoIndex = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (s->videoIndex < 0) return fail(QStringLiteral("%1: no video stream").arg(fileName));
  s->audioIndex = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, s->videoIndex, nullptr, 0);
  // Both values are in AV_TIME_BASE units, which are microseconds.
  s->startUs = raw->start_time != AV_NOPTS_VALUE ? raw->start_time : 0;
  s->durationUs = raw->duration != AV_NOPTS_VALUE && raw->duration > 0 ? raw->duration : 0;

  s->vdec = media::OpenDecoder(raw->streams[s->videoIndex], fileName, &why);
  if (!s->vdec) return fail(why);
  AVStream* vst = raw->streams[s->videoIndex];
  if (vst->codecpar->width <= 0 || vst->codecpar->height <= 0)
    return fail(QStringLiteral("%1: the video stream has no picture size").arg(fileName));
  const AVRational rate = av_guess_frame_rate(raw, vst, nullptr);
  // One frame at the guessed rate, in microseconds. Example: 25/1 gives 40000.
  if (rate.num > 0 && rate.den > 0) s->frameDurUs = av_rescale_q(1, av_inv_q(rate), Session::kMicros);
  const AVRational sar = av_guess_sample_aspect_ratio(raw, vst, nullptr);
  // Width scaled by the sample aspect ratio, divided by height. Example: 720x576 with 16:15 gives
  // 768 / 576, about 1.333.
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
      // SDL may change the rate and the channel count, so the values in have are the ones used
      // from here on.
      if (s->device && have.format == AUDIO_S16SYS && have.channels > 0 && have.freq > 0) {
        s->audioRate = have.freq;
        s->audioChannels = have.channels;
        // Two bytes per 16-bit sample: 48000 Hz stereo is 192000 bytes a second, which caps the
        // fifo at a quarter second, 48000 bytes.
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
    // Without a usable device the audio decoder is dropped as well, and the file plays silently.
    if (!s->device) s->adec.reset();
  }

  // The session is started before it becomes session_. OnFileOpen and psPlay are queued, so they
  // arrive after Open has returned.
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
    // The device is paused at once, so the sound stops even when the release is left for later.
    if (session_->device) SDL_PauseAudioDevice(session_->device, 1);
    stopping_.push_back(std::move(session_));
  }
  if (!wait) return;
  std::vector<std::unique_ptr<Session>> all;
  // Swapped out first, so Finish works only on sessions already taken out of stopping_.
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
  // Waits for the session's threads; only after that can the device be closed and the counters
  // read without racing them.
  s->Join();
  if (s->device) {
    SDL_CloseAudioDevice(s->device);
    s->device = 0;
  }
  lastStats_ = {s->shown.load(), s->dropped.load()};
  VideoSink* sink = s->sink;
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
    // Also goes ahead after the end when not paused, so Resume restarts a file that has finished.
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
  // Example: -5 becomes 0, and with a 10 s file a target of 12 s becomes 10 s.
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
    // The new serial marks everything queued from here on as belonging to the new position.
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

// Example: a piece from 5.000 s to 5.020 s handed over 8 ms ago gives 5.008 s; 30 ms after the
// handover it stays at 5.020 s.
int64_t TFFPlayer::SoundTimeUs() const {
  if (!session_) return -1;
  Session& s = *session_;
  std::lock_guard lock(s.soundMutex);
  if (s.soundFromUs < 0) return -1;
  const int64_t sinceUs =
      std::chrono::duration_cast<std::chrono::microseconds>(PlayerClock::Clock::now() - s.soundAt).count();
  return std::min(s.soundFromUs + sinceUs, s.soundToUs);
}

TFFPlayer::FrameCounts TFFPlayer::Stats() const {
  // Live counters while a file is open, otherwise the counts Finish kept from the last file.
  if (!session_) return lastStats_;
  return {session_->shown.load(), session_->dropped.load()};
}
