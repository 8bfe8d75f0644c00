#include "layers/ImageLayer.h"

#include "layers/Compositing.h"
#include "layers/Geometry.h"
#include "layers/KeyEval.h"
#include "layers/PictureReader.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Largest side and area a picture is scaled to. A size curve or an automatic size far larger
// than any frame would otherwise only exhaust memory and time (16384 x 16384 costs 1.6 GB and
// half a minute); beyond these the picture keeps its aspect ratio at the largest size allowed.
constexpr int kMaxDrawSide = 16384;
constexpr int64_t kMaxDrawPixels = int64_t{1} << 26;  // 8192 x 8192; 192 MB per bitmap

// w x h brought within the bounds above, aspect ratio kept.
void BoundDrawSize(int& w, int& h) {
  double scale = 1.0;
  if (w > kMaxDrawSide) scale = std::min(scale, static_cast<double>(kMaxDrawSide) / w);
  if (h > kMaxDrawSide) scale = std::min(scale, static_cast<double>(kMaxDrawSide) / h);
  if (static_cast<double>(w) * h * scale * scale > static_cast<double>(kMaxDrawPixels))
    scale = std::min(scale, std::sqrt(static_cast<double>(kMaxDrawPixels) / (static_cast<double>(w) * h)));
  if (scale < 1.0) {
    w = std::max(1, static_cast<int>(w * scale));
    h = std::max(1, static_cast<int>(h * scale));
  }
}

int RoundInt(long double v) {
  return static_cast<int>(std::clamp<int64_t>(RoundHalfEven(v), -2147483647LL, 2147483647LL));
}

// The frame block (x, y, w, h), clipped to the frame, as a 24-bit bitmap.
TFastBMP ReadRegion(const QImage& frame, const QRect& r) {
  TFastBMP out(r.width(), r.height());
  for (int j = 0; j < r.height(); ++j) {
    const uint8_t* s = frame.constScanLine(r.y() + j) + r.x() * 4;
    uint8_t* d = out.Row(j);
    for (int i = 0; i < r.width(); ++i, s += 4, d += 3) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
  return out;
}

// The size factor of a width or height percentage: p/100 up to 100, (p/100)^2 above.
double SizeFactor(int32_t p) {
  if (p <= 100) return p / 100.0;
  return (p * (p - 100) / 100.0 + p) / 100.0;
}

}  // namespace

TImageLayer::TImageLayer(const TFastBMP& picture, const QString& fileName, const TFastBMP& alpha)
    : TLayer(Kind::Picture), FileName(fileName), reader_(std::make_unique<PictureReader>()) {
  readFromFile_ = LoadFrame(0);
  if (!readFromFile_) {
    Picture = picture;
    AlphaMask = alpha;
  }
  FrameIndex = 0;
}

TImageLayer::~TImageLayer() = default;

bool TImageLayer::LoadFrame(int k) {
  if (!reader_) return false;
  PictureFrame f;
  // A still-unanimated picture is read from its first frame whatever k is.
  if (!reader_->ReadFrame(FileName, Animated ? k : 0, f)) return false;
  FrameCount = f.FrameCount;
  FrameDelay = std::max(3, f.DelayCs);
  Animated = FrameCount >= 2 ? 1 : 0;
  Picture = std::move(f.Picture);
  AlphaMask = std::move(f.AlphaMask);
  return true;
}

void TImageLayer::AddKey() {
  Keys.push_back(std::make_unique<TMyIMAGE_LAYER>(State));
  LastKey = Keys.back().get();
}

void TImageLayer::Dispose() {
  LastKey = nullptr;
  Keys.clear();
  Keys.shrink_to_fit();
  Picture = TFastBMP();
  AlphaMask = TFastBMP();
  reader_.reset();
  sized_ = SizedCache();
  tile_ = TileCache();
  frameCopy_ = TFastBMP();
  modeScratch_ = TFastBMP();
  maskScratch_ = TFastBMP();
}

void TImageLayer::SortKeys() {
  SortKeysByTime(Keys);
}

bool TImageLayer::EvaluateKeys(int64_t timeUs) {
  SortKeys();
  if (Keys.empty()) return timeUs >= 0;
  return ::EvaluateKeys(State, Keys, timeUs);
}

