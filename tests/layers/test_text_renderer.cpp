/*
 * Tests the text renderer and its shared glyph caches by painting into black RGB32 images and
 * checking painted boxes, pixel counts and colours against what Measure predicts.
 * GlyphCache::Obtain hands out one cache per face, size and two flags, and a TextRenderer draws
 * from such a cache. The renderer's spacing, scale and angle settings shape both Measure and every
 * Draw variant. The application object is created once per suite, before any cache is obtained.
 */
#include "layers/TextRenderer.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

// argc and argv are static because QGuiApplication keeps references to them for its whole life,
// and locals would dangle once this returns. The application is never deleted, so it lasts until
// the process exits.
void EnsureGuiApp() {
  static int argc = 1;
  static char name[] = "test_text_renderer";
  static char* argv[] = {name, nullptr};
  // The instance check keeps repeated suite set-ups from creating a second application.
  if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
}

class TextRendererTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureGuiApp(); }

  // An opaque black RGB32 canvas means any painted pixel has a non-zero RGB value, which
  // PaintedBox and CountPainted both rely on.
  static QImage Canvas(int w = 640, int h = 360) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::black);
    return img;
  }
};

// Box of the pixels that differ from black; null when none.
QRect PaintedBox(const QImage& img, int threshold = 0) {
  // The left and top bounds start at the far edges and the right and bottom at -1, so the first
  // hit sets all four. A right bound still below 0 at the end means nothing was painted.
  int l = img.width(), t = img.height(), r = -1, b = -1;
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = row[x];
      // With the default threshold of 0, even the faintest anti-aliased edge pixel widens the box.
      if (std::max({qRed(c), qGreen(c), qBlue(c)}) > threshold) {
        l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
      }
    }
  }
  // A QRect built from two points is inclusive, so right() is the last painted column. The tests
  // add 1 before comparing it with Measure's exclusive edge.
  return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

int CountPainted(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) != 0;
  return n;
}

TEST_F(TextRendererTest, SettingsAreClampedAndAnglesReduced) {
  TextRenderer r(GlyphCache::Obtain("Arial", 20, false, false));
  struct Case {
    double spacing, expSpacing, scale, expScale, angle, expAngle;
  };
  // Spacing comes out clamped to [-5, 20] and scale to [0.001, 200], and the angle is reduced into
  // [-180, 180]. For example, 190 becomes -170, -190 becomes 170, and 765 becomes 45.
  const Case cases[] = {
      {3, 3, 1.5, 1.5, 45, 45},    {-10, -5, 0, 0.001, 190, -170},   {30, 20, 500, 200, -190, 170},
      {20, 20, -3, 0.001, 360, 0}, {-5, -5, 200, 200, 720 + 45, 45}, {0, 0, 0.5, 0.5, -540, -180},
  };
  for (const Case& c : cases) {
    r.SetCharSpacing(c.spacing);
    r.SetScale(c.scale, c.scale);
    r.SetAngle(c.angle);
    EXPECT_DOUBLE_EQ(r.CharSpacing(), c.expSpacing) << c.spacing;
    EXPECT_DOUBLE_EQ(r.ScaleX(), c.expScale) << c.scale;
    EXPECT_DOUBLE_EQ(r.ScaleY(), c.expScale) << c.scale;
    // The comparison uses absolute values because -540 may reduce to either 180 or -180, and both
    // are the same turn.
    EXPECT_NEAR(std::abs(r.Angle()), std::abs(c.expAngle), 1e-9) << c.angle;
    EXPECT_LE(std::abs(r.Angle()), 180.0);
  }
}

