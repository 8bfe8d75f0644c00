#pragma once

#include "layers/FastBmp.h"

#include <cstdint>

// Resize, tile and masked blends on TFastBMP. All routines work on raw rows, clip to the
// bitmaps they are given and never write outside a buffer: empty bitmaps, non-positive sizes
// and offsets far outside the destination simply draw nothing.
//
// Blend rule shared by every blend below, per channel:
//   a = max(0, mask + opacity - 255);  dst <- dst + floor(a * (value - dst) / 256)
// so opacity 255 over a white mask reaches one step below the source value.

// The blend table: floor(a*d/256) for a 0..255, d -255..255, built once.
// Row for alpha a (clamped to 0..255), indexed by d in -255..255 (the pointer sits at d = 0).
const int32_t* BlendTableRow(int a);
// One entry of the table; a is clamped to 0..255 and d to -255..255.
int32_t BlendTableEntry(int a, int d);

// Widest vector kernels the blends use: 0 SSE2 (or plain code), 1 AVX2, 2 AVX-512BW. The
// widest the processor runs is picked at start; tests and benchmarks lower it to check and
// time the narrower ones. Set it only while nothing paints. Returns the level now in use
// (the request clamped to what the processor supports).
int CompositingKernelLevel();
int SetCompositingKernelLevel(int level);

// Names of the nine blend modes, indexed by mode 0..8.
inline constexpr const char* kBlendModeNames[9] = {"Normal",   "Linear Dodge", "Linear Burn",
                                                   "Multiply", "Screen",       "Lighten",
                                                   "Darken",   "Exclusion",    "Difference"};

// Bilinear resize of src into dst at dst's current size. 1-pixel-wide sources and sources
// of equal size use nearest-neighbour / plain copy.
void ResizeBilinear(const TFastBMP& src, TFastBMP& dst);  // dst already sized W x H; nothing when W or H < 1
// Repeat tile across canvas with period (tile size + gap), starting at (0, 0). Gap pixels repeat
// the canvas's first gap, so on a new (black) canvas they stay black: transparent in a mask.
// A negative gap counts as 0.
void TileFill(const TFastBMP& tile, TFastBMP& canvas, int gap);
// Blend src through its per-channel mask onto dst with src's top-left at (x, y). Only pixels
// where src, mask and dst all exist are touched. opacity is clamped to 0..255.
// BlendMaskMode first replaces each of those src pixels by the blend mode's result against dst.
void BlendMask(const TFastBMP& src, const TFastBMP& mask, TFastBMP& dst, int opacity, int x, int y);
void BlendMaskMode(TFastBMP& src, const TFastBMP& mask, TFastBMP& dst, int opacity, int x, int y,
                   int mode);  // src is scratch, overwritten with the mode result
// Blend src turned by angleDeg degrees (clockwise on screen, y down) about the pivot (px, py)
// onto dst, sampling src and mask bilinearly. Not centred: src's top-left sits on the pivot.
// Centred: src is placed centred in dst and turned about the pivot, so callers pass dst's
// centre as the pivot to turn src about its own centre. Only the destination rectangle the
// turned source can reach is visited; the result equals a visit of every destination pixel.
// Roundings are to nearest, ties to even.
void BlendMaskRotated(const TFastBMP& src, const TFastBMP& mask, TFastBMP& dst, int opacity, double angleDeg,
                      int px, int py, bool centred);
void BlendMaskModeRotated(const TFastBMP& src, const TFastBMP& mask, TFastBMP& dst, int opacity,
                          double angleDeg, int px, int py, bool centred, int mode);
// The same pixels as TileFill(tile, canvas, gap) and TileFill(tileMask, mask, gap) into new
// (black) canvases of canvasW x canvasH followed by BlendMaskRotated(canvas, mask, ...), without
// making the canvases: each canvas pixel is read from the tile it repeats.
void BlendTiledRotated(const TFastBMP& tile, const TFastBMP& tileMask, int gap, int canvasW, int canvasH,
                       TFastBMP& dst, int opacity, double angleDeg, int px, int py, bool centred);
// The same blend straight into rows of 32-bit pixels (B, G, R and a fourth byte left alone):
// the colour bytes end as if the pixels were copied into a TFastBMP, blended by
// BlendTiledRotated and copied back. Gives false, touching nothing, where this form is not
// available (narrower vector code, or a tile it cannot read this way); the caller then takes
// the TFastBMP route.
bool BlendTiledRotated32(const TFastBMP& tile, const TFastBMP& tileMask, int gap, int canvasW, int canvasH,
                         uint8_t* bits, int bytesPerLine, int width, int height, int opacity, double angleDeg,
                         int px, int py, bool centred);
// Sets the fourth byte of every pixel of a 32-bit frame to 255, as copying a TFastBMP into it
// does: the finish of a blend done straight on the frame's bytes.
void MakeOpaque(QImage& frame);
// The nine-mode table, pure: s = source channel, d = destination channel, both 0..255.
// A mode outside 0..8 acts as "Normal".
int BlendModeResult(int mode, int s, int d);  // the nine-mode table, pure
