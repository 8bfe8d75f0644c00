#pragma once

// TFFPlayer: plays one file at a time: video into a VideoSink, sound through SDL audio.
//
// Threads: the object lives on one thread (the main thread in the program) and every public
// function is called there. Each open file runs a demux thread, a video decoding thread (which
// calls OnVideoHook), a presentation thread (which calls the sink) and, with sound, an audio
// decoding thread plus SDL's audio callback. OnFileOpen, OnPosition and OnState are delivered on
// the player's thread through queued calls, so that thread needs a running event loop.

#include "media/VideoSink.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

enum class TPlayState { psPlay, psPause, psResume, psStep, psStop, psEnd };

class TFFPlayer : public QObject {
 public:
  explicit TFFPlayer(QObject* parent = nullptr);
  ~TFFPlayer() override;  // stops and waits

  // Fixed picture size for the sink (0 = fit the window) and display aspect ratio
  // (width / height, 0 = the file's own). Read for every presented frame.
  int ScreenWidth() const { return screenWidth_; }
  void SetScreenWidth(int w) { screenWidth_ = w; }
  int ScreenHeight() const { return screenHeight_; }
  void SetScreenHeight(int h) { screenHeight_ = h; }
  float AspectRatio() const { return aspectRatio_; }
  void SetAspectRatio(float r) { aspectRatio_ = r; }
  // 0 = silent, 240 = the sound as recorded (the volume slider's range); above 240 is the same as 240.
  uint8_t AudioVolume() const { return audioVolume_; }
  void SetAudioVolume(uint8_t v) { audioVolume_ = v; }
  bool Mute() const { return mute_; }
  void SetMute(bool m) { mute_ = m; }
  // Whether OnVideoHook is called for each frame.
  bool VideoHook() const { return videoHook_; }
  void SetVideoHook(bool on) { videoHook_ = on; }
  // Depth of the hook's picture; only 32 is supported.
  int HookBitsPixel() const { return 32; }
  void SetHookBitsPixel(int) {}

  // Opens a file and starts playing it into `sink` (which must outlive the playback; may be null).
  // Stops a file already open first. False when the file cannot be played; see LastError().
  bool Open(const QString& fileName, VideoSink* sink);
  // Stops playback and releases the file and the audio device. With wait, returns after every
  // player thread has ended (a running hook is let finish); without, returns at once and the
  // release completes in the background. psStop follows either way.
  void Stop(bool wait = true);
  // Hold the picture and the position / continue from the same position. Resume after the end
  // starts again from the beginning.
  void Pause();
  void Resume();
  // Shows the frame at (or just before) timeUs and carries on in the current state (playing or
  // paused); a paused player reports psStep once that frame is shown. False when no file is open.
  bool Seek(int64_t timeUs);

  bool Paused() const;
  bool IsOpen() const;
  QString FileName() const;
  // The file's duration in microseconds (0 when unknown or nothing is open).
  int64_t Duration() const;
  // The frame on screen, with what the hook drew (null before the first frame and after Stop).
  QImage CurrentFrame() const;
  // Why Open failed or playback stopped by itself; empty otherwise.
  QString LastError() const;

  // The media time of the sound playing now: the start of the last piece handed to the audio
  // device plus the time since, up to that piece's end (so it holds still while paused or starved).
  // -1 when no sound has been handed over since the file was opened. With the picture's time
  // this tells how far apart sound and picture are.
  int64_t SoundTimeUs() const;

  // Frames given to the sink and frames dropped for being late since the file was opened (after
  // Stop: those of the file that was open).
  struct FrameCounts {
    int64_t Shown = 0, Dropped = 0;
  };
  FrameCounts Stats() const;

  // Events. Assign while no file is open; OnVideoHook is taken at Open.
  std::function<void(int64_t durationUs)> OnFileOpen;
  std::function<void(int64_t timeUs)> OnPosition;
  std::function<void(TPlayState)> OnState;
  // On the video decoding thread, for every frame before it may be shown; draw into frame32
  // (Format_RGB32, the file's picture size). What is drawn is shown and kept in CurrentFrame.
  std::function<void(QImage& frame32, int64_t timeUs)> OnVideoHook;

 private:
  struct Session;
  void Post(std::function<void()> fn);
  void PostState(TPlayState s);
  void Reap(int sessionId);
  void Finish(std::unique_ptr<Session> s);

  std::unique_ptr<Session> session_;                // the open file
  std::vector<std::unique_ptr<Session>> stopping_;  // stopped without waiting, not yet released
  QString lastError_;
  FrameCounts lastStats_;  // of the last file played, kept after it closed
  int nextSessionId_ = 1;
  bool sdlAudio_ = false;
  bool destroying_ = false;

  std::atomic<int> screenWidth_{0}, screenHeight_{0};
  std::atomic<float> aspectRatio_{0.0f};
  std::atomic<uint8_t> audioVolume_{240};
  std::atomic<bool> mute_{false};
  std::atomic<bool> videoHook_{true};
};