TEST_F(TextRendererTest, CachesAreSharedPerKeyAndMissingFacesFallBackToArial) {
  auto a = GlyphCache::Obtain("Arial", 30, false, false);
  auto b = GlyphCache::Obtain("Arial", 30, false, false);
  auto bold = GlyphCache::Obtain("Arial", 30, true, false);
  // The same key gives the very same shared object, while a different bold flag gives a separate
  // cache.
  EXPECT_EQ(a.get(), b.get());
  EXPECT_NE(a.get(), bold.get());

  auto missing = GlyphCache::Obtain("No Such Face Anywhere 42", 30, false, false);
  EXPECT_EQ(missing->Face(), "Arial");
  QImage viaMissing = Canvas(), viaArial = Canvas();
  {
    QPainter p(&viaMissing);
    TextRenderer(missing).Draw(p, 10, 100, "Fallback", 0xFFFFFFFF);
  }
  {
    QPainter p(&viaArial);
    TextRenderer(a).Draw(p, 10, 100, "Fallback", 0xFFFFFFFF);
  }
  EXPECT_GT(CountPainted(viaArial), 100);
  // An unknown face uses the Arial cache, so its picture matches Arial's pixel for pixel.
  EXPECT_EQ(viaMissing, viaArial);

  // Sizes outside what a font can take are clamped rather than failing.
  EXPECT_EQ(GlyphCache::Obtain("Arial", 0, false, false)->PixelHeight(), 1);
  EXPECT_EQ(GlyphCache::Obtain("Arial", -7, false, false)->PixelHeight(), 1);
  // Pixel heights are clamped into [1, 4000].
  EXPECT_EQ(GlyphCache::Obtain("Arial", 1 << 30, false, false)->PixelHeight(), 4000);
}

TEST_F(TextRendererTest, MeasureFollowsOutlinesSpacingScaleAndAngle) {
  TextRenderer r(GlyphCache::Obtain("Arial", 40, false, false));
  const QRectF hello = r.Measure("Hello");
  EXPECT_GT(hello.width(), 60);
  EXPECT_LT(hello.width(), 120);
  // Cap height of an outline face: clearly below the pixel height, clearly above half of it.
  EXPECT_GT(hello.height(), 20);
  EXPECT_LT(hello.height(), 40);
  EXPECT_LT(hello.top(), 0);  // above the baseline
  EXPECT_GT(r.Measure("Hello World").width(), hello.width());
  EXPECT_GT(r.Measure("gH").bottom(), 2);  // descenders go below the baseline

  r.SetCharSpacing(10);
  // Spacing goes between characters only: five letters have four gaps, so the width grows by 4 ×
  // 10 = 40.
  EXPECT_NEAR(r.Measure("Hello").width(), hello.width() + 4 * 10, 0.01);
  r.SetCharSpacing(0);

  r.SetScale(2, 0.5);
  // The x and y scales act independently on the measured box.
  EXPECT_NEAR(r.Measure("Hello").width(), hello.width() * 2, 0.01);
  EXPECT_NEAR(r.Measure("Hello").height(), hello.height() * 0.5, 0.01);
  r.SetScale(1, 1);

  r.SetAngle(90);
  const QRectF turned = r.Measure("Hello");
  // At 90 degrees the box's width and height swap.
  EXPECT_NEAR(turned.width(), hello.height(), 0.5);
  EXPECT_NEAR(turned.height(), hello.width(), 0.5);
  EXPECT_LT(turned.top(), -hello.width() + 5);  // counter-clockwise: the text rises from its origin
  r.SetAngle(0);

  EXPECT_TRUE(r.Measure("").isEmpty());
  const QRectF blank = r.Measure(" ");
  EXPECT_GT(blank.width(), 0);
  // A space has no ink, so its box falls back to the ascent for its height.
  EXPECT_NEAR(blank.height(), r.Cache()->Ascent(), 0.01);
}

