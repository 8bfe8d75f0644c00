/*
 * Turns RGBA frames into an animated or still GIF89a. The first step is a single global palette
 * built from all frames: the exact colours when there are at most 255, otherwise a median cut.
 * Each pixel with alpha below 128 becomes index 0, which is transparent. Every other colour maps
 * to 1 plus its nearest palette entry, and that result is cached per colour. Each frame's index
 * array is then LZW-compressed by CompressIndexes through CodeWriter, which packs codes least
 * significant bit first into length-prefixed sub-blocks. WriteGif validates through EncodeGif and
 * writes the file atomically with QSaveFile.
 */
#include "GifWriter.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <unordered_map>

namespace GifWriter {
namespace {

constexpr int kMaxColours = 255;  // index 0 is the transparent entry
constexpr int kMaxCode = 4095;    // GIF codes have at most 12 bits
constexpr int kAlphaThreshold = 128;

struct ColourCount {
  QRgb rgb;  // opaque, alpha bits cleared
  uint32_t count;
};

int Channel(QRgb rgb, int c) {
  return c == 0 ? qRed(rgb) : (c == 1 ? qGreen(rgb) : qBlue(rgb));
}

// Counts only pixels with alpha of 128 or more, keyed by RGB with the alpha byte cleared. The same
// colour at different opacities therefore counts as one.
std::unordered_map<QRgb, uint32_t> Histogram(const std::vector<GifFrame>& frames) {
  std::unordered_map<QRgb, uint32_t> counts;
  for (const GifFrame& frame : frames) {
    const QImage image = frame.image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        if (qAlpha(row[x]) >= kAlphaThreshold) ++counts[row[x] & 0xFFFFFFu];
      }
    }
  }
  return counts;
}

// Median cut: split the box with the widest channel range at the count-weighted median of that
// channel until there are enough boxes; each box gives its weighted mean colour.
std::vector<QRgb> MedianCut(std::vector<ColourCount> colours, int wanted) {
  // Each box is an index range into colours. Sorting one box's range only reorders inside it, so
  // the ranges of the other boxes stay valid.
  struct Box {
    std::size_t begin, end;
    int channel = 0, range = 0;
  };
  auto measure = [&](Box& box) {
    std::array<int, 3> lo{255, 255, 255}, hi{0, 0, 0};
    for (std::size_t i = box.begin; i < box.end; ++i) {
      for (int c = 0; c < 3; ++c) {
        lo[c] = std::min(lo[c], Channel(colours[i].rgb, c));
        hi[c] = std::max(hi[c], Channel(colours[i].rgb, c));
      }
    }
    box.channel = 0;
    for (int c = 1; c < 3; ++c) {
      if (hi[c] - lo[c] > hi[box.channel] - lo[box.channel]) box.channel = c;
    }
    box.range = hi[box.channel] - lo[box.channel];
  };
  std::vector<Box> boxes{{0, colours.size()}};
  measure(boxes[0]);
  while (static_cast<int>(boxes.size()) < wanted) {
    std::size_t pick = boxes.size();
    for (std::size_t b = 0; b < boxes.size(); ++b) {
      // Only boxes with at least two colours and a non-zero range can split. Ties go to the
      // earlier box because the comparison is strict.
      if (boxes[b].end - boxes[b].begin < 2 || boxes[b].range == 0) continue;
      if (pick == boxes.size() || boxes[b].range > boxes[pick].range) pick = b;
    }
    if (pick == boxes.size()) break;  // every box holds one colour
    Box box = boxes[pick];
    const auto first = colours.begin() + static_cast<std::ptrdiff_t>(box.begin);
    const auto last = colours.begin() + static_cast<std::ptrdiff_t>(box.end);
    // Ties on the channel are broken by the full RGB value, so the split is the same on every run.
    std::sort(first, last, [&](const ColourCount& a, const ColourCount& b) {
      const int ca = Channel(a.rgb, box.channel), cb = Channel(b.rgb, box.channel);
      return ca != cb ? ca < cb : a.rgb < b.rgb;
    });
    uint64_t total = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) total += colours[i].count;
    uint64_t running = 0;
    std::size_t split = box.begin + 1;
    // The split stays between begin+1 and end-1, so both halves are non-empty. Example: counts 1,
    // 1, 6 give a total of 8; the running sums 1 and 2 never reach half, so the split lands before
    // the 6, giving a low box of two colours and a high box of one.
    for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
      running += colours[i].count;
      split = i + 1;
      if (running * 2 >= total) break;
    }
    Box low{box.begin, split}, high{split, box.end};
    measure(low);
    measure(high);
    boxes[pick] = low;
    boxes.push_back(high);
  }
  std::vector<QRgb> palette;
  for (const Box& box : boxes) {
    uint64_t sum[3] = {0, 0, 0}, total = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
      for (int c = 0; c < 3; ++c) sum[c] += uint64_t(Channel(colours[i].rgb, c)) * colours[i].count;
      total += colours[i].count;
    }
    // total is never zero because every box is non-empty and every count is at least 1. Adding
    // total/2 rounds the weighted mean to the nearest value.
    palette.push_back(qRgb(int((sum[0] + total / 2) / total), int((sum[1] + total / 2) / total),
                           int((sum[2] + total / 2) / total)));
  }
  return palette;
}

