// The layer list: stacking order, painting order, visibility, moves and disposal.
#include "layers/ImageLayer.h"
#include "layers/LayerList.h"
#include "layers/SignLayer.h"
#include "layers/TextLayer.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace {

// Records the order of Paint and Dispose calls in a shared log.
class RecordingLayer : public TLayer {
 public:
  // The log is borrowed and must outlive the layer, since a list that is destroyed still calls
  // Dispose, which writes to it.
  RecordingLayer(char name, std::string* log) : TLayer(Kind::Text), name_(name), log_(log) {}
  void Paint(QImage&, PaintMode, int64_t) override { log_->push_back(name_); }
  // Logs the name upper-cased ('b' - 'a' + 'A' is 'B'), so disposals stand apart from paints in
  // the same log.
  void Dispose() override { log_->push_back(static_cast<char>(name_ - 'a' + 'A')); }

 private:
  char name_;
  std::string* log_;
};

LayerList ListOf(const char* names, std::string* log) {
  LayerList list;
  // Each new layer goes in front, so inserting c, b, a leaves a at index 0.
  for (const char* n = names + std::char_traits<char>::length(names); n != names;) {
    list.InsertFront(std::make_unique<RecordingLayer>(*--n, log));
  }
  return list;
}

// Clears the log so the result holds only this one pass.
std::string PaintOrder(LayerList& list, std::string* log) {
  log->clear();
  QImage frame(4, 4, QImage::Format_RGB32);
  list.PaintAll(frame, PaintMode::Final, 0);
  return *log;
}

// PaintAll goes from the highest index down, so index 0 is drawn last and ends up on top.
TEST(LayerList, PaintsFromTheBackToIndexZero) {
  std::string log;
  LayerList list = ListOf("abc", &log);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.IndexOf(list.At(0)), 0);
  EXPECT_EQ(PaintOrder(list, &log), "cba");
}

// The call flips visibility rather than setting it; index 3 is past the last of three layers and
// returns false.
TEST(LayerList, InvisibleLayersAreSkipped) {
  std::string log;
  LayerList list = ListOf("abc", &log);
  EXPECT_TRUE(list.ToggleVisible(1));
  EXPECT_EQ(PaintOrder(list, &log), "ca");
  EXPECT_TRUE(list.ToggleVisible(1));
  EXPECT_EQ(PaintOrder(list, &log), "cba");
  EXPECT_FALSE(list.ToggleVisible(3));
}

// up picks MoveUp over MoveDown; moved is the expected return value.
struct MoveCase {
  const char* name;
  bool up;
  int index;
  bool moved;
  const char* order;  // paint order afterwards
};

// MoveUp lowers a layer's index by swapping it with its neighbour: up from 1 gives b, a, c and
// paints "cab"; up from 2 gives a, c, b and paints "bca". Refused moves leave "cba".
TEST(LayerList, MoveUpAndDownSwapNeighbours) {
  const MoveCase cases[] = {
      {"up from 1", true, 1, true, "cab"},    {"up from 0 does nothing", true, 0, false, "cba"},
      {"down from 0", false, 0, true, "cab"}, {"down from last does nothing", false, 2, false, "cba"},
      {"up from 2", true, 2, true, "bca"},    {"out of range", true, 7, false, "cba"},
      {"negative", false, -1, false, "cba"},
  };
  for (const auto& c : cases) {
    std::string log;
    LayerList list = ListOf("abc", &log);
    EXPECT_EQ(c.up ? list.MoveUp(c.index) : list.MoveDown(c.index), c.moved) << c.name;
    EXPECT_EQ(PaintOrder(list, &log), c.order) << c.name;
  }
}

// Remove disposes at once and c slides to index 1, so index 2 then fails; DisposeAll goes in index
// order, logging "AC".
TEST(LayerList, RemoveDisposesAndShrinks) {
  std::string log;
  LayerList list = ListOf("abc", &log);
  log.clear();
  EXPECT_TRUE(list.Remove(1));
  EXPECT_EQ(log, "B");
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(PaintOrder(list, &log), "ca");
  EXPECT_FALSE(list.Remove(2));
  EXPECT_FALSE(list.Remove(-1));
  log.clear();
  list.DisposeAll();
  EXPECT_EQ(log, "AC");
  EXPECT_TRUE(list.IsEmpty());
}

