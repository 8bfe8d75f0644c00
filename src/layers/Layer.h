#pragma once

#include "layers/Geometry.h"

#include <QImage>
#include <QRgb>
#include <QString>

#include <cstdint>
#include <vector>

// Colour of a layer: 0x00RRGGBB. There are no system colours; a negative value means
// "no colour chosen yet" and resolves to black.
using RgbColor = int32_t;

inline constexpr RgbColor kColorRed = 0xFF0000;
inline constexpr RgbColor kColorYellow = 0xFFFF00;
inline constexpr RgbColor kColorBlack = 0x000000;
inline constexpr RgbColor kColorWhite = 0xFFFFFF;

// The colour as ARGB with the given alpha byte (255 = opaque).
inline constexpr QRgb ColorToArgb(RgbColor c, int alpha = 255) {
  const uint32_t rgb = c < 0 ? 0u : static_cast<uint32_t>(c) & 0xFFFFFFu;
  return (static_cast<uint32_t>(alpha & 0xFF) << 24) | rgb;
}

// Left, Top, Right, Bottom in frame pixels.
struct PixelRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  bool operator==(const PixelRect&) const = default;
};

using TArrayOfFixedPoint = std::vector<FixedPoint>;

// What a Paint is for (the final flag): Final for the output (the encoder's and the player's video
// hooks), Preview for an editor's preview, where a layer may add editing aids (a text layer's
// scroll window frame, a shape's point handles).
enum class PaintMode : uint8_t { Preview = 0, Final = 1 };

// State block of a text layer, and of each of its keys. Positions are % of the frame size,
// times are microseconds, Rotation is whole degrees (angle x turns, may exceed 360).
// Members default to a new layer's values (the random part of PosX/PosY aside; see
// PlaceAtRandom) and the text style dialog's factory defaults.
struct TMyTEXT_LAYER {
  double PosX = 10;    // animated
  double PosY = 30;    // animated
  PixelRect DrawRect;  // output of Paint
  uint8_t AutoSize = 0;
  double FontRatio = 0;     // FontSize / frame width when AutoSize was switched on
  double SpacingRatio = 0;  // LineSpacing / frame height at that moment
  int32_t BlockWidth = 0;   // output
  int32_t BlockHeight = 0;  // output
  int32_t LineHeight = 0;   // output
  uint8_t Opacity = 255;    // animated, 0..255
  RgbColor TextColor = kColorRed;
  int64_t Rotation = 0;     // animated, degrees
  int32_t RotateAngle = 0;  // last key only, 0..360
  uint8_t TileMode = 0;     // 0 General, 1 Tile
  int32_t TileGap = 0;      // pixels
  uint8_t Scrolling = 0;
  int32_t ScrollDir = 0;      // 0 Horizontal, 1 Vertical
  double ScrollLength = 200;  // pixels
  double ScrollSpeed = 50;    // 1..100: one pixel per ScrollSpeed milliseconds
  uint8_t ScrollLoop = 0;
  uint8_t FadeEnd = 0;
  uint8_t FadeStart = 0;
  uint8_t Bold = 0;
  uint8_t Italic = 0;
  QString FontName = QStringLiteral("Arial");
  int32_t FontSize = 18;     // pixels
  int32_t LineSpacing = 10;  // extra pixels between lines
  int32_t CharSpacing = 0;
  uint8_t AlignLeft = 1;
  uint8_t AlignCenter = 0;
  uint8_t AlignRight = 0;
  int32_t ScaleW = 100;  // %, 1..500
  int32_t ScaleH = 100;  // %, 1..500
  uint8_t Shadow = 0;
  RgbColor ShadowColor = kColorBlack;
  int32_t ShadowOffset = 2;  // pixels, may be negative
  uint8_t Stroke = 0;
  int32_t StrokeWidth = 1;  // pixels, 1..10000
  uint8_t StrokeFill = 0;
  RgbColor StrokeColor = kColorYellow;
  uint8_t ArcText = 0;
  int32_t ArcRadiusX = 100;  // pixels, 1..10000
  int32_t ArcRadiusY = 100;  // pixels, 1..10000
  int32_t ArcStart = 180;    // degrees, 180 - the entered start
  int32_t ArcEnd = -179;     // degrees, 180 - the entered end
  int64_t KeyTime = 0;       // microseconds
  int32_t SelKey = -1;       // editor: selected key, -1 none

