#pragma once

// Shared pieces of the fuzz drivers: the Qt application they need, a scratch folder, a reader
// that takes numbers and texts off the front of an input, and a check that stops the run when a
// reader breaks one of its promises (reported like a crash, with the input kept).

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace fuzz {

// A QGuiApplication on the offscreen platform, created once for the process.
void EnsureApp();

// A folder for the process's scratch files (in memory where possible), removed at exit.
QString ScratchDir();

// Writes the bytes to name in the scratch folder (replacing it) and returns the path.
QString WriteScratchFile(const QString& name, const QByteArray& bytes);

// Prints what broke and aborts.
[[noreturn]] void Fail(const char* where, const QString& what);

// Numbers and texts taken off the front of an input; past its end every take gives zeros.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  template <class T>
  T Take() {
    static_assert(std::is_trivially_copyable_v<T>);
    T v{};
    const size_t n = sizeof(T) < size_ ? sizeof(T) : size_;
    std::memcpy(&v, data_, n);
    data_ += n;
    size_ -= n;
    return v;
  }
  // Up to maxBytes bytes as UTF-8 text (invalid sequences become replacement characters).
  QString TakeText(size_t maxBytes) {
    const size_t n = maxBytes < size_ ? maxBytes : size_;
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(data_), static_cast<qsizetype>(n));
    data_ += n;
    size_ -= n;
    return s;
  }
  QByteArray Rest() const {
    return QByteArray(reinterpret_cast<const char*>(data_), static_cast<qsizetype>(size_));
  }
  size_t Left() const { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace fuzz

#define FUZZ_CHECK(condition, what)                     \
  do {                                                  \
    if (!(condition)) ::fuzz::Fail(#condition, (what)); \
  } while (false)

// The drivers' entry points (libFuzzer's names; FuzzReplay.cpp calls them in normal builds).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
