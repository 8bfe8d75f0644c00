#pragma once

#include <cstdint>

namespace media {

// The drawn frame bitmap (B, G, R, unused byte per pixel) back to planar YUV 4:2:0, BT.601
// studio range, the same matrix the decoded frame was turned into RGB with. Each chroma
// sample is the average of its 2x2 block; an odd last column or row averages the pixels it
// has. Integer arithmetic with fixed rounding, so every kernel gives the same bytes.
//
// Done here rather than by the filter graph's scaler because the general scaler path costs
// several times more than the rest of the per-frame work around a drawing hook.
void Bgr0ToYuv420p(const uint8_t* src, int srcStride, int width, int height, uint8_t* const dst[3],
                   const int dstStride[3]);

// The plain C++ form of the same conversion, kept for processors without AVX2 and as the
// reference the vector kernel is tested against.
void Bgr0ToYuv420pScalar(const uint8_t* src, int srcStride, int width, int height, uint8_t* const dst[3],
                         const int dstStride[3]);

// Whether Bgr0ToYuv420p uses the AVX2 kernel on this processor.
bool Bgr0ToYuv420pVectorised();

}  // namespace media
