#include "batch/CompletionSound.h"

#include <SDL2/SDL.h>

#include <QFile>

#include "media/SdlAudio.h"

namespace {

// Lets the device play out what it has buffered before it is closed.
constexpr int kPollMs = 50;

}  // namespace

CompletionSound::CompletionSound(QObject* parent) : QObject(parent) {
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, [this] { poll(); });
}

CompletionSound::~CompletionSound() {
  Stop();
  if (sdlAudio_) QuitSdlAudio();
}

bool CompletionSound::Play(const QString& wavFile) {
  Stop();
  // SDL reads the file itself; read it here so that names SDL cannot spell still work.
  QFile file(wavFile);
  if (wavFile.isEmpty() || !file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  if (bytes.isEmpty()) return false;
  if (!sdlAudio_) sdlAudio_ = InitSdlAudio();
  if (!sdlAudio_) return false;

  SdlWavFormat wav{};
  Uint8* pcm = nullptr;
  Uint32 length = 0;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.constData(), int(bytes.size()));
  if (!rw || !SDL_LoadWAV_RW(rw, 1, &wav, &pcm, &length)) return false;
  wav.callback = nullptr;  // queued playback
  wav.userdata = nullptr;
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wav, nullptr, 0);
  const int frameBytes = int(SDL_AUDIO_BITSIZE(wav.format) / 8) * wav.channels;
  if (device == 0 || frameBytes <= 0 || wav.freq <= 0 || SDL_QueueAudio(device, pcm, length) != 0) {
    if (device) SDL_CloseAudioDevice(device);
    SDL_FreeWAV(pcm);
    return false;
  }
  SDL_FreeWAV(pcm);
  lastDurationUs_ = int64_t(length / Uint32(frameBytes)) * 1000000 / wav.freq;
  device_ = device;
  ++plays_;
  SDL_PauseAudioDevice(device, 0);
  poll_.start();
  return true;
}

void CompletionSound::Stop() {
  poll_.stop();
  drained_ = false;
  if (device_) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
}

void CompletionSound::poll() {
  // The queue empties once the last buffer went to the device; one more tick lets it sound.
  static_assert(sizeof(SDL_AudioDeviceID) == sizeof(uint32_t));
  if (!device_ || SDL_GetQueuedAudioSize(device_) != 0) return;
  if (drained_)
    Stop();
  else
    drained_ = true;
}
