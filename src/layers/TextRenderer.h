#pragma once

#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QRgb>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class QPainter;

// Outline of one character at a cache's pixel height. Coordinates are pixels with the
// origin at the left end of the baseline and y growing downwards.
struct GlyphShape {
  QPainterPath Outline;
  QRectF Bounds;       // box of Outline; empty for blanks
  double Advance = 0;  // pen movement after the character
};

// A string laid out at one character spacing and scale, angle 0. Shared, never changed
// after it is made.
struct TextRun {
  QPainterPath Path;             // every glyph of the string, origin at the baseline start
  QRectF Bounds;                 // the measured box (see TextRenderer::Measure)
  std::vector<char32_t> Chars;   // the characters in order
  std::vector<double> Advances;  // per character: scaled advance plus spacing
  double TotalAdvance = 0;
  // Stroked contours by line width, filled in on demand; guarded by the owning cache's mutex.
  mutable std::map<double, QPainterPath> Strokes;
};

// Glyph outline cache of one font face, pixel height and style (the layer's FontCache).
// Glyphs are fetched on first use, with Qt's font fallback for characters the face lacks,
// and kept together with laid-out strings for as long as any user holds the cache.
// Thread-safe: every member may be called from any thread. Needs a QGuiApplication (Qt's
// font system), as does everything in this file.
class GlyphCache {
 public:
  // The cache for (face, pixelHeight, bold, italic). A face that is not installed is
  // replaced by "Arial"; pixel heights are clamped to 1..4000. Callers asking for the same
  // key while a cache is alive share it.
  static std::shared_ptr<GlyphCache> Obtain(const QString& face, int pixelHeight, bool bold, bool italic);

  const QString& Face() const { return face_; }  // the face actually used
  int PixelHeight() const { return pixelHeight_; }
  bool Bold() const { return bold_; }
  bool Italic() const { return italic_; }
  // Font ascent and descent in pixels (both positive).
  double Ascent() const { return ascent_; }
  double Descent() const { return descent_; }

  // Outline of one character (a copy that shares the cached path).
  GlyphShape Glyph(char32_t ch) const;
  // The string laid out with spacing added after every character and the outlines scaled by
  // (sx, sy) about the origin.
  std::shared_ptr<const TextRun> Run(const QString& text, double spacing, double sx, double sy) const;
  // The filled area of a line of the given width drawn along every contour of run.
  QPainterPath Stroke(const std::shared_ptr<const TextRun>& run, double width) const;

  GlyphCache(const QString& face, int pixelHeight, bool bold, bool italic);
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

 private:
  struct RunKey {
    QString Text;
    double Spacing, Sx, Sy;
    bool operator==(const RunKey&) const = default;
  };
  struct RunKeyHash {
    size_t operator()(const RunKey& k) const noexcept;
  };

  const GlyphShape& GlyphLocked(char32_t ch) const;  // mutex_ held

  QString face_;
  int pixelHeight_;
  bool bold_, italic_;
  double ascent_ = 0, descent_ = 0;

  mutable std::mutex mutex_;
  // guarded by mutex_
  mutable std::unordered_map<char32_t, GlyphShape> glyphs_;
  mutable std::unordered_map<RunKey, std::shared_ptr<const TextRun>, RunKeyHash> runs_;
};

// The text renderer: settings plus measure and draw operations over a GlyphCache. Drawing
// goes through a QPainter the caller owns (anti-aliased, source-over with the colour's alpha),
// placed on top of the painter's current transform.
class TextRenderer {
 public:
  explicit TextRenderer(std::shared_ptr<GlyphCache> cache);

  // Extra pixels after each character, clamped to -5..20.
  void SetCharSpacing(double spacing);
  // Horizontal and vertical glyph scale factors, each clamped to 0.001..200.
  void SetScale(double sx, double sy);
  // Degrees, reduced into -180..180; positive turns counter-clockwise on screen.
  void SetAngle(double degrees);
  double CharSpacing() const { return spacing_; }
  double ScaleX() const { return sx_; }
  double ScaleY() const { return sy_; }
  double Angle() const { return angle_; }
  const std::shared_ptr<GlyphCache>& Cache() const { return cache_; }

  // Box of the string's glyph outlines relative to its origin, turned by the angle. A string
  // of blanks only measures its advance wide and the font's ascent high, so an empty line
  // still has a height when a space is measured; an empty string measures nothing.
  QRectF Measure(const QString& text) const;

  // The string filled in argb, origin (left end of the baseline) at (x, y).
  void Draw(QPainter& p, double x, double y, const QString& text, QRgb argb) const;
  // The string as outlines: the interior in fill when fill's alpha is above 0, then every
  // contour stroked in line at the given width.
  void DrawOutline(QPainter& p, double x, double y, const QString& text, QRgb fill, QRgb line,
                   double width) const;
  // The string set along the polyline path (angle ignored): the characters are spread so the
  // text spans the whole path, and each glyph is offset from the path by the font's full
  // height above the baseline, so its top touches the path and it hangs on the right-hand
  // side of the direction of travel (below a path that runs rightwards).
  void DrawAlongPath(QPainter& p, const QPolygonF& path, const QString& text, QRgb argb) const;

  // Frame area that Draw (strokeWidth 0) or DrawOutline at (x, y) may touch, in the
  // painter's coordinates before its own transform; empty when nothing would be drawn.
  QRectF DrawBounds(double x, double y, const QString& text, double strokeWidth = 0) const;
  // Area that DrawAlongPath may touch.
  QRectF PathBounds(const QPolygonF& path, const QString& text) const;

  // The run of text at the current spacing and scale.
  std::shared_ptr<const TextRun> Run(const QString& text) const;

 private:
  std::shared_ptr<GlyphCache> cache_;
  double spacing_ = 0;
  double sx_ = 1, sy_ = 1;
  double angle_ = 0;
};

// Reduces degrees into -180..180 (180 stays 180).
double ReduceAngle(double degrees);
