/*
 * Turns strings into filled glyph outlines and draws them through a caller's QPainter. GlyphCache
 * objects are shared through a process-wide map of weak pointers keyed by face, pixel height and
 * style. Each cache extracts single-character outlines on demand, assembles whole strings into
 * TextRun objects keyed by text, spacing and scale, and strokes runs per line width, all under its
 * own mutex. TextRenderer holds the spacing, scale and angle settings and fetches runs from its
 * cache. It places each run with a snapped, turned transform composed onto the painter's own, then
 * restores the painter's transform. The bounds methods repeat the draw methods' geometry, so
 * callers can find the touched area without painting.
 */
#include "layers/TextRenderer.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QLineF>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

namespace {

// Ceiling applied both in Obtain, so the store key holds the clamped height, and in the GlyphCache
// constructor.
constexpr int kMaxPixelHeight = 4000;
// Laid-out strings kept per cache before the oldest are dropped (all at once: a text
// layer re-uses the same few lines every frame, so the set stays small in practice).
constexpr std::size_t kMaxRuns = 512;

// Glyph outlines, advances and ascent/descent all come from a font built here, so they agree. With
// kerning off, a character's advance does not depend on its neighbours, which Run relies on
// because it lays out one character at a time.
QFont MakeFont(const QString& face, int pixelHeight, bool bold, bool italic) {
  QFont font(face);
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  font.setItalic(italic);
  font.setKerning(false);
  // Unhinted outlines and advances scale exactly with the pixel height.
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::PreferAntialias));
  return font;
}

// Lays out one character with Qt's font matching, so characters the face lacks come from
// whatever installed face covers them. Runs on the calling thread with its own font engines.
GlyphShape ExtractGlyph(const QFont& font, char32_t ch) {
  GlyphShape glyph;
  // A code point that yields no text leaves the glyph empty, with zero advance.
  const QString text = QString::fromUcs4(&ch, 1);
  if (text.isEmpty()) return glyph;
  QTextLayout layout(text, font);
  layout.setCacheEnabled(false);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  if (!line.isValid()) return glyph;
  // Subtracting the baseline from every y moves the origin to the left end of the baseline, as
  // GlyphShape's coordinates require.
  const double baseline = line.y() + line.ascent();
  glyph.Outline.setFillRule(Qt::WindingFill);
  // Font fallback can split one character into several runs, each from a different raw font. Their
  // paths are merged into one outline and their advances are summed.
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const QRawFont raw = run.rawFont();
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes);
    for (qsizetype i = 0; i < indexes.size(); ++i) {
      QPainterPath path = raw.pathForGlyph(indexes[i]);
      if (i < positions.size()) path.translate(positions[i].x(), positions[i].y() - baseline);
      glyph.Outline.addPath(path);
      if (i < advances.size()) glyph.Advance += advances[i].x();
    }
  }
  // Blanks such as a space keep an empty Bounds but still carry their Advance.
  glyph.Bounds = glyph.Outline.isEmpty() ? QRectF() : glyph.Outline.boundingRect();
  return glyph;
}

// Strict ordering for std::map: face first, then height, bold and italic.
struct StoreKey {
  QString Face;
  int PixelHeight;
  bool Bold, Italic;
  bool operator<(const StoreKey& o) const {
    return std::tie(Face, PixelHeight, Bold, Italic) < std::tie(o.Face, o.PixelHeight, o.Bold, o.Italic);
  }
};

std::mutex& StoreMutex() {
  static std::mutex m;
  return m;
}

// Caches alive somewhere in the program, so layers with the same font share one and a layer
// painting frame after frame finds its previous cache still here.
std::map<StoreKey, std::weak_ptr<GlyphCache>>& Store() {
  static std::map<StoreKey, std::weak_ptr<GlyphCache>> store;
  return store;
}

}  // namespace