void TImageLayer::Paint(QImage& frame, PaintMode, int64_t timeUs) {
  if (frame.isNull() || Picture.IsEmpty()) return;
  if (frame.format() != QImage::Format_RGB32 && frame.format() != QImage::Format_ARGB32) {
    frame.convertTo(QImage::Format_RGB32);
  }
  if (!EvaluateKeys(timeUs)) return;
  if (State.Opacity <= 0) return;
  const int opacity = std::min(255, State.Opacity);
  const int fw = frame.width(), fh = frame.height();
  // Far outside the frame nothing shows; the bound keeps the corner sums below overflow.
  constexpr int kFar = 100000000;
  const int x = std::clamp(RoundInt(static_cast<long double>(fw) * State.PosX / 100), -kFar, kFar);
  const int y = std::clamp(RoundInt(static_cast<long double>(fh) * State.PosY / 100), -kFar, kFar);

  if (Animated && FrameCount > 0 && FrameDelay > 0) {
    const int64_t e = timeUs - (Keys.empty() ? 0 : Keys.front()->KeyTime);
    const int64_t v = RoundHalfEven(static_cast<long double>(e) / 10000 / FrameDelay);
    // A non-looping animation that has played through rests on its last frame: the frame a run
    // that played it ends on, and the one a single frame painted after its end (a preview, a
    // rendered picture, a seek) shows as well.
    const int idx = v < FrameCount || KeepLoop
                        ? static_cast<int>(((v % FrameCount) + FrameCount) % FrameCount)
                        : FrameCount - 1;
    if (idx != FrameIndex) {
      LoadFrame(idx);
      FrameIndex = idx;
    }
  }

  State.DrawWidth = Picture.Width();
  State.DrawHeight = Picture.Height();
  int w = Picture.Width(), h = Picture.Height();
  if (State.AutoSize) {
    w = RoundInt(static_cast<long double>(fw) * State.SizeRatio);
    h = RoundInt(w / (static_cast<double>(Picture.Width()) / Picture.Height()));
  } else if (State.WidthPct != 100 || State.HeightPct != 100) {
    w = RoundInt(SizeFactor(State.WidthPct) * Picture.Width());
    h = RoundInt(SizeFactor(State.HeightPct) * Picture.Height());
  }
  w = std::max(w, 1);
  h = std::max(h, 1);
  BoundDrawSize(w, h);
  const auto [sizedPicture, sizedMask] = Sized(w, h);
  const TFastBMP& S = *sizedPicture;
  const TFastBMP& M = *sizedMask;
  State.DrawWidth = w;
  State.DrawHeight = h;
  const int mode = State.BlendMode;
  const double rotation = static_cast<double>(State.Rotation);

  if (State.TileMode == 1) {
    const int side =
        RoundInt(std::sqrt(static_cast<long double>(fw) * fw + static_cast<long double>(fh) * fh));
    const int gap = std::max(0, State.TileGap);
    if (State.Rotation != 0 && mode == 0) {
      // "Normal" reads the side x side canvas from the tile through its period instead of
      // building it: the same pixels, without two frame-diagonal-squared canvases.
      if (BlendTiledRotated32(S, M, gap, side, side, frame.bits(), static_cast<int>(frame.bytesPerLine()), fw,
                              fh, opacity, -rotation, fw / 2, fh / 2, true)) {
        MakeOpaque(frame);
      } else {
        frameCopy_.LoadFromImage(frame);
        BlendTiledRotated(S, M, gap, side, side, frameCopy_, opacity, -rotation, fw / 2, fh / 2, true);
        frameCopy_.DrawTo(frame);
      }
      State.DrawRect = PixelRect{-100, -100, -10, -10};
      return;
    }
    frameCopy_.LoadFromImage(frame);
    if (State.Rotation != 0) {
      TileCache& t = TiledCanvas(S, M, gap, side, side);
      BlendMaskModeRotated(t.Canvas, t.MaskCanvas, frameCopy_, opacity, -rotation, fw / 2, fh / 2, true,
                           mode);
    } else {
      // The side x side canvas centred on the frame always covers it, and the pattern repeats
      // every (size + gap): a canvas one period larger than the frame, started at the same
      // phase, gives the same pixels without filling the parts that fall outside.
      const int ox = fw / 2 - side / 2, oy = fh / 2 - side / 2;
      const int sx = static_cast<int>((-static_cast<int64_t>(ox)) % (w + gap));
      const int sy = static_cast<int>((-static_cast<int64_t>(oy)) % (h + gap));
      TileCache& t = TiledCanvas(S, M, gap, sx + fw, sy + fh);
      // A blend mode writes its result into the source, so it works on a copy; "Normal" is
      // the plain masked blend and leaves the cached canvas alone.
      if (mode == 0) {
        BlendMask(t.Canvas, t.MaskCanvas, frameCopy_, opacity, -sx, -sy);
      } else {
        modeScratch_ = t.Canvas;
        BlendMaskMode(modeScratch_, t.MaskCanvas, frameCopy_, opacity, -sx, -sy, mode);
      }
    }
    frameCopy_.DrawTo(frame);
    State.DrawRect = PixelRect{-100, -100, -10, -10};
    return;
  }

  // Only the block the picture can reach is copied out of the frame and back.
  QRect reach;
  if (State.Rotation != 0) {
    const int cx = x + w / 2, cy = y + h / 2;
    const double d = Distance(x, y, cx, cy);
    const double theta = DirectionAngle(x, y, cx, cy);
    const double a = (rotation + theta) * kPiShort / 180;
    const int px = RoundInt(cx - std::sin(a) * d);
    const int py = RoundInt(cy - std::cos(a) * d);

    // Bounding box of the turned corners, rounded the way the editors hit-test it.
    const int corners[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    int l = 0, t = 0, r = 0, b = 0;
    for (int i = 0; i < 4; ++i) {
      const long double dc = RoundHalfEven(Distance(cx, cy, corners[i][0], corners[i][1]));
      const long double tc = RoundHalfEven(DirectionAngle(cx, cy, corners[i][0], corners[i][1]));
      const double ac = (rotation + static_cast<double>(tc)) * kPiShort / 180;
      const int qx = cx + RoundInt(std::sin(ac) * dc);
      const int qy = cy + RoundInt(std::cos(ac) * dc);
      l = i == 0 ? qx : std::min(l, qx);
      r = i == 0 ? qx : std::max(r, qx);
      t = i == 0 ? qy : std::min(t, qy);
      b = i == 0 ? qy : std::max(b, qy);
    }
    State.DrawRect = PixelRect{l, t, r, b};

    // The turned source about the pivot, exactly, plus a margin for sampling.
    const double ra = -(-rotation) * kPi / 180;  // the blend turns clockwise by -Rotation
    const double cs = std::cos(ra), sn = std::sin(ra);
    double minX = px, maxX = px, minY = py, maxY = py;
    const double sc[4][2] = {{0, 0}, {double(w), 0}, {double(w), double(h)}, {0, double(h)}};
    for (const auto& c : sc) {
      // Inverse of the blend's destination-to-source map: source (u, v) -> destination.
      const double dx = c[0] * cs + c[1] * sn;
      const double dy = -c[0] * sn + c[1] * cs;
      minX = std::min(minX, px + dx);
      maxX = std::max(maxX, px + dx);
      minY = std::min(minY, py + dy);
      maxY = std::max(maxY, py + dy);
    }
    reach = QRect(QPoint(static_cast<int>(std::floor(minX)) - 3, static_cast<int>(std::floor(minY)) - 3),
                  QPoint(static_cast<int>(std::ceil(maxX)) + 3, static_cast<int>(std::ceil(maxY)) + 3));
    reach = reach.intersected(frame.rect());
    if (reach.isEmpty()) return;
    TFastBMP D = ReadRegion(frame, reach);
    BlendMaskModeRotated(S, M, D, opacity, -rotation, px - reach.x(), py - reach.y(), false, mode);
    D.DrawTo(frame, reach.x(), reach.y());
    return;
  }

  State.DrawRect = PixelRect{x, y, x + w, y + h};
  reach = QRect(x, y, w, h).intersected(frame.rect());
  if (reach.isEmpty()) return;
  TFastBMP D = ReadRegion(frame, reach);
  // The blend writes its result into the source: it gets a copy of the block that shows.
  modeScratch_.SetSize(reach.width(), reach.height());
  maskScratch_.SetSize(reach.width(), reach.height());
  S.CopyRect(modeScratch_, 0, 0, reach.x() - x, reach.y() - y, reach.width(), reach.height());
  M.CopyRect(maskScratch_, 0, 0, reach.x() - x, reach.y() - y, reach.width(), reach.height());
  BlendMaskMode(modeScratch_, maskScratch_, D, opacity, 0, 0, mode);
  D.DrawTo(frame, reach.x(), reach.y());
}

namespace {

// The default watermark: a translucent badge with a ring, a tick and a few bars, drawn
// without fonts so that it looks the same on every system.
QImage DefaultArt() {
  QImage art(160, 48, QImage::Format_ARGB32);
  art.fill(Qt::transparent);
  QPainter p(&art);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath badge;
  badge.addRoundedRect(QRectF(2, 2, 156, 44), 10, 10);
  p.fillPath(badge, QColor(20, 60, 140, 200));
  p.setPen(QPen(QColor(255, 255, 255, 230), 3));
  p.drawPath(badge);
  p.setPen(QPen(QColor(255, 255, 255, 255), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawEllipse(QPointF(26, 24), 13, 13);
  p.drawPolyline(QPolygonF({QPointF(19, 24), QPointF(24, 30), QPointF(34, 17)}));
  for (int i = 0; i < 4; ++i) p.drawLine(QPointF(52 + 26 * i, 17), QPointF(70 + 26 * i, 17));
  for (int i = 0; i < 3; ++i) p.drawLine(QPointF(52 + 34 * i, 31), QPointF(78 + 34 * i, 31));
  p.end();
  return art;
}

}  // namespace

namespace {

bool SameBitmap(const TFastBMP& a, const TFastBMP& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() && a.Size() == b.Size() &&
         (a.Size() == 0 || std::memcmp(a.Bits(), b.Bits(), a.Size()) == 0);
}

}  // namespace

std::pair<const TFastBMP*, const TFastBMP*> TImageLayer::Sized(int w, int h) {
  if (w == Picture.Width() && h == Picture.Height()) return {&Picture, &AlphaMask};
  SizedCache& c = sized_;
  if (c.Picture.Width() != w || c.Picture.Height() != h || !SameBitmap(c.Source, Picture) ||
      !SameBitmap(c.SourceMask, AlphaMask)) {
    c.Source = Picture;
    c.SourceMask = AlphaMask;
    c.Picture.SetSize(w, h);
    c.Mask.SetSize(w, h);
    ResizeBilinear(Picture, c.Picture);
    ResizeBilinear(AlphaMask, c.Mask);
    ++resizeCount_;
  }
  return {&c.Picture, &c.Mask};
}

TImageLayer::TileCache& TImageLayer::TiledCanvas(const TFastBMP& s, const TFastBMP& m, int gap, int width,
                                                 int height) {
  if (tile_.Gap == gap && tile_.Width == width && tile_.Height == height && SameBitmap(tile_.Source, s) &&
      SameBitmap(tile_.Mask, m)) {
    return tile_;
  }
  tile_.Source = s;
  tile_.Mask = m;
  tile_.Gap = gap;
  tile_.Width = width;
  tile_.Height = height;
  // Fresh black canvases: the gaps must stay black so the mask makes them transparent.
  tile_.Canvas.SetSize(width, height);
  tile_.MaskCanvas.SetSize(width, height);
  TileFill(s, tile_.Canvas, gap);
  TileFill(m, tile_.MaskCanvas, gap);
  return tile_;
}

TFastBMP DefaultPicture() {
  TFastBMP picture, mask;
  PictureReader::ComposeOverWhite(DefaultArt(), picture, mask);
  return picture;
}

TFastBMP DefaultPictureMask() {
  TFastBMP picture, mask;
  PictureReader::ComposeOverWhite(DefaultArt(), picture, mask);
  return mask;
}

void PlaceAtRandom(TMyIMAGE_LAYER& state) {
  state.PosX = 40 + QRandomGenerator::global()->bounded(20);
  state.PosY = 40 + QRandomGenerator::global()->bounded(20);
}
