#pragma once

// Decoded sound waiting for the audio device: signed 16-bit interleaved samples with the media
// time of their first sample. Filled by the player's audio thread, drained by SDL's callback;
// each piece carries the seek serial it was decoded under, and older ones are dropped unplayed.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace media {

class AudioFifo {
 public:
  // The bytes the fifo holds before Push waits; set before the threads start.
  void SetLimit(size_t bytes) { limit_ = bytes; }

  // Waits while the fifo holds its limit; false once aborted.
  bool Push(std::vector<uint8_t> data, int64_t ptsUs, int64_t endUs, int serial);

  // Copies up to len bytes of the given serial (older data is dropped). When the sound to come
  // starts before lateBeforeUs (-1: never), what lies before skipToUs is skipped first. Returns
  // the bytes copied and, through ptsUs, the media time of the first copied sample.
  size_t Read(uint8_t* out, size_t len, int serial, int bytesPerSec, int frameBytes, int64_t lateBeforeUs,
              int64_t skipToUs, int64_t& ptsUs);

  // The decoder has given all sound of this serial up to the end of the file.
  void MarkEnd(int serial);
  // True once all sound of this serial up to the end of the file has been handed to the device,
  // or the clock has passed its end (a device that stopped asking for data cannot hold up the end).
  bool Drained(int serial, int64_t clockUs) const;
  void Flush();
  // Every waiting and later Push returns false.
  void Abort();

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

}  // namespace media