// fmod keeps the sign of degrees, so r starts inside -360..360 and is folded once. For example,
// 270 gives -90, 540 gives 180, and -540 stays -180. NaN and infinities give 0.
double ReduceAngle(double degrees) {
  if (!std::isfinite(degrees)) return 0;
  double r = std::fmod(degrees, 360.0);
  if (r > 180) r -= 360;
  if (r < -180) r += 360;
  return r;
}

// ---- GlyphCache ----

size_t GlyphCache::RunKeyHash::operator()(const RunKey& k) const noexcept {
  // Combines the text hash with each double, so runs that differ only in spacing or scale land in
  // different buckets.
  size_t h = qHash(k.Text);
  for (double v : {k.Spacing, k.Sx, k.Sy}) h = h * 1000003u ^ std::hash<double>()(v);
  return h;
}

// The lock is held through construction, so two threads asking for the same key get one cache.
// Heights of 0 and -5 both become key height 1. The key keeps the requested face, so two different
// uninstalled faces get separate caches that both draw with the fallback face.
std::shared_ptr<GlyphCache> GlyphCache::Obtain(const QString& face, int pixelHeight, bool bold, bool italic) {
  const int px = std::clamp(pixelHeight, 1, kMaxPixelHeight);
  const StoreKey key{face, px, bold, italic};
  std::lock_guard lock(StoreMutex());
  auto& store = Store();
  auto it = store.find(key);
  if (it != store.end()) {
    if (auto alive = it->second.lock()) return alive;
  }
  // Dead entries are swept only on a miss, which keeps the map from filling with expired pointers.
  std::erase_if(store, [](const auto& entry) { return entry.second.expired(); });
  auto cache = std::make_shared<GlyphCache>(face, px, bold, italic);
  store[key] = cache;
  return cache;
}

GlyphCache::GlyphCache(const QString& face, int pixelHeight, bool bold, bool italic)
    : face_(!face.isEmpty() && QFontDatabase::hasFamily(face) ? face : QStringLiteral("Arial")),
      pixelHeight_(std::clamp(pixelHeight, 1, kMaxPixelHeight)),
      bold_(bold),
      italic_(italic) {
  // Metrics come from the same font as the glyphs, so Ascent and Descent match the outlines.
  const QFontMetricsF metrics(MakeFont(face_, pixelHeight_, bold_, italic_));
  ascent_ = metrics.ascent();
  descent_ = metrics.descent();
}

// Caller holds mutex_. Elements of an unordered_map keep their address across rehashing, so the
// reference stays valid while Run keeps inserting further glyphs.
const GlyphShape& GlyphCache::GlyphLocked(char32_t ch) const {
  auto it = glyphs_.find(ch);
  if (it != glyphs_.end()) return it->second;
  const QFont font = MakeFont(face_, pixelHeight_, bold_, italic_);
  return glyphs_.emplace(ch, ExtractGlyph(font, ch)).first->second;
}

// Returns a copy, so the caller may use it after the lock is released.
GlyphShape GlyphCache::Glyph(char32_t ch) const {
  std::lock_guard lock(mutex_);
  return GlyphLocked(ch);
}

