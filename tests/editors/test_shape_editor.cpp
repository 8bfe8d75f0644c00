// The shape editor without its window: the drawing protocol as tables of mouse and key sequences
// against the points they leave, the hit tests behind the pointer shapes, grabbing and moving a
// point or a whole shape (with the Shift lock, keys and rotation), the kinds with their style
// controls and colour dialog, keyed movement played back, and undo.

#include "editors/EditorTestSupport.h"
#include "editors/ShapeEditorPresenter.h"
#include "layers/SignLayer.h"

#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Records what the shape editor's own view is told and answers the colour dialog.
class ShapeRecordingView : public RecordingView, public ShapeEditorView {
 public:
  ShapeControls shape;
  SignCursor cursor = SignCursor::Default;
  bool confined = false;
  int displayFocus = 0;
  QStringList hint;
  int hints = 0;
  std::optional<RgbColor> colourAnswer;  // what the user confirms (nothing: Cancel)
  std::vector<RgbColor> colourStarts;    // where each colour dialog started

  void ShowShapeControls(const ShapeControls& c) override { shape = c; }
  void SetSignCursor(SignCursor c) override { cursor = c; }
  void ConfinePointer(bool on) override { confined = on; }
  void FocusDisplay() override { ++displayFocus; }
  void ShowDrawingHint(const QStringList& lines) override {
    hint = lines;
    ++hints;
  }
  std::optional<RgbColor> ChooseColor(RgbColor start) override {
    colourStarts.push_back(start);
    return colourAnswer;
  }
};

struct ShapeRig {
  bool clipReady = !EditorTestClip().isEmpty();
  TestDir dir;
  Project project;
  EditorState state;
  LayerEdits edits{project.Layers};
  TFFDecoder decoder;
  ShapeRecordingView view;
  ShapeEditorPresenter editor{state, edits, decoder};

