// The text editor window driven by mouse and keys: typing and adding, the time line, dragging
// on the display, the knobs, the layer panel, the style dialog with its live changes and
// Cancel, and Undo/Redo from the keyboard.

#include "editors/ui/WindowTestSupport.h"

#include "editors/EditorMath.h"
#include "editors/EditorTestSupport.h"
#include "editors/ui/FrameDisplay.h"
#include "editors/ui/LayerPanel.h"
#include "editors/ui/TextStyleDialog.h"
#include "editors/ui/TimeLineWidget.h"
#include "editors/ui/ValueSlider.h"
#include "layers/TextLayer.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include "app/ui/widgets/TGlyphButton.h"

#include <gtest/gtest.h>

namespace {

// Returns null when layer i is not a text layer, so callers assert on the result before using it.
TTextLayer* TextAt(WindowRig& r, int i) {
  return dynamic_cast<TTextLayer*>(r.project.Layers.At(i));
}

// Presses Add and types the new layer's text into the box (typing changes the selected layer).
TTextLayer* AddByTyping(WindowRig& r, const QString& text) {
  // The new layer is read back from index 0, where each added layer lands in these tests;
  // selectAll first makes the typed text replace the box's whole content, such as the default "NEW
  // TEXT WATERMARK", instead of adding to it.
  QTest::mouseClick(r.window->ADD_TEXT_BUTTON, Qt::LeftButton);
  r.window->Memo1->selectAll();
  QTest::keyClicks(r.window->Memo1, text);
  return TextAt(r, 0);
}

// The pointer first moves to the start so hover state such as the cursor is set before the press,
// and the midpoint move gives the widget motion between press and release. The modifiers go to
// both press and release; for example, Shift makes a marker drag copy the marker.
void Drag(QWidget* w, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
  QTest::mouseMove(w, from);
  QTest::mousePress(w, Qt::LeftButton, mods, from);
  const QPoint mid = (from + to) / 2;
  QTest::mouseMove(w, mid);
  QTest::mouseMove(w, to);
  QTest::mouseRelease(w, Qt::LeftButton, mods, to);
}

// A fresh window opens on the 320x240 test clip, whose length label reads four seconds, with no
// layer panel until a layer exists.
TEST(TextEditorWindow, OpensOnTheClipAndAddsTypedText) {
  WindowRig r;
  r.Show();
  EXPECT_EQ(r.window->windowTitle(), QStringLiteral("Text Watermark"));
  EXPECT_EQ(r.c->Display->FrameSize(), QSize(320, 240));
  EXPECT_EQ(r.c->Label12->text(), QStringLiteral("00:00:04"));
  EXPECT_FALSE(r.c->Panel->isVisible());
  EXPECT_EQ(r.window->Memo1->toPlainText(), QStringLiteral("NEW TEXT WATERMARK"));
  TTextLayer* t = AddByTyping(r, QStringLiteral("Hello"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Lines, QStringList{QStringLiteral("Hello")});
  EXPECT_TRUE(r.c->Panel->isVisible());
  EXPECT_EQ(r.c->Panel->List()->currentIndex().row(), 0);
  // Typing now changes the layer's text, and its row follows.
  QTest::keyClick(r.window->Memo1, Qt::Key_End);
  QTest::keyClick(r.window->Memo1, Qt::Key_Return);
  QTest::keyClicks(r.window->Memo1, QStringLiteral("World"));
  EXPECT_EQ(t->Lines, (QStringList{QStringLiteral("Hello"), QStringLiteral("World")}));
  EXPECT_EQ(r.c->Panel->List()->model()->index(0, 0).data().toString(), QStringLiteral("Text: Hello World"));
  // The position boxes write the layer.
  r.c->PosX->setValue(33);
  EXPECT_EQ(t->State.PosX, 33);
}

TEST(TextEditorWindow, TheTimeLineByMouse) {
  WindowRig r;
  r.Show();
  TTextLayer* t = AddByTyping(r, QStringLiteral("keys"));
  TimeLineWidget* tl = r.c->TimeLine;
  // The time line's width follows the clip's duration at the seconds scale.
  EXPECT_EQ(tl->width(), TimeLineWidth(EditorTestClipDurationUs(), TimeScale::Seconds));
  QTest::mouseMove(tl, QPoint(60, 70));
  QTest::mouseClick(tl, Qt::LeftButton, {}, QPoint(60, 70));
  // The play-head takes the clicked x; x 60 reads one second.
  EXPECT_EQ(r.state.PlayheadX, 60);
  EXPECT_EQ(r.c->Label10->text(), QStringLiteral("00:00:01"));
  EXPECT_TRUE(r.c->ADD_KEY->isEnabled());
  QTest::mouseClick(r.c->ADD_KEY, Qt::LeftButton);
  EXPECT_EQ(KeyCount(*t), 1);
  // Add is disabled once a key sits at the play-head, and Delete becomes available.
  EXPECT_FALSE(r.c->ADD_KEY->isEnabled());
  EXPECT_TRUE(r.c->DEL_KEY->isEnabled());
  // Drag the play-head by its grip, then a marker with Shift to copy it.
  Drag(tl, QPoint(60, 5), QPoint(110, 5));
  EXPECT_EQ(r.state.PlayheadX, 110);
  EXPECT_TRUE(r.c->ADD_KEY->isEnabled());
  Drag(tl, QPoint(60, 46), QPoint(90, 46), Qt::ShiftModifier);
  ASSERT_EQ(KeyCount(*t), 2);
  EXPECT_EQ(KeyTimeOf(*t, 0), 50 * kUsPerTick);
  EXPECT_EQ(KeyTimeOf(*t, 1), 80 * kUsPerTick);
  EXPECT_EQ(r.state.PlayheadX, 90);
  // The previous key button goes back onto the first marker.
  QTest::mouseClick(r.c->PRV_KEY, Qt::LeftButton);
  EXPECT_EQ(r.state.PlayheadX, 60);
  QTest::mouseClick(r.c->DEL_KEY, Qt::LeftButton);
  EXPECT_EQ(KeyCount(*t), 1);
  // The scale switch.
  QTest::mouseClick(r.c->SEC_button, Qt::LeftButton);
  EXPECT_EQ(r.state.Scale, TimeScale::Minutes);
  EXPECT_TRUE(r.c->Min_BUTTON->isVisible());
  EXPECT_FALSE(r.c->SEC_button->isVisible());
}

TEST(TextEditorWindow, DraggingTheTextOnTheDisplay) {
  WindowRig r;
  r.Show();
  TTextLayer* t = AddByTyping(r, QStringLiteral("DRAG ME"));
  r.c->PosX->setValue(25);
  r.c->PosY->setValue(50);
  // The drag starts at the centre of the text's drawn rectangle in frame pixels and moves 32 by 24
  // frame pixels, a tenth of the 320x240 frame.
  const PixelRect d = t->State.DrawRect;
  const QPointF from((d.Left + d.Right) / 2, (d.Top + d.Bottom) / 2);
  const QPoint a = r.DisplayPoint(from);
  const QPoint b = r.DisplayPoint(from + QPointF(32, 24));
  Drag(r.c->Display, a, b);
  // The layer moved by the frame pixels between the two points.
  const QPointF fa = AreaToFrame(a, QSize(320, 240), r.c->Display->size());
  const QPointF fb = AreaToFrame(b, QSize(320, 240), r.c->Display->size());
  EXPECT_NEAR(t->State.PosX, 25 + (std::lround(fb.x()) - std::lround(fa.x())) / 3.2, 1e-9);
  EXPECT_NEAR(t->State.PosY, 50 + (std::lround(fb.y()) - std::lround(fa.y())) / 2.4, 1e-9);
  // The box may hold a rounded value, so it only has to come within 0.006 of the layer.
  EXPECT_NEAR(r.c->PosX->value(), t->State.PosX, 0.006);
  // Ctrl+Z puts it back, Ctrl+Shift+Z moves it again.
  QTest::keyClick(r.window, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(t->State.PosX, 25);
  QTest::keyClick(r.window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_NE(t->State.PosX, 25);
  EXPECT_TRUE(r.c->UndoButton->isEnabled());
  // The undo button undoes the same step as Ctrl+Z.
  QTest::mouseClick(r.c->UndoButton, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(t->State.PosX, 25);
}

TEST(TextEditorWindow, KnobsByMouseAndKeys) {
  WindowRig r;
  r.Show();
  TTextLayer* t = AddByTyping(r, QStringLiteral("knob"));
  ValueSlider* opacity = r.c->Opacity_JD;
  const QPoint k = opacity->KnobRect().center();
  Drag(opacity, k, k - QPoint(80, 0));
  // An 80 pixel drag left leaves the knob at 631, opacity 128, and the label reads 50.
  EXPECT_EQ(opacity->KnobLeft(), 631);
  EXPECT_EQ(t->State.Opacity, 128);
  EXPECT_EQ(r.c->Label5->text(), QStringLiteral("50"));
  opacity->setFocus();
  // One Left key moves the knob one pixel, and the opacity follows the knob's new place.
  QTest::keyClick(opacity, Qt::Key_Left);
  EXPECT_EQ(opacity->KnobLeft(), 630);
  EXPECT_EQ(t->State.Opacity, OpacityFromKnob(630));
  ValueSlider* rotate = r.c->Rotate_JD;
  // With ROTATE_X at 2, a 40 pixel drag right gives an angle of 90 and a stored Rotation of 180.
  r.c->ROTATE_X->setValue(2);
  const QPoint rk = rotate->KnobRect().center();
  Drag(rotate, rk, rk + QPoint(40, 0));
  EXPECT_EQ(t->State.RotateAngle, 90);
  EXPECT_EQ(t->State.Rotation, 180);
  EXPECT_EQ(r.c->Label6->text(), QStringLiteral("90"));
  // Pressing beside the knob does nothing.
  Drag(rotate, QPoint(rotate->width() - 3, 5), QPoint(5, 5));
  EXPECT_EQ(t->State.RotateAngle, 90);
}

TEST(TextEditorWindow, TheLayerPanelByMouse) {
  WindowRig r;
  r.Show();
  TTextLayer* a = AddByTyping(r, QStringLiteral("A"));
  TTextLayer* b = AddByTyping(r, QStringLiteral("B"));
  LayerListView* list = r.c->Panel->List();
  // New layers go on top, so row 1 holds A; 20 pixels into the row lands on its eye.
  const QRect row1 = list->visualRect(list->model()->index(1, 0));
  // The eye of row 1 hides A and selects its row.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row1.topLeft() + QPoint(20, 20));
  EXPECT_EQ(a->Visible, 0);
  EXPECT_EQ(r.state.SelLayer, 1);
  EXPECT_EQ(r.window->Memo1->toPlainText(), QStringLiteral("A"));
  // Keys move the selection.
  list->setFocus();
  // Up moves the selection to row 0, B, and the text box loads B's text.
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(r.state.SelLayer, 0);
  EXPECT_EQ(r.window->Memo1->toPlainText(), QStringLiteral("B"));
  // Down moves the selected B below A, and the current row follows it.
  QTest::mouseClick(r.c->Panel->DownButton(), Qt::LeftButton);
  EXPECT_EQ(r.project.Layers.IndexOf(b), 1);
  EXPECT_EQ(list->currentIndex().row(), 1);
  QTest::mouseClick(r.c->Panel->LockOff(), Qt::LeftButton);
  EXPECT_TRUE(r.c->Panel->LockOn()->isVisible());
  EXPECT_FALSE(r.c->Panel->LockOff()->isVisible());
  EXPECT_TRUE(r.Presenter().FreezeOthers());
  // Delete removes the selected B; a second Delete removes A and hides the empty panel.
  QTest::mouseClick(r.c->Panel->DeleteButton(), Qt::LeftButton);
  EXPECT_EQ(r.project.Layers.Count(), 1);
  EXPECT_EQ(r.project.Layers.At(0), a);
  QTest::mouseClick(r.c->Panel->DeleteButton(), Qt::LeftButton);
  EXPECT_TRUE(r.project.Layers.IsEmpty());
  EXPECT_FALSE(r.c->Panel->isVisible());
  // Both deletions come back, in their places.
  QTest::keyClick(r.window, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(r.window, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(r.project.Layers.IndexOf(a), 0);
  EXPECT_EQ(r.project.Layers.IndexOf(b), 1);
  EXPECT_TRUE(r.c->Panel->isVisible());
}

TEST(TextEditorWindow, TheStyleDialogChangesLiveAndCancelPutsBack) {
  WindowRig r;
  r.Show();
  TTextLayer* t = AddByTyping(r, QStringLiteral("Style"));
  // The project's bytes before the dialog, compared after Cancel and after the final undo.
  const QByteArray before = r.ProjectBytes();
  r.Presenter().Style();
  TextStyleDialog* dialog = r.window->StyleDialog();
  // The picker returns blue at once, so a click on the colour swatch needs no real colour dialog.
  dialog->ColorPicker = [](RgbColor) { return std::optional<RgbColor>(0x0000FF); };
  QImage live;
  bool boldLive = false, colourLive = false, sizeLive = false;
  // Registered before the click that opens the dialog. The flags keep what was seen while it was
  // open, because Cancel puts the values back before the opening click returns.
  WhenModalOpens([&](QWidget* modal) {
    EXPECT_EQ(modal, dialog);
    const QImage start = r.c->Display->Shown();
    QTest::mouseClick(dialog->checkbox16, Qt::LeftButton);
    boldLive = t->State.Bold == 1;
    QTest::mouseClick(dialog->Shape12, Qt::LeftButton);
    colourLive = t->State.TextColor == 0x0000FF;
    dialog->fontsizeBox->lineEdit()->selectAll();
    // Typing "4x0" yields 40.
    QTest::keyClicks(dialog->fontsizeBox->lineEdit(), QStringLiteral("4x0"));  // the x is discarded
    sizeLive = t->State.FontSize == 40;
    live = r.c->Display->Shown();
    EXPECT_NE(live, start);
    QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
  });
  QTest::mouseClick(r.window->Font_Button, Qt::LeftButton);
  EXPECT_TRUE(boldLive);
  EXPECT_TRUE(colourLive);
  EXPECT_TRUE(sizeLive);
  EXPECT_FALSE(dialog->isVisible());
  // Cancel restores bold off, size 18 and red, resets the dialog's own controls, and leaves the
  // project byte for byte as before.
  EXPECT_EQ(t->State.Bold, 0);
  EXPECT_EQ(t->State.FontSize, 18);
  EXPECT_EQ(t->State.TextColor, kColorRed);
  EXPECT_FALSE(dialog->checkbox16->isChecked());
  EXPECT_EQ(dialog->fontsizeBox->currentText(), QStringLiteral("18"));
  EXPECT_EQ(ProjectDiff(r.ProjectBytes(), before), "");
  // Esc is Cancel too; OK keeps the change.
  WhenModalOpens([&](QWidget*) {
    QTest::mouseClick(dialog->checkbox16, Qt::LeftButton);
    // Esc cancels, so the bold click is dropped.
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  QTest::mouseClick(r.window->Font_Button, Qt::LeftButton);
  EXPECT_EQ(t->State.Bold, 0);
  WhenModalOpens([&](QWidget*) {
    QTest::mouseClick(dialog->checkbox16, Qt::LeftButton);
    QTest::mouseClick(dialog->SpeedButton8, Qt::LeftButton);
    QTest::mouseClick(dialog->ADD_TEXT_BUTTON, Qt::LeftButton);
  });
  QTest::mouseClick(r.window->Font_Button, Qt::LeftButton);
  EXPECT_EQ(t->State.Bold, 1);
  EXPECT_EQ(t->Lines, QStringList{QStringLiteral("Style\u00A9")});
  EXPECT_EQ(r.window->Memo1->toPlainText(), QStringLiteral("Style\u00A9"));
  // The whole dialog session is one step, undone by Ctrl+Z even in the text box, which has no
  // undo of its own.
  r.window->Memo1->setFocus();
  // A single Ctrl+Z takes back both bold and the appended sign.
  QTest::keyClick(r.window->Memo1, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(ProjectDiff(r.ProjectBytes(), before), "");
}

TEST(TextEditorWindow, ScreenReadersSeeThePaintedControls) {
  WindowRig r;
  r.Show();
  AddByTyping(r, QStringLiteral("spoken"));
  QAccessibleInterface* opacity = QAccessible::queryAccessibleInterface(r.c->Opacity_JD);
  ASSERT_NE(opacity, nullptr);
  EXPECT_EQ(opacity->role(), QAccessible::Slider);
  EXPECT_EQ(opacity->text(QAccessible::Name), QStringLiteral("Opacity"));
  ASSERT_NE(opacity->valueInterface(), nullptr);
  // The slider reports the layer's starting opacity value, 160.
  EXPECT_EQ(opacity->valueInterface()->currentValue().toInt(), 160);
  QAccessibleInterface* line = QAccessible::queryAccessibleInterface(r.c->TimeLine);
  EXPECT_EQ(line->role(), QAccessible::Slider);
  QTest::mouseClick(r.c->TimeLine, Qt::LeftButton, {}, QPoint(60, 70));
  // At x 60 the time line reports tick 50, the same tick as a key placed there.
  EXPECT_EQ(line->valueInterface()->currentValue().toInt(), 50);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(r.c->Display)->role(), QAccessible::Graphic);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(r.c->ADD_KEY)->text(QAccessible::Name),
            QStringLiteral("Add key"));
  // The layer rows carry their descriptions.
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(r.c->Panel->List());
  ASSERT_NE(list, nullptr);
  bool found = false;
  // Every row is searched, since the row holding the layer is not assumed.
  for (int i = 0; i < list->childCount(); ++i)
    found |= list->child(i)->text(QAccessible::Name) == QStringLiteral("Text: spoken");
  EXPECT_TRUE(found);
}

TEST(TextEditorWindow, ScrollingAndTileControls) {
  WindowRig r;
  r.Show();
  TTextLayer* t = AddByTyping(r, QStringLiteral("scroll"));
  // Ticking Scrolling opens a modal box, and Return answers it so the click can return.
  WhenModalOpens([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
  // A check box takes clicks only on its box and caption, so each click lands six pixels in, on
  // the box.
  QTest::mouseClick(r.window->CheckBox14, Qt::LeftButton, {}, QPoint(6, r.window->CheckBox14->height() / 2));
  EXPECT_EQ(t->State.Scrolling, 1);
  r.window->SCROLL_HVBox->setCurrentIndex(1);
  EXPECT_EQ(t->State.ScrollDir, 1);
  // Check boxes take clicks on their box and caption only: click near the box.
  QTest::mouseClick(r.window->checkbox2, Qt::LeftButton, {}, QPoint(6, r.window->checkbox2->height() / 2));
  EXPECT_EQ(t->State.FadeStart, 1);
  r.window->TITLE_box->setCurrentIndex(1);
  EXPECT_EQ(t->State.TileMode, 1);
  QTest::mouseClick(r.window->AutoSizeCheck, Qt::LeftButton, {},
                    QPoint(6, r.window->AutoSizeCheck->height() / 2));
  EXPECT_EQ(t->State.AutoSize, 1);
  // A placement button sets the position, and the position box shows the same value.
  QTest::mouseClick(r.window->Placement[8], Qt::LeftButton);
  EXPECT_EQ(t->State.PosX, r.c->PosX->value());
}

}  // namespace
