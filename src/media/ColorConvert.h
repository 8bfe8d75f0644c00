#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <cstdint>

namespace media {

// The colour of a video stream as its frames are tagged: the YCbCr matrix, the primaries, the
// transfer characteristic and the range. The engine carries these from the input to the output.
struct VideoColour {
  AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
  AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
  AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
  AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
  bool operator==(const VideoColour&) const = default;
};

// The libswscale matrix (SWS_CS_*) for a frame's matrix tag: the tags libswscale knows have their
// own; untagged frames and matrices it has none for (RGB, YCgCo, ...) get BT.601, its default.
int SwsMatrixOf(AVColorSpace matrix);

// RGB to Y'CbCr in 1/32768 steps, for 8-bit samples: Y = yOffset + (yr R + yg G + yb B) / 32768,
// Cb = 128 + (ur R + ug G + ub B) / 32768, Cr = 128 + (vr R + vg G + vb B) / 32768. Each chroma
// row sums to 0, so grey stays at 128.
struct YuvMatrix {
  int yr, yg, yb;
  int ur, ug, ub;
  int vr, vg, vb;
  int yOffset;  // 16 in the studio range, 0 in the full range
};

// The matrix of the given tag (with SwsMatrixOf's choice for the matrices libswscale lacks), in
// the studio or the full range: the inverse of what libswscale turns such frames into RGB with.
YuvMatrix YuvMatrixFor(AVColorSpace matrix, bool fullRange);

// The drawn frame bitmap (B, G, R, unused byte per pixel) back to planar YUV 4:2:0 with the
// given matrix, the one the decoded frame was turned into RGB with. Each chroma sample is the
// average of its 2x2 block; an odd last column or row averages the pixels it has. Integer
// arithmetic with fixed rounding and clamping, so every kernel gives the same bytes.
//
// Done here rather than by the filter graph's scaler because the general scaler path costs
// several times more than the rest of the per-frame work around a drawing hook.
void Bgr0ToYuv420p(const uint8_t* src, int srcStride, int width, int height, uint8_t* const dst[3],
                   const int dstStride[3], const YuvMatrix& m);

// The plain C++ form of the same conversion, kept for processors without AVX2 and as the
// reference the vector kernel is tested against.
void Bgr0ToYuv420pScalar(const uint8_t* src, int srcStride, int width, int height, uint8_t* const dst[3],
                         const int dstStride[3], const YuvMatrix& m);

// Whether Bgr0ToYuv420p uses the AVX2 kernel on this processor.
bool Bgr0ToYuv420pVectorised();

}  // namespace media
