// Pictures of the text editor and its style dialog in a known state: the test clip with two
// text layers, one keyed; of the picture editor and the image library on the collection the
// build drew; and of the shape editor with an arrow, a filled ellipse and a closed polyline, the
// last one being drawn. They are written into the build folder; with SW_SCREENSHOTS=1 they also
// replace docs/screenshots/text_editor.png, text_style.png, image_editor.png, image_library.png
// and shape_editor.png in the source tree.

#include "editors/ui/WindowTestSupport.h"

#include "app/core/ProgramPaths.h"
#include "editors/ImageTestSupport.h"
#include "editors/ui/FrameDisplay.h"
#include "editors/ui/ImageEditorWindow.h"
#include "editors/ui/ImageLibraryWindow.h"
#include "editors/ui/TADD_SIGN_FORM.h"
#include "editors/ui/TextStyleDialog.h"
#include "editors/ui/TimeLineWidget.h"
#include "editors/ui/ValueSlider.h"
#include "layers/TextLayer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include "app/ui/widgets/TGlyphButton.h"

#include <gtest/gtest.h>

namespace {

void Save(const QImage& shot, const QString& name) {
  ASSERT_FALSE(shot.isNull());
  const QString here = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  QDir().mkpath(here);
  EXPECT_TRUE(shot.save(here + QLatin1Char('/') + name));
  if (qEnvironmentVariable("SW_SCREENSHOTS") == QLatin1String("1")) {
    const QString docs = QStringLiteral(SW_SOURCE_DIR "/docs/screenshots");
    QDir().mkpath(docs);
    EXPECT_TRUE(shot.save(docs + QLatin1Char('/') + name));
  }
}

// Counts the distinct colours of a picture region, to see that something was drawn there.
int Colours(const QImage& img, const QRect& r) {
  QSet<QRgb> seen;
  for (int y = r.top(); y <= r.bottom(); y += 2)
    for (int x = r.left(); x <= r.right(); x += 2) seen.insert(img.pixel(x, y));
  return seen.size();
}

TEST(Screenshots, TextEditorAndStyleDialog) {
  WindowRig r;
  r.Show();
  TextEditorWindow* w = r.window;
  w->Memo1->selectAll();
  QTest::keyClicks(w->Memo1, QStringLiteral("Stampwise"));
  QTest::mouseClick(w->ADD_TEXT_BUTTON, Qt::LeftButton);
  r.c->PosX->setValue(8);
  r.c->PosY->setValue(20);
  QTest::mouseClick(w->ADD_TEXT_BUTTON, Qt::LeftButton);
  w->Memo1->selectAll();
  QTest::keyClicks(w->Memo1, QStringLiteral("(c) 2024 demo"));
  r.c->PosX->setValue(50);
  r.c->PosY->setValue(90);
  QTest::mouseClick(r.c->TimeLine, Qt::LeftButton, {}, QPoint(60, 70));
  QTest::mouseClick(r.c->ADD_KEY, Qt::LeftButton);
  QTest::mouseClick(r.c->TimeLine, Qt::LeftButton, {}, QPoint(160, 70));
  QTest::mouseClick(r.c->ADD_KEY, Qt::LeftButton);
  QTest::mouseClick(r.c->TimeLine, Qt::LeftButton, {}, QPoint(110, 70));
  QApplication::processEvents();

  const QImage editor = w->grab().toImage();
  Save(editor, QStringLiteral("text_editor.png"));
  // The display and the time line carry pictures, not blank boxes.
  const QRect display(r.c->Display->mapTo(w, QPoint(0, 0)), r.c->Display->size());
  EXPECT_GT(Colours(editor, display), 50);
  const QRect line(r.c->TimeLine->mapTo(w, QPoint(0, 0)), QSize(200, 60));
  EXPECT_GT(Colours(editor, line.intersected(editor.rect())), 4);

  TextStyleDialog* dialog = w->StyleDialog();
  QImage style;
  WhenModalOpens([&](QWidget*) {
    QTest::mouseClick(dialog->checkbox16, Qt::LeftButton);
    QTest::mouseClick(dialog->CheckBox14, Qt::LeftButton, {}, QPoint(6, dialog->CheckBox14->height() / 2));
    QApplication::processEvents();
    style = dialog->grab().toImage();
    QTest::mouseClick(dialog->ADD_TEXT_BUTTON, Qt::LeftButton);
  });
  QTest::mouseClick(w->Font_Button, Qt::LeftButton);
  Save(style, QStringLiteral("text_style.png"));
  EXPECT_GT(style.width(), 250);
}

TEST(Screenshots, ImageEditorAndLibrary) {
  ImageWindowRig r(true);  // the collection the build drew
  r.Show();
  ImageEditorWindow* w = r.window;
  QImage library;
  // The library on its first category, the SAMPLE stamp picked.
  WhenModalOpens([&](QWidget*) {
    ImageLibraryWindow* lib = r.library;
    EXPECT_TRUE(WaitForThumbnails(lib->Presenter()));
    const QStringList files = lib->Presenter().LibraryFiles();
    int pick = 0;
    for (int i = 0; i < files.size(); ++i)
      if (files[i].endsWith(QStringLiteral("/sample-stamp.png"))) pick = i;
    lib->ScrollBox1->horizontalScrollBar()->setValue(LibraryCellX(pick) - 3 * kLibraryPitch);
    QTest::mouseClick(lib->paintbox1, Qt::LeftButton, {}, QPoint(LibraryCellX(pick) + 33, 37));
    QApplication::processEvents();
    library = lib->grab().toImage();
    QTest::mouseClick(lib->ok_BUTTON, Qt::LeftButton);
  });
  QTest::mouseClick(w->GlyphButton10, Qt::LeftButton);
  QTest::mouseClick(w->ADD_TEXT_BUTTON, Qt::LeftButton);
  r.c->PosX->setValue(8);
  r.c->PosY->setValue(10);
  const QPoint k = w->WIDTH_JD->KnobRect().center();
  QTest::mouseMove(w->WIDTH_JD, k);
  QTest::mousePress(w->WIDTH_JD, Qt::LeftButton, {}, k);
  QTest::mouseMove(w->WIDTH_JD, k - QPoint(11, 0));
  QTest::mouseRelease(w->WIDTH_JD, Qt::LeftButton, {}, k - QPoint(11, 0));
  // A second picture, keyed so that it moves, screened over the video.
  r.state.ChosenPicturePath = ProgramPaths::ExampleDir() + QStringLiteral("/Protection/copyright-sign.png");
  QTest::mouseClick(w->ADD_TEXT_BUTTON, Qt::LeftButton);
  w->Effect_box->setCurrentIndex(4);
  r.c->PosX->setValue(70);
  r.c->PosY->setValue(62);
  QTest::mouseClick(r.c->TimeLine, Qt::LeftButton, {}, QPoint(60, 70));
  QTest::mouseClick(r.c->ADD_KEY, Qt::LeftButton);
  QTest::mouseClick(r.c->TimeLine, Qt::LeftButton, {}, QPoint(160, 70));
  QTest::mouseClick(r.c->ADD_KEY, Qt::LeftButton);
  r.c->PosX->setValue(58);
  QTest::mouseClick(r.c->TimeLine, Qt::LeftButton, {}, QPoint(110, 70));
  QApplication::processEvents();

  const QImage editor = w->grab().toImage();
  Save(editor, QStringLiteral("image_editor.png"));
  Save(library, QStringLiteral("image_library.png"));
  const QRect display(r.c->Display->mapTo(w, QPoint(0, 0)), r.c->Display->size());
  EXPECT_GT(Colours(editor, display), 50);
  const QRect thumb(w->PaintBox1->mapTo(w, QPoint(0, 0)), w->PaintBox1->size());
  EXPECT_GT(Colours(editor, thumb), 4);
  // The strip shows pictures, not a white band.
  const QRect strip(r.library->ScrollBox1->mapTo(r.library, QPoint(0, 0)), QSize(656, 70));
  EXPECT_GT(Colours(library, strip), 20);
}

TEST(Screenshots, ShapeEditor) {
  ShapeWindowRig r;
  r.Show();
  TADD_SIGN_FORM* w = r.window;
  RgbColor answer = 0;
  w->ColorDialog1 = [&answer](RgbColor) -> std::optional<RgbColor> { return answer; };
  // A white arrow, keyed so that it moves.
  QTest::mouseClick(w->line_arrow, Qt::LeftButton);
  w->line_arrow_size->setValue(14);
  w->LINE_WIDTH->setValue(3);
  answer = 0xFFFFFF;
  QTest::mouseClick(w->DRAW_COLOR, Qt::LeftButton);
  QTest::mouseClick(w->ADD_Sign_BUTTON, Qt::LeftButton);
  r.ClickFrame({20, 215});
  r.ClickFrame({140, 150});
  r.ClickFrame({140, 150}, Qt::RightButton);
  QTest::mouseClick(r.c->TimeLine, Qt::LeftButton, {}, QPoint(60, 70));
  QTest::mouseClick(r.c->ADD_KEY, Qt::LeftButton);
  QTest::mouseClick(r.c->TimeLine, Qt::LeftButton, {}, QPoint(160, 70));
  QTest::mouseClick(r.c->ADD_KEY, Qt::LeftButton);
  DragMouse(r.c->Display, r.DisplayPoint({80, 183}), r.DisplayPoint({120, 163}));
  // A filled ellipse.
  QTest::mouseClick(w->CIR_RADIO, Qt::LeftButton);
  QTest::mouseClick(w->CIR_FILL, Qt::LeftButton);
  answer = 0xF0D020;
  QTest::mouseClick(w->CIR_FILLCOLOR, Qt::LeftButton);
  QTest::mouseClick(w->ADD_Sign_BUTTON, Qt::LeftButton);
  r.ClickFrame({200, 20});
  r.ClickFrame({300, 90});
  // A closed polyline being drawn: the border marks the drawing, the last point follows the
  // pointer. (The line colour chosen for it also goes to the selected ellipse, as the design has it.)
  QTest::mouseClick(r.c->TimeLine, Qt::LeftButton, {}, QPoint(110, 70));
  QTest::mouseClick(w->line_radio, Qt::LeftButton);
  QTest::mouseClick(w->line_close, Qt::LeftButton);
  QTest::mouseClick(w->line_fill, Qt::LeftButton);
  answer = 0xE03030;
  QTest::mouseClick(w->DRAW_COLOR, Qt::LeftButton);
  QTest::mouseClick(w->ADD_Sign_BUTTON, Qt::LeftButton);
  r.ClickFrame({180, 130});
  r.ClickFrame({250, 120});
  r.ClickFrame({290, 200});
  QTest::mouseMove(r.c->Display, r.DisplayPoint({210, 215}));
  QApplication::processEvents();

  const QImage editor = w->grab().toImage();
  Save(editor, QStringLiteral("shape_editor.png"));
  const QRect display(r.c->Display->mapTo(w, QPoint(0, 0)), r.c->Display->size());
  EXPECT_GT(Colours(editor, display), 50);
  r.ClickFrame({210, 215}, Qt::RightButton);
  EXPECT_EQ(r.project.Layers.Count(), 3);
}

}  // namespace
