#pragma once

#include <cstdint>

class TFastBMP;
class EffectRandom;

// One moving vertical scratch line of the old-film effect: a plain record that draws itself and
// then moves on by Step pixels, until its life runs out.
class TOLDLine {
 public:
  uint8_t Finished = 0;   // 1 once Life has run out
  int32_t Life = 0;       // frames left
  double X = 0.0;         // pixels from the left
  double Step = 0.0;      // pixels per frame
  uint32_t Color = 0;     // 0x00BBGGRR
  int32_t WidthHint = 1;  // 1..3, kept but not used for drawing

  // Draws a 1-pixel line at column round(X) over the whole height (nothing when that column lies
  // outside the bitmap), then X += Step, Life -= 1, and Finished is set when Life <= 0.
  void Draw(TFastBMP& bmp);
};

// A new black scratch line for frames frameWidth pixels wide: X in 0 .. frameWidth - 1,
// Step in -1.0 .. 0.8 in fifths, Life 10 .. 99 frames, WidthHint 1 .. 3.
TOLDLine NewScratchLine(int frameWidth, EffectRandom& rng);