TEST_F(TextRendererTest, DrawPutsTheBaselineOriginWhereAskedAntiAliased) {
  TextRenderer r(GlyphCache::Obtain("Arial", 48, false, false));
  QImage img = Canvas();
  {
    QPainter p(&img);
    r.Draw(p, 100.0, 200.0, "Hxg", 0xFFFFFFFF);
  }
  const QRect painted = PaintedBox(img);
  // Measure is relative to the baseline origin, so translating it gives where the ink should land.
  const QRectF expected = r.Measure("Hxg").translated(100, 200);
  ASSERT_FALSE(painted.isNull());
  // The box reaches back to the origin; the ink starts after the H's side bearing.
  EXPECT_EQ(expected.left(), 100);
  EXPECT_GE(painted.left(), 99);
  // The ink may start after the H's left side bearing, allowed up to 15% of the pixel height: 48 ×
  // 0.15 = 7.2, so at most column 107.
  EXPECT_LE(painted.left(), 100 + 48 * 0.15);
  EXPECT_NEAR(painted.top(), expected.top(), 1.5);
  EXPECT_NEAR(painted.right() + 1, expected.right(), 1.5);
  EXPECT_NEAR(painted.bottom() + 1, expected.bottom(), 1.5);

  int partial = 0, full = 0;
  for (int y = painted.top(); y <= painted.bottom(); ++y)
    for (int x = painted.left(); x <= painted.right(); ++x) {
      const int v = qRed(img.pixel(x, y));
      // Values strictly between 0 and 255 are anti-aliased pixels; a hard-edged renderer would
      // leave this count at zero.
      partial += v > 0 && v < 255;
      full += v == 255;
    }
  EXPECT_GT(full, 100);
  EXPECT_GT(partial, 20);  // soft edges
}

TEST_F(TextRendererTest, DrawBlendsByTheColoursAlpha) {
  TextRenderer r(GlyphCache::Obtain("Arial", 120, true, false));
  QImage img = Canvas();
  img.fill(QColor(0, 0, 200));
  {
    QPainter p(&img);
    // With alpha 128 over blue 200, red comes out near 255 × 128/255 ≈ 128 and blue near 200 ×
    // 127/255 ≈ 100.
    r.Draw(p, 20, 200, "I", qRgba(255, 0, 0, 128));
  }
  // Inside the stem of the I: half red over blue.
  const QRectF box = r.Measure("I").translated(20, 200);
  const QRgb c = img.pixel(static_cast<int>(box.center().x()), static_cast<int>(box.center().y()));
  EXPECT_NEAR(qRed(c), 128, 2);
  EXPECT_NEAR(qBlue(c), 100, 2);

  QImage untouched = img;
  {
    QPainter p(&untouched);
    r.Draw(p, 20, 200, "I", qRgba(255, 255, 255, 0));
  }
  // A colour with zero alpha must leave every pixel unchanged.
  EXPECT_EQ(untouched, img);
}

TEST_F(TextRendererTest, AngleTurnsCounterClockwiseAboutTheOrigin) {
  TextRenderer r(GlyphCache::Obtain("Arial", 40, false, false));
  r.SetAngle(90);
  QImage img = Canvas(400, 400);
  {
    QPainter p(&img);
    r.Draw(p, 200, 300, "Hello", 0xFFFFFFFF);
  }
  const QRect painted = PaintedBox(img);
  ASSERT_FALSE(painted.isNull());
  // Turning 90 degrees counter-clockwise about (200, 300) makes the text run up the screen, with
  // the glyphs to the left of x = 200.
  EXPECT_LE(painted.bottom(), 300);  // the text runs upward from the origin
  EXPECT_LT(painted.top(), 300 - 60);
  EXPECT_LE(painted.right(), 200 + 1);  // letters stand to the left of the baseline
  EXPECT_GT(painted.height(), painted.width());
}

