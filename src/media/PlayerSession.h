#pragma once

// The file a TFFPlayer plays: its demuxer and decoders, the queues between its threads, the
// clock and the audio device. Each thread's loop has its own file: reading (PlayerDemux.cpp),
// video decoding (PlayerVideo.cpp), presentation (PlayerPresent.cpp) and sound (PlayerAudio.cpp,
// with SDL's callback); the session's life (start, abort, join) is in PlayerSession.cpp.
// Private to the player.

#include "media/AudioFifo.h"
#include "media/AvHandles.h"
#include "media/Decoding.h"
#include "media/FFPlayer.h"
#include "media/PlayerClock.h"
#include "media/PlayerQueue.h"

#include <SDL2/SDL.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct TFFPlayer::Session {
  static constexpr AVRational kMicros{1, 1000000};
  static constexpr size_t kVideoPacketBytes = 16u << 20;
  static constexpr size_t kAudioPacketBytes = 4u << 20;
  static constexpr size_t kFramesAhead = 3;
  static constexpr int64_t kPositionEveryUs = 200000;
  // A slow machine still sees a picture now and then instead of dropping everything.
  static constexpr int kMaxDropsInARow = 12;
  // How many frames before a seek target are decoded whole, also those no other frame refers to.
  static constexpr int64_t kSeekDecodeAllFrames = 4;
  // How far sound may trail the clock before it is skipped, up to the clock (when the device does
  // not lead): sound and picture stay within 40 ms of each other.
  static constexpr int64_t kAudioLagUs = 40000;

  static QString AvText(int err) { return QString::fromStdString(av::ErrorText(err)); }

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
  VideoSink* sink = nullptr;
  std::function<void(QImage&, int64_t)> hook;

  av::InputContext fmt;
  int videoIndex = -1, audioIndex = -1;
  av::CodecContext vdec, adec;
  int64_t durationUs = 0, startUs = 0, frameDurUs = 40000;
  double fileAspect = 0.0;

  PlayerQueue<Pkt> videoPackets{kVideoPacketBytes};
  PlayerQueue<Pkt> audioPackets{kAudioPacketBytes};
  PlayerQueue<Frm> frames{kFramesAhead};
  PlayerClock clock;

  SDL_AudioDeviceID device = 0;
  int audioRate = 0, audioChannels = 0, bytesPerSec = 0;
  bool audioMaster = false;  // the device paces playback (a real output, not a stand-in)
  media::AudioFifo fifo;
  // The sound last handed to the device: its media times and when it was handed over.
  std::mutex soundMutex;
  int64_t soundFromUs = -1, soundToUs = -1;  // guarded by soundMutex
  PlayerClock::Clock::time_point soundAt;    // guarded by soundMutex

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

  ~Session();
  void RequestAbort();
  void Join();
  void Start();

  // A frame without a time is shown as at the start.
  int64_t TimeOf(const AVFrame* f, const AVStream* st) const {
    return std::max<int64_t>(media::FrameTimeUs(f, st, startUs), 0);
  }

  // ---- demux thread (PlayerDemux.cpp) ----
  // Reads packets into the video and audio queues, seeks when asked, and queues the end of the
  // file once per position.
  void DemuxLoop();

  // ---- video decoding thread (PlayerVideo.cpp) ----
  // Decodes up to a seek target, drops frames already behind the clock, converts the rest to RGB,
  // calls the hook and queues them for presentation.
  void VideoLoop();

  // ---- presentation thread (PlayerPresent.cpp) ----
  void Show(Frm& f, bool forcePosition, int64_t& lastPosted);
  // Starts the clock and the sound with the first frame of `mySerial` (not for a serial that a
  // newer seek has replaced: its sound waits for its own first frame).
  void StartRunning(int mySerial);
  // Waits out the last frame and the sound, then reports the end (or the read error).
  void HandleEnd(int mySerial, int64_t endUs);
  // Shows each frame at its time on the clock (late ones are dropped), reports the position, the
  // step after a paused seek and the end.
  void PresentLoop();

  // ---- audio decoding thread and SDL's audio thread (PlayerAudio.cpp) ----
  // Decodes the sound, resamples it to the device's format, cuts it at a seek target and queues it
  // in fifo.
  void AudioLoop();
  // Hands the device the fifo's sound at the volume; a device that paces playback sets the clock.
  static void AudioCallback(void* userdata, Uint8* stream, int len);
};
