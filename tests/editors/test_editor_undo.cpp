// Undo and redo through the editor: every change a user can make to a layer, a key or the
// layer order is taken back exactly (the saved project is byte-identical) and redone exactly,
// and undo brings the editor back to where the change was made.

#include "editors/EditorTestSupport.h"

#include "layers/TextLayer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using Action = std::function<void(EditorRig&)>;

// setup puts the editor where the change is made (moving the play-head or the selection is no
// edit); change is the edit itself.
struct UndoCase {
  const char* name;
  Action setup;
  Action change;
};

void DragDisplay(EditorRig& r, QPointF by, bool shift = false) {
  const PixelRect d = DrawRectOf(*r.Layer(r.state.SelLayer));
  const QPointF p((d.Left + d.Right) / 2.0, (d.Top + d.Bottom) / 2.0);
  // Hovers over the press point before pressing, so the press comes after a move to the same
  // point.
  r.editor.TEXT_DISPLAYMouseMove(p, false);
  r.editor.TEXT_DISPLAYMouseDown(p);
  r.editor.TEXT_DISPLAYMouseMove(p + by / 2, shift);
  r.editor.TEXT_DISPLAYMouseMove(p + by, shift);
  r.editor.TEXT_DISPLAYMouseUp();
}

// Drags on the timeline at row height 46, through the midpoint: 60 to 30 passes 45. The "move key"
// case passes shift as false and the "copy key" case passes true.
void DragMarker(EditorRig& r, int from, int to, bool shift) {
  r.editor.TimeLineMouseMove(from, 46);
  r.editor.TimeLineMouseDown(from, 46, shift);
  r.editor.TimeLineMouseMove((from + to) / 2, 46);
  r.editor.TimeLineMouseMove(to, 46);
  r.editor.TimeLineMouseUp();
}

void Nothing(EditorRig&) {}
// Row 1 is the layer Build added first, "BOTTOM", because the layer added later sits in row 0.
void Bottom(EditorRig& r) {
  r.editor.SelectRow(1);
}

const UndoCase kCases[] = {
    {"add text", Nothing, [](EditorRig& r) { r.editor.ADD_TEXT_BUTTONClick(); }},
    {"type", Nothing,
     [](EditorRig& r) {
       // Three text changes in a row, as if typed; the undo test requires them to leave one step,
       // not three.
       r.editor.Memo1Change(QStringList{QStringLiteral("n")});
       r.editor.Memo1Change(QStringList{QStringLiteral("ne")});
       r.editor.Memo1Change(QStringList{QStringLiteral("new"), QStringLiteral("line")});
     }},
    {"drag on the display", Bottom, [](EditorRig& r) { DragDisplay(r, QPointF(40, -20)); }},
    {"drag on a key", [](EditorRig& r) { r.ClickTimeLine(60); },
     [](EditorRig& r) { DragDisplay(r, QPointF(-30, 10)); }},
    {"position boxes", Bottom, [](EditorRig& r) { r.editor.text_xChange(12.25, 80); }},
    {"placement", Bottom, [](EditorRig& r) { r.editor.PlacementClick(8); }},
    {"opacity", Bottom,
     [](EditorRig& r) {
       // The opacity knob is dragged 100 pixels left between one press and one release.
       r.editor.Opacity_JDMouseDown(QPoint(0, 0));
       r.editor.Opacity_JDMouseMove(QPoint(-100, 0));
       r.editor.Opacity_JDMouseUp();
     }},
    {"rotation", Bottom,
     [](EditorRig& r) {
       r.editor.Rotate_JDMouseDown(QPoint(0, 0));
       r.editor.Rotate_JDMouseMove(QPoint(40, 0));
       r.editor.Rotate_JDMouseUp();
     }},
    {"turns",
     [](EditorRig& r) {
       // The play-head moves onto the key at x = 110 and that key gets a rotation. CloseMerging
       // then seals it, so the turn count set by the change becomes its own step instead of
       // joining the drag.
       r.ClickTimeLine(110);
       r.editor.Rotate_JDMouseDown(QPoint(0, 0));
       r.editor.Rotate_JDMouseMove(QPoint(40, 0));
       r.editor.Rotate_JDMouseUp();
       r.edits.CloseMerging();
     },
     [](EditorRig& r) { r.editor.ROTATE_XChange(4); }},
    {"add key", [](EditorRig& r) { r.ClickTimeLine(150); }, [](EditorRig& r) { r.editor.ADD_KEYClick(); }},
    {"delete key", [](EditorRig& r) { r.ClickTimeLine(60); }, [](EditorRig& r) { r.editor.DEL_KEYClick(); }},
    {"move key", Nothing, [](EditorRig& r) { DragMarker(r, 110, 140, false); }},
    {"copy key", Nothing, [](EditorRig& r) { DragMarker(r, 60, 30, true); }},
    {"requantise by clicking a marker",
     [](EditorRig& r) {
       // Adds a key at 1013000 straight through the edit list, bypassing the controls. The
       // painting calls that follow make the timeline and display show it before the change clicks
       // its marker.
       r.edits.Change(r.Layer(0), EditTag::None, QString(), r.editor.Place(),
                      [](TLayer& l) { AddKeyAt(l, 1013000); });
       r.edits.CloseMerging();
       r.editor.TimeLinePaint();
       r.editor.RedrawDisplay();
     },
     [](EditorRig& r) {
       // The marker's pixel on the timeline at the current scale; the press lands 17 pixels to its
       // right, not on it.
       const int x =
           KeyPixel(1013000, r.state.VideoDuration, TimeLineWidth(r.state.VideoDuration, r.state.Scale));
       r.editor.TimeLineMouseMove(x + 17, 46);
       r.editor.TimeLineMouseDown(x + 17, 46, false);
       r.editor.TimeLineMouseUp();
     }},
    {"hide", Nothing, [](EditorRig& r) { r.editor.layer_listMouseDown(1, 20, 20); }},
    {"delete layer", Nothing, [](EditorRig& r) { r.editor.SpeedButton2Click(); }},
    {"move down", Nothing, [](EditorRig& r) { r.editor.SpeedButton4Click(); }},
    {"move up", Bottom, [](EditorRig& r) { r.editor.SpeedButton3Click(); }},
    {"tile mode", Nothing, [](EditorRig& r) { r.editor.TITLE_boxChange(1); }},
    {"tile gap", Nothing,
     [](EditorRig& r) {
       r.editor.TITLE_JDMouseDown(QPoint(0, 0));
       r.editor.TITLE_JDMouseMove(QPoint(30, 0));
       r.editor.TITLE_JDMouseUp();
     }},
    {"scrolling", Nothing,
     [](EditorRig& r) {
       r.editor.CheckBox14Click(true);
       r.editor.bsSkinSpinEdit1Change(120);
       r.editor.CheckBox2Click(true);
     }},
    {"automatic size", Nothing, [](EditorRig& r) { r.editor.AutoSizeCheckClick(true); }},
    {"style dialog", Nothing,
     [](EditorRig& r) {
       TextStylePresenter& s = r.editor.Style();
       s.FormActivate();
       s.checkbox16Click(true);
       s.TEXT3DClick(true);
       s.circle_box1Change(60, 60, -90, 90);
       s.SpeedButton1Click();
       s.ADD_TEXT_BUTTONClick();
     }},
};

