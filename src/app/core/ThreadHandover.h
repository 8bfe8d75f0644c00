#pragma once

// Hand-overs between threads that ThreadSanitizer cannot see. Qt's event queue (queued calls and
// signals) and its thread pool synchronise inside Qt, which is not built with the sanitizer, so
// data written on one thread and read on another after such a hand-over looks like a race to it.
//
// SW_TSAN_RELEASE(address) on the sending side, after the last write of what is handed over, and
// SW_TSAN_ACQUIRE(address) on the receiving side, before the first read, tell it about one
// (address names the handed-over object). Without the sanitizer both are empty.
//
// Handover wraps the functor of a queued call (or of a job for Qt's thread pool) so that the whole
// life of the call is marked:
//   QMetaObject::invokeMethod(receiver, Handover([=] { ... }), Qt::QueuedConnection);
//   QThreadPool::globalInstance()->start(Handover([=] { ... }));
// The sending thread builds Qt's call object and releases it; the receiving thread acquires it
// before the call and releases it after; whichever thread drops the last reference to the call
// object (Qt decides) acquires it before it is freed.

#include <utility>

#if defined(__SANITIZE_THREAD__)
#define SW_TSAN_ACTIVE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SW_TSAN_ACTIVE 1
#endif
#endif

#ifdef SW_TSAN_ACTIVE
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#define SW_TSAN_RELEASE(address) __tsan_release(static_cast<void*>(address))
#define SW_TSAN_ACQUIRE(address) __tsan_acquire(static_cast<void*>(address))
#else
#define SW_TSAN_RELEASE(address) static_cast<void>(0)
#define SW_TSAN_ACQUIRE(address) static_cast<void>(0)
#endif

template <class F>
class Handover {
 public:
  explicit Handover(F fn) : fn_(std::move(fn)) { SW_TSAN_RELEASE(this); }
  // Qt moves the functor into its call object on the sending thread: that copy is handed over.
  // (QThreadPool::start takes a std::function, which copies.)
  Handover(Handover&& other) : fn_(std::move(other.fn_)) { SW_TSAN_RELEASE(this); }
  Handover(const Handover& other) : fn_(other.fn_) { SW_TSAN_RELEASE(this); }
  Handover& operator=(const Handover&) = delete;
  Handover& operator=(Handover&&) = delete;
  ~Handover() { SW_TSAN_ACQUIRE(this); }

  void operator()() {
    SW_TSAN_ACQUIRE(this);
    fn_();
    SW_TSAN_RELEASE(this);
  }

 private:
  F fn_;
};