// The lock covers the whole layout, so concurrent Run calls run one after another. Example: "ab"
// with advances 10 and 12, sx 2 and spacing 1 gives advances 21 and 25 and TotalAdvance 46.
// lastEnd is 45, because the trailing spacing is not counted.
std::shared_ptr<const TextRun> GlyphCache::Run(const QString& text, double spacing, double sx,
                                               double sy) const {
  RunKey key{text, spacing, sx, sy};
  std::lock_guard lock(mutex_);
  auto it = runs_.find(key);
  if (it != runs_.end()) return it->second;

  auto run = std::make_shared<TextRun>();
  run->Path.setFillRule(Qt::WindingFill);
  // UCS-4 turns a surrogate pair into one code point, so each entry in Chars is one whole
  // character.
  const QList<uint> codes = text.toUcs4();
  run->Chars.reserve(codes.size());
  run->Advances.reserve(codes.size());
  double pen = 0;
  double lastEnd = 0;
  for (uint code : codes) {
    const GlyphShape& glyph = GlyphLocked(code);
    if (!glyph.Outline.isEmpty()) {
      // Scales the outline about its own origin, then shifts it right by the pen position.
      const QTransform t(sx, 0, 0, sy, pen, 0);
      run->Path.addPath(t.map(glyph.Outline));
    }
    const double advance = glyph.Advance * sx + spacing;
    run->Chars.push_back(code);
    run->Advances.push_back(advance);
    lastEnd = pen + glyph.Advance * sx;
    pen += advance;
  }
  run->TotalAdvance = pen;
  if (!run->Path.isEmpty()) {
    // Measured from the origin: lines aligned by their widths then end at the same pixel.
    run->Bounds = run->Path.boundingRect();
    if (run->Bounds.left() > 0) run->Bounds.setLeft(0);
  } else if (!codes.isEmpty()) {
    // A string of blanks measures from -ascent·sy down to the baseline. Its width is lastEnd, so a
    // lone space with advance 5 and spacing 3 is 5 wide, not 8.
    run->Bounds = QRectF(0, -ascent_ * sy, std::max(0.0, lastEnd), ascent_ * sy);
  }

  // Clearing drops only the cache's references; runs already handed out stay valid for their
  // holders.
  if (runs_.size() >= kMaxRuns) runs_.clear();
  runs_.emplace(std::move(key), run);
  return run;
}

// Strokes is filled in under this cache's mutex, which guards it only for runs this cache
// produced. Strokes are keyed by the exact width value.
QPainterPath GlyphCache::Stroke(const std::shared_ptr<const TextRun>& run, double width) const {
  if (!run || run->Path.isEmpty()) return {};
  std::lock_guard lock(mutex_);
  auto it = run->Strokes.find(width);
  if (it == run->Strokes.end()) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    it = run->Strokes.emplace(width, stroker.createStroke(run->Path)).first;
  }
  return it->second;
}

// ---- TextRenderer ----

TextRenderer::TextRenderer(std::shared_ptr<GlyphCache> cache) : cache_(std::move(cache)) {}

void TextRenderer::SetCharSpacing(double spacing) {
  // NaN and infinities become 0.
  spacing_ = std::isfinite(spacing) ? std::clamp(spacing, -5.0, 20.0) : 0.0;
}

void TextRenderer::SetScale(double sx, double sy) {
  // Non-finite factors become 1. Zero or negative factors become 0.001, so glyphs are never
  // mirrored or collapsed.
  sx_ = std::isfinite(sx) ? std::clamp(sx, 0.001, 200.0) : 1.0;
  sy_ = std::isfinite(sy) ? std::clamp(sy, 0.001, 200.0) : 1.0;
}

void TextRenderer::SetAngle(double degrees) {
  angle_ = ReduceAngle(degrees);
}

// Each distinct spacing and scale combination makes its own cached run for the same text.
std::shared_ptr<const TextRun> TextRenderer::Run(const QString& text) const {
  return cache_->Run(text, spacing_, sx_, sy_);
}

QRectF TextRenderer::Measure(const QString& text) const {
  if (text.isEmpty()) return {};
  const auto run = Run(text);
  // Qt's positive rotation looks clockwise with y pointing down, so -angle_ turns
  // counter-clockwise as the setter promises. A string of blanks only has its box turned.
  if (angle_ == 0) return run->Bounds;
  const QTransform turn = QTransform().rotate(-angle_);
  if (run->Path.isEmpty()) return turn.mapRect(run->Bounds);
  // The turned outlines, and like the unturned box reaching back to the origin's side.
  const QRectF box = turn.map(run->Path).boundingRect();
  // Turns the vertical edge at x = 0 and joins it to the box, so the turned box still reaches the
  // origin's side, as the unturned box does.
  const QLineF start = turn.map(QLineF(0, run->Bounds.top(), 0, run->Bounds.bottom()));
  return box.united(QRectF(start.p1(), start.p2()).normalized());
}

