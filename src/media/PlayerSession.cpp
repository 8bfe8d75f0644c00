/*
 * Starts and stops a session's worker threads. The destructor aborts every queue and wait, joins
 * the threads and closes the audio device.
 */
#include "media/PlayerSession.h"

TFFPlayer::Session::~Session() {
  RequestAbort();
  Join();
  if (device) SDL_CloseAudioDevice(device);
}

void TFFPlayer::Session::RequestAbort() {
  {
    std::lock_guard lock(mutex);
    abort = true;
  }
  // The queues and the fifo are aborted after the flag is set, so every blocked Push, Pop or wait
  // returns and the threads can be joined.
  wake.notify_all();
  videoPackets.Abort();
  audioPackets.Abort();
  frames.Abort();
  fifo.Abort();
}

void TFFPlayer::Session::Join() {
  for (std::thread& t : threads)
    if (t.joinable()) t.join();
  threads.clear();
}

void TFFPlayer::Session::Start() {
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
  // The audio thread runs only when an audio decoder exists.
  if (adec) run(&Session::AudioLoop);
}
