// The picture editor and the image library windows driven by mouse and keys: choosing a picture
// in the library and adding it, the size knobs with their lock, automatic size, the grid, tile,
// blend mode, Undo/Redo from the keyboard; in the library adding a picture of one's own through
// the open dialog, deleting it, and the animated thumbnail moving.

#include "editors/ui/WindowTestSupport.h"

#include "app/core/ProgramPaths.h"
#include "editors/ImageTestSupport.h"
#include "editors/ui/FrameDisplay.h"
#include "editors/ui/ImageEditorWindow.h"
#include "editors/ui/ImageLibraryWindow.h"
#include "editors/ui/LayerPanel.h"
#include "editors/ui/ValueSlider.h"
#include "layers/ImageLayer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include "app/ui/widgets/TGlyphButton.h"

#include <gtest/gtest.h>

namespace {

// The knob is dragged horizontally from its centre by dx pixels; a negative dx drags it left.
void DragKnob(ValueSlider* s, int dx) {
  const QPoint k = s->KnobRect().center();
  DragMouse(s, k, k + QPoint(dx, 0));
}

// Clicks the middle of picture i of the library's strip.
void ClickCell(ImageLibraryWindow* library, int i) {
  // The click lands at 33,37 from the cell's left edge, the same point the other library tests
  // click.
  QTest::mouseClick(library->paintbox1, Qt::LeftButton, {}, QPoint(LibraryCellX(i) + 33, 37));
}

TEST(ImageEditorWindow, ChoosesAPictureInTheLibraryAndAddsIt) {
  ImageWindowRig r;
  const QString protection = r.Category(0);
  WritePicture(protection + "a red.png", QSize(60, 40), Qt::red);
  WritePicture(protection + "b blue.png", QSize(40, 60), Qt::blue);
  r.Show();
  EXPECT_EQ(r.window->windowTitle(), QStringLiteral("Image Watermark"));
  EXPECT_EQ(r.window->Effect_box->count(), 9);
  EXPECT_EQ(r.window->Effect_box->currentText(), QStringLiteral("Normal"));
  EXPECT_TRUE(r.window->SIZE_LOCK->isChecked());
  EXPECT_FALSE(r.window->KEEPLOOP->isEnabled());
  EXPECT_EQ(r.window->Label15->text(), QStringLiteral("100"));
  EXPECT_FALSE(r.c->Panel->isVisible());

  // This flag records that the modal answered was the library window itself, not some other
  // dialog.
  bool libraryShown = false;
  // The answer is registered before the click because the click runs the library's modal loop and
  // returns only after it closes; the answer runs inside that loop.
  WhenModalOpens([&](QWidget* dialog) {
    libraryShown = dialog == r.library;
    EXPECT_EQ(r.library->windowTitle(), QStringLiteral("Browse"));
    // The disabled category button marks the category currently shown.
    EXPECT_FALSE(r.library->CategoryButtons[0]->isEnabled()) << "opens on the first category";
    EXPECT_TRUE(WaitForThumbnails(r.library->Presenter()));
    ClickCell(r.library, 1);
    QTest::mouseClick(r.library->ok_BUTTON, Qt::LeftButton);
  });
  QTest::mouseClick(r.window->GlyphButton10, Qt::LeftButton);
  EXPECT_TRUE(libraryShown);
  EXPECT_FALSE(r.library->isVisible());
  // Cell 1 holds "b blue.png" here, and OK stores its full path in the state.
  EXPECT_EQ(r.state.ChosenPicturePath, protection + "b blue.png");
  // The thumbnail shows the tall blue picture in the middle of the white box.
  const QImage thumb = r.window->PaintBox1->Picture();
  // Masking with 0xFFFFFF drops alpha, so only the colour is compared.
  EXPECT_EQ(thumb.pixel(60, 60) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(thumb.pixel(10, 60) & 0xFFFFFF, 0xFFFFFFu);

  QTest::mouseClick(r.window->ADD_TEXT_BUTTON, Qt::LeftButton);
  auto* layer = dynamic_cast<TImageLayer*>(r.project.Layers.At(0));
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->FileName, protection + "b blue.png");
  EXPECT_TRUE(r.c->Panel->isVisible());
  EXPECT_EQ(r.c->Panel->List()->model()->index(0, 0).data().toString(),
            QStringLiteral("Picture: b blue.png"));
  // The picture is on the display where the position boxes say.
  const QImage shown = r.c->Display->Shown();
  // Shown() is indexed from the fit rectangle's corner, so the widget point is shifted back by
  // fit.topLeft() before reading the pixel.
  const QPoint at = r.DisplayPoint(QPointF(layer->State.DrawRect.Left + 20, layer->State.DrawRect.Top + 30));
  const QRect fit = FitRect(r.c->Display->FrameSize(), r.c->Display->size());
  EXPECT_GT(qBlue(shown.pixel(at - fit.topLeft())), 200);
  EXPECT_EQ(r.c->PosX->value(), layer->State.PosX);

  // A double click on the thumbnail opens the library again; Cancel there still applies the
  // picture chosen last (here to the same layer: nothing changes).
  WhenModalOpens([&](QWidget*) { QTest::mouseClick(r.library->cancel_button, Qt::LeftButton); });
  QTest::mouseDClick(r.window->PaintBox1, Qt::LeftButton);
  EXPECT_EQ(layer->FileName, protection + "b blue.png");
}

TEST(ImageEditorWindow, TheControlsByMouseAndUndoByKeys) {
  ImageWindowRig r;
  r.Show();
  // Setting ChosenPicturePath directly bypasses the library, and the picture lives in the rig's
  // own folder.
  r.state.ChosenPicturePath = WritePicture(r.dir.file(QStringLiteral("p.png")), QSize(80, 60), Qt::red);
  QTest::mouseClick(r.window->ADD_TEXT_BUTTON, Qt::LeftButton);
  auto* layer = dynamic_cast<TImageLayer*>(r.project.Layers.At(0));
  ASSERT_NE(layer, nullptr);
  ImageEditorWindow* w = r.window;

  // The lock is down: one knob moves both.
  DragKnob(w->WIDTH_JD, -10);
  // Both knobs landing at the same position and percentage shows that the lock moved the height
  // knob with the width knob.
  EXPECT_EQ(w->WIDTH_JD->KnobLeft(), 680);
  EXPECT_EQ(w->HEIGHT_JD->KnobLeft(), 680);
  EXPECT_EQ(w->Label15->text(), QStringLiteral("52"));
  EXPECT_EQ(w->Label18->text(), QStringLiteral("52"));
  EXPECT_EQ(layer->State.WidthPct, 52);
  EXPECT_EQ(layer->State.HeightPct, 52);
  // Unlocking lets the next drag change the height alone.
  QTest::mouseClick(w->SIZE_LOCK, Qt::LeftButton);
  EXPECT_FALSE(w->SIZE_LOCK->isChecked());
  DragKnob(w->HEIGHT_JD, 20);
  EXPECT_EQ(layer->State.WidthPct, 52);
  EXPECT_EQ(layer->State.HeightPct, 148);
  EXPECT_EQ(layer->State.DrawHeight, RoundEvenInt((148 * 48 / 100.0 + 148) / 100 * 60));

  // Automatic size disables the height knob and takes the ratio of the picture as drawn.
  QTest::mouseClick(w->AutoSizeCheck, Qt::LeftButton, {}, QPoint(6, w->AutoSizeCheck->height() / 2));
  EXPECT_EQ(layer->State.AutoSize, 1);
  EXPECT_FALSE(w->HEIGHT_JD->isEnabled());
  EXPECT_DOUBLE_EQ(layer->State.SizeRatio, 42.0 / 320);

  // The grid's bottom right puts the picture into the corner (the position is a whole percentage,
  // so within a pixel of it).
  QTest::mouseClick(w->Grid[8], Qt::LeftButton);
  EXPECT_NEAR(layer->State.DrawRect.Right, 320, 1);
  EXPECT_NEAR(layer->State.DrawRect.Bottom, 240, 1);
  EXPECT_EQ(r.c->PosX->value(), layer->State.PosX);

  // Tile, blend mode: the lists by keyboard.
  w->TITLE_box->setFocus();
  QTest::keyClick(w->TITLE_box, Qt::Key_Down);
  EXPECT_EQ(layer->State.TileMode, 1);
  DragKnob(w->TITLE_JD, 36);
  EXPECT_EQ(layer->State.TileGap, 50);
  EXPECT_EQ(w->Label9->text(), QStringLiteral("50"));
  w->Effect_box->setFocus();
  // Three Down presses move the list from Normal at index 0 to Multiply at index 3.
  for (int i = 0; i < 3; ++i) QTest::keyClick(w->Effect_box, Qt::Key_Down);
  EXPECT_EQ(layer->State.BlendMode, 3);
  EXPECT_EQ(w->Effect_box->currentText(), QStringLiteral("Multiply"));

  // Undo from the keyboard, one step at a time; Redo brings it back.
  QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(layer->State.BlendMode, 2);
  EXPECT_EQ(w->Effect_box->currentIndex(), 2);
  QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(layer->State.BlendMode, 3);
  // Nine more undos go back through the remaining edits to the layer as added, at 100 % with
  // automatic size off.
  for (int i = 0; i < 9; ++i) QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(layer->State.WidthPct, 100);
  EXPECT_EQ(layer->State.AutoSize, 0);
  EXPECT_EQ(w->Label15->text(), QStringLiteral("100"));
}

TEST(ImageEditorWindow, KeepLoopingFollowsTheChosenPicture) {
  ImageWindowRig r;
  const QString animated = r.Category(9);
  WriteAnimation(animated + "blink.gif", QSize(30, 30), {qRgb(255, 0, 0), qRgb(0, 255, 0)}, {10, 10});
  r.Show();
  WhenModalOpens([&](QWidget*) {
    QTest::mouseClick(r.library->CategoryButtons[9], Qt::LeftButton);
    EXPECT_TRUE(WaitForThumbnails(r.library->Presenter()));
    ClickCell(r.library, 0);
    // A double-click on the cell chooses the picture and closes the library without OK.
    QTest::mouseDClick(r.library->paintbox1, Qt::LeftButton, {}, QPoint(LibraryCellX(0) + 33, 37));
  });
  QTest::mouseClick(r.window->GlyphButton10, Qt::LeftButton);
  EXPECT_EQ(r.state.ChosenPicturePath, animated + "blink.gif");
  // KEEPLOOP, disabled on a fresh window, becomes enabled once the chosen picture is animated.
  EXPECT_TRUE(r.window->KEEPLOOP->isEnabled());
  QTest::mouseClick(r.window->ADD_TEXT_BUTTON, Qt::LeftButton);
  auto* layer = dynamic_cast<TImageLayer*>(r.project.Layers.At(0));
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->Animated, 1);
  // One click on the box sets the layer's KeepLoop to 0.
  QTest::mouseClick(r.window->KEEPLOOP, Qt::LeftButton, {}, QPoint(6, r.window->KEEPLOOP->height() / 2));
  EXPECT_EQ(layer->KeepLoop, 0);
}