namespace {

// Origins are snapped to 1/256 pixel so that positions equal up to rounding noise (a block
// turned a full turn, say) give the same pixels.
double Snap(double v) {
  // Example: 10.0019 × 256 = 2560.49, which rounds to 2560, giving 10.0.
  return std::nearbyint(v * 256) / 256;
}

// Placement of a string at (x, y) turned by angle, on top of the painter's own transform.
QTransform Placement(double x, double y, double angle) {
  // rotate() is applied to points before the existing translation, so glyphs turn about the string
  // origin and then move to (x, y).
  QTransform t = QTransform::fromTranslate(Snap(x), Snap(y));
  if (angle != 0) t.rotate(-angle);
  return t;
}

}  // namespace

// The placement is on the left of base, so it acts in the painter's own coordinates. Only the
// transform is restored; antialiasing stays switched on for the painter.
void TextRenderer::Draw(QPainter& p, double x, double y, const QString& text, QRgb argb) const {
  if (qAlpha(argb) == 0 || text.isEmpty()) return;
  const auto run = Run(text);
  if (run->Path.isEmpty()) return;
  p.setRenderHint(QPainter::Antialiasing);
  const QTransform base = p.transform();
  p.setTransform(Placement(x, y, angle_) * base);
  p.fillPath(run->Path, QColor::fromRgba(argb));
  p.setTransform(base);
}

// The fill is painted first and the stroke on top of it, so the stroke's inner half covers the
// fill's edge. The width is capped at 10000, the same cap DrawBounds uses.
void TextRenderer::DrawOutline(QPainter& p, double x, double y, const QString& text, QRgb fill, QRgb line,
                               double width) const {
  if (text.isEmpty()) return;
  const auto run = Run(text);
  if (run->Path.isEmpty()) return;
  p.setRenderHint(QPainter::Antialiasing);
  const QTransform base = p.transform();
  p.setTransform(Placement(x, y, angle_) * base);
  if (qAlpha(fill) > 0) p.fillPath(run->Path, QColor::fromRgba(fill));
  if (qAlpha(line) > 0 && std::isfinite(width) && width > 0) {
    p.fillPath(cache_->Stroke(run, std::min(width, 10000.0)), QColor::fromRgba(line));
  }
  p.setTransform(base);
}