  bool operator==(const TMyTEXT_LAYER&) const = default;
};

// State block of a picture layer, and of each of its keys.
struct TMyIMAGE_LAYER {
  double PosX = 40;         // animated, left of the picture, % of frame width
  double PosY = 40;         // animated, top of the picture, % of frame height
  int32_t WidthPct = 100;   // animated, % of the picture width (squared above 100)
  int32_t HeightPct = 100;  // animated
  PixelRect DrawRect;       // output of Paint
  int32_t Opacity = 255;    // animated, 0..255, 0 = not painted
  int64_t Rotation = 0;     // animated, degrees
  int32_t RotateAngle = 0;  // last key only
  int32_t BlendMode = 0;    // 0..8, see kBlendModeNames
  uint8_t TileMode = 0;     // 0 General, 1 Tile
  int32_t TileGap = 0;      // pixels
  uint8_t AutoSize = 0;
  double SizeRatio = 0;    // DrawWidth / frame width when AutoSize was switched on
  double HeightRatio = 0;  // DrawHeight / frame height at that moment (not painted)
  int32_t DrawWidth = 0;   // output
  int32_t DrawHeight = 0;  // output
  int64_t KeyTime = 0;     // microseconds
  int32_t SelKey = -1;

  bool operator==(const TMyIMAGE_LAYER&) const = default;
};

// State block of a shape layer, and of each of its keys. Points are frame pixels in 16.16.
struct TMySign_LAYER {
  double PosX = 50;                             // last key only; kept for the editor
  double PosY = 50;                             // last key only
  int32_t Opacity = 255;                        // animated, 0..255, 0 = not painted
  int64_t Rotation = 0;                         // animated, degrees
  int64_t AppliedRotation = 0;                  // rotation already applied to Points while there are no keys
  int32_t RotateAngle = 0;                      // last key only
  int32_t LineWidth = 2;                        // pixels, 1..1000
  TArrayOfFixedPoint Points{FixedPoint{0, 0}};  // animated
  RgbColor LineColor = kColorRed;
  RgbColor FillColor = kColorYellow;
  uint8_t Arrow = 0;
  int32_t ArrowSize = 8;  // 1..1000 (drawn clamped to 1..50)
  uint8_t ClosePath = 0;
  uint8_t Fill = 0;
  int64_t KeyTime = 0;  // microseconds
  int32_t SelKey = -1;

  bool operator==(const TMySign_LAYER&) const = default;
};

// A watermark layer. The layer list owns its layers; a layer owns its keys, bitmaps and
// caches. Paint is called on one thread at a time (encoder worker, player video thread or
// the main thread for editor previews); nothing here is locked.
class TLayer {
 public:
  virtual ~TLayer() = default;
  TLayer(const TLayer&) = delete;
  TLayer& operator=(const TLayer&) = delete;

  // Draw the layer into the 32-bit frame in place at presentation time timeUs, for the output
  // or for an editor's preview (PaintMode).
  virtual void Paint(QImage& frame, PaintMode final, int64_t timeUs);
  // Append a copy of the state block to the keys (the caller sets KeyTime first and
  // re-sorts the keys afterwards).
  virtual void AddKey();
  // Release everything the layer owns (keys, bitmaps, caches). The object itself is
  // destroyed by its owner; a disposed layer paints nothing.
  virtual void Dispose();

  // The kind of layer (32 bits: 0 text, 1 picture, 2 shape), set by the subclass constructor.
  enum class Kind : int32_t { Text = 0, Picture = 1, Shape = 2 };
  Kind LayerKind = Kind::Text;
  uint8_t Visible = 1;   // 0 = skipped by every caller of Paint
  int64_t LastTime = 0;  // time of the latest Paint (text layer), microseconds

 protected:
  explicit TLayer(Kind kind) : LayerKind(kind) {}
};