int Nearest(const std::vector<QRgb>& palette, QRgb rgb) {
  int best = 0;
  int bestDistance = 1 << 30;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const int dr = qRed(palette[i]) - qRed(rgb), dg = qGreen(palette[i]) - qGreen(rgb),
              db = qBlue(palette[i]) - qBlue(rgb);
    // A squared distance that weights green most, then blue, then red. An exact match scores 0 and
    // wins, since palette entries come from distinct colours.
    const int distance = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(i);
    }
  }
  return best;
}

// Writes variable-width codes least significant bit first into 255-byte sub-blocks.
class CodeWriter {
 public:
  explicit CodeWriter(QByteArray& out) : out_(out) {}
  void Put(int code, int bits) {
    // Fewer than 8 bits stay pending between calls, and codes have at most 12 bits, so the buffer
    // never holds more than 19 bits.
    buffer_ |= uint32_t(code) << count_;
    count_ += bits;
    while (count_ >= 8) {
      PutByte(uint8_t(buffer_ & 0xFF));
      buffer_ >>= 8;
      count_ -= 8;
    }
  }
  // Pads the last partial byte with zero bits, flushes the final sub-block and writes the
  // zero-length block that ends the image data.
  void Finish() {
    if (count_ > 0) PutByte(uint8_t(buffer_ & 0xFF));
    buffer_ = 0;
    count_ = 0;
    FlushBlock();
    out_.append('\0');
  }

 private:
  void PutByte(uint8_t byte) {
    block_[blockSize_++] = byte;
    if (blockSize_ == 255) FlushBlock();
  }
  void FlushBlock() {
    if (blockSize_ == 0) return;
    // Each sub-block is its length byte followed by at most 255 data bytes.
    out_.append(char(blockSize_));
    out_.append(reinterpret_cast<const char*>(block_.data()), blockSize_);
    blockSize_ = 0;
  }

  QByteArray& out_;
  uint32_t buffer_ = 0;
  int count_ = 0;
  std::array<uint8_t, 255> block_{};
  int blockSize_ = 0;
};

// GIF stores 16-bit fields low byte first.
void PutLe16(QByteArray& out, int value) {
  out.append(char(value & 0xFF));
  out.append(char((value >> 8) & 0xFF));
}

}  // namespace