TEST(ImageLibraryWindow, AddsAPictureOfOnesOwnAndDeletesIt) {
  ImageWindowRig r;
  WritePicture(r.Category(0) + "stamp.png", QSize(30, 30), Qt::red);
  TestDir elsewhere;
  const QString mine =
      WritePicture(elsewhere.file(QStringLiteral("Mon logo été 水印.png")), QSize(50, 20), Qt::green);
  r.Show();
  // The user category lives under the rig's root because the program folder is overridden.
  const QString user = r.root.path() + QStringLiteral("/Example/User/");
  bool added = false, deleted = false;
  WhenModalOpens([&](QWidget*) {
    ImageLibraryWindow* lib = r.library;
    // This nested answer is registered inside the library's answer. Its QFileDialog filter stops
    // the poll from taking the library, which is still modal when the timer first fires.
    WhenDialogOpens<QFileDialog>([&](QFileDialog* dialog) {
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Load Watermark."));
      dialog->selectFile(mine);
      static_cast<QDialog*>(dialog)->accept();
    });
    QTest::mouseClick(lib->browse_button, Qt::LeftButton);
    // The picture is copied as 01.png into the user folder; the original must stay where it was.
    added = QFileInfo::exists(user + "01.png");
    EXPECT_FALSE(lib->CategoryButtons[kUserCategory]->isEnabled()) << "the user's category is shown";
    EXPECT_TRUE(WaitForThumbnails(lib->Presenter()));
    EXPECT_EQ(lib->Presenter().LibraryFiles(), QStringList{user + "01.png"});
    // Deleting asks first.
    WhenDialogOpens<QMessageBox>([](QMessageBox* box) {
      EXPECT_EQ(box->windowTitle(), QStringLiteral("Tips"));
      EXPECT_EQ(box->text(), QStringLiteral("Are you sure delete the image watermark?"));
      box->button(QMessageBox::Yes)->click();
    });
    QTest::mouseClick(lib->del_button, Qt::LeftButton);
    deleted = !QFileInfo::exists(user + "01.png");
    EXPECT_TRUE(lib->Presenter().LibraryFiles().isEmpty());
    // Cancel closes the library so the outer click below returns.
    QTest::mouseClick(lib->cancel_button, Qt::LeftButton);
  });
  QTest::mouseClick(r.window->GlyphButton10, Qt::LeftButton);
  // The flags are checked after the modal loop, so an answer that never ran shows up as a failure
  // here.
  EXPECT_TRUE(added);
  EXPECT_TRUE(deleted);
  EXPECT_TRUE(QFileInfo::exists(mine));
}

