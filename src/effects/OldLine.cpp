/*
 * Draws a scratch line into a frame and moves it on by one frame, and makes new scratch lines
 * whose position, drift and life are drawn from the effect's random generator.
 */
#include "effects/OldLine.h"

#include "effects/EffectRandom.h"
#include "layers/FastBmp.h"

#include <cmath>

void TOLDLine::Draw(TFastBMP& bmp) {
  const double col = std::round(X);
  if (col >= 0.0 && col < bmp.Width()) {
    const int x = static_cast<int>(col);
    // Color is 0x00BBGGRR, while each pixel holds blue, green and red in that order.
    const uint8_t r = Color & 0xff, g = (Color >> 8) & 0xff, b = (Color >> 16) & 0xff;
    for (int y = 0; y < bmp.Height(); ++y) {
      uint8_t* p = bmp.Pixel(x, y);
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  }
  X += Step;
  Life -= 1;
  if (Life <= 0) Finished = 1;
}

TOLDLine NewScratchLine(int frameWidth, EffectRandom& rng) {
  TOLDLine line;
  line.X = rng.Random(frameWidth);
  line.Color = 0;
  line.Step = (rng.Random(10) - 5) / 5.0;
  line.Life = rng.Random(90) + 10;
  line.WidthHint = rng.Random(3) + 1;
  return line;
}