std::vector<QRgb> BuildPalette(const std::vector<GifFrame>& frames) {
  const std::unordered_map<QRgb, uint32_t> counts = Histogram(frames);
  std::vector<ColourCount> colours;
  colours.reserve(counts.size());
  for (const auto& [rgb, count] : counts) colours.push_back({rgb, count});
  // Sorting fixes the colour order, which unordered_map iteration does not. Without it, palettes
  // and output bytes could differ between builds.
  std::sort(colours.begin(), colours.end(),
            [](const ColourCount& a, const ColourCount& b) { return a.rgb < b.rgb; });
  if (colours.size() <= std::size_t(kMaxColours)) {
    std::vector<QRgb> exact;
    // qRgb restores the full alpha that Histogram cleared.
    for (const ColourCount& c : colours) exact.push_back(qRgb(qRed(c.rgb), qGreen(c.rgb), qBlue(c.rgb)));
    return exact;
  }
  return MedianCut(std::move(colours), kMaxColours);
}

QByteArray CompressIndexes(const std::vector<uint8_t>& indexes, int minCodeSize) {
  QByteArray out;
  CodeWriter writer(out);
  const int clearCode = 1 << minCodeSize;
  const int endCode = clearCode + 1;
  // The string table as a hash of (prefix code, next index) -> code, open addressing.
  constexpr int kHashSize = 8192;
  // Keys are below 2^20 because prefixes are at most 4095. At most about 4090 entries are stored
  // before a reset, so the 8192 slots stay under half full and probing always finds a slot. A key
  // of -1 marks an empty slot.
  std::vector<int32_t> keys(kHashSize), codes(kHashSize);
  int codeSize = minCodeSize + 1;
  int lastCode = endCode;  // the highest code assigned so far
  auto reset = [&] {
    std::fill(keys.begin(), keys.end(), -1);
    codeSize = minCodeSize + 1;
    lastCode = endCode;
  };
  auto slot = [&](int32_t key) {
    uint32_t h = (uint32_t(key) * 2654435761u) >> 19;  // 13 bits
    while (keys[h] != -1 && keys[h] != key) h = (h + 1) & (kHashSize - 1);
    return h;
  };
  // Every emitted code but the first after a clear makes the decoder add one entry, so it
  // widens its codes one code later than the encoder: after the encoder assigns code c, the
  // next code goes out one bit wider when c reaches 1 << codeSize.
  auto assigned = [&] {
    // Example with minCodeSize 2: the clear code is 4, the end code is 5 and codes start at 3
    // bits. Once code 8 is assigned, the next code goes out with 4 bits.
    if (lastCode >= (1 << codeSize) && codeSize < 12) ++codeSize;
  };

  reset();
  writer.Put(clearCode, codeSize);
  if (!indexes.empty()) {
    int prefix = indexes[0];
    for (std::size_t i = 1; i < indexes.size(); ++i) {
      // The key joins the current string's code and the next index. A hit extends the string
      // without emitting anything.
      const int32_t key = (prefix << 8) | indexes[i];
      const uint32_t h = slot(key);
      if (keys[h] == key) {
        prefix = codes[h];
        continue;
      }
      writer.Put(prefix, codeSize);
      if (lastCode < kMaxCode) {
        keys[h] = key;
        codes[h] = ++lastCode;
        assigned();
      } else {
        // The table is full: start a new one.
        writer.Put(clearCode, codeSize);
        reset();
      }
      prefix = indexes[i];
    }
    writer.Put(prefix, codeSize);
    // The decoder adds an entry for this last code as well before it reads the end code.
    if (lastCode < kMaxCode) {
      ++lastCode;
      assigned();
    }
  }
  writer.Put(endCode, codeSize);
  writer.Finish();
  return out;
}

