#pragma once

#include "layers/Layer.h"

#include <QImage>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// Glyph outline cache of one font face, pixel height and style; defined with the text renderer.
class GlyphCache;

// A text watermark: lines of text drawn at a % position, animated by keys.
class TTextLayer : public TLayer {
 public:
  // Copies the lines; State starts at a new layer's defaults, keys empty.
  explicit TTextLayer(const QStringList& lines);
  ~TTextLayer() override;

  // Evaluates the keys for timeUs and draws the text (see TextLayerPaint.cpp).
  void Paint(QImage& frame, PaintMode final, int64_t timeUs) override;
  // Appends a copy of State (with its own FontName) and points LastKey at it.
  void AddKey() override;
  void Dispose() override;

  // Sorts Keys by KeyTime (stable, so keys of equal time keep their order).
  void SortKeys();
  // Sets State's animated fields for timeUs from the keys (sorting them first when needed).
  // False when the layer has keys and timeUs lies before the first one: nothing is drawn.
  bool EvaluateKeys(int64_t timeUs);

  QImage WorkBitmap;  // 32-bit scratch copy of the frame
  QStringList Lines;
  TMyTEXT_LAYER State;
  TMyTEXT_LAYER* LastKey = nullptr;                  // newest key, owned by Keys
  std::vector<std::unique_ptr<TMyTEXT_LAYER>> Keys;  // sorted by KeyTime
  std::shared_ptr<GlyphCache> FontCache;             // rebuilt by every Paint
};

// How often text layers in this process drew a picture of their lines from the glyph outlines and
// how often they blended in one kept from an earlier frame (plain, outlined and arc text).
struct TextPictureCounts {
  uint64_t Drawn = 0;
  uint64_t Reused = 0;
};
TextPictureCounts CountTextPictures();

// Puts a new layer's position at its random start: PosX 10 + 0..39, PosY 30 + 0..39.
void PlaceAtRandom(TMyTEXT_LAYER& state);
