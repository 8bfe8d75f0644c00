// Drawing of a text layer into one frame: plain, outlined, arc and scrolling lines, shadows,
// and the rotated tile pattern. Runs on the caller's thread (encoder worker, player video
// thread or the editor's main thread); the layer is never painted on two threads at once.

#include "layers/Compositing.h"
#include "layers/FastBmp.h"
#include "layers/Geometry.h"
#include "layers/TextLayer.h"
#include "layers/TextRenderCache.h"
#include "layers/TextRenderer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr QRgb kMaskWhite = 0xFFFFFFFF;
constexpr QRgb kMaskShadow = 0x80FFFFFF;
// Upper bound for window and canvas sides: far beyond any frame, small enough for int maths.
constexpr int64_t kMaxSide = 1 << 20;
constexpr int kMaxSpacing = 100000;

// Round to nearest, halves to even, clamped into the int range (NaN gives 0).
int RoundInt(double v) {
  if (!(v == v)) return 0;
  const double r = std::nearbyint(v);
  if (r >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (r <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

int Half(int opacity) {
  return RoundInt(opacity * 0.5);
}

QImage Plane(int w, int h, QRgb fill) {
  QImage img(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
  img.fill(fill);
  return img;
}

// Points of the ellipse arc about (cx, cy) from startDeg to endDeg, last point first.
// Angles are screen degrees: 0 points right and angles grow clockwise (y grows downwards).
QPolygonF ArcPath(double cx, double cy, double rx, double ry, double startDeg, double endDeg) {
  const double sweep = endDeg - startDeg;
  const double reach = std::abs(sweep) / 360.0 * 2 * kPi * std::max(rx, ry);
  const int steps = std::clamp(static_cast<int>(std::ceil(reach / 2)), 8, 2048);
  QPolygonF path(steps + 1);
  for (int i = 0; i <= steps; ++i) {
    const double a = DegToRad(startDeg + sweep * i / steps);
    path[steps - i] = QPointF(cx + rx * std::cos(a), cy + ry * std::sin(a));
  }
  return path;
}

// Counter-clockwise turn of every point about (cx, cy), with the shared point rotation.
void TurnPath(QPolygonF& path, double cx, double cy, double degrees) {
  const FixedPoint c = MakeFixedPoint(cx, cy);
  const double a = DegToRad(degrees);
  for (QPointF& p : path) {
    const FixedPoint q = RotatePoint(MakeFixedPoint(p.x(), p.y()), c, a);
    p = QPointF(FromFixed(q.X), FromFixed(q.Y));
  }
}

// Line origin (x, y) of a block turned by angle degrees about (cx, cy): counter-clockwise
// on screen, with the short pi that the layers use for turning origins.
void TurnOrigin(double& x, double& y, double cx, double cy, double angle, double d, double theta) {
  const double a = (angle + theta) * kPiShort / 180.0;
  x = cx - std::sin(a) * d;
  y = cy - std::cos(a) * d;
}

// The fixed parts of one Paint call shared by its steps.
struct Layout {
  int W = 0, H = 0;         // frame size
  int SP = 0;               // line spacing
  int LH = 0;               // line height
  int D = 0;                // widest line
  int n = 0;                // lines
  int C = 0;                // line pitch
  std::vector<int> Widths;  // per line, at angle 0
};

int AlignOffset(const TMyTEXT_LAYER& s, int D, int width) {
  if (s.AlignLeft) return 0;
  if (s.AlignRight) return D - width;
  if (s.AlignCenter) return (D - width) / 2;
  return 0;
}

// Subtracts the fade ramps of a scroll window from its mask. The mask covers the window's
// part inside the frame, whose top-left is (ox, oy) in window coordinates.
void FadeMask(TFastBMP& mask, const TMyTEXT_LAYER& s, int winW, int winH, int ox, int oy) {
  const bool vertical = s.ScrollDir == 1;
  const int Q = RoundInt((vertical ? winH : winW) * 0.25);
  if (Q < 1 || (!s.FadeEnd && !s.FadeStart)) return;
  const double step = 255.0 / Q;
  auto subtract = [](uint8_t* px, double value) {
    const int v = RoundInt(value);
    if (v <= 0) return;
    for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>(std::max(0, px[c] - v));
  };
  const int limit = vertical ? winH : winW;
  for (int y = 0; y < mask.Height(); ++y) {
    uint8_t* row = mask.Row(y);
    for (int x = 0; x < mask.Width(); ++x) {
      const int counter = (vertical ? oy + y : ox + x) + 1;  // rows or columns counted from 1
      if (s.FadeEnd && counter >= limit - Q) subtract(row + x * 3, (counter - (limit - Q) + 1) * step);
      if (s.FadeStart && counter < Q) subtract(row + x * 3, std::max(0.0, 255.0 - (counter - 1) * step));
    }
  }
}

// Unturned: the tiled colour plane and mask themselves. Turned: only the tile pair and the
// size of the canvases it stands for; the rotated blend reads the canvases from the tile.
struct TileCanvases {
  TFastBMP Canvas, Mask;           // the tiled colour plane and mask (unturned)
  TFastBMP Tile, TileMask;         // the tile pair (turned)
  int Gap = 0;                     // the tile gap (turned)
  int CanvasW = 0, CanvasH = 0;    // the canvases' size (turned)
  int64_t ShiftX = 0, ShiftY = 0;  // how far into the tiled square they start

  std::size_t Bytes() const { return Canvas.Size() + Mask.Size() + Tile.Size() + TileMask.Size(); }
};

TextRenderCache<TileCanvases>& TileCache() {
  static TextRenderCache<TileCanvases> cache(96u << 20, 8);
  return cache;
}

std::shared_ptr<const TileCanvases> BuildTileCanvases(const TTextLayer& layer, TextRenderer& r,
                                                      const Layout& L, int side, int64_t cw64, int64_t ch64) {
  const TMyTEXT_LAYER& s = layer.State;
  const QStringList& Lines = layer.Lines;
  // The tile's size sets the pattern's period; only its part inside the square can show.
  const int tileW = static_cast<int>(std::clamp<int64_t>(cw64, 1, kMaxSide));
  const int tileH = static_cast<int>(std::clamp<int64_t>(ch64, 1, kMaxSide));
  const int drawW = std::min(tileW, side), drawH = std::min(tileH, side);
  const QRgb textColor = ColorToArgb(s.TextColor, 255);
  QImage colour = Plane(drawW, drawH, textColor);
  QImage mask = Plane(drawW, drawH, 0xFF000000);

  const int off = s.ShadowOffset;
  for (int pass = 0; pass < 2; ++pass) {
    const bool onMask = pass == 1;
    QPainter p(onMask ? &mask : &colour);
    const QRgb shadowC = onMask ? kMaskShadow : ColorToArgb(s.ShadowColor, 255);
    const QRgb textC = onMask ? kMaskWhite : textColor;
    int F = L.C;
    for (int j = 0; j < L.n; ++j, F += L.C) {
      const QString& line = Lines[j];
      const int I = AlignOffset(s, L.D, L.Widths[static_cast<size_t>(j)]);
      if (s.Stroke) {
        if (s.Shadow) {
          const QRgb inside = s.StrokeFill ? shadowC : (shadowC & 0x00FFFFFF);
          r.DrawOutline(p, I + 3 + off, F + 3 + off, line, inside, shadowC, s.StrokeWidth);
        }
        const QRgb fill = onMask ? kMaskWhite : ColorToArgb(s.StrokeColor, 255);
        r.DrawOutline(p, I + 3, F + 3, line, s.StrokeFill ? fill : (fill & 0x00FFFFFF), textC, s.StrokeWidth);
      } else if (s.ArcText) {
        const double H = static_cast<double>(j) * L.C;
        const double rx = static_cast<double>(s.ArcRadiusX) - H, ry = static_cast<double>(s.ArcRadiusY) - H;
        if (rx < 1 || ry < 1) continue;  // no room left for a further arc
        QPolygonF path = ArcPath(cw64 / 2.0, ch64 / 2.0, rx, ry, s.ArcStart, s.ArcEnd);
        if (s.Shadow) r.DrawAlongPath(p, path.translated(off, off), line, shadowC);
        r.DrawAlongPath(p, path, line, textC);
      } else {
        if (s.Shadow) r.Draw(p, I + 3 + off, F + 3 + off, line, shadowC);
        r.Draw(p, I + 3, F + 3, line, textC);
      }
    }
  }

  const TFastBMP tile(colour), tileMask(mask);
  const int gap = std::max(0, s.TileGap);
  const int64_t pw = static_cast<int64_t>(tileW) + gap, ph = static_cast<int64_t>(tileH) + gap;
  const bool turned = s.Rotation > 0;

  // The square is never built whole: a canvas that starts a whole number of periods into it
  // and reaches as far as the frame can sample gives the same pixels for far less work.
  int64_t shiftX, shiftY, cw, ch;
  if (turned) {
    const int64_t reach = static_cast<int64_t>(std::ceil(std::hypot(L.W, L.H) / 2)) + 4;
    const int64_t spareX = std::max<int64_t>(0, side / 2 - reach), spareY = spareX;
    shiftX = spareX / pw * pw;
    shiftY = spareY / ph * ph;
    cw = side - 2 * shiftX;
    ch = side - 2 * shiftY;
  } else {
    const int64_t ox = L.W / 2 - side / 2, oy = L.H / 2 - side / 2;  // both <= 0
    shiftX = -ox / pw * pw;
    shiftY = -oy / ph * ph;
    cw = std::min<int64_t>(L.W - (ox + shiftX), side - shiftX);
    ch = std::min<int64_t>(L.H - (oy + shiftY), side - shiftY);
  }
  auto made = std::make_shared<TileCanvases>();
  made->ShiftX = shiftX;
  made->ShiftY = shiftY;
  if (turned) {
    made->Tile = tile;
    made->TileMask = tileMask;
    made->Gap = gap;
    made->CanvasW = static_cast<int>(cw);
    made->CanvasH = static_cast<int>(ch);
    return made;
  }
  made->Canvas = TFastBMP(static_cast<int>(cw), static_cast<int>(ch));
  made->Mask = TFastBMP(static_cast<int>(cw), static_cast<int>(ch));
  TileFill(tile, made->Canvas, gap);
  TileFill(tileMask, made->Mask, gap);
  return made;
}

void PaintTile(TTextLayer& layer, QImage& frame, TextRenderer& r, const Layout& L) {
  const TMyTEXT_LAYER& s = layer.State;
  // The tiled square: twice the frame's longer side, so the pattern covers the frame at any
  // turn (twice the width alone leaves the corners of a portrait frame bare).
  const int side = 2 * std::max(L.W, L.H);
  r.SetAngle(0);

  int64_t cw64, ch64;
  if (s.ArcText) {
    cw64 = 2 * static_cast<int64_t>(s.ArcRadiusX) + 6;
    ch64 = 2 * static_cast<int64_t>(s.ArcRadiusY) + 6;
  } else {
    cw64 = 6 + static_cast<int64_t>(L.D);
    ch64 = static_cast<int64_t>(L.n) * L.C + 6;
  }
  const bool turned = s.Rotation > 0;

  // The canvases depend on the text and its style only, not on opacity or angle: a tile layer
  // builds them once and blends them in every frame.
  RenderKey key;
  const GlyphCache& font = *r.Cache();
  key.Add(font.Face()).Add(font.PixelHeight()).Add(font.Bold()).Add(font.Italic());
  key.Add(r.CharSpacing()).Add(r.ScaleX()).Add(r.ScaleY()).Add(L.W).Add(L.H).Add(L.C).Add(turned);
  for (const QString& line : layer.Lines) key.Add(line);
  key.Add(s.TextColor).Add(s.ShadowColor).Add(s.StrokeColor).Add(s.Shadow).Add(s.ShadowOffset).Add(s.Stroke);
  key.Add(s.StrokeWidth).Add(s.StrokeFill).Add(s.ArcText).Add(s.ArcRadiusX).Add(s.ArcRadiusY).Add(s.ArcStart);
  key.Add(s.ArcEnd).Add(s.AlignLeft).Add(s.AlignCenter).Add(s.AlignRight).Add(s.TileGap);
  auto& cache = TileCache();
  auto canvases = cache.Find(key.Bytes());
  if (!canvases) {
    canvases = BuildTileCanvases(layer, r, L, side, cw64, ch64);
    cache.Insert(key.Bytes(), canvases, canvases->Bytes());
  }

  if (turned && frame.format() == QImage::Format_RGB32) {
    // Straight into the frame's own pixels where the blend can do so; the fourth byte of each
    // pixel is then set as the copy back from a 24-bit bitmap sets it.
    const double angle = static_cast<double>(s.Rotation % 360);
    if (BlendTiledRotated32(canvases->Tile, canvases->TileMask, canvases->Gap, canvases->CanvasW,
                            canvases->CanvasH, frame.bits(), static_cast<int>(frame.bytesPerLine()),
                            frame.width(), frame.height(), s.Opacity, angle, L.W / 2, L.H / 2, true)) {
      MakeOpaque(frame);
      return;
    }
  }

  // A per-thread scratch copy of the frame, so a 24-bit frame buffer is not allocated anew for
  // every frame of a video.
  thread_local TFastBMP dst;
  dst.LoadFromImage(frame);
  if (turned) {
    const double angle = static_cast<double>(s.Rotation % 360);
    BlendTiledRotated(canvases->Tile, canvases->TileMask, canvases->Gap, canvases->CanvasW, canvases->CanvasH,
                      dst, s.Opacity, angle, L.W / 2, L.H / 2, true);
  } else {
    const int ox = L.W / 2 - side / 2, oy = L.H / 2 - side / 2;
    BlendMask(canvases->Canvas, canvases->Mask, dst, s.Opacity, static_cast<int>(ox + canvases->ShiftX),
              static_cast<int>(oy + canvases->ShiftY));
  }
  dst.DrawTo(frame, 0, 0);
}

// One renderer call of a General-mode paint, with frame coordinates.
struct DrawOp {
  enum Kind { Fill, Outline, AlongPath } kind;
  int line;
  double x, y;
  QRgb a, b;       // Fill: colour; Outline: interior, contour; AlongPath: colour
  double width;    // Outline contour width
  QPolygonF path;  // AlongPath
};

// Positions are drawn at a sub-pixel phase rounded to 1/kPhases of a pixel: a layer that moves by
// fractions of a pixel from frame to frame then needs at most kPhases x kPhases pictures, which it
// draws once each and only blends in afterwards.
constexpr int kPhases = 4;
// The offsets between a paint's draw calls count in 1/kOffsetSteps of a pixel, so that the
// rounding noise of positions worked out from a moving origin does not make every frame new.
constexpr double kOffsetSteps = 1024;

// The finished picture of one paint's draw calls, placed relative to the whole pixel of its
// anchor (the first call's origin): the same picture serves the layer wherever it moves.
struct TextRaster {
  QImage Image;          // premultiplied ARGB
  QPoint Offset;         // the image's top-left, relative to the anchor's whole pixel
  bool Clipped = false;  // cut at Clip (relative, like Offset): only valid where the cut is the same
  QRect Clip;
};

TextRenderCache<TextRaster>& RasterCache() {
  static TextRenderCache<TextRaster> cache(64u << 20, 32);
  return cache;
}

std::atomic<uint64_t> picturesDrawn{0}, picturesReused{0};

void Execute(QPainter& p, const TextRenderer& r, const QStringList& lines, const std::vector<DrawOp>& ops) {
  for (const DrawOp& op : ops) {
    const QString& line = lines[op.line];
    switch (op.kind) {
      case DrawOp::Fill:
        r.Draw(p, op.x, op.y, line, op.a);
        break;
      case DrawOp::Outline:
        r.DrawOutline(p, op.x, op.y, line, op.a, op.b, op.width);
        break;
      case DrawOp::AlongPath:
        r.DrawAlongPath(p, op.path, line, op.a);
        break;
    }
  }
}

// Draws the calls through a picture that holds them relative to their anchor: drawn once per
// sub-pixel phase and kept while the same calls come again (a layer that holds still or only
// moves), so that later frames only blend it in. The picture is made the same way whether it is
// kept or not, so a frame's pixels never depend on what was drawn before it.
void RunDrawOps(QImage& frame, const TextRenderer& r, const QStringList& lines, std::vector<DrawOp> ops) {
  if (ops.empty()) return;
  const QPointF anchor = ops[0].kind == DrawOp::AlongPath
                             ? (ops[0].path.isEmpty() ? QPointF() : ops[0].path[0])
                             : QPointF(ops[0].x, ops[0].y);
  // Far outside any frame (or not a number): nothing shows; the renderer copes on its own.
  constexpr double kFar = 4.0 * kMaxSide;
  if (!(std::abs(anchor.x()) < kFar) || !(std::abs(anchor.y()) < kFar)) {
    QPainter p(&frame);
    Execute(p, r, lines, ops);
    return;
  }
  // The anchor rounded to the nearest phase, as a whole pixel and a phase in [0, 1).
  const double snappedX = std::nearbyint(anchor.x() * kPhases) / kPhases;
  const double snappedY = std::nearbyint(anchor.y() * kPhases) / kPhases;
  const double wholeX = std::floor(snappedX), wholeY = std::floor(snappedY);
  const double phaseX = snappedX - wholeX, phaseY = snappedY - wholeY;
  auto place = [&](double v, double origin, double phase) {
    return phase + std::nearbyint((v - origin) * kOffsetSteps) / kOffsetSteps;
  };
  for (DrawOp& op : ops) {
    if (op.kind != DrawOp::AlongPath) {
      op.x = place(op.x, anchor.x(), phaseX);
      op.y = place(op.y, anchor.y(), phaseY);
    }
    for (QPointF& pt : op.path)
      pt = QPointF(place(pt.x(), anchor.x(), phaseX), place(pt.y(), anchor.y(), phaseY));
  }
  const QPoint whole(static_cast<int>(wholeX), static_cast<int>(wholeY));

  RenderKey key;
  const GlyphCache& font = *r.Cache();
  key.Add(font.Face()).Add(font.PixelHeight()).Add(font.Bold()).Add(font.Italic());
  key.Add(r.CharSpacing()).Add(r.ScaleX()).Add(r.ScaleY()).Add(r.Angle()).Add(phaseX).Add(phaseY);
  for (const DrawOp& op : ops) {
    key.Add(op.kind).Add(lines[op.line]).Add(op.x).Add(op.y).Add(op.a).Add(op.b).Add(op.width);
    key.Add(op.path.size());
    for (const QPointF& pt : op.path) key.Add(pt.x()).Add(pt.y());
  }
  // A picture is cut a quarter frame beyond the frame's edges: text moving in or out keeps its
  // picture until it is far outside.
  const int marginX = frame.width() / 4, marginY = frame.height() / 4;
  const QRect clip = frame.rect().adjusted(-marginX, -marginY, marginX, marginY).translated(-whole);

  auto& cache = RasterCache();
  std::shared_ptr<const TextRaster> raster = cache.Find(key.Bytes());
  if (raster && raster->Clipped && raster->Clip != clip) raster.reset();
  (raster ? picturesReused : picturesDrawn).fetch_add(1, std::memory_order_relaxed);
  if (!raster) {
    QRectF area;
    for (const DrawOp& op : ops) {
      const QString& line = lines[op.line];
      area |= op.kind == DrawOp::AlongPath
                  ? r.PathBounds(op.path, line)
                  : r.DrawBounds(op.x, op.y, line, op.kind == DrawOp::Outline ? op.width : 0);
    }
    const QRect wholeArea = area.toAlignedRect();
    const QRect box = wholeArea & clip;
    if (box.isEmpty()) return;  // everything falls outside the frame
    auto made = std::make_shared<TextRaster>();
    made->Image = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
    made->Image.fill(Qt::transparent);
    made->Offset = box.topLeft();
    made->Clipped = box != wholeArea;
    made->Clip = clip;
    {
      QPainter p(&made->Image);
      p.translate(-box.left(), -box.top());
      Execute(p, r, lines, ops);
    }
    // A picture seen twice is worth keeping; one drawn once only would push others out.
    if (cache.SeenBefore(key.Bytes()))
      cache.Insert(key.Bytes(), made, static_cast<size_t>(made->Image.sizeInBytes()));
    raster = std::move(made);
  }
  QPainter p(&frame);
  p.drawImage(whole + raster->Offset, raster->Image);
}

void PaintScroll(TTextLayer& layer, QImage& frame, PaintMode final, TextRenderer& r, const Layout& L,
                 double x0, double y0);

void PaintGeneral(TTextLayer& layer, QImage& frame, PaintMode final, TextRenderer& r, const Layout& L) {
  TMyTEXT_LAYER& s = layer.State;
  const QStringList& Lines = layer.Lines;
  const QRgb G = ColorToArgb(s.TextColor, s.Opacity);
  const double x0 = s.PosX / 100.0 * L.W;
  const double y0 = s.PosY / 100.0 * L.H;
  const int n = L.n, LH = L.LH, D = L.D, SP = L.SP, C = L.C;

  s.BlockWidth = D;
  s.BlockHeight = static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{n} * LH + int64_t{n - 1} * SP, 0, std::numeric_limits<int32_t>::max()));
  s.LineHeight = LH;

  r.SetAngle(static_cast<double>(s.Rotation % 360));
  const bool turned = s.Rotation > 0;
  const double cx = x0 + D / 2.0;
  const double cy = (y0 - LH) + s.BlockHeight / 2.0;
  const int off = s.ShadowOffset;
  const int half = Half(s.Opacity);

  if (s.Scrolling) {
    PaintScroll(layer, frame, final, r, L, x0, y0);
    return;
  }

  // The draw calls of this frame, in order. They are run straight onto the frame, or, when the
  // same calls come again (a layer whose look holds still), once into a cached picture that
  // every later frame only blends in.
  std::vector<DrawOp> ops;
  ops.reserve(static_cast<size_t>(n) * 2);
  for (int j = 0; j < n; ++j) {
    double x = x0 + AlignOffset(s, D, L.Widths[static_cast<size_t>(j)]);
    double y = y0 + static_cast<double>(j) * C;
    if (turned && !s.ArcText) {
      const double d = Distance(x, y, cx, cy);
      const double theta = DirectionAngle(x, y, cx, cy);
      TurnOrigin(x, y, cx, cy, static_cast<double>(s.Rotation), d, theta);
    }
    if (s.Stroke) {
      if (s.Shadow) {
        ops.push_back({DrawOp::Outline,
                       j,
                       x + off,
                       y + off,
                       ColorToArgb(s.ShadowColor, s.StrokeFill ? half : 0),
                       ColorToArgb(s.ShadowColor, half),
                       static_cast<double>(s.StrokeWidth),
                       {}});
      }
      ops.push_back({DrawOp::Outline,
                     j,
                     x,
                     y,
                     ColorToArgb(s.StrokeColor, s.StrokeFill ? s.Opacity : 0),
                     G,
                     static_cast<double>(s.StrokeWidth),
                     {}});
    } else if (s.ArcText) {
      r.SetAngle(0);
      const double H = static_cast<double>(j) * C;
      const double rx = static_cast<double>(s.ArcRadiusX) - H, ry = static_cast<double>(s.ArcRadiusY) - H;
      const int rx0 = RoundInt(x0), ry0 = RoundInt(y0);
      s.DrawRect = {rx0 - s.ArcRadiusX, ry0 - s.ArcRadiusY, rx0 + s.ArcRadiusX, ry0 + s.ArcRadiusY};
      if (rx < 1 || ry < 1) continue;  // no room left for a further arc
      QPolygonF path = ArcPath(x0, y0, rx, ry, s.ArcStart, s.ArcEnd);
      if (turned) TurnPath(path, x0, y0, static_cast<double>(s.Rotation % 360));
      if (s.Shadow)
        ops.push_back(
            {DrawOp::AlongPath, j, 0, 0, ColorToArgb(s.ShadowColor, half), 0, 0, path.translated(off, off)});
      ops.push_back({DrawOp::AlongPath, j, 0, 0, G, 0, 0, std::move(path)});
    } else {
      if (s.Shadow)
        ops.push_back({DrawOp::Fill, j, x + off, y + off, ColorToArgb(s.ShadowColor, half), 0, 0, {}});
      ops.push_back({DrawOp::Fill, j, x, y, G, 0, 0, {}});
    }
  }
  RunDrawOps(frame, r, Lines, std::move(ops));

  if (s.ArcText) return;
  if (turned) {
    // The block's corners turned like the line origins, in whole pixels and degrees.
    const double corners[4][2] = {
        {x0, y0 - LH}, {x0 + D, y0 - LH}, {x0 + D, y0 - LH + s.BlockHeight}, {x0, y0 - LH + s.BlockHeight}};
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int k = 0; k < 4; ++k) {
      double x = 0, y = 0;
      const double d = std::nearbyint(Distance(corners[k][0], corners[k][1], cx, cy));
      const double theta = std::nearbyint(DirectionAngle(corners[k][0], corners[k][1], cx, cy));
      TurnOrigin(x, y, cx, cy, r.Angle(), d, theta);
      minX = k ? std::min(minX, x) : x;
      minY = k ? std::min(minY, y) : y;
      maxX = k ? std::max(maxX, x) : x;
      maxY = k ? std::max(maxY, y) : y;
    }
    s.DrawRect = {RoundInt(minX), RoundInt(minY), RoundInt(maxX), RoundInt(maxY)};
  } else {
    // Unturned blocks report their box too, so the editors can pick them on the frame.
    const int left = RoundInt(x0), top = RoundInt(y0 - LH);
    s.DrawRect = {left, top, left + D, top + s.BlockHeight};
  }
}

void PaintScroll(TTextLayer& layer, QImage& frame, PaintMode final, TextRenderer& r, const Layout& L,
                 double x0, double y0) {
  TMyTEXT_LAYER& s = layer.State;
  const QStringList& Lines = layer.Lines;
  const auto& Keys = layer.Keys;
  const int64_t LastTime = layer.LastTime;
  const int n = L.n, LH = L.LH, D = L.D, SP = L.SP, C = L.C;
  const bool vertical = s.ScrollDir == 1;
  const int off = s.ShadowOffset;
  const int c = s.Shadow ? std::abs(off) : 0;
  const int64_t length = std::clamp<int64_t>(RoundInt(std::clamp(s.ScrollLength, -1e9, 1e9)), 0, kMaxSide);
  const int lhTail = RoundInt(LH * 0.38);

  int64_t winW, winH;
  double I, F;
  if (vertical) {
    winW = RoundInt(LH * 0.1) + static_cast<int64_t>(D) + c + 10;
    winH = length + c + lhTail + 10;
    I = off < 1 ? c + 5 : 5;
    F = static_cast<double>(winH) + LH;
  } else {
    winW = length + 10 + c;
    winH = static_cast<int64_t>(n) * LH + static_cast<int64_t>(n - 1) * SP + 10 + c + lhTail;
    I = static_cast<double>(winW);
  }
  winW = std::clamp<int64_t>(winW, 1, kMaxSide);
  winH = std::clamp<int64_t>(winH, 1, kMaxSide);
  // A horizontal window's first baseline sits LH + 5 below its top when the shadow falls down and
  // right. Otherwise (no offset, or a shadow thrown upwards) the lines sit on the window's bottom:
  // the last baseline 5 above it, which for one line is the window height - 5; the spare room
  // (the shadow's and round(LH x 0.38)) is then above the text.
  if (!vertical) F = off >= 1 ? LH + 5 : static_cast<double>(winH) - 5 - static_cast<double>(n - 1) * C;

  // The window's top-left lies LH + 5 pixels above the first baseline, and DrawRect reports
  // the window where it is drawn. Only its part inside the frame is built; everything is laid
  // out in window coordinates.
  const int64_t winX = RoundInt(x0), winY = RoundInt(y0 - C - 5 + SP);
  s.DrawRect = {static_cast<int>(winX), static_cast<int>(winY), static_cast<int>(winX + winW),
                static_cast<int>(winY + winH)};
  const int64_t vx0 = std::max<int64_t>(0, winX), vy0 = std::max<int64_t>(0, winY);
  const int64_t vx1 = std::min<int64_t>(L.W, winX + winW), vy1 = std::min<int64_t>(L.H, winY + winH);
  if (vx1 <= vx0 || vy1 <= vy0) return;
  const int vw = static_cast<int>(vx1 - vx0), vh = static_cast<int>(vy1 - vy0);
  const int ox = static_cast<int>(vx0 - winX),
            oy = static_cast<int>(vy0 - winY);  // window coords of the part

  QImage colour = Plane(vw, vh, ColorToArgb(s.TextColor, 255));
  QImage mask = Plane(vw, vh, 0xFF000000);

  if (final == PaintMode::Preview) {
    // Editing aid: the window's border, dashed white and black on the picture, solid on the mask.
    QPainter p(&colour);
    p.translate(-ox, -oy);
    const QRectF border(0, 0, static_cast<double>(winW - 1), static_cast<double>(winH - 1));
    QPen pen(QColor(Qt::white), 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setPen(pen);
    p.drawRect(border);
    pen.setColor(Qt::black);
    pen.setDashPattern({5.0 / 3, 5.0 / 3});
    pen.setDashOffset(5.0 / 3);
    p.setPen(pen);
    p.drawRect(border);
    QPainter m(&mask);
    m.translate(-ox, -oy);
    m.setPen(QPen(QColor(Qt::white), 0));
    m.drawRect(border);
  }

  const double firstKey = Keys.empty() ? 0.0 : static_cast<double>(Keys.front()->KeyTime);
  if (static_cast<double>(LastTime) >= firstKey) {
    const double speed = std::clamp(s.ScrollSpeed, 1.0, 100.0);
    const double e = (static_cast<double>(LastTime) - firstKey) / 100000.0 / (speed / 100.0);
    QPainter pc(&colour), pm(&mask);
    pc.translate(-ox, -oy);
    pm.translate(-ox, -oy);
    const QRgb shadowC = ColorToArgb(s.ShadowColor, 255);
    const QRgb textC = ColorToArgb(s.TextColor, 255);
    const QRgb strokeC = ColorToArgb(s.StrokeColor, 255);
    const double margin = std::abs(off) + 2.0 * LH + 4;  // generous box around a line
    auto visible = [&](double x, double y) {
      if (vertical) return y + margin > oy && y - margin < oy + vh;
      return x + D + margin > ox && x - margin < ox + vw;
    };
    auto drawShadow = [&](const QString& line, double x, double y) {
      if (!s.Shadow || !visible(x, y)) return;
      if (s.Stroke) {
        r.DrawOutline(pc, x, y, line, ColorToArgb(s.ShadowColor, s.StrokeFill ? 128 : 0), shadowC,
                      s.StrokeWidth);
        r.DrawOutline(pm, x, y, line, s.StrokeFill ? kMaskShadow : 0, kMaskShadow, s.StrokeWidth);
      } else {
        r.Draw(pc, x, y, line, shadowC);
        r.Draw(pm, x, y, line, kMaskShadow);
      }
    };
    auto drawText = [&](const QString& line, double x, double y) {
      if (!visible(x, y)) return;
      if (s.Stroke) {
        r.DrawOutline(pc, x, y, line, s.StrokeFill ? strokeC : 0, textC, s.StrokeWidth);
        r.DrawOutline(pm, x, y, line, s.StrokeFill ? kMaskWhite : 0, kMaskWhite, s.StrokeWidth);
      } else {
        r.Draw(pc, x, y, line, textC);
        r.Draw(pm, x, y, line, kMaskWhite);
      }
    };
    const double block = static_cast<double>(n) * C;  // one copy of the whole text
    const double sh = s.Shadow ? off : 0;
    for (int j = 0; j < n; ++j, F += C) {
      const QString& line = Lines[j];
      const double Ij = I + AlignOffset(s, D, L.Widths[static_cast<size_t>(j)]);
      if (vertical) {
        const double y = F - e;
        if (s.Shadow && y > 0) drawShadow(line, Ij + off, y + off);
        if (y > -RoundInt(C * 0.38)) drawText(line, Ij, y);
        if (s.ScrollLoop && block > 0) {
          // Copies follow below while the block before them ends inside the window; copies that
          // have left the window at the top are skipped without being visited one by one.
          for (int pass = 0; pass < 2; ++pass) {
            const bool shadowPass = pass == 0;
            if (shadowPass && !s.Shadow) continue;
            const double extra = shadowPass ? sh : 0;
            const double lead = (n - 1) * static_cast<double>(C) + C + extra;  // drawn while lead + yk > 0
            double k = std::max(1.0, std::ceil((-lead - y) / block));
            for (; (n - 1) * static_cast<double>(C) + y + (k - 1) * block + SP + extra < winH; k += 1) {
              const double yk = y + k * block;
              if (lead + yk <= 0) continue;
              if (shadowPass) {
                drawShadow(line, Ij + off, yk + off);
              } else {
                drawText(line, Ij, yk);
              }
            }
          }
        }
      } else {
        const double x = Ij - e;
        if (s.Shadow && D + x + off > 0) drawShadow(line, x + off, F + off);
        if (D + x > 0) drawText(line, x, F);
        if (s.ScrollLoop && D > 0) {
          for (int pass = 0; pass < 2; ++pass) {
            const bool shadowPass = pass == 0;
            if (shadowPass && !s.Shadow) continue;
            const double extra = shadowPass ? sh : 0;
            double k = std::max(1.0, std::ceil((-D - extra - x) / D));
            for (; D + x + (k - 1) * D + extra < winW; k += 1) {
              const double xk = x + k * D;
              if (shadowPass) {
                drawShadow(line, xk + off, F + off);
              } else {
                drawText(line, xk, F);
              }
            }
          }
        }
      }
    }
  }

  TFastBMP plane(colour), planeMask(mask);
  FadeMask(planeMask, s, static_cast<int>(winW), static_cast<int>(winH), ox, oy);
  TFastBMP dst(frame.copy(static_cast<int>(vx0), static_cast<int>(vy0), vw, vh));
  BlendMask(plane, planeMask, dst, s.Opacity, 0, 0);
  dst.DrawTo(frame, static_cast<int>(vx0), static_cast<int>(vy0));
}

}  // namespace

TextPictureCounts CountTextPictures() {
  return {picturesDrawn.load(std::memory_order_relaxed), picturesReused.load(std::memory_order_relaxed)};
}

void TTextLayer::Paint(QImage& frame, PaintMode final, int64_t timeUs) {
  if (frame.isNull() || frame.width() < 1 || frame.height() < 1) return;
  if (frame.depth() != 32) {
    // Paint on a 32-bit copy of frames in other formats and hand the result back in theirs.
    const QImage::Format format = frame.format();
    QImage work = frame.convertToFormat(QImage::Format_RGB32);
    Paint(work, final, timeUs);
    frame = work.convertToFormat(format);
    return;
  }
  if (!EvaluateKeys(timeUs)) return;
  TMyTEXT_LAYER& s = State;
  if (s.Opacity == 0) return;

  Layout L;
  L.W = frame.width();
  L.H = frame.height();
  int FS = s.FontSize;
  L.SP = s.LineSpacing;
  if (s.AutoSize) {
    FS = RoundInt(L.W * s.FontRatio);
    L.SP = RoundInt(L.H * s.SpacingRatio);
  }
  LastTime = timeUs;
  if (Lines.isEmpty()) {
    s.BlockWidth = s.BlockHeight = s.LineHeight = 0;
    return;
  }
  // Glyph outlines come from Qt's font system, which exists only inside a GUI application
  // object (headless included); without one there is nothing to draw with.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  FontCache = GlyphCache::Obtain(s.FontName, FS, s.Bold != 0, s.Italic != 0);
  TextRenderer r(FontCache);
  r.SetCharSpacing(s.CharSpacing);
  r.SetScale(s.ScaleW / 100.0, s.ScaleH / 100.0);

  L.n = static_cast<int>(Lines.size());
  L.LH = RoundInt(r.Measure(Lines[0].isEmpty() ? QStringLiteral(" ") : Lines[0]).height());
  L.Widths.resize(static_cast<size_t>(L.n));
  for (int j = 0; j < L.n; ++j) {
    L.Widths[static_cast<size_t>(j)] = RoundInt(r.Measure(Lines[j]).width());
    L.D = std::max(L.D, L.Widths[static_cast<size_t>(j)]);
  }
  // Spacing far beyond any frame only risks overflowing the layout sums.
  L.SP = std::clamp(L.SP, -kMaxSpacing, kMaxSpacing);
  L.C = L.LH + L.SP;

  if (s.TileMode == 1) {
    PaintTile(*this, frame, r, L);
  } else {
    PaintGeneral(*this, frame, final, r, L);
  }
}
