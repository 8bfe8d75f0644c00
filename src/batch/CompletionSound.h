#pragma once

// The sound played when a video of a batch run has been written: a WAV file through SDL2 audio,
// asynchronously. A new sound cuts off the one still playing; a file that cannot be read or
// played is simply not heard. Main thread only (the device is closed from the event loop once
// the sound has run out).

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>

class CompletionSound : public QObject {
 public:
  explicit CompletionSound(QObject* parent = nullptr);
  ~CompletionSound() override;
  CompletionSound(const CompletionSound&) = delete;
  CompletionSound& operator=(const CompletionSound&) = delete;

  // Starts playing the file; false (and silence) when it cannot be loaded or no audio device opens.
  bool Play(const QString& wavFile);
  // Cuts the sound off and releases the device.
  void Stop();
  // True while a sound is being played.
  bool Playing() const { return device_ != 0; }
  // Sounds started since construction.
  int PlayCount() const { return plays_; }
  // Length of the sound started last, in microseconds (0 when none).
  int64_t LastDurationUs() const { return lastDurationUs_; }

 private:
  void poll();

  uint32_t device_ = 0;  // SDL_AudioDeviceID; 0 = none open
  bool sdlAudio_ = false;
  bool drained_ = false;  // the queue was found empty once
  int plays_ = 0;
  int64_t lastDurationUs_ = 0;
  QTimer poll_;
};