TEST(ImageLibraryWindow, TheSelectedAnimatedThumbnailMoves) {
  ImageWindowRig r;
  WriteAnimation(r.Category(9) + "blink.gif", QSize(30, 30), {qRgb(255, 0, 0), qRgb(0, 0, 255)}, {10, 10});
  r.Show();
  int colours = 0;
  WhenModalOpens([&](QWidget*) {
    ImageLibraryWindow* lib = r.library;
    QTest::mouseClick(lib->CategoryButtons[9], Qt::LeftButton);
    EXPECT_TRUE(WaitForAnimation(lib->Presenter()));
    // The pixel at cell 0 is grabbed repeatedly until two different colours have been seen, or 5 s
    // pass.
    QSet<QRgb> seen;
    const bool moved = QTest::qWaitFor(
        [&] {
          seen.insert(lib->paintbox1->grab().toImage().pixel(LibraryCellX(0) + 33, 37) & 0xFFFFFF);
          return seen.size() >= 2;
        },
        5000);
    EXPECT_TRUE(moved);
    colours = static_cast<int>(seen.size());
    // The arrow keys pick, Return chooses.
    lib->paintbox1->setFocus();
    // Return chooses the selected cell; blink.gif is the only picture in category 9.
    QTest::keyClick(lib->paintbox1, Qt::Key_Return);
  });
  QTest::mouseClick(r.window->GlyphButton10, Qt::LeftButton);
  EXPECT_GE(colours, 2);
  EXPECT_EQ(r.state.ChosenPicturePath, r.Category(9) + "blink.gif");
}

// Show is not needed, as the rig builds both windows in its constructor.
TEST(ImageLibraryWindow, ScreenReadersSeeItsButtonsAndStrip) {
  ImageWindowRig r;
  ImageLibraryWindow* lib = r.library;
  for (TGlyphButton* b : lib->CategoryButtons) EXPECT_FALSE(b->SpokenName().isEmpty());
  for (TGlyphButton* b : {lib->browse_button, lib->del_button, lib->ok_BUTTON, lib->cancel_button})
    EXPECT_FALSE(b->SpokenName().isEmpty()) << b->objectName().toStdString();
  EXPECT_FALSE(lib->paintbox1->accessibleName().isEmpty());
  EXPECT_FALSE(r.window->PaintBox1->accessibleName().isEmpty());
  EXPECT_FALSE(r.window->SIZE_LOCK->accessibleName().isEmpty());
}

}  // namespace