TEST_F(TextRendererTest, OutlineStrokesContoursAndFillsOnlyWithAnOpaqueEnoughInterior) {
  TextRenderer r(GlyphCache::Obtain("Arial", 200, true, false));
  // Run's path is relative to the origin, so translating it by the draw point gives the I's
  // on-screen box.
  const QRectF box = r.Run("I")->Path.boundingRect().translated(50, 250);
  const QPoint centre(static_cast<int>(box.center().x()), static_cast<int>(box.center().y()));
  const QPoint leftEdge(static_cast<int>(std::lround(box.left())), centre.y());
  struct Case {
    QRgb fill;
    QRgb expectCentre;
  };
  // With a fully transparent fill the stem's centre stays black, and with opaque yellow it turns
  // yellow. The red stroke appears in both cases.
  const Case cases[] = {{qRgba(255, 255, 0, 0), qRgb(0, 0, 0)}, {qRgba(255, 255, 0, 255), qRgb(255, 255, 0)}};
  for (const Case& c : cases) {
    QImage img = Canvas(400, 400);
    {
      QPainter p(&img);
      r.DrawOutline(p, 50, 250, "I", c.fill, qRgb(255, 0, 0), 4);
    }
    EXPECT_EQ(img.pixel(centre) & 0xFFFFFF, c.expectCentre & 0xFFFFFF) << std::hex << c.fill;
    EXPECT_EQ(qRed(img.pixel(leftEdge)), 255);
    EXPECT_EQ(qGreen(img.pixel(leftEdge)), 0);
    // The stroke reaches half its width outside the outline.
    EXPECT_EQ(qRed(img.pixel(leftEdge.x() - 1, leftEdge.y())), 255);
    // A 4-pixel pen reaches 2 pixels outside the contour, so x - 1 is red and x - 5 is untouched.
    EXPECT_EQ(qRed(img.pixel(leftEdge.x() - 5, leftEdge.y())), 0);
  }
}

TEST_F(TextRendererTest, AlongPathSpansThePathAndHangsBelowIt) {
  TextRenderer r(GlyphCache::Obtain("Arial", 30, false, false));
  QImage img = Canvas();
  {
    QPainter p(&img);
    // The three-point polyline runs from x = 20 to x = 600 along y = 100, and the five letters
    // must span all of it.
    r.DrawAlongPath(p, QPolygonF({QPointF(20, 100), QPointF(300, 100), QPointF(600, 100)}), "ABCDE",
                    0xFFFFFFFF);
  }
  const QRect painted = PaintedBox(img);
  ASSERT_FALSE(painted.isNull());
  EXPECT_NEAR(painted.left(), 20, 4);
  EXPECT_NEAR(painted.right(), 600, 4);
  EXPECT_GE(painted.top(), 99);  // tops touch the path
  EXPECT_LE(painted.top(), 110);
  // Glyphs hang below the path by at most their 30-pixel height, plus 2 for anti-aliasing.
  EXPECT_LE(painted.bottom(), 100 + 30 + 2);

  // Running downwards, the glyphs hang on the right-hand side of travel: left on screen.
  QImage down = Canvas();
  {
    QPainter p(&down);
    // Travelling down the screen, the right-hand side of travel is the screen's left, so the ink
    // stays at or left of x = 300.
    r.DrawAlongPath(p, QPolygonF({QPointF(300, 20), QPointF(300, 340)}), "ABC", 0xFFFFFFFF);
  }
  const QRect d = PaintedBox(down);
  ASSERT_FALSE(d.isNull());
  EXPECT_LE(d.right(), 301);
  EXPECT_GT(d.height(), 250);

  // Degenerate paths draw nothing and do not fail.
  QImage none = Canvas();
  {
    QPainter p(&none);
    r.DrawAlongPath(p, QPolygonF({QPointF(5, 5)}), "ABC", 0xFFFFFFFF);
    r.DrawAlongPath(p, QPolygonF({QPointF(5, 5), QPointF(5, 5)}), "ABC", 0xFFFFFFFF);
    // A single point, a zero-length segment and an empty polygon all give no length to lay text
    // along.
    r.DrawAlongPath(p, QPolygonF(), "ABC", 0xFFFFFFFF);
  }
  EXPECT_EQ(CountPainted(none), 0);
}

TEST_F(TextRendererTest, WideCharactersHaveOutlines) {
  auto cache = GlyphCache::Obtain("Arial", 32, false, false);
  for (char32_t ch : {U'É', U'à', U'ü', U'ß', U'©', U'®', U'™', U'€'}) {
    // Each of these non-ASCII characters must resolve to a glyph with a real outline.
    EXPECT_FALSE(cache->Glyph(ch).Outline.isEmpty()) << static_cast<uint32_t>(ch);
  }
  // A precomposed accent is taller than the bare letter.
  TextRenderer r(cache);
  EXPECT_GT(r.Measure(QString::fromUtf8("É")).height(), r.Measure("E").height() + 3);
}