// Two text layers; the top one has keys at x = 60 and x = 110 (seconds scale).
void Build(EditorRig& r) {
  // Later-added layers go on top, so "TOP LAYER" is row 0 and gets both keys. The x change at 110
  // goes into the second key.
  r.Open();
  r.AddText(QStringLiteral("BOTTOM"), 30, 70);
  r.AddText(QStringLiteral("TOP LAYER"), 20, 40);
  r.ClickTimeLine(60);
  r.editor.ADD_KEYClick();
  r.ClickTimeLine(110);
  r.editor.ADD_KEYClick();
  r.editor.text_xChange(50, 30);
  // Seals Build's edits, so no case's change can merge into them.
  r.edits.CloseMerging();
  // Leaves the play-head between the two keys, at 85.
  r.ClickTimeLine(85);
}

TEST(EditorUndo, EveryChangeUndoesToTheSameBytesAndRedoesExactly) {
  for (const UndoCase& c : kCases) {
    EditorRig r;
    Build(r);
    c.setup(r);
    // Snapshots the bytes, the step count and the play-head after setup, since setup may itself
    // move the play-head or add steps.
    const QByteArray before = r.ProjectBytes();
    const int steps = r.edits.Stack()->count();
    const int playhead = r.state.PlayheadX;
    c.change(r);
    const QByteArray after = r.ProjectBytes();
    const int playheadAfter = r.state.PlayheadX;
    EXPECT_NE(after, before) << c.name;
    // An assertion, not an expectation, because each later check assumes the change left exactly
    // one step.
    ASSERT_EQ(r.edits.Stack()->count(), steps + 1) << c.name << ": one step for one change";
    r.editor.Undo();
    EXPECT_EQ(ProjectDiff(r.ProjectBytes(), before), "") << c.name;
    // Undo moves back along the stack without dropping the step, so the count stays steps + 1.
    EXPECT_EQ(r.edits.Stack()->count(), steps + 1) << c.name;
    r.editor.Redo();
    EXPECT_EQ(ProjectDiff(r.ProjectBytes(), after), "") << c.name;
    EXPECT_EQ(r.state.PlayheadX, playheadAfter) << c.name;
    r.editor.Undo();
    EXPECT_EQ(ProjectDiff(r.ProjectBytes(), before), "") << c.name;
    // Undo brought the editor back to where the change was made.
    EXPECT_EQ(r.state.PlayheadX, playhead) << c.name;
  }
}