void TextRenderer::DrawAlongPath(QPainter& p, const QPolygonF& path, const QString& text, QRgb argb) const {
  if (qAlpha(argb) == 0 || text.isEmpty() || path.size() < 2) return;
  // lengths[i] is the arc length from the first vertex to vertex i.
  std::vector<double> lengths(static_cast<std::size_t>(path.size()), 0.0);
  for (qsizetype i = 1; i < path.size(); ++i) {
    const QPointF d = path[i] - path[i - 1];
    lengths[static_cast<std::size_t>(i)] =
        lengths[static_cast<std::size_t>(i - 1)] + std::hypot(d.x(), d.y());
  }
  const double total = lengths.back();
  // The negated test also rejects NaN and a path whose points all coincide.
  if (!(total > 0) || !std::isfinite(total)) return;

  const auto run = Run(text);
  const std::size_t n = run->Chars.size();
  if (n == 0) return;
  // Justify: the characters' own advances, with the rest of the path shared out between them.
  double glyphWidths = 0;
  // Advances include the spacing, which is taken out here, so the justification gap replaces the
  // spacing setting. The gap is negative when the text is longer than the path. Example: a path
  // 100 long and widths 20 and 30 give a gap of 50, so the second character spans 70..100.
  for (std::size_t i = 0; i < n; ++i) glyphWidths += run->Advances[i] - spacing_;
  const double gap = n > 1 ? (total - glyphWidths) / static_cast<double>(n - 1) : 0.0;

  // Point and direction at arc length s; beyond either end the end segment is extended.
  auto at = [&](double s, QPointF& point, double& angleRad) {
    // If s lies before the start, upper_bound returns begin and seg becomes 1. If s lies past the
    // end, it returns end and seg is clamped to the last segment.
    auto it = std::upper_bound(lengths.begin(), lengths.end(), s);
    std::size_t seg = it == lengths.begin() ? 1 : static_cast<std::size_t>(it - lengths.begin());
    seg = std::clamp<std::size_t>(seg, 1, lengths.size() - 1);
    // Skip zero-length segments so the direction is defined.
    std::size_t k = seg;
    while (k + 1 < lengths.size() && lengths[k] - lengths[k - 1] <= 0) ++k;
    while (k > 1 && lengths[k] - lengths[k - 1] <= 0) --k;
    const QPointF a = path[static_cast<qsizetype>(k - 1)];
    const QPointF b = path[static_cast<qsizetype>(k)];
    const double len = lengths[k] - lengths[k - 1];
    // f falls outside 0..1 beyond either end, which extends the end segment in a straight line.
    const double f = len > 0 ? (s - lengths[k - 1]) / len : 0.0;
    point = a + (b - a) * f;
    angleRad = std::atan2(b.y() - a.y(), b.x() - a.x());
  };

  p.setRenderHint(QPainter::Antialiasing);
  const QTransform base = p.transform();
  const QColor colour = QColor::fromRgba(argb);
  // Shifting the glyph down by the scaled ascent puts its baseline below the path line.
  const double drop = cache_->Ascent() * sy_;
  double s = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double advance = run->Advances[i] - spacing_;
    // Each call locks the cache once and copies a glyph that shares the cached outline.
    const GlyphShape glyph = cache_->Glyph(run->Chars[i]);
    if (!glyph.Outline.isEmpty()) {
      QPointF point;
      double angleRad = 0;
      // The glyph is placed and turned about the midpoint of its own advance.
      at(s + advance / 2, point, angleRad);
      // Each call applies before the earlier ones, so a point is scaled, shifted by half the
      // advance and the drop, turned, and then moved to the path point.
      QTransform t = QTransform::fromTranslate(point.x(), point.y());
      t.rotateRadians(angleRad);
      t.translate(-advance / 2, drop);
      t.scale(sx_, sy_);
      p.setTransform(t * base);
      p.fillPath(glyph.Outline, colour);
    }
    s += advance + gap;
  }
  p.setTransform(base);
}

// The box is taken before the painter's transform, because Placement leaves base out. The growth
// is half the stroke width plus 2, so a stroke width of 6 grows each side by 5.
QRectF TextRenderer::DrawBounds(double x, double y, const QString& text, double strokeWidth) const {
  if (text.isEmpty()) return {};
  const auto run = Run(text);
  if (run->Path.isEmpty()) return {};
  const QRectF box = Placement(x, y, angle_).map(run->Path).boundingRect();
  const double grow = (std::isfinite(strokeWidth) ? std::clamp(strokeWidth, 0.0, 10000.0) : 0.0) / 2 + 2;
  return box.adjusted(-grow, -grow, grow, grow);
}

QRectF TextRenderer::PathBounds(const QPolygonF& path, const QString& text) const {
  if (text.isEmpty() || path.size() < 2) return {};
  const auto run = Run(text);
  double widest = 0;
  // Absolute values, because negative spacing can make an advance negative.
  for (double a : run->Advances) widest = std::max(widest, std::abs(a));
  // Glyphs hang up to a full line height off the path and, when crowded, reach past its ends.
  const double grow = (cache_->Ascent() + cache_->Descent()) * sy_ + widest + 4;
  return path.boundingRect().adjusted(-grow, -grow, grow, grow);
}
