// The shared editor machinery driven through the text editor's presenter with a recording
// view: activation, the time line and its keys, playback, the seek slider, the layer panel,
// picking and dragging on the display, the value sliders, and loading controls.

#include "editors/EditorTestSupport.h"

#include "layers/ImageLayer.h"
#include "layers/TextLayer.h"

#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

namespace {

int64_t D() {
  return EditorTestClipDurationUs();
}

// The time line's width at the seconds scale for the test clip.
int W() {
  return TimeLineWidth(D(), TimeScale::Seconds);
}

std::vector<int64_t> Times(const TLayer& l) {
  return KeyTimes(l);
}

TEST(EditorPresenter, ActivationOpensTheClipAtTimeZero) {
  EditorRig rig;
  rig.Open(false);
  ASSERT_GT(D(), 3900000);
  EXPECT_EQ(rig.state.VideoDuration, D());
  EXPECT_EQ(rig.view.frame.size(), QSize(320, 240));
  EXPECT_EQ(rig.view.position, QStringLiteral("00:00:00"));
  EXPECT_EQ(rig.view.duration, QStringLiteral("00:00:04"));
  EXPECT_EQ(rig.view.seekKnob, kSeekKnobRest);
  EXPECT_FALSE(rig.view.playing);
  EXPECT_EQ(rig.state.PlayheadX, 10);
  EXPECT_EQ(rig.state.CurrentTicks, 0);
  EXPECT_TRUE(rig.view.timeLine.Painted);
  EXPECT_EQ(rig.view.timeLine.Width, TimeLineWidth(D(), TimeScale::Minutes));
  EXPECT_EQ(rig.view.scale, TimeScale::Minutes);
  // No layers: the panel stays hidden and nothing is selected.
  EXPECT_FALSE(rig.view.panelShown);
  EXPECT_EQ(rig.state.SelLayer, -1);
  EXPECT_EQ(rig.view.controls, KeyedControls{});
}

TEST(EditorPresenter, AnInputThatDoesNotOpenIsReportedAndTheWindowCloses) {
  EditorRig rig;
  rig.editor.SetView(&rig.view);
  rig.editor.SetTextView(&rig.view);
  rig.editor.SetInput(rig.dir.file(QStringLiteral("missing.mp4")), 1000000);
  rig.editor.FormActivate();
  EXPECT_EQ(rig.view.openErrors, 0);  // half a second later
  EXPECT_TRUE(QTest::qWaitFor([&] { return rig.view.closes == 1; }, 3000));
  EXPECT_EQ(rig.view.openErrors, 1);
}

TEST(EditorPresenter, ActivationSelectsRowZeroAndLoadsIt) {
  EditorRig rig;
  rig.Open();
  rig.AddText(QStringLiteral("lower"), 30, 40);
  rig.AddText(QStringLiteral("upper"), 60, 70);
  rig.editor.SelectRow(1);
  EXPECT_EQ(rig.state.SelLayer, 1);
  rig.editor.FormActivate();
  EXPECT_EQ(rig.state.SelLayer, 0);
  EXPECT_EQ(rig.view.selectedRow, 0);
  EXPECT_TRUE(rig.view.panelShown);
  EXPECT_EQ(rig.view.controls.X, 60);
  EXPECT_EQ(rig.view.controls.Y, 70);
  EXPECT_EQ(rig.view.text.Lines, QStringList{QStringLiteral("upper")});
}

// One step of a key sequence and what the time line shows after it.
struct KeyStep {
  const char* what;  // "click x", "add", "del", "next", "prev"
  int x;
  std::vector<int> markerPixels;  // kx of every key
  int selKey;
  KeyButtons buttons;
};

TEST(EditorPresenter, KeyOperationsAndTheKeyButtons) {
  EditorRig rig;
  rig.Open();
  TTextLayer* t = rig.AddText(QStringLiteral("keys"));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(rig.state.Scale, TimeScale::Seconds);
  const KeyStep steps[] = {
      {"click", 60, {}, -1, {true, false, false, false}},
      {"add", 0, {50}, 0, {false, true, false, false}},
      {"click", 110, {50}, -1, {true, false, false, false}},
      {"add", 0, {50, 100}, 1, {false, true, true, false}},
      {"click", 85, {50, 100}, -1, {true, false, false, false}},
      {"add", 0, {50, 75, 100}, 1, {false, true, true, true}},
      {"prev", 0, {50, 75, 100}, 0, {false, true, false, true}},
      {"next", 0, {50, 75, 100}, 1, {false, true, true, true}},
      {"next", 0, {50, 75, 100}, 2, {false, true, true, false}},
      {"del", 0, {50, 75}, -1, {true, false, false, false}},
      // A marker one pixel off the play-head is not selected: a second key can go beside it.
      {"click", 86, {50, 75}, -1, {true, false, false, false}},
      {"add", 0, {50, 75, 76}, 2, {false, true, true, false}},
  };
  for (const KeyStep& s : steps) {
    const std::string what = s.what;
    if (what == "click") rig.ClickTimeLine(s.x);
    if (what == "add") rig.editor.ADD_KEYClick();
    if (what == "del") rig.editor.DEL_KEYClick();
    if (what == "next") rig.editor.NEXT_KEYClick();
    if (what == "prev") rig.editor.PRV_KEYClick();
    EXPECT_EQ(rig.view.timeLine.MarkerX, s.markerPixels) << what << " " << s.x;
    EXPECT_EQ(SelKeyOf(*t), s.selKey) << what << " " << s.x;
    EXPECT_EQ(rig.view.timeLine.SelectedMarker, s.selKey) << what;
    EXPECT_EQ(rig.view.keys, s.buttons) << what << " " << s.x;
  }
  // Every key took the time of the play-head it was added at.
  for (int i = 0; i < KeyCount(*t); ++i) {
    const int kx = rig.view.timeLine.MarkerX[static_cast<std::size_t>(i)];
    EXPECT_EQ(KeyTimeOf(*t, i), kx * kUsPerTick) << i;
  }
}

TEST(EditorPresenter, AKeyTakesTheValuesDrawnAtThePlayhead) {
  EditorRig rig;
  rig.Open();
  TTextLayer* t = rig.AddText(QStringLiteral("animated"), 10, 50);
  rig.ClickTimeLine(60);
  rig.editor.ADD_KEYClick();
  rig.ClickTimeLine(160);
  // Between or after keys an edit without a key under the play-head lasts only until the next
  // redraw, which takes the values from the keys again.
  rig.editor.text_xChange(70, 50);
  EXPECT_DOUBLE_EQ(t->State.PosX, 10);
  rig.editor.ADD_KEYClick();
  // With the play-head on a key an edit goes into the key as well.
  rig.editor.text_xChange(70, 50);
  ASSERT_EQ(KeyCount(*t), 2);
  EXPECT_EQ(ReadKeyed(*t, 1).PosX, 70);
  EXPECT_EQ(ReadKeyed(*t, 0).PosX, 10);
  // A key added between the two keeps the look the animation has there.
  rig.ClickTimeLine(110);
  EXPECT_DOUBLE_EQ(t->State.PosX, 40);
  rig.editor.ADD_KEYClick();
  ASSERT_EQ(KeyCount(*t), 3);
  EXPECT_DOUBLE_EQ(ReadKeyed(*t, 1).PosX, 40);
  EXPECT_EQ(rig.view.controls.X, 40);
  rig.editor.text_xChange(45, 55);
  EXPECT_DOUBLE_EQ(ReadKeyed(*t, 1).PosX, 45);
  EXPECT_DOUBLE_EQ(ReadKeyed(*t, 1).PosY, 55);
}

TEST(EditorPresenter, ClickingAMarkerSnapsThePlayheadAndRequantisesTheKey) {
  EditorRig rig;
  rig.Open();
  TTextLayer* t = rig.AddText(QStringLiteral("snap"));
  // A key between two pixels: 1.013 s.
  rig.edits.Change(t, EditTag::None, QString(), rig.editor.Place(), [](TLayer& l) { AddKeyAt(l, 1013000); });
  rig.editor.TimeLinePaint();
  const int kx = KeyPixel(1013000, D(), W());
  rig.editor.TimeLineMouseMove(kx + 14, 46);
  EXPECT_EQ(rig.view.cursor, TimeLineCursor::Hand);
  rig.editor.TimeLineMouseDown(kx + 14, 46, false);
  rig.editor.TimeLineMouseUp();
  EXPECT_EQ(rig.state.PlayheadX, kx + 10);
  EXPECT_EQ(KeyTimeOf(*t, 0), RequantisedKeyTime(kx, TimeScale::Seconds));
  EXPECT_EQ(SelKeyOf(*t), 0);
  // Over the grip the pointer is the split shape, elsewhere the default.
  rig.editor.TimeLineMouseMove(rig.state.PlayheadX + 5, 0);
  EXPECT_EQ(rig.view.cursor, TimeLineCursor::Split);
  rig.editor.TimeLineMouseMove(rig.state.PlayheadX + 6, 0);
  EXPECT_EQ(rig.view.cursor, TimeLineCursor::Default);
  // A click in the margins does nothing unless it lands on a marker.
  const int before = rig.state.PlayheadX;
  rig.ClickTimeLine(5);
  EXPECT_EQ(rig.state.PlayheadX, before);
  rig.ClickTimeLine(W() - 5);
  EXPECT_EQ(rig.state.PlayheadX, before);
}

TEST(EditorPresenter, DraggingMarkersMovesOrCopiesKeys) {
  struct Case {
    bool shiftAtPress;
    std::vector<int> moves;  // x of each move after pressing on the marker at 60
    std::vector<int> expectPixels;
  } cases[] = {
      {false, {70, 80}, {70}},
      {true, {70, 80}, {50, 70}},     // the grabbed key stays, the copy moves
      {false, {70, 5000, 80}, {70}},  // beyond the span: that move is ignored
      {false, {40, -20, 30}, {20}},   // left of x = 10: ignored, then back
  };
  for (const Case& c : cases) {
    EditorRig rig;
    rig.Open();
    TTextLayer* t = rig.AddText(QStringLiteral("drag"));
    rig.ClickTimeLine(60);
    rig.editor.ADD_KEYClick();
    const int steps = rig.edits.Stack()->count();
    rig.editor.TimeLineMouseMove(60, 46);
    ASSERT_EQ(rig.view.cursor, TimeLineCursor::Hand);
    rig.editor.TimeLineMouseDown(60, 46, c.shiftAtPress);
    for (int x : c.moves) rig.editor.TimeLineMouseMove(x, 46);
    rig.editor.TimeLineMouseUp();
    EXPECT_EQ(rig.view.timeLine.MarkerX, c.expectPixels) << c.shiftAtPress << " " << c.moves.size();
    EXPECT_EQ(rig.state.PlayheadX, c.expectPixels.back() + 10);
    // The whole drag is one undo step, and undoing it puts the keys back.
    EXPECT_EQ(rig.edits.Stack()->count(), steps + 1);
    rig.editor.Undo();
    EXPECT_EQ(Times(*t), std::vector<int64_t>{50 * kUsPerTick});
    EXPECT_EQ(rig.state.PlayheadX, 60);
  }
}

TEST(EditorPresenter, DraggingThePlayheadSeeksAndIgnoresTheMargins) {
  EditorRig rig;
  rig.Open();
  rig.editor.TimeLineMouseMove(10, 5);
  ASSERT_EQ(rig.view.cursor, TimeLineCursor::Split);
  rig.editor.TimeLineMouseDown(10, 5, false);
  rig.editor.TimeLineMouseMove(60, 5);
  EXPECT_EQ(rig.state.PlayheadX, 60);
  EXPECT_DOUBLE_EQ(rig.state.CurrentTicks, 50);
  EXPECT_EQ(rig.view.position, QStringLiteral("00:00:01"));
  rig.editor.TimeLineMouseMove(0, 5);  // the play-head would leave the span: ignored
  EXPECT_EQ(rig.state.PlayheadX, 60);
  rig.editor.TimeLineMouseMove(110, 5);
  EXPECT_EQ(rig.state.PlayheadX, 110);
  rig.editor.TimeLineMouseUp();
  EXPECT_FALSE(rig.state.Dragging);
  EXPECT_EQ(rig.edits.Stack()->count(), 0);  // moving the play-head is no edit
}

TEST(EditorPresenter, ScaleSwitchKeepsTheEditingTime) {
  EditorRig rig;
  rig.Open(false);
  rig.editor.Min_BUTTONClick();
  EXPECT_EQ(rig.view.scale, TimeScale::Seconds);
  rig.ClickTimeLine(130);
  EXPECT_DOUBLE_EQ(rig.state.CurrentTicks, 120);
  rig.editor.SEC_buttonClick();
  EXPECT_EQ(rig.view.scale, TimeScale::Minutes);
  EXPECT_EQ(rig.state.PlayheadX, 12);
  EXPECT_DOUBLE_EQ(rig.state.CurrentTicks, 120);
  rig.editor.Min_BUTTONClick();
  EXPECT_EQ(rig.state.PlayheadX, 130);
}

TEST(EditorPresenter, PlaybackAdvancesAtTheChosenSpeedAndWraps) {
  EditorRig rig;
  rig.Open();
  EXPECT_EQ(rig.editor.PlayIntervalMs(), 30);
  const int intervals[] = {33, 40, 42, 66, 125, 250};
  for (int i = 0; i < 6; ++i) {
    rig.editor.speed_boxChange(i);
    EXPECT_EQ(rig.editor.PlayIntervalMs(), intervals[i]);
  }
  rig.editor.speed_boxChange(3);
  rig.editor.Play_ButtonClick();
  EXPECT_TRUE(rig.editor.Playing());
  EXPECT_TRUE(rig.view.playing);
  // One frame per tick, whatever the clip's own rate.
  for (int i = 0; i < 25; ++i) rig.editor.PLAY_TimerTimer();
  EXPECT_NEAR(rig.state.CurrentTicks, 50, 2.5);
  EXPECT_EQ(rig.state.PlayheadX, PlayheadFromPosition(rig.decoder.FrameTime(), D(), W()));
  EXPECT_EQ(rig.view.seekKnob, SeekKnobFromPosition(rig.decoder.FrameTime(), D()));
  // Past the end it goes on from the start.
  for (int i = 0; i < 100; ++i) rig.editor.PLAY_TimerTimer();
  EXPECT_LT(rig.state.CurrentTicks, 60);
  // While a drag is on, the tick decodes but shows nothing.
  rig.state.Dragging = true;
  const double ticks = rig.state.CurrentTicks;
  rig.editor.PLAY_TimerTimer();
  EXPECT_EQ(rig.state.CurrentTicks, ticks);
  rig.state.Dragging = false;
  rig.editor.Pause_ButtonClick();
  EXPECT_FALSE(rig.editor.Playing());
  EXPECT_FALSE(rig.view.playing);
  rig.editor.Play_ButtonClick();
  rig.editor.Stop_ButtonClick();
  EXPECT_FALSE(rig.editor.Playing());
  EXPECT_EQ(rig.view.seekKnob, kSeekKnobRest);
  EXPECT_EQ(rig.state.PlayheadX, 10);
  EXPECT_EQ(rig.state.CurrentTicks, 0);
  EXPECT_EQ(rig.view.scroll, 0);
}

TEST(EditorPresenter, TheTimerPlaysByItself) {
  EditorRig rig;
  rig.Open();
  rig.editor.Play_ButtonClick();
  EXPECT_TRUE(QTest::qWaitFor([&] { return rig.state.CurrentTicks >= 10; }, 5000));
  rig.editor.FormClose();
  EXPECT_FALSE(rig.editor.Playing());
}

TEST(EditorPresenter, TheSeekSliderSeeksAndPausesPlaybackWhileHeld) {
  EditorRig rig;
  rig.Open();
  rig.editor.Play_ButtonClick();
  rig.editor.JD_ButtonMouseDown(QPoint(100, 0));
  rig.editor.JD_ButtonMouseMove(QPoint(317, 0));  // knob 26 + 217 = 243
  EXPECT_EQ(rig.editor.SeekKnob(), 243);
  EXPECT_FALSE(rig.editor.Playing());
  EXPECT_TRUE(rig.state.ResumeAfterSeek);
  EXPECT_EQ(rig.state.SeekTarget, SeekTimeFromKnob(243, D()));
  const int64_t shown = rig.decoder.FrameTime();
  EXPECT_NEAR(static_cast<double>(shown), static_cast<double>(rig.state.SeekTarget), 40000);
  EXPECT_EQ(rig.state.PlayheadX, PlayheadFromPosition(shown, D(), W()));
  rig.editor.JD_ButtonMouseMove(QPoint(1000, 0));  // past the track's end: the knob stays
  EXPECT_EQ(rig.editor.SeekKnob(), 243);
  rig.editor.JD_ButtonMouseMove(QPoint(1000 + 216, 0));  // 459: the last place
  EXPECT_EQ(rig.editor.SeekKnob(), 459);
  EXPECT_GT(rig.decoder.FrameTime(), 3800000);
  rig.editor.JD_ButtonMouseUp();
  EXPECT_TRUE(rig.editor.Playing());
  EXPECT_FALSE(rig.state.ResumeAfterSeek);
  rig.editor.Pause_ButtonClick();
}

TEST(EditorPresenter, LayerPanelShowsHidesDeletesAndReorders) {
  EditorRig rig;
  rig.Open();
  TTextLayer* a = rig.AddText(QStringLiteral("A"));
  TTextLayer* b = rig.AddText(QStringLiteral("B"));
  ASSERT_EQ(rig.project.Layers.IndexOf(b), 0);
  // The eye icon of row 1 hides A; a click elsewhere on the row does not.
  rig.editor.layer_listMouseDown(1, 20, 20);
  EXPECT_EQ(a->Visible, 0);
  rig.editor.layer_listMouseDown(1, 40, 20);
  EXPECT_EQ(a->Visible, 0);
  rig.editor.layer_listMouseDown(1, 20, 20);
  EXPECT_EQ(a->Visible, 1);
  rig.editor.layer_listMouseDown(5, 20, 20);  // past the rows: nothing
  // Move down and up.
  rig.editor.SelectRow(0);
  rig.editor.SpeedButton4Click();
  EXPECT_EQ(rig.project.Layers.IndexOf(b), 1);
  EXPECT_EQ(rig.state.SelLayer, 1);
  EXPECT_EQ(rig.view.selectedRow, 1);
  rig.editor.SpeedButton4Click();  // already the last row
  EXPECT_EQ(rig.project.Layers.IndexOf(b), 1);
  rig.editor.SpeedButton3Click();
  EXPECT_EQ(rig.project.Layers.IndexOf(b), 0);
  rig.editor.SpeedButton3Click();  // already on top
  EXPECT_EQ(rig.project.Layers.IndexOf(b), 0);
  // Delete the last row: the selection moves to the row above.
  rig.editor.SelectRow(1);
  rig.editor.SpeedButton2Click();
  EXPECT_EQ(rig.project.Layers.Count(), 1);
  EXPECT_EQ(rig.state.SelLayer, 0);
  EXPECT_EQ(rig.view.selectedRow, 0);
  rig.editor.SpeedButton2Click();
  EXPECT_TRUE(rig.project.Layers.IsEmpty());
  EXPECT_EQ(rig.state.SelLayer, -1);
  EXPECT_FALSE(rig.view.panelShown);
  // Key buttons do nothing now.
  rig.editor.ADD_KEYClick();
  rig.editor.DEL_KEYClick();
  EXPECT_EQ(rig.editor.RowsModel()->rowCount(), 0);
}

TEST(EditorPresenter, ALayerOfAnotherKindIsSelectableButNotEditable) {
  EditorRig rig;
  rig.Open();
  rig.AddText(QStringLiteral("text"));
  auto picture = std::make_unique<TImageLayer>(DefaultPicture(), QString(), DefaultPictureMask());
  TImageLayer* p = picture.get();
  rig.edits.Insert(0, std::move(picture), QString(), rig.editor.Place());
  rig.editor.FormActivate();
  EXPECT_EQ(rig.state.SelLayer, 0);
  EXPECT_EQ(rig.editor.EditedLayer(), nullptr);
  const int steps = rig.edits.Stack()->count();
  rig.editor.ADD_KEYClick();
  rig.editor.text_xChange(1, 2);
  rig.editor.Memo1Change(QStringList{QStringLiteral("typed")});
  rig.editor.Opacity_JDMouseDown(QPoint(0, 0));
  rig.editor.Opacity_JDMouseMove(QPoint(-50, 0));
  rig.editor.Opacity_JDMouseUp();
  EXPECT_EQ(rig.edits.Stack()->count(), steps);
  EXPECT_EQ(p->Keys.size(), 0u);
  EXPECT_EQ(p->State.Opacity, 255);
  EXPECT_TRUE(rig.view.timeLine.MarkerX.empty());
  // Delete, move and visibility act on it all the same.
  rig.editor.SpeedButton4Click();
  EXPECT_EQ(rig.project.Layers.IndexOf(p), 1);
  EXPECT_EQ(rig.state.SelLayer, 1);
  rig.editor.SpeedButton2Click();
  EXPECT_EQ(rig.project.Layers.IndexOf(p), -1);
  EXPECT_EQ(rig.state.SelLayer, 0);  // the text layer above it
}

TEST(EditorPresenter, DraggingOnTheDisplayMovesTheSelectedLayer) {
  EditorRig rig;
  rig.Open();
  TTextLayer* t = rig.AddText(QStringLiteral("MOVE ME"), 25, 50);
  const PixelRect r = t->State.DrawRect;
  ASSERT_GT(r.Right, r.Left);
  const QPointF inside((r.Left + r.Right) / 2.0, (r.Top + r.Bottom) / 2.0);
  rig.editor.TEXT_DISPLAYMouseMove(inside, false);
  EXPECT_TRUE(rig.view.displayMove);
  rig.editor.TEXT_DISPLAYMouseMove(QPointF(1, 1), false);
  EXPECT_FALSE(rig.view.displayMove);
  rig.editor.TEXT_DISPLAYMouseMove(inside, false);
  rig.editor.TEXT_DISPLAYMouseDown(inside);
  rig.editor.TEXT_DISPLAYMouseMove(inside + QPointF(16, 12), false);
  rig.editor.TEXT_DISPLAYMouseMove(inside + QPointF(32, 24), false);
  rig.editor.TEXT_DISPLAYMouseUp();
  // 32 of 320 px and 24 of 240 px: ten percent each way.
  EXPECT_NEAR(t->State.PosX, 35, 1e-9);
  EXPECT_NEAR(t->State.PosY, 60, 1e-9);
  EXPECT_NEAR(rig.view.controls.X, 35, 1e-9);
  EXPECT_NEAR(rig.view.controls.Y, 60, 1e-9);
  EXPECT_EQ(rig.edits.Stack()->undoText(), QStringLiteral("Move"));
}

TEST(EditorPresenter, ShiftLocksTheDragToTheLargerAxis) {
  struct Case {
    QPointF move;
    double expectX, expectY;
  } cases[] = {
      {QPointF(32, 6), 35, 50},                   // mostly across: only x
      {QPointF(8, 24), 25, 60},                   // mostly down: only y
      {QPointF(16, 16), 25, 56.666666666666664},  // a tie goes to y
  };
  for (const Case& c : cases) {
    EditorRig rig;
    rig.Open();
    TTextLayer* t = rig.AddText(QStringLiteral("AXIS"), 25, 50);
    const PixelRect r = t->State.DrawRect;
    const QPointF inside((r.Left + r.Right) / 2.0, (r.Top + r.Bottom) / 2.0);
    rig.editor.TEXT_DISPLAYMouseMove(inside, false);
    rig.editor.TEXT_DISPLAYMouseDown(inside);
    // The first move with Shift fixes where the axis is measured from.
    rig.editor.TEXT_DISPLAYMouseMove(inside + QPointF(1, 0), true);
    rig.editor.TEXT_DISPLAYMouseMove(inside + QPointF(1, 0) + c.move, true);
    rig.editor.TEXT_DISPLAYMouseUp();
    EXPECT_NEAR(t->State.PosX, c.expectX, 1e-9) << c.move.x();
    EXPECT_NEAR(t->State.PosY, c.expectY, 1e-9) << c.move.y();
  }
}

TEST(EditorPresenter, PickingHonoursOrderFreezeVisibilityAndTiles) {
  EditorRig rig;
  rig.Open();
  TTextLayer* under = rig.AddText(QStringLiteral("UNDER UNDER"), 20, 50);
  TTextLayer* over = rig.AddText(QStringLiteral("OVER OVER"), 20, 50);
  const PixelRect r = over->State.DrawRect;
  const QPointF both(r.Left + 3, (r.Top + r.Bottom) / 2.0);
  // The first layer in list order wins.
  rig.editor.SelectRow(1);
  rig.editor.TEXT_DISPLAYMouseMove(both, false);
  rig.editor.TEXT_DISPLAYMouseDown(both);
  rig.editor.TEXT_DISPLAYMouseUp();
  EXPECT_EQ(rig.state.SelLayer, 0);
  // Freeze others: only the selected layer can be picked, through the one over it.
  rig.editor.SelectRow(1);
  rig.editor.lock_1Click();
  EXPECT_TRUE(rig.view.freeze);
  rig.editor.TEXT_DISPLAYMouseMove(both, false);
  rig.editor.TEXT_DISPLAYMouseDown(both);
  rig.editor.TEXT_DISPLAYMouseMove(both + QPointF(32, 0), false);
  rig.editor.TEXT_DISPLAYMouseUp();
  EXPECT_EQ(rig.state.SelLayer, 1);
  EXPECT_NEAR(under->State.PosX, 30, 1e-9);
  EXPECT_NEAR(over->State.PosX, 20, 1e-9);
  rig.editor.lock_2Click();
  EXPECT_FALSE(rig.view.freeze);
  // A hidden layer and a tiled layer cannot be picked.
  rig.editor.SelectRow(0);
  rig.editor.TITLE_boxChange(1);
  rig.editor.layer_listMouseDown(1, 20, 20);
  rig.editor.TEXT_DISPLAYMouseMove(both, false);
  EXPECT_FALSE(rig.view.displayMove);
  rig.editor.TEXT_DISPLAYMouseDown(both);
  rig.editor.TEXT_DISPLAYMouseUp();
  EXPECT_EQ(rig.state.SelLayer, 0);
}

TEST(EditorPresenter, OpacityAndRotationKnobs) {
  EditorRig rig;
  rig.Open();
  TTextLayer* t = rig.AddText(QStringLiteral("knobs"));
  rig.ClickTimeLine(60);
  rig.editor.ADD_KEYClick();  // the play-head stands on a key: edits reach it
  rig.editor.Opacity_JDMouseDown(QPoint(900, 10));
  rig.editor.Opacity_JDMouseMove(QPoint(820, 10));  // 711 - 80 = 631
  rig.editor.Opacity_JDMouseMove(QPoint(500, 10));  // off the track: the knob stays
  rig.editor.Opacity_JDMouseUp();
  EXPECT_EQ(rig.view.controls.OpacityKnob, 631);
  EXPECT_EQ(rig.view.controls.OpacityLabel, QStringLiteral("50"));
  EXPECT_EQ(t->State.Opacity, 128);
  EXPECT_EQ(ReadKeyed(*t, 0).Opacity, 128);
  // Rotation with three turns at the right end: 1080 degrees, 360 shown.
  rig.editor.ROTATE_XChange(3);
  rig.editor.Rotate_JDMouseDown(QPoint(0, 0));
  rig.editor.Rotate_JDMouseMove(QPoint(160, 0));
  rig.editor.Rotate_JDMouseUp();
  EXPECT_EQ(t->State.Rotation, 1080);
  EXPECT_EQ(t->State.RotateAngle, 360);
  EXPECT_EQ(rig.view.controls.RotateLabel, QStringLiteral("360"));
  EXPECT_EQ(ReadKeyed(*t, 0).Rotation, 1080);
  // The turns box alone recomputes from the knob's place.
  rig.editor.ROTATE_XChange(1);
  EXPECT_EQ(t->State.Rotation, 360);
  // Loading the key shows its values again.
  rig.editor.SelectRow(0);
  EXPECT_EQ(rig.view.controls.Turns, 1);
  EXPECT_EQ(rig.view.controls.RotateKnob, 711);
}

TEST(EditorPresenter, LoadingControlsNeverWritesBack) {
  EditorRig rig;
  rig.Open();
  TTextLayer* a = rig.AddText(QStringLiteral("first"), 12.5, 33.25);
  rig.AddText(QStringLiteral("second"), 70, 80);
  rig.ClickTimeLine(60);
  rig.editor.ADD_KEYClick();
  rig.edits.CloseMerging();
  const QByteArray before = rig.ProjectBytes();
  const int steps = rig.edits.Stack()->count();
  // A view whose widgets report every value the presenter puts into them.
  rig.view.echo = &rig.editor;
  rig.editor.SelectRow(1);
  rig.editor.layer_listSelect(0);
  rig.editor.FormActivate();
  rig.editor.SelectRow(1);
  rig.ClickTimeLine(60);
  rig.editor.NEXT_KEYClick();
  rig.view.echo = nullptr;
  EXPECT_EQ(rig.edits.Stack()->count(), steps);
  EXPECT_EQ(a->Lines, QStringList{QStringLiteral("first")});
  EXPECT_DOUBLE_EQ(a->State.PosX, 12.5);
  rig.editor.SelectRow(0);
  rig.ClickTimeLine(60);
  EXPECT_EQ(rig.ProjectBytes(), before);
}

}  // namespace