// What the user edited in a saved project: without what drawing leaves in the state blocks
// (the painted area, the measured block, SelKey) and, for layers with keys, without the state's
// animated values, which are those of the last drawing. A layer the play-head stands before (or
// a hidden one) is not drawn, so these depend on where the editor stood, not on any edit.
QByteArray EditedContent(const QByteArray& project) {
  // Parses the saved project, strips from each layer's state and keys what drawing or the
  // play-head position leaves, and writes the JSON back out.
  QJsonObject doc = QJsonDocument::fromJson(project).object();
  QJsonArray layers = doc.value(QStringLiteral("layers")).toArray();
  for (qsizetype i = 0; i < layers.size(); ++i) {
    QJsonObject layer = layers[i].toObject();
    QJsonObject state = layer.value(QStringLiteral("state")).toObject();
    for (const char* derived :
         {"SelKey", "DrawRect", "BlockWidth", "BlockHeight", "LineHeight", "DrawWidth", "DrawHeight"})
      state.remove(QLatin1String(derived));
    // Animated values are stripped only where the layer has keys. A layer without keys keeps them,
    // because there they are the user's edit.
    if (!layer.value(QStringLiteral("keys")).toArray().isEmpty()) {
      for (const char* animated : {"PosX", "PosY", "Opacity", "Rotation", "RotateAngle"})
        state.remove(QLatin1String(animated));
    }
    QJsonArray keys = layer.value(QStringLiteral("keys")).toArray();
    for (qsizetype k = 0; k < keys.size(); ++k) {
      QJsonObject key = keys[k].toObject();
      for (const char* derived :
           {"SelKey", "DrawRect", "BlockWidth", "BlockHeight", "LineHeight", "DrawWidth", "DrawHeight"})
        key.remove(QLatin1String(derived));
      // The array holds copies of the key objects, so each stripped key must be stored back, as
      // the layer and the layers array are below.
      keys[k] = key;
    }
    layer[QStringLiteral("state")] = state;
    layer[QStringLiteral("keys")] = keys;
    layers[i] = layer;
  }
  doc[QStringLiteral("layers")] = layers;
  return QJsonDocument(doc).toJson();
}

TEST(EditorUndo, ALongSequenceUndoesAndRedoesAsAWhole) {
  EditorRig r;
  Build(r);
  // The project just before each change.
  std::vector<QByteArray> before;
  for (const UndoCase& c : kCases) {
    // This case is not run in the sequence.
    if (std::string(c.name) == "delete layer") continue;
    // Row 0 is selected before each setup, so every case starts on the top layer unless its setup
    // selects another.
    r.editor.SelectRow(0);
    c.setup(r);
    // The content is recorded after setup, because setups such as "turns" and the requantise case
    // add steps of their own.
    before.push_back(EditedContent(r.ProjectBytes()));
    c.change(r);
    // Sealing after each case keeps consecutive changes from merging into one step.
    r.edits.CloseMerging();
  }
  const QByteArray last = EditedContent(r.ProjectBytes());
  const int steps = r.edits.Stack()->count();
  EXPECT_GT(steps, 15);
  for (std::size_t i = before.size(); i > 0; --i) {
    while (EditedContent(r.ProjectBytes()) != before[i - 1] && r.edits.CanUndo()) r.editor.Undo();
    EXPECT_EQ(ProjectDiff(EditedContent(r.ProjectBytes()), before[i - 1]), "") << i;
  }
  while (r.edits.CanRedo()) r.editor.Redo();
  EXPECT_EQ(ProjectDiff(EditedContent(r.ProjectBytes()), last), "");
  // Redoing everything must give back exactly the steps made, none lost or added.
  EXPECT_EQ(r.edits.Stack()->count(), steps);
}

TEST(EditorUndo, UndoSelectsTheChangedLayerAndIsRefusedDuringADrag) {
  EditorRig r;
  Build(r);
  TTextLayer* bottom = dynamic_cast<TTextLayer*>(r.Layer(1));
  r.editor.SelectRow(1);
  r.editor.text_xChange(5, 5);
  r.edits.CloseMerging();
  r.editor.SelectRow(0);
  // Undo runs with row 0 selected, yet the expectations require it to select layer 1, the layer
  // the step changed.
  r.editor.Undo();
  EXPECT_EQ(r.state.SelLayer, 1);
  EXPECT_EQ(r.editor.EditedLayer(), bottom);
  // 30 is the x the bottom layer was added with, so the position box shows the undone value.
  EXPECT_EQ(r.view.controls.X, 30);
  r.editor.Opacity_JDMouseDown(QPoint(0, 0));
  r.editor.Opacity_JDMouseMove(QPoint(-50, 0));
  // The knob is still held, so the opacity stays changed; only after the release does undo take
  // the drag back to 255.
  r.editor.Undo();  // refused while the knob is held
  EXPECT_NE(bottom->State.Opacity, 255);
  r.editor.Opacity_JDMouseUp();
  r.editor.Undo();
  EXPECT_EQ(bottom->State.Opacity, 255);
}

}  // namespace
