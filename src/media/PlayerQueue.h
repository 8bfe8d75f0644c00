#pragma once

// A bounded blocking queue between two player threads. Capacity is in cost units chosen by the
// producer (bytes for packets, 1 per frame). Flush drops everything queued (seeking); Abort makes
// every waiting and later call return at once (stopping). No call waits without a condition to
// wake it.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

template <class T>
class PlayerQueue {
 public:
  explicit PlayerQueue(size_t capacity) : capacity_(capacity) {}

  // Waits while the queue is full (an item always fits into an empty queue). False once aborted.
  bool Push(T item, size_t cost = 1) {
    std::unique_lock lock(mutex_);
    notFull_.wait(lock, [&] { return aborted_ || items_.empty() || used_ + cost <= capacity_; });
    if (aborted_) return false;
    items_.push_back({std::move(item), cost});
    used_ += cost;
    notEmpty_.notify_one();
    return true;
  }

  // Waits for an item; nothing once aborted.
  std::optional<T> Pop() {
    std::unique_lock lock(mutex_);
    notEmpty_.wait(lock, [&] { return aborted_ || !items_.empty(); });
    if (aborted_) return std::nullopt;
    Entry e = std::move(items_.front());
    items_.pop_front();
    used_ -= e.cost;
    notFull_.notify_all();
    return std::move(e.item);
  }

  void Flush() {
    std::deque<Entry> dropped;
    {
      std::lock_guard lock(mutex_);
      dropped.swap(items_);
      used_ = 0;
    }
    notFull_.notify_all();
  }

  void Abort() {
    {
      std::lock_guard lock(mutex_);
      aborted_ = true;
    }
    notFull_.notify_all();
    notEmpty_.notify_all();
  }

  size_t Size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

 private:
  struct Entry {
    T item;
    size_t cost;
  };
  mutable std::mutex mutex_;
  std::condition_variable notFull_, notEmpty_;
  std::deque<Entry> items_;  // guarded by mutex_
  size_t used_ = 0;          // guarded by mutex_
  bool aborted_ = false;     // guarded by mutex_
  const size_t capacity_;
};