  // Activation on the 320 x 240 test clip, at the seconds scale (1 px = 1 tick).
  void Open() {
    editor.SetView(&view);
    editor.SetShapeView(&view);
    editor.SetInput(EditorTestClip(), EditorTestClipDurationUs());
    editor.FormActivate();
    if (state.Scale != TimeScale::Seconds) editor.Min_BUTTONClick();
  }
  TSignLayer* Shape(int i) const { return dynamic_cast<TSignLayer*>(project.Layers.At(i)); }
  void Move(int x, int y, bool shift = false) { editor.SIGN_DISPLAYMouseMove(QPointF(x, y), shift); }
  void Click(int x, int y, bool right = false) {
    Move(x, y);
    editor.SIGN_DISPLAYMouseDown(QPointF(x, y), right);
    editor.SIGN_DISPLAYMouseUp();
  }
  // Hover, press, moves, release: a drag on the display as the window reports it.
  void Drag(QPoint from, QPoint to, bool shift = false) {
    Move(from.x(), from.y(), shift);
    editor.SIGN_DISPLAYMouseDown(from, false);
    Move((from.x() + to.x()) / 2, (from.y() + to.y()) / 2, shift);
    Move(to.x(), to.y(), shift);
    editor.SIGN_DISPLAYMouseUp();
  }
  // Draws a shape of the kind through the given clicks, ended by a right click where needed.
  TSignLayer* Draw(int kind, const std::vector<QPoint>& clicks) {
    switch (kind) {
      case kShapeCurve:
        editor.BZ_RADIOClick(true);
        break;
      case kShapeRectangle:
        editor.R_RADIOClick(true);
        break;
      case kShapeEllipse:
        editor.CIR_RADIOClick(true);
        break;
      default:
        editor.line_radioClick(true);
        break;
    }
    editor.ADD_Sign_BUTTONClick();
    TSignLayer* layer = Shape(0);
    for (QPoint p : clicks) Click(p.x(), p.y());
    if (editor.Drawing())
      Click(clicks.empty() ? 0 : clicks.back().x(), clicks.empty() ? 0 : clicks.back().y(), true);
    edits.CloseMerging();
    return layer;
  }
  void ClickTimeLine(int x) {
    editor.TimeLineMouseMove(x, 70);
    editor.TimeLineMouseDown(x, 70, false);
    editor.TimeLineMouseUp();
  }
  QByteArray ProjectBytes() {
    const QString path = dir.file(QStringLiteral("p.swp"));
    QString error;
    EXPECT_TRUE(SaveProject(project, path, &error)) << error.toStdString();
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

std::vector<QPoint> Pixels(const TArrayOfFixedPoint& points) {
  std::vector<QPoint> out;
  for (const FixedPoint& p : points)
    out.emplace_back(static_cast<int>(std::lround(FromFixed(p.X))),
                     static_cast<int>(std::lround(FromFixed(p.Y))));
  return out;
}

// Whether a pure red pixel lies within a pixel of (x, y).
bool RedNear(const QImage& img, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if ((img.pixel(x + dx, y + dy) & 0xFFFFFF) == 0xFF0000u) return true;
  return false;
}

std::string Describe(const std::vector<QPoint>& points) {
  std::string s;
  for (QPoint p : points) s += "(" + std::to_string(p.x()) + "," + std::to_string(p.y()) + ")";
  return s.empty() ? "none" : s;
}

// ------------------------------------------------------------------ arithmetic

TEST(ShapeEditorMath, HandlesGrabsAndAxisLock) {
  // round(width / 320) + 7, halves to even.
  const struct {
    int width, half;
  } handles[] = {{320, 8}, {2, 7}, {480, 9}, {800, 9}, {1120, 11}, {1280, 11}, {1920, 13}, {3840, 19}};
  for (const auto& c : handles) EXPECT_EQ(HandleHalfSide(c.width), c.half) << c.width;

  EXPECT_EQ(MinimumShapePoints(kShapePolyline), 2);
  EXPECT_EQ(MinimumShapePoints(kShapeCurve), 3);
  EXPECT_EQ(MinimumShapePoints(kShapeRectangle), 2);
  EXPECT_EQ(MinimumShapePoints(kShapeEllipse), 2);

  const TArrayOfFixedPoint points{MakeFixedPoint(100, 100), MakeFixedPoint(105, 100),
                                  MakeFixedPoint(200.5, 50)};
  const struct {
    int x, y, reach, expect;
  } grabs[] = {
      {107, 100, 7, 0},   // the reach's edge is inside
      {108, 100, 7, 1},   // one further: only the second point is that close
      {113, 107, 8, 1},   // 8 and 7 away
      {113, 108, 8, 1},   // 8 both ways
      {113, 109, 8, -1},  // 9 away vertically
      {102, 93, 7, 0},    // the first of two close points wins
      {207, 50, 7, 2},    // 6.5 away
      {208, 50, 7, -1},   // 7.5 away
      {100, 100, 0, 0},
  };
  for (const auto& g : grabs)
    EXPECT_EQ(PointWithin(points, g.x, g.y, g.reach), g.expect) << g.x << "," << g.y << " reach " << g.reach;
  EXPECT_EQ(PointWithin({}, 0, 0, 100), -1);

  TArrayOfFixedPoint moved{MakeFixedPoint(1.5, -2), MakeFixedPoint(32760, 0)};
  MovePoints(moved, 3, -4);
  EXPECT_EQ(moved[0], MakeFixedPoint(4.5, -6));
  MovePoints(moved, 100, 0);  // past what 16.16 holds: stops at its edge
  EXPECT_EQ(moved[1].X, INT32_MAX);

  const struct {
    QPoint start, now;
    QPoint expect;
  } locks[] = {
      {{0, 0}, {10, 3}, {4, 0}},  // farther along x: only x moves
      {{0, 0}, {3, 10}, {0, 5}},  // farther along y
      {{0, 0}, {6, -6}, {0, 5}},  // equal distances: vertical
      {{5, 5}, {-9, 8}, {4, 0}},
  };
  for (const auto& l : locks)
    EXPECT_EQ(AxisLockedMove(l.start, l.now, 4, 5), l.expect) << l.now.x() << "," << l.now.y();

  // The kind buttons' table.
  const ShapeStyleEnables line = StyleEnablesOf(kShapePolyline);
  EXPECT_TRUE(line.LineArrow && line.LineArrowSize && line.LineClose && line.LineFill && line.LineColor);
  EXPECT_FALSE(line.CurveArrow || line.CurveArrowSize || line.RFill || line.RFillColor || line.CirFill ||
               line.CirFillColor);
  ShapeStyleEnables curve;
  curve.CurveArrow = curve.CurveArrowSize = true;
  EXPECT_EQ(StyleEnablesOf(kShapeCurve), curve);
  ShapeStyleEnables rect;
  rect.RFill = rect.RFillColor = true;
  EXPECT_EQ(StyleEnablesOf(kShapeRectangle), rect);
  ShapeStyleEnables ellipse;
  ellipse.CirFill = ellipse.CirFillColor = true;
  EXPECT_EQ(StyleEnablesOf(kShapeEllipse), ellipse);
}

// ------------------------------------------------------------------ the drawing protocol

// One step of a drawing: a left or right click (pointer moved there first), a pointer move, or
// Esc (with the event loop run until its posted press and release are through).
struct Step {
  char what;  // 'L', 'R', 'M', 'E'
  int x = 0, y = 0;
};

TEST(ShapeEditorDrawing, SequencesOfMouseAndKeysGiveThesePoints) {
  const struct {
    const char* name;
    int kind;
    std::vector<Step> steps;
    bool kept;
    std::vector<QPoint> points;
    double posX, posY;  // of a kept shape
  } cases[] = {
      {"polyline of three clicks",
       kShapePolyline,
       {{'L', 10, 20},
        {'M', 100, 30},
        {'L', 100, 30},
        {'M', 200, 150},
        {'L', 200, 150},
        {'M', 50, 200},
        {'R', 50, 200}},
       true,
       {{10, 20}, {100, 30}, {200, 150}},
       10 / 320.0 * 100,
       20 / 240.0 * 100},
      {"polyline: the right click's place is not a point",
       kShapePolyline,
       {{'L', 300, 200}, {'M', 5, 5}, {'L', 40, 220}, {'M', 1, 1}, {'R', 1, 1}},
       true,
       {{300, 200}, {40, 220}},
       40 / 320.0 * 100,
       200 / 240.0 * 100},
      {"polyline of one click is discarded",
       kShapePolyline,
       {{'L', 10, 20}, {'M', 60, 60}, {'R', 60, 60}},
       false,
       {},
       0,
       0},
      {"right click before any point discards",
       kShapePolyline,
       {{'M', 30, 30}, {'R', 30, 30}},
       false,
       {},
       0,
       0},
      {"curve of two clicks is discarded",
       kShapeCurve,
       {{'L', 10, 20}, {'L', 80, 90}, {'R', 80, 90}},
       false,
       {},
       0,
       0},
      {"curve of three clicks",
       kShapeCurve,
       {{'L', 10, 200}, {'L', 160, 10}, {'L', 310, 200}, {'R', 310, 200}},
       true,
       {{10, 200}, {160, 10}, {310, 200}},
       10 / 320.0 * 100,
       10 / 240.0 * 100},
      {"rectangle: complete at the second click, no right click",
       kShapeRectangle,
       {{'L', 30, 40}, {'M', 70, 80}, {'L', 90, 100}, {'M', 200, 200}},
       true,
       {{30, 40}, {90, 100}},
       50,
       50},
      {"ellipse dragged up and left",
       kShapeEllipse,
       {{'L', 250, 200}, {'L', 20, 30}},
       true,
       {{250, 200}, {20, 30}},
       50,
       50},
      {"rectangle of one click is discarded",
       kShapeRectangle,
       {{'L', 30, 40}, {'R', 50, 50}},
       false,
       {},
       0,
       0},
      {"Esc before the first point does nothing; a right click then discards",
       kShapePolyline,
       {{'M', 40, 40}, {'E'}, {'R', 40, 40}},
       false,
       {},
       0,
       0},
      {"Esc after two points finishes like a right click",
       kShapePolyline,
       {{'L', 12, 14}, {'M', 50, 60}, {'L', 50, 60}, {'M', 150, 160}, {'E'}},
       true,
       {{12, 14}, {50, 60}},
       12 / 320.0 * 100,
       14 / 240.0 * 100},
      {"Esc after one point of a curve discards it",
       kShapeCurve,
       {{'L', 12, 14}, {'M', 90, 90}, {'E'}},
       false,
       {},
       0,
       0},
      {"points off the frame are kept as placed",
       kShapePolyline,
       {{'L', -5, 250}, {'L', 330, -2}, {'R', 0, 0}},
       true,
       {{-5, 250}, {330, -2}},
       -5 / 320.0 * 100,
       -2 / 240.0 * 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShapeRig r;
    r.Open();
    // Another shape below, which must stay as it is.
    TSignLayer* other = r.Draw(kShapeRectangle, {{5, 5}, {15, 15}});
    ASSERT_NE(other, nullptr);
    const int stepsBefore = r.edits.Stack()->count();
    if (c.kind == kShapeCurve) r.editor.BZ_RADIOClick(true);
    if (c.kind == kShapeRectangle) r.editor.R_RADIOClick(true);
    if (c.kind == kShapeEllipse) r.editor.CIR_RADIOClick(true);
    if (c.kind == kShapePolyline) r.editor.line_radioClick(true);
    r.editor.ADD_Sign_BUTTONClick();
    TSignLayer* drawn = r.Shape(0);
    ASSERT_NE(drawn, other);
    EXPECT_EQ(drawn->ShapeKind, c.kind);
    EXPECT_EQ(drawn->DrawMode, 1);
    EXPECT_EQ(r.view.cursor, SignCursor::Cross);
    EXPECT_TRUE(r.view.confined);
    for (const Step& s : c.steps) {
      switch (s.what) {
        case 'L':
          r.Click(s.x, s.y);
          break;
        case 'R':
          r.Click(s.x, s.y, true);
          break;
        case 'M':
          r.Move(s.x, s.y);
          break;
        case 'E':
          EXPECT_TRUE(r.editor.FormKeyPress(27));
          QTest::qWait(180);
          break;
      }
    }
    EXPECT_EQ(r.editor.Drawing(), nullptr);
    EXPECT_FALSE(r.editor.RubberBand());
    EXPECT_EQ(r.view.cursor, SignCursor::Default);
    EXPECT_FALSE(r.view.confined);
    EXPECT_FALSE(r.state.Dragging);
    EXPECT_EQ(other->State.Points, (TArrayOfFixedPoint{MakeFixedPoint(5, 5), MakeFixedPoint(15, 15)}));
    if (!c.kept) {
      EXPECT_EQ(r.project.Layers.Count(), 1);
      EXPECT_EQ(r.Shape(0), other);
      // Nothing is left in the history of the shape that was given up.
      EXPECT_EQ(r.edits.Stack()->count(), stepsBefore);
      EXPECT_EQ(r.state.SelLayer, 0);
      EXPECT_EQ(r.view.selectedRow, 0);
      continue;
    }
    ASSERT_EQ(r.project.Layers.Count(), 2);
    ASSERT_EQ(r.Shape(0), drawn);
    EXPECT_EQ(Describe(Pixels(drawn->State.Points)), Describe(c.points));
    EXPECT_EQ(drawn->DrawMode, 0);
    EXPECT_DOUBLE_EQ(drawn->State.PosX, c.posX);
    EXPECT_DOUBLE_EQ(drawn->State.PosY, c.posY);
    EXPECT_EQ(r.edits.Stack()->count(), stepsBefore + 1);
    EXPECT_EQ(r.edits.Stack()->undoText(), "Add Shape");
  }
}

TEST(ShapeEditorDrawing, TheLastPointFollowsThePointerAndTheDisplayShowsIt) {
  ShapeRig r;
  r.Open();
  r.editor.ADD_Sign_BUTTONClick();
  TSignLayer* l = r.Shape(0);
  EXPECT_EQ(l->State.Points.size(), 1u);
  r.Click(40, 50);
  EXPECT_TRUE(r.editor.RubberBand());
  const int frames = r.view.Count("ShowFrame");
  r.Move(200, 180);
  EXPECT_EQ(Describe(Pixels(l->State.Points)), "(40,50)(200,180)");
  EXPECT_EQ(r.view.Count("ShowFrame"), frames + 1);
  // The rubber line is drawn in red over the frame, and a border marks the drawing.
  const QImage decoded = r.editor.DecodedFrame().convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(RedNear(r.view.frame, 120, 115));
  EXPECT_FALSE(RedNear(decoded, 120, 115));
  const QRect corner(0, 0, 12, 12);
  EXPECT_NE(r.view.frame.copy(corner), decoded.copy(corner));
  r.Move(300, 20);
  EXPECT_EQ(Describe(Pixels(l->State.Points)), "(40,50)(300,20)");
  r.Click(300, 20, true);
  // Finished: no border any more, and the display has the focus.
  EXPECT_EQ(r.view.frame.convertToFormat(QImage::Format_RGB32).copy(corner), decoded.copy(corner));
  EXPECT_GE(r.view.displayFocus, 1);
}

TEST(ShapeEditorDrawing, TheHintShowsOnceOnTheFirstShapeOfTheRun) {
  ShapeRig r;
  r.Open();
  r.Move(10, 10);
  EXPECT_EQ(r.view.hints, 0);  // no shape yet
  r.editor.ADD_Sign_BUTTONClick();
  r.Move(20, 20);
  EXPECT_EQ(r.view.hints, 1);
  EXPECT_EQ(r.view.hint, QStringList({QStringLiteral("1: Left click to start creating a shape."),
                                      QStringLiteral("2: Right click to finish.")}));
  r.Click(20, 20);
  r.Click(60, 60);
  r.Click(60, 60, true);
  r.editor.ADD_Sign_BUTTONClick();
  r.Move(30, 30);
  EXPECT_EQ(r.view.hints, 1);
  EXPECT_TRUE(r.editor.HintShown());
}

TEST(ShapeEditorDrawing, DiscardingTheOnlyLayerLeavesNoSelectionAndClosingEndsADrawing) {
  ShapeRig r;
  r.Open();
  r.editor.ADD_Sign_BUTTONClick();
  r.Click(100, 100, true);
  EXPECT_TRUE(r.project.Layers.IsEmpty());
  EXPECT_EQ(r.state.SelLayer, -1);
  EXPECT_FALSE(r.view.panelShown);
  EXPECT_FALSE(r.edits.CanUndo());

  // Closing the window in the middle of a drawing finishes it as a right click would.
  r.editor.ADD_Sign_BUTTONClick();
  r.Click(10, 10);
  r.Click(90, 90);
  r.Move(150, 150);
  r.editor.FormClose();
  ASSERT_EQ(r.project.Layers.Count(), 1);
  EXPECT_EQ(Describe(Pixels(r.Shape(0)->State.Points)), "(10,10)(90,90)");
  EXPECT_EQ(r.Shape(0)->DrawMode, 0);
  EXPECT_EQ(r.Shape(0)->ShowHandles, 0);
  EXPECT_FALSE(r.view.confined);
}

TEST(ShapeEditorDrawing, NewShapesTakeTheStyleControls) {
  ShapeRig r;
  r.Open();
  r.view.colourAnswer = 0x00FF00;
  r.editor.DRAW_COLORMouseUp(false);  // no shape selected: the swatch keeps it all the same
  r.editor.LINE_WIDTHChange(7);
  r.editor.line_arrowClick(true);
  r.editor.line_arrow_sizeChange(20);
  TSignLayer* arrow = r.Draw(kShapePolyline, {{10, 10}, {200, 100}});
  EXPECT_EQ(arrow->State.LineColor, 0x00FF00);
  EXPECT_EQ(arrow->State.LineWidth, 7);
  EXPECT_EQ(arrow->State.Arrow, 1);
  EXPECT_EQ(arrow->State.ArrowSize, 20);
  EXPECT_EQ(arrow->State.ClosePath, 0);
  EXPECT_EQ(arrow->State.Opacity, 255);

  r.view.colourAnswer = 0x0000FF;
  r.editor.R_FILLCOLORMouseUp(true, false);  // CIR_FILLCOLOR
  r.editor.CIR_RADIOClick(true);
  r.editor.CIR_FILLClick(true);
  TSignLayer* ellipse = r.Draw(kShapeEllipse, {{40, 40}, {120, 90}});
  EXPECT_EQ(ellipse->State.Fill, 1);
  EXPECT_EQ(ellipse->State.FillColor, 0x0000FF);
  EXPECT_EQ(ellipse->State.LineColor, 0x00FF00);
  // The dialog starts at the colour it returned last.
  EXPECT_EQ(r.view.colourStarts, (std::vector<RgbColor>{kColorBlack, 0x00FF00}));
  // The filled ellipse is painted: its centre has the fill colour.
  EXPECT_EQ(r.view.frame.pixel(80, 65) & 0xFFFFFF, 0x0000FFu);
}

// ------------------------------------------------------------------ hit tests and dragging

TEST(ShapeEditorDisplay, ThePointerShapeFollowsTheHitTests) {
  ShapeRig r;
  r.Open();
  TSignLayer* low = r.Draw(kShapePolyline, {{20, 200}, {300, 200}});
  TSignLayer* high = r.Draw(kShapeRectangle, {{100, 50}, {200, 150}});
  ASSERT_EQ(r.Shape(0), high);
  // A shape just drawn shows no handles until it is picked.
  EXPECT_EQ(high->ShowHandles, 0);
  r.Move(110, 130);
  EXPECT_EQ(r.editor.Pointer(), SignCursor::Default);
  r.Click(150, 50);
  ASSERT_EQ(high->ShowHandles, 1);
  const struct {
    int x, y;
    SignCursor expect;
  } hovers[] = {
      {150, 100, SignCursor::Default},  // inside the unfilled rectangle: not on its outline
      {150, 46, SignCursor::SizeAll},   // 4 pixels above the top edge
      {150, 45, SignCursor::SizeAll},   // 5 pixels
      {150, 44, SignCursor::Default},   // 6 pixels
      {150, 54, SignCursor::SizeAll},   // 4 pixels below
      {150, 55, SignCursor::Default},   // 5 below: the segment's box is half open
      {204, 100, SignCursor::SizeAll},  // 4 right of the right edge
      {205, 100, SignCursor::Default},  // 5 right: the box ends before 205
      {150, 200, SignCursor::SizeAll},  // the polyline below
      {100, 57, SignCursor::Hand},      // within 7 pixels of the selected rectangle's corner
      {107, 43, SignCursor::Hand},      // the reach's corner
      {108, 43, SignCursor::Default},
      {20, 200, SignCursor::SizeAll},  // the polyline's point: it is not selected, no hand
  };
  for (const auto& h : hovers) {
    r.Move(h.x, h.y);
    EXPECT_EQ(r.editor.Pointer(), h.expect) << h.x << "," << h.y;
  }
  // A hidden layer and, with Freeze others on, any layer but the selected one cannot be picked.
  low->Visible = 0;
  r.Move(150, 200);
  EXPECT_EQ(r.editor.Pointer(), SignCursor::Default);
  low->Visible = 1;
  r.editor.lock_1Click();
  r.Move(150, 200);
  EXPECT_EQ(r.editor.Pointer(), SignCursor::Default);
  r.Move(150, 54);
  EXPECT_EQ(r.editor.Pointer(), SignCursor::SizeAll);
  r.editor.lock_2Click();

  // Picking the polyline: it shows its handles and its row is selected; the rectangle's go.
  r.Move(150, 201);
  r.editor.SIGN_DISPLAYMouseDown(QPointF(150, 201), false);
  r.editor.SIGN_DISPLAYMouseUp();
  EXPECT_EQ(r.state.SelLayer, 1);
  EXPECT_EQ(r.view.selectedRow, 1);
  EXPECT_EQ(low->ShowHandles, 1);
  EXPECT_EQ(high->ShowHandles, 0);
  // A press on empty space hides every handle and keeps the selection.
  r.Click(5, 120);
  EXPECT_EQ(low->ShowHandles, 0);
  EXPECT_EQ(r.state.SelLayer, 1);
}

TEST(ShapeEditorDisplay, GrabbingAndMovingOnePoint) {
  ShapeRig r;
  r.Open();
  // Two points 5 pixels apart: the press takes the first one within round(320 / 320) + 7 = 8.
  TSignLayer* l = r.Draw(kShapePolyline, {{100, 100}, {105, 100}, {200, 180}});
  r.Click(143, 132);  // on the second segment: picked
  ASSERT_EQ(l->ShowHandles, 1);
  r.Move(106, 100);
  ASSERT_EQ(r.editor.Pointer(), SignCursor::Hand);
  r.editor.SIGN_DISPLAYMouseDown(QPointF(106, 100), false);
  EXPECT_EQ(l->SelPoint, 0);
  // The grabbed point's handle is red (its left part: the second point's handle covers the rest).
  EXPECT_EQ(r.view.frame.pixel(95, 100) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(r.view.frame.pixel(110, 100) & 0xFFFFFF, 0xFFFFFFu);
  r.Move(116, 130);
  r.Move(126, 150);
  r.editor.SIGN_DISPLAYMouseUp();
  EXPECT_EQ(Describe(Pixels(l->State.Points)), "(120,150)(105,100)(200,180)");
  EXPECT_EQ(r.edits.Stack()->undoText(), "Move Point");

  // With Shift, the axis along which the pointer went farther from where the lock began (the
  // first locked move has gone nowhere yet, so it keeps the vertical part).
  r.Move(200, 182);
  ASSERT_EQ(r.editor.Pointer(), SignCursor::Hand);
  r.editor.SIGN_DISPLAYMouseDown(QPointF(200, 182), false);
  EXPECT_EQ(l->SelPoint, 2);
  r.Move(201, 184, true);
  r.Move(230, 190, true);
  r.editor.SIGN_DISPLAYMouseUp();
  EXPECT_EQ(Describe(Pixels(l->State.Points)), "(120,150)(105,100)(229,182)");

  // A press with the hand that finds no point near enough changes nothing.
  r.editor.SIGN_DISPLAYMouseDown(QPointF(50, 50), false);
  r.editor.SIGN_DISPLAYMouseUp();
  EXPECT_EQ(l->SelPoint, 2);

  // Undo puts the point back, redo moves it again.
  const QByteArray moved = r.ProjectBytes();
  r.editor.Undo();
  EXPECT_EQ(Describe(Pixels(l->State.Points)), "(120,150)(105,100)(200,180)");
  r.editor.Undo();
  EXPECT_EQ(Describe(Pixels(l->State.Points)), "(100,100)(105,100)(200,180)");
  r.editor.Redo();
  r.editor.Redo();
  EXPECT_EQ(ProjectDiff(r.ProjectBytes(), moved), "");
}

TEST(ShapeEditorDisplay, MovingAWholeShape) {
  ShapeRig r;
  r.Open();
  TSignLayer* l = r.Draw(kShapeCurve, {{40, 60}, {100, 20}, {160, 60}});
  EXPECT_DOUBLE_EQ(l->State.PosX, 40 / 320.0 * 100);
  // A place on the outline well away from the points.
  const std::vector<QPoint> before = Pixels(l->State.Points);
  bool found = false;
  QPoint on;
  for (int x = 60; x < 80 && !found; ++x)
    for (int y = 20; y < 70 && !found; ++y) {
      r.Move(x, y);
      if (r.editor.Pointer() == SignCursor::SizeAll) {
        found = true;
        on = QPoint(x, y);
      }
    }
  ASSERT_TRUE(found);
  r.Drag(on, on + QPoint(30, 50));
  std::vector<QPoint> after = before;
  for (QPoint& p : after) p += QPoint(30, 50);
  EXPECT_EQ(Describe(Pixels(l->State.Points)), Describe(after));
  EXPECT_DOUBLE_EQ(l->State.PosX, (RoundEvenInt(40 / 320.0 * 100 / 100 * 320) + 15 + 15) / 320.0 * 100);
  EXPECT_EQ(r.view.controls.X, l->State.PosX);
  EXPECT_EQ(r.edits.Stack()->undoText(), "Move Shape");

  // Shift: only the points' x follows a move that went farther along x (the first locked move
  // goes nowhere yet); the position follows both.
  const double posX = l->State.PosX, posY = l->State.PosY;
  const QPoint a = on + QPoint(30, 50);
  r.Move(a.x(), a.y(), true);
  ASSERT_EQ(r.editor.Pointer(), SignCursor::SizeAll);
  r.editor.SIGN_DISPLAYMouseDown(a, false);
  r.Move(a.x() + 1, a.y(), true);
  r.Move(a.x() + 40, a.y() + 10, true);
  r.editor.SIGN_DISPLAYMouseUp();
  for (QPoint& p : after) p += QPoint(39, 0);
  EXPECT_EQ(Describe(Pixels(l->State.Points)), Describe(after));
  EXPECT_DOUBLE_EQ(l->State.PosX, (RoundEvenInt(posX / 100 * 320) + 40) / 320.0 * 100);
  EXPECT_DOUBLE_EQ(l->State.PosY, (RoundEvenInt(posY / 100 * 240) + 10) / 240.0 * 100);

  // A turned shape moves as a whole, but its points cannot be grabbed.
  r.editor.Rotate_JDMouseDown(QPoint(0, 0));
  r.editor.Rotate_JDMouseMove(QPoint(20, 0));  // 45 degrees
  r.editor.Rotate_JDMouseUp();
  ASSERT_EQ(l->State.Rotation, 45);
  const TArrayOfFixedPoint turned = l->State.Points;
  const QPoint p1 = Pixels(turned)[1];
  r.Move(p1.x(), p1.y());
  EXPECT_EQ(r.editor.Pointer(), SignCursor::Hand);  // the hand still shows
  r.editor.SIGN_DISPLAYMouseDown(QPointF(p1), false);
  r.Move(p1.x() + 20, p1.y() + 20);
  r.editor.SIGN_DISPLAYMouseUp();
  EXPECT_EQ(l->State.Points, turned);
  EXPECT_EQ(l->SelPoint, -1);
}

// ------------------------------------------------------------------ style controls

TEST(ShapeEditorStyle, KindsEnableTheirControlsAndEditsGoIntoTheLayerOnly) {
  ShapeRig r;
  r.Open();
  EXPECT_EQ(r.editor.Shape().Enabled, StyleEnablesOf(kShapePolyline));
  r.editor.R_RADIOClick(false);  // unchecked: nothing
  EXPECT_EQ(r.editor.Shape().Kind, kShapePolyline);
  r.editor.R_RADIOClick(true);
  EXPECT_EQ(r.view.shape.Enabled, StyleEnablesOf(kShapeRectangle));
  r.editor.line_radioClick(true);

  TSignLayer* l = r.Draw(kShapePolyline, {{10, 10}, {100, 10}, {100, 100}});
  r.ClickTimeLine(60);
  r.editor.ADD_KEYClick();
  ASSERT_EQ(l->Keys.size(), 1u);

  // Closing unchecks the arrow, disables its size and enables the fill; the layer follows.
  r.editor.line_arrowClick(true);
  EXPECT_EQ(l->State.Arrow, 1);
  EXPECT_FALSE(r.view.shape.Enabled.LineFill);
  r.editor.line_closeClick(true);
  EXPECT_FALSE(r.view.shape.LineArrow);
  EXPECT_FALSE(r.view.shape.Enabled.LineArrowSize);
  EXPECT_TRUE(r.view.shape.Enabled.LineFill && r.view.shape.Enabled.LineColor);
  EXPECT_EQ(l->State.ClosePath, 1);
  EXPECT_EQ(l->State.Arrow, 0);
  r.editor.line_fillClick(true);
  r.view.colourAnswer = 0x123456;
  r.editor.line_colorMouseUp(true);  // the right button opens nothing
  EXPECT_TRUE(r.view.colourStarts.empty());
  r.editor.line_colorMouseUp(false);
  r.editor.LINE_WIDTHChange(9);
  r.editor.LINE_WIDTHChange(12);
  EXPECT_EQ(l->State.Fill, 1);
  EXPECT_EQ(l->State.FillColor, 0x123456);
  EXPECT_EQ(l->State.LineWidth, 12);
  // The key keeps the style it was taken with: style belongs to the layer.
  EXPECT_EQ(l->Keys[0]->LineWidth, 2);
  EXPECT_EQ(l->Keys[0]->ClosePath, 0);
  // A width typed digit by digit is one step.
  EXPECT_EQ(r.edits.Stack()->undoText(), "Line Width");
  r.editor.Undo();
  EXPECT_EQ(l->State.LineWidth, 2);

  // Clicking the key's marker shows the key's style; the layer keeps its own.
  r.ClickTimeLine(200);
  r.editor.TimeLineMouseMove(60, 46);
  r.editor.TimeLineMouseDown(60, 46, false);
  r.editor.TimeLineMouseUp();
  EXPECT_FALSE(r.view.shape.LineClose);
  EXPECT_FALSE(r.view.shape.LineFill);
  EXPECT_EQ(r.view.shape.Kind, kShapePolyline);
  EXPECT_EQ(l->State.ClosePath, 1);
  // Loading the controls wrote nothing back.
  EXPECT_EQ(l->State.Fill, 1);

  // The hidden position boxes move the layer's position but not its key's (before the key: from
  // the last key on, every redraw takes the position from the key).
  r.ClickTimeLine(30);
  r.editor.sign_xChange(33, 44);
  EXPECT_EQ(l->State.PosX, 33);
  EXPECT_NE(l->Keys[0]->PosX, 33);

  // Selecting the rectangle row fills the controls from it.
  TSignLayer* rect = r.Draw(kShapeRectangle, {{5, 5}, {50, 50}});
  r.editor.R_FILLClick(true);
  r.editor.layer_listSelect(1);
  EXPECT_EQ(r.view.shape.Kind, kShapePolyline);
  EXPECT_EQ(l->ShowHandles, 1);
  EXPECT_EQ(rect->ShowHandles, 0);
  r.editor.layer_listSelect(0);
  EXPECT_EQ(r.view.shape.Kind, kShapeRectangle);
  EXPECT_TRUE(r.view.shape.RFill);
  EXPECT_EQ(r.view.shape.Enabled, StyleEnablesOf(kShapeRectangle));
}

// ------------------------------------------------------------------ keyed movement

TEST(ShapeEditorKeys, AnArrowKeyedAcrossTheFrameMovesWhenPlayed) {
  ShapeRig r;
  r.Open();
  r.editor.line_arrowClick(true);
  TSignLayer* arrow = r.Draw(kShapePolyline, {{20, 120}, {120, 120}});
  // Key at 1 s, a second key at 3 s, then the arrow dragged there (into the second key).
  r.ClickTimeLine(60);
  r.editor.ADD_KEYClick();
  r.ClickTimeLine(160);
  r.editor.ADD_KEYClick();
  ASSERT_EQ(arrow->Keys.size(), 2u);
  ASSERT_EQ(arrow->State.SelKey, 1);
  r.Move(70, 120);
  ASSERT_EQ(r.editor.Pointer(), SignCursor::SizeAll);
  r.Drag({70, 120}, {230, 60});
  EXPECT_EQ(Describe(Pixels(arrow->Keys[1]->Points)), "(180,60)(280,60)");
  EXPECT_EQ(Describe(Pixels(arrow->Keys[0]->Points)), "(20,120)(120,120)");
  // Dragging one point at the second key changes that key.
  r.Move(280, 62);
  ASSERT_EQ(r.editor.Pointer(), SignCursor::Hand);
  r.Drag({280, 62}, {290, 82});
  EXPECT_EQ(Describe(Pixels(arrow->Keys[1]->Points)), "(180,60)(290,80)");

  // Halfway between the keys the arrow is halfway.
  r.ClickTimeLine(110);
  EXPECT_EQ(Describe(Pixels(arrow->State.Points)), "(100,90)(205,100)");
  // Playing from the start: before the first key nothing, then the arrow travels.
  r.editor.Stop_ButtonClick();
  std::vector<QPoint> firstPoints;
  for (int i = 0; i < 100; ++i) {
    r.editor.PLAY_TimerTimer();
    if (r.editor.DrawTimeUs() >= 1000000) firstPoints.push_back(Pixels(arrow->State.Points)[0]);
  }
  ASSERT_GE(firstPoints.size(), 40u);
  EXPECT_LE(firstPoints.front().x(), 30);
  for (std::size_t i = 1; i < firstPoints.size(); ++i) EXPECT_GE(firstPoints[i].x(), firstPoints[i - 1].x());
  EXPECT_EQ(firstPoints.back(), QPoint(180, 60));
}

}  // namespace
