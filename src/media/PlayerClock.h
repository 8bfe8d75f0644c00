#pragma once

// The playback clock: media time in microseconds that runs with the system clock while not
// paused. The audio callback re-anchors it to the sound actually being played, so video follows
// the audio when there is audio and the system clock otherwise. Thread-safe.

#include <chrono>
#include <cstdint>
#include <mutex>

class PlayerClock {
 public:
  using Clock = std::chrono::steady_clock;

  int64_t NowUs() const {
    std::lock_guard lock(mutex_);
    return NowLocked(Clock::now());
  }

  // Anchors the clock: media time `us` is now.
  void Set(int64_t us) {
    std::lock_guard lock(mutex_);
    baseUs_ = us;
    at_ = Clock::now();
  }

  // Freezing keeps the time where it is; unfreezing continues from it without a jump.
  void SetPaused(bool paused) {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    if (paused == paused_) return;
    baseUs_ = NowLocked(now);
    at_ = now;
    paused_ = paused;
  }

  bool Paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
  }

 private:
  int64_t NowLocked(Clock::time_point now) const {
    if (paused_) return baseUs_;
    return baseUs_ + std::chrono::duration_cast<std::chrono::microseconds>(now - at_).count();
  }

  mutable std::mutex mutex_;
  int64_t baseUs_ = 0;                   // guarded by mutex_
  Clock::time_point at_ = Clock::now();  // guarded by mutex_
  bool paused_ = true;                   // guarded by mutex_
};
