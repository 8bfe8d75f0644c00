/*
 * Bounded queue of decoded audio chunks between a producer that pushes and a consumer that reads.
 * Each chunk carries its start time and a serial. Read drops chunks whose serial differs from the
 * caller's, so stale data from before a change of serial is discarded when it is reached. bytes_
 * counts bytes not yet read; each read wakes one blocked producer, and Flush or Abort wake them
 * all.
 */
#include "media/AudioFifo.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace media {

bool AudioFifo::Push(std::vector<uint8_t> data, int64_t ptsUs, int64_t endUs, int serial) {
  std::unique_lock lock(mutex_);
  // Waits only while bytes_ has reached the limit, so one large chunk can push bytes_ past limit_.
  // Returns false, and drops the data, once aborted.
  room_.wait(lock, [&] { return aborted_ || bytes_ < limit_; });
  if (aborted_) return false;
  bytes_ += data.size();
  // The end of the most recently pushed chunk, which Drained compares with the clock.
  lastEndUs_ = endUs;
  chunks_.push_back({std::move(data), 0, ptsUs, serial});
  return true;
}

size_t AudioFifo::Read(uint8_t* out, size_t len, int serial, int bytesPerSec, int frameBytes,
                       int64_t lateBeforeUs, int64_t skipToUs, int64_t& ptsUs) {
  size_t got = 0;
  bool catchingUp = false;
  ptsUs = -1;
  {
    std::lock_guard lock(mutex_);
    while (got < len && !chunks_.empty()) {
      Chunk& c = chunks_.front();
      if (c.serial != serial) {
        // Subtracts only the unread remainder, because the part already read was counted out
        // earlier.
        bytes_ -= c.data.size() - c.offset;
        chunks_.pop_front();
        continue;
      }
      // Catching up is decided only before any byte is copied. Once the front is older than
      // lateBeforeUs, it skips forward to skipToUs in whole frames, possibly across several
      // chunks. Example: 192000 bytes/s, at = 1000000 and skipToUs = 1010000 give a skip of 1920
      // bytes.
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
      // The time of the first byte handed out; it stays -1 when nothing is copied.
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

void AudioFifo::MarkEnd(int serial) {
  std::lock_guard lock(mutex_);
  endSerial_ = serial;
}

bool AudioFifo::Drained(int serial, int64_t clockUs) const {
  std::lock_guard lock(mutex_);
  // True only after MarkEnd for this serial, and then only once the queue is empty or the clock is
  // more than 200 ms past the last pushed end.
  return endSerial_ == serial && (chunks_.empty() || clockUs > lastEndUs_ + 200000);
}

void AudioFifo::Flush() {
  {
    std::lock_guard lock(mutex_);
    chunks_.clear();
    bytes_ = 0;
    // With endSerial_ at -1, Drained stays false until MarkEnd is called again. aborted_ is left
    // as it is.
    endSerial_ = -1;
    lastEndUs_ = 0;
  }
  room_.notify_all();
}

void AudioFifo::Abort() {
  {
    std::lock_guard lock(mutex_);
    // Makes every waiting and later Push return false at once.
    aborted_ = true;
  }
  room_.notify_all();
}

}  // namespace media