QByteArray EncodeGif(const std::vector<GifFrame>& frames, int loops) {
  if (frames.empty()) return {};
  const QSize size = frames.front().image.size();
  if (size.isEmpty() || size.width() > 65535 || size.height() > 65535) return {};
  if (loops < 0 || loops > 65535) return {};
  for (const GifFrame& frame : frames) {
    if (frame.image.size() != size || frame.delayCs < 0 || frame.delayCs > 65535) return {};
  }

  const std::vector<QRgb> palette = BuildPalette(frames);
  // Example: 255 colours need 256 entries, so tableBits is 8; 3 colours need 4 entries, so it is
  // 2. With no opaque pixels, the table still has 2 entries.
  int tableBits = 1;  // the table holds 1 << tableBits entries: transparent + palette
  while ((1 << tableBits) < int(palette.size()) + 1) ++tableBits;
  // The LZW minimum code size is never below 2, even for a two-entry table.
  const int minCodeSize = std::max(2, tableBits);

  QByteArray out("GIF89a");
  PutLe16(out, size.width());
  PutLe16(out, size.height());
  // The low three bits hold tableBits - 1 because the table has 2^(value+1) entries; for tableBits
  // 8 the byte is 0xF7.
  out.append(char(0x80 | 0x70 | (tableBits - 1)));  // global table, 8-bit colour resolution
  out.append('\0');                                 // background: the transparent index
  out.append('\0');                                 // no aspect ratio
  for (int i = 0; i < (1 << tableBits); ++i) {
    // Entries beyond the palette are padded with black so the table fills its power of two.
    const QRgb rgb = i >= 1 && i <= int(palette.size()) ? palette[i - 1] : qRgb(0, 0, 0);
    out.append(char(qRed(rgb)));
    out.append(char(qGreen(rgb)));
    out.append(char(qBlue(rgb)));
  }
  // The looping extension is written only for animations, carrying loops as its repeat count.
  if (frames.size() > 1) {
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
    PutLe16(out, loops);
    out.append('\0');
  }

  // Caches the nearest palette index per colour across all frames, so Nearest runs once for each
  // distinct colour.
  std::unordered_map<QRgb, uint8_t> lookup;
  // One buffer serves every frame, because all frames share this size and each pass overwrites
  // every entry.
  std::vector<uint8_t> indexes(std::size_t(size.width()) * std::size_t(size.height()));
  for (const GifFrame& frame : frames) {
    const QImage image = frame.image.convertToFormat(QImage::Format_ARGB32);
    std::size_t n = 0;
    for (int y = 0; y < size.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < size.width(); ++x) {
        if (qAlpha(row[x]) < kAlphaThreshold) {
          indexes[n++] = 0;
          continue;
        }
        const QRgb rgb = row[x] & 0xFFFFFFu;
        auto it = lookup.find(rgb);
        if (it == lookup.end()) it = lookup.emplace(rgb, uint8_t(1 + Nearest(palette, rgb))).first;
        indexes[n++] = it->second;
      }
    }
    // Graphic control: restore to background after showing, index 0 transparent.
    out.append("\x21\xF9\x04", 3);
    // Disposal method 2 sits in bits 2 to 4, and bit 0 marks a transparent index. The delay
    // follows, then transparent index 0 and the block terminator.
    out.append(char((2 << 2) | 0x01));
    PutLe16(out, frame.delayCs);
    out.append('\0');
    out.append('\0');
    // Image descriptor: the whole screen, no local table, not interlaced.
    out.append(char(0x2C));
    PutLe16(out, 0);
    PutLe16(out, 0);
    PutLe16(out, size.width());
    PutLe16(out, size.height());
    out.append('\0');
    out.append(char(minCodeSize));
    out.append(CompressIndexes(indexes, minCodeSize));
  }
  // The trailer byte ends the file.
  out.append(char(0x3B));
  return out;
}

QString WriteGif(const QString& path, const std::vector<GifFrame>& frames, int loops) {
  const QByteArray bytes = EncodeGif(frames, loops);
  // EncodeGif returns an empty array for every validation failure, so this single message covers
  // them all.
  if (bytes.isEmpty()) return QStringLiteral("no frames, frames of different sizes, or a value out of range");
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  if (file.write(bytes) != bytes.size() || !file.commit()) return file.errorString();
  return {};
}

}  // namespace GifWriter
