#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_map>

// A small process-wide store of finished text pictures (a layer's rendered lines, a tile's
// canvases), keyed by a byte string that describes everything the picture depends on. A
// layer whose look does not change from frame to frame then pays for drawing it once.
// Least recently used entries go first once the byte budget is spent. Thread-safe.
template <typename T>
class TextRenderCache {
 public:
  TextRenderCache(std::size_t budgetBytes, std::size_t recentKeys)
      : budget_(budgetBytes), recentMax_(recentKeys) {}

  std::shared_ptr<const T> Find(const QByteArray& key) {
    std::lock_guard lock(mutex_);
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    entries_.splice(entries_.begin(), entries_, it->second);  // most recent first
    return it->second->Value;
  }

  // Whether key was asked about lately (and remembers it): a picture seen twice is worth keeping.
  bool SeenBefore(const QByteArray& key) {
    std::lock_guard lock(mutex_);
    for (const QByteArray& k : recent_) {
      if (k == key) return true;
    }
    recent_.push_front(key);
    if (recent_.size() > recentMax_) recent_.pop_back();
    return false;
  }

  // Keeps value under key at the given cost; values larger than the whole budget are not kept.
  void Insert(const QByteArray& key, std::shared_ptr<const T> value, std::size_t bytes) {
    if (bytes > budget_) return;
    std::lock_guard lock(mutex_);
    if (auto it = index_.find(key); it != index_.end()) {
      used_ -= it->second->Bytes;
      entries_.erase(it->second);
      index_.erase(it);
    }
    while (!entries_.empty() && used_ + bytes > budget_) {
      used_ -= entries_.back().Bytes;
      index_.erase(entries_.back().Key);
      entries_.pop_back();
    }
    entries_.push_front(Entry{key, std::move(value), bytes});
    index_.emplace(key, entries_.begin());
    used_ += bytes;
  }

 private:
  struct Entry {
    QByteArray Key;
    std::shared_ptr<const T> Value;
    std::size_t Bytes;
  };
  struct KeyHash {
    std::size_t operator()(const QByteArray& k) const noexcept { return qHash(k); }
  };

  const std::size_t budget_;
  const std::size_t recentMax_;
  std::mutex mutex_;
  // guarded by mutex_
  std::list<Entry> entries_;
  std::unordered_map<QByteArray, typename std::list<Entry>::iterator, KeyHash> index_;
  std::list<QByteArray> recent_;
  std::size_t used_ = 0;
};

// Appends the raw bytes of plain values and the text of strings to a cache key.
class RenderKey {
 public:
  template <typename V>
  RenderKey& Add(const V& v) {
    static_assert(std::is_trivially_copyable_v<V>);
    bytes_.append(reinterpret_cast<const char*>(&v), sizeof(V));
    return *this;
  }
  RenderKey& Add(const QString& s) {
    Add(static_cast<qsizetype>(s.size()));
    bytes_.append(reinterpret_cast<const char*>(s.constData()), s.size() * qsizetype(sizeof(QChar)));
    return *this;
  }
  const QByteArray& Bytes() const { return bytes_; }

 private:
  QByteArray bytes_;
};