TEST_F(TextRendererTest, CharactersTheFaceLacksComeFromAnotherFace) {
  const char32_t king = U'\u2654';  // a chess symbol, outside the usual text faces
  QFont arial("Arial");
  arial.setPixelSize(40);
  // If Arial has the symbol itself, no fallback would be exercised, so the test is skipped.
  if (QRawFont::fromFont(arial).supportsCharacter(king))
    GTEST_SKIP() << "the Arial face has the symbol itself";
  bool covered = false;
  for (const QString& family : QFontDatabase::families()) {
    QFont f(family);
    f.setPixelSize(40);
    if (QRawFont::fromFont(f).supportsCharacter(king)) {
      covered = true;
      break;
    }
  }
  if (!covered) GTEST_SKIP() << "no installed font has the symbol";
  // Asked of an Arial cache, the glyph must still come back with an outline and a sensible size,
  // taken from whichever installed face has it.
  const GlyphShape glyph = GlyphCache::Obtain("Arial", 40, false, false)->Glyph(king);
  EXPECT_FALSE(glyph.Outline.isEmpty());
  EXPECT_GT(glyph.Bounds.height(), 20);
  EXPECT_GT(glyph.Advance, 20);
}

// The set-up script installs a font that covers CJK characters (fonts-wqy-microhei).
TEST_F(TextRendererTest, CjkTextRendersWithWhicheverFontCoversIt) {
  const bool covered = !QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty() ||
                       !QFontDatabase::families(QFontDatabase::Japanese).isEmpty();
  // This asserts rather than skips, so a machine without a CJK font fails the test.
  ASSERT_TRUE(covered) << "no installed font covers CJK characters (scripts/deps.sh installs one)";
  TextRenderer r(GlyphCache::Obtain("Arial", 40, false, false));
  QImage img = Canvas();
  {
    QPainter p(&img);
    r.Draw(p, 10, 100, QString::fromUtf8("水印文字"), 0xFFFFFFFF);
  }
  EXPECT_GT(CountPainted(img), 200);
  EXPECT_GT(r.Measure(QString::fromUtf8("水印文字")).width(), 100);
  // Each character is its own glyph, not one box for every character no font has.
  const QString chars = QString::fromUtf8("水印文字");
  std::vector<QImage> alone;
  // Each of these four characters is a single UTF-16 unit, so iterating by QChar yields whole
  // characters.
  for (const QChar c : chars) {
    QImage one = Canvas();
    {
      QPainter p(&one);
      r.Draw(p, 10, 100, QString(c), 0xFFFFFFFF);
    }
    EXPECT_GT(CountPainted(one), 50) << QString(c).toStdString();
    // Pictures that differ show each character got its own glyph, rather than one shared
    // placeholder box.
    for (const QImage& other : alone) EXPECT_NE(one, other) << QString(c).toStdString();
    alone.push_back(one);
  }
}

TEST_F(TextRendererTest, ConcurrentUseOfOneCacheGivesTheSamePictures) {
  const QString texts[] = {"Thread one 123", QString::fromUtf8("Zweiter Faden äöü"), "third (c) line"};
  QImage alone[3], together[3];
  {
    auto cache = GlyphCache::Obtain("Arial", 36, false, true);
    for (int i = 0; i < 3; ++i) {
      alone[i] = Canvas();
      QPainter p(&alone[i]);
      TextRenderer(cache).Draw(p, 10, 100, texts[i], 0xFFFFFFFF);
    }
  }
  // The first cache is gone; three threads now fill a fresh one at the same time.
  auto fresh = GlyphCache::Obtain("Arial", 36, false, true);
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    // Each thread owns its image and painter; only the glyph cache is shared. i is captured by
    // value so each thread keeps its own index.
    threads.emplace_back([&, i] {
      together[i] = Canvas();
      QPainter p(&together[i]);
      TextRenderer(fresh).Draw(p, 10, 100, texts[i], 0xFFFFFFFF);
    });
  }
  for (auto& t : threads) t.join();
  // Pictures drawn while three threads fill the cache must match the ones drawn one at a time.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(alone[i], together[i]) << i;
}

}  // namespace
