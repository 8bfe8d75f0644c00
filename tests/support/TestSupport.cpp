/*
 * Builds a GIF byte by byte without an encoder. It writes a fixed header and a looping extension,
 * then one full-size frame for each colour, each with its delay and a one-colour palette. The
 * pixels are packed as the 3-bit LZW code stream that the comment above describes.
 */
#include "TestSupport.h"

#include <algorithm>
#include <cstdint>

// Every LZW code is a 3-bit literal and a clear code follows every second one, so no table
// entry grows.
QByteArray SolidGif(int w, int h, const std::vector<QRgb>& colours, const std::vector<int>& delaysCs) {
  QByteArray out("GIF89a");
  auto u16 = [&out](int v) {
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>((v >> 8) & 0xFF));
  };
  u16(w);
  u16(h);
  // The global colour table that follows has four black entries; each frame brings its own table
  // further down.
  out.append(static_cast<char>(0x91)).append('\0').append('\0');
  for (int i = 0; i < 4; ++i) out.append(3, '\0');
  out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16).append(3, '\0');
  for (std::size_t k = 0; k < colours.size(); ++k) {
    out.append("\x21\xF9\x04\x04", 4);
    // delaysCs needs an entry for every entry of colours.
    u16(delaysCs[k]);
    out.append(2, '\0');
    out.append('\x2C');
    u16(0);
    u16(0);
    u16(w);
    u16(h);
    out.append(static_cast<char>(0x81));
    out.append(static_cast<char>(qRed(colours[k]))).append(static_cast<char>(qGreen(colours[k])));
    out.append(static_cast<char>(qBlue(colours[k])));
    for (int i = 1; i < 4; ++i) out.append(3, '\0');
    out.append('\x02');
    std::vector<int> codes{4};
    int run = 0;
    for (int p = 0; p < w * h; ++p) {
      if (run == 2) {
        codes.push_back(4);
        run = 0;
      }
      codes.push_back(0);
      ++run;
    }
    codes.push_back(5);
    QByteArray data;
    uint32_t acc = 0;
    int bits = 0;
    // Codes are packed least significant bit first: for a 2x1 frame the codes 4, 0, 0, 5 give the
    // bytes 0x04 and 0x0A.
    for (int c : codes) {
      acc |= static_cast<uint32_t>(c) << bits;
      bits += 3;
      while (bits >= 8) {
        data.append(static_cast<char>(acc & 0xFF));
        acc >>= 8;
        bits -= 8;
      }
    }
    if (bits > 0) data.append(static_cast<char>(acc & 0xFF));
    // The data goes out in sub-blocks of at most 255 bytes, each after its length; the zero byte
    // written after them ends the frame.
    for (int i = 0; i < data.size(); i += 255) {
      const int n = std::min<int>(255, static_cast<int>(data.size()) - i);
      out.append(static_cast<char>(n)).append(data.mid(i, n));
    }
    out.append('\0');
  }
  out.append('\x3B');
  return out;
}