// Out-of-range Insert appends at the back, so d then e give a, b, c, d, e, painted "edcba"; f
// inserted at 0 paints last.
TEST(LayerList, TakeHandsOverWithoutDisposingAndInsertPutsBack) {
  std::string log;
  LayerList list = ListOf("abc", &log);
  log.clear();
  std::unique_ptr<TLayer> b = list.Take(1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(log, "");  // not disposed
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Take(2), nullptr);
  EXPECT_EQ(list.Take(-1), nullptr);
  TLayer* raw = b.get();
  EXPECT_EQ(list.Insert(1, std::move(b)), raw);
  EXPECT_EQ(PaintOrder(list, &log), "cba");
  // Out-of-range indexes append; null is ignored.
  EXPECT_NE(list.Insert(7, std::make_unique<RecordingLayer>('d', &log)), nullptr);
  EXPECT_NE(list.Insert(-1, std::make_unique<RecordingLayer>('e', &log)), nullptr);
  EXPECT_EQ(list.Insert(0, nullptr), nullptr);
  EXPECT_EQ(PaintOrder(list, &log), "edcba");
  EXPECT_NE(list.Insert(0, std::make_unique<RecordingLayer>('f', &log)), nullptr);
  EXPECT_EQ(PaintOrder(list, &log), "edcbaf");
}

TEST(LayerList, DestroyingTheListDisposesEveryLayer) {
  std::string log;
  {
    // Leaving this scope disposes a, then b, in index order.
    LayerList list = ListOf("ab", &log);
    log.clear();
  }
  EXPECT_EQ(log, "AB");
}

// Red goes in front last and covers yellow at (10, 10); after MoveDown(0) yellow is at index 0 and
// paints last. 0xFFFFFF masks off the pixel's alpha byte.
TEST(LayerList, FrontLayerCoversTheOthers) {
  LayerList list;
  for (RgbColor c : {kColorYellow, kColorRed}) {
    auto shape = std::make_unique<TSignLayer>(kShapeRectangle);
    shape->State.Points = {MakeFixedPoint(2, 2), MakeFixedPoint(18, 18)};
    shape->State.Fill = 1;
    shape->State.FillColor = c;
    shape->State.LineColor = c;
    list.InsertFront(std::move(shape));
  }
  QImage frame(20, 20, QImage::Format_RGB32);
  frame.fill(qRgb(0, 0, 0));
  list.PaintAll(frame, PaintMode::Final, 0);
  EXPECT_EQ(frame.pixel(10, 10) & 0xFFFFFF, 0xFF0000u);  // red went in last, at index 0
  EXPECT_TRUE(list.MoveDown(0));
  list.PaintAll(frame, PaintMode::Final, 0);
  EXPECT_EQ(frame.pixel(10, 10) & 0xFFFFFF, 0xFFFF00u);
}

// PlaceAtRandom is sampled 50 times; for a picture only PosX >= 40 and PosY <= 59 are checked.
TEST(LayerKinds, ConstructorsSetKindVisibilityAndEmptyKeys) {
  TTextLayer text(QStringList{"one", "two"});
  EXPECT_EQ(text.LayerKind, TLayer::Kind::Text);
  EXPECT_EQ(text.Visible, 1);
  EXPECT_EQ(text.LastTime, 0);
  EXPECT_EQ(text.Lines, (QStringList{"one", "two"}));
  EXPECT_TRUE(text.Keys.empty());
  EXPECT_EQ(text.LastKey, nullptr);
  EXPECT_EQ(text.State.FontName, "Arial");
  EXPECT_EQ(text.State.FontSize, 18);
  EXPECT_EQ(text.State.ArcEnd, -179);

  TImageLayer picture(DefaultPicture(), QString(), DefaultPictureMask());
  EXPECT_EQ(picture.LayerKind, TLayer::Kind::Picture);
  EXPECT_EQ(picture.KeepLoop, 1);
  EXPECT_EQ(picture.FrameIndex, 0);
  EXPECT_EQ(picture.Animated, 0);
  EXPECT_EQ(picture.Picture.Width(), DefaultPicture().Width());

  for (int i = 0; i < 50; ++i) {
    PlaceAtRandom(text.State);
    ASSERT_GE(text.State.PosX, 10);
    ASSERT_LE(text.State.PosX, 49);
    ASSERT_GE(text.State.PosY, 30);
    ASSERT_LE(text.State.PosY, 69);
    PlaceAtRandom(picture.State);
    ASSERT_GE(picture.State.PosX, 40);
    ASSERT_LE(picture.State.PosY, 59);
  }
}

// AddKey copies the state, so the later font change leaves the key at "Serif".
TEST(LayerKinds, TextKeysOwnTheirFontName) {
  TTextLayer text(QStringList{"x"});
  text.State.FontName = "Serif";
  text.AddKey();
  text.State.FontName = "Mono";
  EXPECT_EQ(text.LastKey->FontName, "Serif");
  text.Dispose();
  EXPECT_TRUE(text.Keys.empty());
  EXPECT_EQ(text.LastKey, nullptr);
}

}  // namespace
