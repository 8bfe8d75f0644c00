/*
 * Shows decoded frames on time on the presentation thread. PresentLoop shows the first frame of
 * each serial at once and starts the clock and the sound from it. Later frames wait against the
 * clock, and late ones are dropped up to a run limit. An end marker goes to HandleEnd, which waits
 * until the last frame's time has passed and the sound has drained, then reports the end or the
 * error the reader found.
 */
#include "media/PlayerSession.h"

#include "media/VideoSink.h"

#include <chrono>
#include <optional>

void TFFPlayer::Session::Show(Frm& f, bool forcePosition, int64_t& lastPosted) {
  PresentedFrame pf;
  pf.Image = f.image;
  pf.TimeUs = f.timeUs;
  pf.ScreenWidth = owner->ScreenWidth();
  pf.ScreenHeight = owner->ScreenHeight();
  const float ar = owner->AspectRatio();
  pf.AspectRatio = ar > 0 ? ar : fileAspect;
  // The image goes to the sink, is kept as current under frameMutex, and is then released from the
  // frame.
  if (sink) sink->PresentFrame(pf);
  {
    std::lock_guard lock(frameMutex);
    current = f.image;
  }
  f.image = QImage();
  ++shown;
  // Position is posted at most once per kPositionEveryUs of media time, and also on a forced show
  // or a jump backwards.
  if (forcePosition || f.timeUs - lastPosted >= kPositionEveryUs || f.timeUs < lastPosted) {
    lastPosted = f.timeUs;
    TFFPlayer* o = owner;
    const int64_t t = f.timeUs;
    o->Post([o, t] {
      if (o->OnPosition) o->OnPosition(t);
    });
  }
}

void TFFPlayer::Session::StartRunning(int mySerial) {
  std::lock_guard lock(mutex);
  // Nothing starts while paused or stopping, or when a newer seek has superseded this serial.
  if (paused || abort || serial.load() != mySerial) return;
  clock.SetPaused(false);
  if (device) SDL_PauseAudioDevice(device, 0);
}

void TFFPlayer::Session::HandleEnd(int mySerial, int64_t endUs) {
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
      // With an audio device, the end also waits for the fifo to drain, checking every 20 ms.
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
  // The error stops the player only if the posted task finds the same session still current.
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

void TFFPlayer::Session::PresentLoop() {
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
        // A first frame of serial 0 is not reported as a step.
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
        // A frame due within 1 ms is shown now; otherwise the thread sleeps until it is due, or
        // until wake is signalled.
        if (delay > 1000) {
          wake.wait_for(lock, std::chrono::microseconds(delay));
          continue;
        }
        // A frame later than its own duration is dropped: due at 40 ms, lasting 40 ms and reached
        // at 81 ms gives 41 > 40. After kMaxDropsInARow drops, one is shown anyway.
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
