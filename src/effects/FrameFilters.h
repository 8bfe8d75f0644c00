#pragma once

#include "layers/FastBmp.h"

class EffectRandom;

// Whole-frame filters. Each works in place on a 24-bit TFastBMP with integer arithmetic, walking
// raw rows; an empty bitmap is left alone. c(v) below clamps v to 0..255.

// Kernels MirrorH, Brightness, Contrast and Saturation use: 0 plain code, 1 SSSE3, 2 AVX2,
// 3 AVX-512 (BW and VBMI; only Saturation has a kernel of its own there, the others use AVX2). The widest the
// processor runs is picked at start; tests and benchmarks lower it to check and time the plain
// code. Set it only while no filter runs. Returns the level now in use (the request clamped to
// what the processor supports).
int FrameFilterKernelLevel();
int SetFrameFilterKernelLevel(int level);

// Swaps pixel x with pixel w - 1 - x in every row.
void MirrorH(TFastBMP& bmp);
// Swaps row y with row h - 1 - y.
void FlipV(TFastBMP& bmp);

// a in -255..255 (wider values act as the nearest end): a <= 0 gives c(i - i*|a| div 256),
// a > 0 gives c(i + a*(255 - i) div 256), for every channel value i.
void Brightness(TFastBMP& bmp, int a);
// a in -255..255: T = |128 - i| * a / 256 truncated toward zero; i < 127 -> c(i - T), else c(i + T).
void Contrast(TFastBMP& bmp, int a);
// Every channel x of (b, g, r) becomes c(G[b + g + r] + S[x]) with S[i] = (k*i) >> 8 and
// G[s] = s div 3 - S[s div 3]: k = 256 keeps the colours, 0 gives grey, above 256 saturates.
void Saturation(TFastBMP& bmp, int k);
// Blocks of bw x bh from the top-left take the colour of one pixel inside the block, half a block
// in plus the odd remainder (held inside the block and the picture). Nothing happens unless both
// sizes are > 0; a block of 1 x 1 leaves the picture as it is.
void Mosaic(TFastBMP& bmp, int bw, int bh);

// Every channel becomes the mean (shr 2) of the four diagonal samples at distance d (clamped),
// scanning top to bottom, left to right and reading the pixels as they are at that moment, so rows
// above are already blurred. d <= 0 changes nothing.
void SplitBlur(TFastBMP& bmp, int d);
// SplitBlur with d = n, n - 1, ..., 1.
void Blur(TFastBMP& bmp, int n);
// Same scan as SplitBlur over the 3 x 3 samples at distance d (clamped): centre c, the other eight
// summing to s, every channel becomes c((256c - 16s) / 128) truncated toward zero.
void Sharpen(TFastBMP& bmp, int d);
// Every channel becomes (p + 255 - q) shr 1 with q the pixel one right and one down; the last two
// rows take q from column 1 of the last row as it was before the filter.
void Emboss(TFastBMP& bmp);
// Every channel becomes c(v + random(a) - a div 2) with random(a) uniform in 0 .. a - 1, a fresh
// number per channel, drawn from generators seeded by rng (the same rng state gives the same
// noise). a <= 0 changes nothing.
void Noise(TFastBMP& bmp, int a, EffectRandom& rng);
// The film texture multiply: P <- T*P/255 per channel, then D <- T + ((strength*(P - T)) >> 8).
// D, P and T must share one size (D is resized to P's size); false, with nothing written, when
// P and T differ in size.
bool FilmMultiply(TFastBMP& d, TFastBMP& p, const TFastBMP& t, int strength);
