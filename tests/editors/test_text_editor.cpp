// The text editor's own controls: adding layers, the text box, tiling, placement, scrolling and
// automatic size; and the style dialog: live changes, exclusions, symbols, Cancel.

#include "editors/EditorTestSupport.h"

#include "app/core/SettingsStore.h"
#include "layers/ImageLayer.h"
#include "layers/TextLayer.h"

#include <gtest/gtest.h>

namespace {

// The dialog script below runs when Font_ButtonClick opens the dialog and ends with its OK button.
// The two adds then show which of the dialog's values a new layer takes. Size 40, the line spacing
// 7.6 rounded to 8 and the colours carry over. The character spacing 15, the width scale 150 and
// bold do not.
TEST(TextEditor, AddTakesTheStyleDialogsColourFontSizeSpacingAndStrokeColourOnly) {
  EditorRig rig;
  rig.Open();
  TextStylePresenter& style = rig.editor.Style();
  // The dialog shows bold, a size, a spacing and colours from earlier choices.
  rig.view.styleDialog = [&] {
    style.FormActivate();
    style.checkbox16Click(true);
    style.fontsizeBoxChange(QStringLiteral("40"));
    style.LabeledEdit1Change(7.6, 15);
    style.Scale_wChange(150);
    style.ADD_TEXT_BUTTONClick();
  };
  // Opening the dialog runs the styleDialog hook set above; with no text layer yet, only the
  // dialog's controls change.
  rig.editor.Font_ButtonClick();
  rig.editor.SetMemoLines(QStringList{QStringLiteral("one"), QStringLiteral("two")});
  rig.editor.ADD_TEXT_BUTTONClick();
  rig.editor.ADD_TEXT_BUTTONClick();
  // Each click adds its own layer with the memo's lines.
  ASSERT_EQ(rig.project.Layers.Count(), 2);
  // Index 0 is the newest layer, and it also becomes the selected row.
  auto* newer = dynamic_cast<TTextLayer*>(rig.Layer(0));
  auto* older = dynamic_cast<TTextLayer*>(rig.Layer(1));
  ASSERT_TRUE(newer && older);
  EXPECT_NE(newer, older);
  EXPECT_EQ(rig.state.SelLayer, 0);
  EXPECT_EQ(rig.view.selectedRow, 0);
  for (TTextLayer* t : {newer, older}) {
    const TMyTEXT_LAYER& s = t->State;
    EXPECT_EQ(t->Lines, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(s.FontSize, 40);
    EXPECT_EQ(s.LineSpacing, 8);
    EXPECT_EQ(s.CharSpacing, 0);  // not taken from the dialog
    EXPECT_EQ(s.ScaleW, 100);
    EXPECT_EQ(s.Bold, 0);  // a new layer is never bold
    EXPECT_EQ(s.TextColor, kColorRed);
    EXPECT_EQ(s.StrokeColor, kColorYellow);
    // The position is only bounded, not fixed: a whole-number X between 10 and 49 and a Y between
    // 30 and 69.
    EXPECT_GE(s.PosX, 10);
    EXPECT_LE(s.PosX, 49);
    EXPECT_EQ(s.PosX, std::floor(s.PosX));
    EXPECT_GE(s.PosY, 30);
    EXPECT_LE(s.PosY, 69);
    EXPECT_EQ(s.Opacity, 255);
    EXPECT_TRUE(t->Keys.empty());
    EXPECT_EQ(t->Visible, 1);
  }
  // The panel's model lists the newer first.
  EXPECT_EQ(rig.editor.RowsModel()->rowCount(), 2);
  // The row label joins the lines with spaces after a "Text: " prefix, while TextRole (next test)
  // joins them with a newline.
  EXPECT_EQ(rig.editor.RowsModel()->data(rig.editor.RowsModel()->index(0)).toString(),
            QStringLiteral("Text: one two"));
}

TEST(TextEditor, TypingChangesTheSelectedTextLayerOnly) {
  EditorRig rig;
  rig.Open();
  TTextLayer* t = rig.AddText(QStringLiteral("before"));
  // The memo change goes straight into the selected layer and its panel row.
  rig.editor.Memo1Change(QStringList{QStringLiteral("after"), QStringLiteral("two")});
  EXPECT_EQ(t->Lines, (QStringList{QStringLiteral("after"), QStringLiteral("two")}));
  EXPECT_EQ(
      rig.editor.RowsModel()->data(rig.editor.RowsModel()->index(0), LayerRowsModel::TextRole).toString(),
      QStringLiteral("after\ntwo"));
  // Emptying the box keeps the last text.
  rig.editor.Memo1Change(QStringList{});
  EXPECT_EQ(t->Lines, (QStringList{QStringLiteral("after"), QStringLiteral("two")}));
  // With a picture layer's row selected, typing changes no layer.
  rig.edits.Insert(0, std::make_unique<TImageLayer>(DefaultPicture(), QString(), DefaultPictureMask()),
                   QString(), rig.editor.Place());
  rig.editor.layer_listSelect(0);
  const int steps = rig.edits.Stack()->count();
  rig.editor.Memo1Change(QStringList{QStringLiteral("typed")});
  EXPECT_EQ(rig.edits.Stack()->count(), steps);
  EXPECT_EQ(t->Lines, (QStringList{QStringLiteral("after"), QStringLiteral("two")}));
}

// Tile mode is a plain value; the gap is set by dragging the knob.
TEST(TextEditor, TileModeAndGap) {
  EditorRig rig;
  rig.Open();
  TTextLayer* t = rig.AddText(QStringLiteral("tile"));
  rig.editor.TITLE_boxChange(1);
  EXPECT_EQ(t->State.TileMode, 1);
  // The drag moves 36 pixels from x 50 to x 86, giving a gap of 50. A later move to x 200 leaves
  // the gap at 50.
  rig.editor.TITLE_JDMouseDown(QPoint(50, 0));
  rig.editor.TITLE_JDMouseMove(QPoint(86, 0));  // 639 + 36
  EXPECT_EQ(t->State.TileGap, 50);
  EXPECT_EQ(rig.view.text.TileLabel, QStringLiteral("50"));
  rig.editor.TITLE_JDMouseMove(QPoint(200, 0));  // off the track
  EXPECT_EQ(t->State.TileGap, 50);
  rig.editor.TITLE_JDMouseUp();
  rig.editor.TITLE_boxChange(0);
  EXPECT_EQ(t->State.TileMode, 0);
  // Reselecting the row reloads the controls from the layer, and the knob must land at 675 for the
  // stored gap.
  rig.editor.SelectRow(0);
  EXPECT_EQ(rig.view.text.TileKnob, 675);
}

TEST(TextEditor, PlacementButtonsUseTheLastDrawnBlock) {
  EditorRig rig;
  rig.Open();
  TTextLayer* t = rig.AddText(QStringLiteral("PLACED"));
  // For each of the nine buttons, the expected point comes from the state before the click. That
  // state holds the block size and line height of the last drawn frame in a 320 by 240 frame.
  for (int button = 0; button < 9; ++button) {
    const TMyTEXT_LAYER s = t->State;
    const QPointF expect =
        TextPlacement(button, QSize(320, 240), s.FontSize, s.BlockWidth, s.BlockHeight, s.LineHeight);
    rig.editor.PlacementClick(button);
    EXPECT_EQ(t->State.PosX, expect.x()) << button;
    EXPECT_EQ(t->State.PosY, expect.y()) << button;
    // The position control shows the same X that went into the state.
    EXPECT_EQ(rig.view.controls.X, expect.x()) << button;
  }
  // With a key under the play-head the key moves too.
  rig.ClickTimeLine(60);
  rig.editor.ADD_KEYClick();
  rig.editor.PlacementClick(0);
  EXPECT_EQ(ReadKeyed(*t, 0).PosX, t->State.PosX);
  EXPECT_EQ(ReadKeyed(*t, 0).PosY, t->State.PosY);
  // Centred in the middle: the block's centre is within half a percent of the frame's.
  rig.editor.PlacementClick(4);
  // PosX is a percent of the frame width: PosX / 100 * 320 gives pixels, and adding half the block
  // width gives the block's centre. The tolerance is 320 * 0.005 = 1.6 pixels plus 0.5 for
  // rounding.
  const double centreX = t->State.PosX / 100 * 320 + t->State.BlockWidth / 2.0;
  EXPECT_NEAR(centreX, 160, 320 * 0.005 + 0.5);
}

TEST(TextEditor, TheScrollingNoticeShowsOncePerInstallation) {
  EditorRig rig;
  rig.Open();
  TTextLayer* first = rig.AddText(QStringLiteral("scroll"));
  // Turning scrolling on the first time shows the notice and records "1" under ScrollTip in
  // Setup.ini in the rig's folder.
  rig.editor.CheckBox14Click(true);
  EXPECT_EQ(rig.view.scrollNotices, 1);
  EXPECT_EQ(first->State.Scrolling, 1);
  EXPECT_EQ(SettingsStore(rig.dir.file(QStringLiteral("Setup.ini"))).ScrollTip(), QStringLiteral("1"));
  rig.editor.CheckBox14Click(false);
  EXPECT_EQ(first->State.Scrolling, 0);
  TTextLayer* second = rig.AddText(QStringLiteral("again"));
  // A second layer turned on again finds the setting stored, so the notice count stays at 1.
  rig.editor.CheckBox14Click(true);
  EXPECT_EQ(rig.view.scrollNotices, 1);
  EXPECT_EQ(second->State.Scrolling, 1);
  // The other scrolling values, each into the state.
  rig.editor.bsSkinSpinEdit1Change(321);
  rig.editor.SCROLL_HVBoxChange(1);
  rig.editor.bsSkinSpinEdit2Change(7);
  rig.editor.CheckBox3Click(true);
  rig.editor.CheckBox1Click(true);
  rig.editor.CheckBox2Click(true);
  EXPECT_EQ(second->State.ScrollLength, 321);
  EXPECT_EQ(second->State.ScrollDir, 1);
  EXPECT_EQ(second->State.ScrollSpeed, 7);
  EXPECT_EQ(second->State.ScrollLoop, 1);
  EXPECT_EQ(second->State.FadeEnd, 1);
  EXPECT_EQ(second->State.FadeStart, 1);
  // None of them goes into keys.
  rig.ClickTimeLine(60);
  rig.editor.ADD_KEYClick();
  rig.editor.bsSkinSpinEdit1Change(99);
  EXPECT_EQ(second->Keys[0]->ScrollLength, 321);
}

TEST(TextEditor, AutomaticSizeTakesRatiosFromTheFrame) {
  EditorRig rig;
  rig.Open();
  TTextLayer* t = rig.AddText(QStringLiteral("auto"));
  // The ratios divide a size by the frame width of 320 and a spacing by the frame height of 240.
  rig.editor.AutoSizeCheckClick(true);
  EXPECT_EQ(t->State.AutoSize, 1);
  EXPECT_DOUBLE_EQ(t->State.FontRatio, 18.0 / 320);
  EXPECT_DOUBLE_EQ(t->State.SpacingRatio, 10.0 / 240);
  // A size change in the style dialog while it is on follows into the ratio.
  TextStylePresenter& style = rig.editor.Style();
  style.FormActivate();
  style.fontsizeBoxChange(QStringLiteral("64"));
  EXPECT_EQ(t->State.FontSize, 64);
  EXPECT_DOUBLE_EQ(t->State.FontRatio, 64.0 / 320);
  EXPECT_EQ(t->State.AutoSize, 1);
  style.ADD_TEXT_BUTTONClick();
  rig.editor.AutoSizeCheckClick(false);
  EXPECT_EQ(t->State.AutoSize, 0);
  EXPECT_DOUBLE_EQ(t->State.FontRatio, 64.0 / 320);  // recomputed on every click
}

TEST(TextEditor, TheStyleButtonPausesPlaybackAndActivationRunsAgain) {
  EditorRig rig;
  rig.Open();
  rig.AddText(QStringLiteral("lower"));
  rig.AddText(QStringLiteral("upper"));
  // Row 1, the lower layer, is selected and the play-head is moved so the checks below can see
  // them reset.
  rig.editor.SelectRow(1);
  rig.ClickTimeLine(100);
  rig.editor.Play_ButtonClick();
  bool playingInside = true;
  // The hook reads the playing flag while the dialog is open, so it shows playback was stopped
  // before the dialog appeared.
  rig.view.styleDialog = [&] { playingInside = rig.editor.Playing(); };
  rig.editor.Font_ButtonClick();
  EXPECT_FALSE(playingInside);
  EXPECT_EQ(rig.view.styleOpens, 1);
  EXPECT_FALSE(rig.view.playing);
  // Closing the dialog activates the editor again: time 0, row 0.
  EXPECT_EQ(rig.state.PlayheadX, 10);
  EXPECT_EQ(rig.state.SelLayer, 0);
}

// ---------------------------------------------------------------- the style dialog

struct StyleCase {
  // The case's label, printed with each failed expectation.
  const char* name;
  // Performs the change through the presenter, as the dialog's controls would.
  std::function<void(TextStylePresenter&)> change;
  // Tells whether the layer's state shows the change.
  std::function<bool(const TMyTEXT_LAYER&)> applied;
};

// Each case runs in a fresh rig. It must change the layer and the drawn frame at once, and Cancel
// must then restore the project bytes, the controls, the lines and the frame, with no added undo
// step.
TEST(TextStyle, EachChangeIsLiveAndCancelPutsItBack) {
  const StyleCase cases[] = {
      {"bold", [](TextStylePresenter& s) { s.checkbox16Click(true); },
       [](const TMyTEXT_LAYER& t) { return t.Bold == 1; }},
      {"italic", [](TextStylePresenter& s) { s.CheckBox9Click(true); },
       [](const TMyTEXT_LAYER& t) { return t.Italic == 1; }},
      {"centre", [](TextStylePresenter& s) { s.SpeedButton6Click(); },
       [](const TMyTEXT_LAYER& t) { return t.AlignCenter == 1 && t.AlignLeft == 0 && t.AlignRight == 0; }},
      {"right", [](TextStylePresenter& s) { s.SpeedButton7Click(); },
       [](const TMyTEXT_LAYER& t) { return t.AlignRight == 1 && t.AlignLeft == 0 && t.AlignCenter == 0; }},
      {"font", [](TextStylePresenter& s) { s.font_list1Change(QStringLiteral("DejaVu Serif")); },
       [](const TMyTEXT_LAYER& t) { return t.FontName == QStringLiteral("DejaVu Serif"); }},
      {"size", [](TextStylePresenter& s) { s.fontsizeBoxChange(QStringLiteral("36")); },
       [](const TMyTEXT_LAYER& t) { return t.FontSize == 36; }},
      {"size not a number", [](TextStylePresenter& s) { s.fontsizeBoxChange(QString()); },
       [](const TMyTEXT_LAYER& t) { return t.FontSize == 20; }},
      {"spacing", [](TextStylePresenter& s) { s.LabeledEdit1Change(-12.4, 5); },
       [](const TMyTEXT_LAYER& t) { return t.LineSpacing == -12 && t.CharSpacing == 5; }},
      {"scale",
       [](TextStylePresenter& s) {
         // The fractional 250.5 is stored as the whole number 250.
         s.Scale_wChange(250.5);
         s.Scale_hChange(51);
       },
       [](const TMyTEXT_LAYER& t) { return t.ScaleW == 250 && t.ScaleH == 51; }},
      {"shadow",
       [](TextStylePresenter& s) {
         s.CheckBox14Click(true);
         s.edit2Change(-4);
       },
       [](const TMyTEXT_LAYER& t) { return t.Shadow == 1 && t.ShadowOffset == -4; }},
      {"stroke",
       [](TextStylePresenter& s) {
         s.TEXTStrokeClick(true);
         s.bsSkinSpinEdit2Change(3);
         s.CheckBox2Click(true);
       },
       [](const TMyTEXT_LAYER& t) { return t.Stroke == 1 && t.StrokeWidth == 3 && t.StrokeFill == 1; }},
      {"arc",
       [](TextStylePresenter& s) {
         s.TEXT3DClick(true);
         // The negative start angle -90 is stored as 270 in the state. The control itself keeps
         // -90, as the last test shows.
         s.circle_box1Change(150, 80, -90, 90);
       },
       [](const TMyTEXT_LAYER& t) {
         return t.ArcText == 1 && t.ArcRadiusX == 150 && t.ArcRadiusY == 80 && t.ArcStart == 270 &&
                t.ArcEnd == 90;
       }},
      {"text colour", [](TextStylePresenter& s) { s.Shape12MouseUp(false); },
       [](const TMyTEXT_LAYER& t) { return t.TextColor == 0x123456; }},
      {"shadow colour",
       [](TextStylePresenter& s) {
         // Each colour case first turns on the effect it colours, then picks with the left button.
         s.CheckBox14Click(true);
         s.Shape43MouseUp(false);
       },
       [](const TMyTEXT_LAYER& t) { return t.ShadowColor == 0x123456; }},
      {"stroke colour",
       [](TextStylePresenter& s) {
         s.TEXTStrokeClick(true);
         s.CheckBox2Click(true);
         s.Shape1MouseUp(false);
       },
       [](const TMyTEXT_LAYER& t) { return t.StrokeColor == 0x123456; }},
  };
  // A colour picker that always answers the same colour.
  struct Picker : TextStyleView {
    TextStyleControls shown;
    int closes = 0;
    void ShowStyleControls(const TextStyleControls& c) override { shown = c; }
    // Every pick answers 0x123456, so each colour case can check for that value.
    std::optional<RgbColor> ChooseColor(RgbColor) override { return RgbColor{0x123456}; }
    void CloseDialog() override { ++closes; }
  };
  for (const StyleCase& c : cases) {
    EditorRig rig;
    rig.Open();
    TTextLayer* t = rig.AddText(QStringLiteral("styled"));
    // Two lines of different lengths, so that alignment and line spacing show.
    const QStringList lines{QStringLiteral("styled text"), QStringLiteral("x")};
    rig.editor.Memo1Change(lines);
    // Automatic size is on so that Cancel must also restore FontRatio and SpacingRatio, which a
    // size change would alter.
    rig.editor.AutoSizeCheckClick(true);
    // Merging is closed before the baseline is read, so the setup edits are already counted in
    // steps.
    rig.edits.CloseMerging();
    Picker picker;
    TextStylePresenter& style = rig.editor.Style();
    style.SetView(&picker);
    const QByteArray before = rig.ProjectBytes();
    const TextStyleControls controlsBefore = style.Controls();
    const int steps = rig.edits.Stack()->count();
    // The frame is captured after activation, and the view is cleared so the ShowFrame count
    // covers only the change.
    style.FormActivate();
    const QImage frameBefore = rig.view.frame;
    rig.view.Clear();
    c.change(style);
    EXPECT_TRUE(c.applied(t->State)) << c.name;
    EXPECT_GE(rig.view.Count("ShowFrame"), 1) << c.name << ": the display follows each change";
    EXPECT_NE(rig.view.frame, frameBefore) << c.name;
    EXPECT_NE(style.Controls(), controlsBefore) << c.name;
    // Cancel must close the dialog once and push the saved controls back to the view.
    style.CancelClick();
    EXPECT_EQ(picker.closes, 1) << c.name;
    EXPECT_EQ(style.Controls(), controlsBefore) << c.name;
    EXPECT_EQ(picker.shown, controlsBefore) << c.name;
    EXPECT_EQ(t->Lines, lines) << c.name;
    EXPECT_EQ(rig.view.text.Lines, lines) << c.name;
    // Everything is back, also the ratios of automatic size; and nothing is left to undo.
    EXPECT_EQ(rig.ProjectBytes(), before) << c.name;
    EXPECT_EQ(rig.edits.Stack()->count(), steps) << c.name;
    EXPECT_EQ(rig.view.frame, frameBefore) << c.name;
  }
}

// Several changes made between activation and OK become a single undo step named "Text Style", and
// one Undo restores the exact project bytes.
TEST(TextStyle, OkKeepsEverythingAsOneUndoStep) {
  EditorRig rig;
  rig.Open();
  TTextLayer* t = rig.AddText(QStringLiteral("ok"));
  TextStylePresenter& style = rig.editor.Style();
  const QByteArray before = rig.ProjectBytes();
  const int steps = rig.edits.Stack()->count();
  style.FormActivate();
  style.checkbox16Click(true);
  style.fontsizeBoxChange(QStringLiteral("30"));
  style.SpeedButton8Click();
  style.ADD_TEXT_BUTTONClick();
  EXPECT_EQ(t->State.Bold, 1);
  EXPECT_EQ(t->State.FontSize, 30);
  EXPECT_EQ(t->Lines, QStringList{QStringLiteral("ok\u00A9")});
  EXPECT_EQ(rig.edits.Stack()->count(), steps + 1);
  EXPECT_EQ(rig.edits.Stack()->undoText(), QStringLiteral("Text Style"));
  rig.editor.Undo();
  EXPECT_EQ(rig.ProjectBytes(), before);
  EXPECT_EQ(t->State.Bold, 0);
}

TEST(TextStyle, StrokeAndArcExcludeEachOther) {
  EditorRig rig;
  rig.Open();
  TTextLayer* t = rig.AddText(QStringLiteral("x"));
  TextStylePresenter& style = rig.editor.Style();
  style.FormActivate();
  // Arc text and stroke cannot both be on. Turning either one on clears the other, both in the
  // layer state and in the dialog controls.
  style.TEXT3DClick(true);
  EXPECT_EQ(t->State.ArcText, 1);
  style.TEXTStrokeClick(true);
  EXPECT_EQ(t->State.Stroke, 1);
  EXPECT_EQ(t->State.ArcText, 0);
  EXPECT_FALSE(style.Controls().ArcText);
  style.TEXT3DClick(true);
  EXPECT_EQ(t->State.ArcText, 1);
  EXPECT_EQ(t->State.Stroke, 0);
  EXPECT_FALSE(style.Controls().Stroke);
  // OK closes the dialog, keeping the last change.
  style.ADD_TEXT_BUTTONClick();
}

TEST(TextStyle, SymbolsGoAtTheEndOfTheText) {
  EditorRig rig;
  rig.Open();
  TTextLayer* t = rig.AddText(QStringLiteral("a"));
  rig.editor.Memo1Change(QStringList{QStringLiteral("first"), QStringLiteral("last")});
  TextStylePresenter& style = rig.editor.Style();
  style.FormActivate();
  style.SpeedButton8Click();
  style.SpeedButton1Click();
  style.SpeedButton2Click();
  EXPECT_EQ(t->Lines, (QStringList{QStringLiteral("first"), QStringLiteral("last\u00A9\u00AE\u2122")}));
  EXPECT_EQ(rig.view.text.Lines, t->Lines);
  // Cancel takes them back out, in the box and in the layer.
  style.CancelClick();
  EXPECT_EQ(t->Lines, (QStringList{QStringLiteral("first"), QStringLiteral("last")}));
  EXPECT_EQ(rig.view.text.Lines, t->Lines);
}

// With no text layer in the project, the dialog's changes have no layer to go into.
TEST(TextStyle, WithoutATextLayerOnlyTheControlsChange) {
  EditorRig rig;
  rig.Open();
  struct Picker : TextStyleView {
    void ShowStyleControls(const TextStyleControls&) override {}
    std::optional<RgbColor> ChooseColor(RgbColor) override { return RgbColor{0x00FF00}; }
    void CloseDialog() override {}
  } picker;
  TextStylePresenter& style = rig.editor.Style();
  style.SetView(&picker);
  style.FormActivate();
  rig.view.Clear();
  // The left button picks the colour, which only reaches the controls.
  style.Shape12MouseUp(false);
  EXPECT_EQ(style.Controls().TextColor, 0x00FF00);
  EXPECT_EQ(rig.view.Count("ShowFrame"), 1);  // redrawn all the same
  style.Shape12MouseUp(true);                 // the right button opens nothing
  style.checkbox16Click(true);
  EXPECT_TRUE(style.Controls().Bold);
  // Without a text layer Cancel only closes: the controls keep the choices, and the next new
  // layer takes the colour from them (but never bold).
  style.CancelClick();
  EXPECT_EQ(style.Controls().TextColor, 0x00FF00);
  rig.editor.ADD_TEXT_BUTTONClick();
  EXPECT_EQ(dynamic_cast<TTextLayer*>(rig.Layer(0))->State.TextColor, 0x00FF00);
  EXPECT_EQ(dynamic_cast<TTextLayer*>(rig.Layer(0))->State.Bold, 0);
}

// Bold and an arc start of -90 are applied to layer "a". Adding "b" loads b's plain controls.
// Selecting row 1, the older layer "a", loads a's values back into the dialog.
TEST(TextStyle, SelectingATextLayerLoadsTheDialog) {
  EditorRig rig;
  rig.Open();
  TTextLayer* a = rig.AddText(QStringLiteral("a"));
  TextStylePresenter& style = rig.editor.Style();
  style.FormActivate();
  style.checkbox16Click(true);
  style.circle_box1Change(100, 100, -90, 359);
  style.ADD_TEXT_BUTTONClick();
  rig.AddText(QStringLiteral("b"));
  EXPECT_FALSE(style.Controls().Bold);
  EXPECT_EQ(style.Controls().ArcStartBox, 0);
  // The newer layer "b" is at row 0, so row 1 is "a".
  rig.editor.SelectRow(1);
  EXPECT_EQ(rig.editor.EditedText(), a);
  EXPECT_TRUE(style.Controls().Bold);
  EXPECT_EQ(style.Controls().ArcStartBox, -90);
}

}  // namespace
