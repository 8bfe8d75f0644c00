// The editors and the effect dialog hung on the program's main window (EditorWindows, with
// RunWindows as at start-up), driven offscreen as a user would: with an entry selected, Add Text,
// Add Image (through the image library), Add Shape and Effects open their window over that entry
// with the preview stopped (the main window hides behind an editor), what is done there lands in
// the session's layers and effect settings and marks the design unsaved, undone or cancelled work
// leaves no mark, and a later start's project waits until the editor is closed.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <cmath>

#include "app/core/ProgramPaths.h"
#include "app/core/SettingsStore.h"
#include "app/session/AppSession.h"
#include "app/ui/EditorWindows.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RunWindows.h"
#include "app/ui/widgets/TGlyphButton.h"
#include "editors/EditorMath.h"
#include "editors/ImageEditorMath.h"
#include "editors/ImageLibraryPresenter.h"
#include "editors/ui/EditorControls.h"
#include "editors/ui/FrameDisplay.h"
#include "editors/ui/ImageEditor.h"
#include "editors/ui/ImageEditorWindow.h"
#include "editors/ui/ImageLibraryWindow.h"
#include "editors/ui/ShapeEditor.h"
#include "editors/ui/TADD_SIGN_FORM.h"
#include "editors/ui/TextEditor.h"
#include "editors/ui/TextEditorWindow.h"
#include "effects/Effects.h"
#include "effects/ui/EffectDialog.h"
#include "effects/ui/PictureView.h"
#include "effects/ui/Teffect_form.h"
#include "filelist/FileListAdder.h"
#include "layers/ImageLayer.h"
#include "layers/SignLayer.h"
#include "layers/TextLayer.h"
#include "preview/ui/PreviewPanel.h"
#include "preview/ui/VideoDisplay.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// Two clips made once: one that plays for a while (sizes that are no multiple of 16) and a short
// one of an odd size in one flat colour.
struct Clips {
  QString playing, odd, error;
};

const Clips& TheClips() {
  static const Clips clips = [] {
    TestClipRecipe r;
    r.width = 318;
    r.height = 178;
    r.seconds = 4;
    r.sampleRate = 22050;
    const SharedClip& playing = ClipMadeOnce(QStringLiteral("playing.mp4"), r);
    const SharedClip& odd = ClipMadeOnce(QStringLiteral("odd one.mkv"), AnySizeClipRecipe(QSize(203, 115)));
    return Clips{playing.path, odd.path, playing.error.isEmpty() ? odd.error : playing.error};
  }();
  return clips;
}

void Click(QWidget* b) {
  ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->objectName().toStdString();
  QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

// Widget point of a frame pixel on an editor's display.
QPoint DisplayPoint(const FrameDisplay* d, QPointF frame) {
  const QRect fit = FitRect(d->FrameSize(), d->size());
  return QPoint(
      fit.x() + static_cast<int>(std::lround((frame.x() + 0.5) * fit.width() / d->FrameSize().width())),
      fit.y() + static_cast<int>(std::lround((frame.y() + 0.5) * fit.height() / d->FrameSize().height())));
}

// What was seen inside a hosted window while it was open.
struct Inside {
  bool opened = false;
  QWidget* window = nullptr;
  bool mainVisible = true;
  bool playerOpen = true;
  QSize frameSize;
};

class EditorWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UiTestApp();
    ASSERT_TRUE(TheClips().error.isEmpty()) << TheClips().error.toStdString();
    ProgramPaths::SetOverrideRoot(root.path());
    SettingsStore().SetSound(false);
    ResetEffects();
    session = std::make_unique<AppSession>();
    form = std::make_unique<MainWindow>(*session);
    editors = new EditorWindows(*form, *session);
    runs = new RunWindows(*form, *session);
    form->SetFirstShowAction([] {});  // no update check
    form->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    form.reset();
    session.reset();
    ResetEffects();
    ProgramPaths::SetOverrideRoot({});
  }
  void AddAndWait(const QStringList& names) {
    form->Adder().AddFiles(names);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Adder().Busy(); }, 30000));
    ASSERT_EQ(session->Files().Count(), names.size());
  }
  // Plays the selected entry in the main window's preview until frames show.
  void PlayPreview() {
    PreviewPanel* panel = runs->Preview();
    Click(panel->Play_Button);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return session->Player().Player().IsOpen() && panel->Display->FramesPainted() > 1; }, 10000));
  }
  // Presses a control of the main window; `work` runs inside the modal window it opens (which
  // `work` must close). Returns what was seen there.
  Inside Press(QWidget* control, const std::function<void(QWidget*)>& work) {
    return Open([control] { Click(control); }, work);
  }
  Inside Open(const std::function<void()>& trigger, const std::function<void(QWidget*)>& work) {
    Inside seen;
    AnswerNextModal(
        [&](QWidget* w) {
          seen.opened = true;
          seen.window = w;
          seen.mainVisible = form->isVisible();
          seen.playerOpen = session->Player().Player().IsOpen();
          work(w);
        },
        10000);
    trigger();
    return seen;
  }
  bool Marked() const { return form->windowTitle().contains(QLatin1Char('*')); }

  TestDir root;
  std::unique_ptr<AppSession> session;
  std::unique_ptr<MainWindow> form;
  EditorWindows* editors = nullptr;  // the form's children
  RunWindows* runs = nullptr;
};

TEST_F(EditorWindowsTest, TheButtonsComeAliveWithAnEntry) {
  const std::vector<TGlyphButton*> buttons = {form->ADD_TEXT_BUTTON, form->ADD_IMAGE_BUTTON,
                                              form->ADD_SIGN_BUTTON, form->EFFECT_BUTTON};
  for (TGlyphButton* b : buttons) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  // Nothing listed: the handlers open nothing and the window stays.
  bool anything = false;
  AnswerNextModal(
      [&](QWidget* w) {
        anything = true;
        w->close();
      },
      300);
  form->ADD_TEXT_BUTTONClick();
  form->EFFECT_BUTTONClick();
  EXPECT_TRUE(form->isVisible());
  QTest::qWait(350);
  EXPECT_FALSE(anything);

  AddAndWait({TheClips().odd});
  for (TGlyphButton* b : buttons) EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
  for (const char* item : {"AddText1", "AddImage1", "AddShape1"})
    EXPECT_TRUE(form->MenuAction(item)->isEnabled());
}

// Add Text over the selected entry while the preview plays: the preview stops, the main window
// hides, the editor shows that entry's frame; typed text becomes a layer of the session and the
// title's mark; undone in a second visit, the mark goes again.
TEST_F(EditorWindowsTest, AddTextStopsThePreviewAndItsLayerMarksTheDesign) {
  AddAndWait({TheClips().playing, TheClips().odd});
  session->Files().Select(0);
  PlayPreview();
  TextEditorWindow* text = editors->Text().Window();
  QString duration;
  const Inside seen = Press(form->ADD_TEXT_BUTTON, [&](QWidget* w) {
    EXPECT_EQ(w, text);
    duration = text->Controls()->Label12->text();
    EXPECT_EQ(text->Controls()->Display->FrameSize(), QSize(318, 178));
    Click(text->ADD_TEXT_BUTTON);
    text->Memo1->selectAll();
    QTest::keyClicks(text->Memo1, QStringLiteral("Hello"));
    Click(text->CloseButton);
  });
  ASSERT_TRUE(seen.opened);
  EXPECT_FALSE(seen.playerOpen) << "the preview must stop before the editor decodes";
  EXPECT_FALSE(seen.mainVisible) << "the editor shows alone";
  EXPECT_EQ(duration, QStringLiteral("00:00:04"));
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(text->isVisible());
  ASSERT_EQ(session->Layers().Count(), 1);
  auto* layer = dynamic_cast<TTextLayer*>(session->Layers().At(0));
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->Lines, QStringList{QStringLiteral("Hello")});
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Untitled* - Stampwise"));

  // The history is the session's: the next visit (from the Edit menu) undoes the addition, and
  // the mark goes.
  const Inside again = Open([&] { form->MenuAction("AddText1")->trigger(); },
                            [&](QWidget*) {
                              EXPECT_TRUE(text->Controls()->UndoButton->isEnabled());
                              // As a user types it, to whatever has the focus: the typing goes first, then
                              // the layer.
                              QWidget* focus = QApplication::focusWidget();
                              EXPECT_NE(focus, nullptr);
                              QTest::keyClick(focus ? focus : text, Qt::Key_Z, Qt::ControlModifier);
                              EXPECT_EQ(session->Layers().Count(), 1);
                              if (auto* typed = dynamic_cast<TTextLayer*>(session->Layers().At(0))) {
                                EXPECT_NE(typed->Lines, QStringList{QStringLiteral("Hello")});
                              }
                              focus = QApplication::focusWidget();
                              QTest::keyClick(focus ? focus : text, Qt::Key_Z, Qt::ControlModifier);
                              Click(text->CloseButton);
                            });
  ASSERT_TRUE(again.opened);
  EXPECT_EQ(again.window, text);
  EXPECT_EQ(session->Layers().Count(), 0);
  EXPECT_FALSE(Marked());
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Stampwise"));
}

// Add Image over the other entry: the picture is chosen in the image library (a nested window)
// from a category of the program folder and becomes a picture layer on top.
TEST_F(EditorWindowsTest, AddImageThroughTheLibrary) {
  const QString category = ImageLibraryPresenter::CategoryFolder(0);
  ASSERT_TRUE(QDir().mkpath(category));
  const QString picture = category + QStringLiteral("stämp 印.png");
  QImage art(57, 31, QImage::Format_ARGB32);
  art.fill(qRgba(200, 30, 40, 255));
  ASSERT_TRUE(art.save(picture));
  AddAndWait({TheClips().playing, TheClips().odd});
  session->Files().Select(1);

  ImageEditorWindow* image = editors->Image().Window();
  ImageLibraryWindow* library = editors->Image().LibraryWindow();
  bool libraryOpened = false;
  const Inside seen = Press(form->ADD_IMAGE_BUTTON, [&](QWidget* w) {
    EXPECT_EQ(w, image);
    EXPECT_EQ(image->Controls()->Display->FrameSize(), QSize(203, 115));
    AnswerNextModal(
        [&](QWidget* inner) {
          libraryOpened = inner == library;
          EXPECT_TRUE(
              QTest::qWaitFor([&] { return !editors->Image().Library().ThumbnailsPending(); }, 30000));
          QTest::mouseClick(library->paintbox1, Qt::LeftButton, {}, QPoint(LibraryCellX(0) + 33, 37));
          QTest::mouseClick(library->ok_BUTTON, Qt::LeftButton);
        },
        10000, image);
    QTest::mouseClick(image->GlyphButton10, Qt::LeftButton);
    Click(image->ADD_TEXT_BUTTON);
    Click(image->CloseButton);
  });
  ASSERT_TRUE(seen.opened);
  EXPECT_TRUE(libraryOpened);
  EXPECT_FALSE(seen.mainVisible);
  EXPECT_EQ(session->SharedEditorState().ChosenPicturePath, picture);
  ASSERT_EQ(session->Layers().Count(), 1);
  auto* layer = dynamic_cast<TImageLayer*>(session->Layers().At(0));
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->FileName, picture);
  EXPECT_TRUE(Marked());
}

// Add Shape: a line drawn with two clicks and a right click ends up in the session's layers.
TEST_F(EditorWindowsTest, AddShapeDrawsALineIntoTheSession) {
  AddAndWait({TheClips().odd});
  TADD_SIGN_FORM* shape = editors->Shape().Window();
  const Inside seen = Press(form->ADD_SIGN_BUTTON, [&](QWidget* w) {
    EXPECT_EQ(w, shape);
    FrameDisplay* d = shape->Controls()->Display;
    EXPECT_EQ(d->FrameSize(), QSize(203, 115));
    Click(shape->ADD_Sign_BUTTON);
    for (const auto& [at, button] :
         {std::pair{QPointF(10, 100), Qt::LeftButton}, std::pair{QPointF(190, 12), Qt::LeftButton},
          std::pair{QPointF(100, 60), Qt::RightButton}}) {
      const QPoint p = DisplayPoint(d, at);
      QTest::mouseMove(d, p);
      QTest::mouseClick(d, button, {}, p);
    }
    Click(shape->CloseButton);
  });
  ASSERT_TRUE(seen.opened);
  EXPECT_FALSE(seen.mainVisible);
  ASSERT_EQ(session->Layers().Count(), 1);
  auto* line = dynamic_cast<TSignLayer*>(session->Layers().At(0));
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->State.Points.size(), 2u);
  EXPECT_TRUE(Marked());
}

// Effects over the selected entry while the preview plays: the preview stops, the main window
// stays; Cancel puts the settings back and leaves no mark, OK keeps them and marks the design.
TEST_F(EditorWindowsTest, EffectsCancelChangesNothingOkKeepsAndMarks) {
  AddAndWait({TheClips().odd, TheClips().playing});
  session->Files().Select(1);
  PlayPreview();
  Teffect_form* dialog = editors->Effects().Window();
  const Inside cancelled = Press(form->EFFECT_BUTTON, [&](QWidget* w) {
    EXPECT_EQ(w, dialog);
    Click(dialog->Image_sp1);
    EXPECT_EQ(EffMirror.load(), 1);
    Click(dialog->CANCEL_BUTTON);
  });
  ASSERT_TRUE(cancelled.opened);
  EXPECT_FALSE(cancelled.playerOpen) << "the preview must stop before the dialog decodes";
  EXPECT_TRUE(cancelled.mainVisible);
  EXPECT_TRUE(EffectsAllZero());
  EXPECT_FALSE(Marked());

  // Over the odd flat-coloured entry: its colour is in the left view.
  session->Files().Select(0);
  QRgb seenColour = 0;
  const Inside kept = Press(form->EFFECT_BUTTON, [&](QWidget*) {
    const QImage before = dialog->Image32->Picture();
    if (!before.isNull()) seenColour = before.pixel(before.width() / 2, before.height() / 2);
    Click(dialog->Image_sp1);
    Click(dialog->OK_BUTTON);
  });
  ASSERT_TRUE(kept.opened);
  EXPECT_NEAR(qRed(seenColour), qRed(kAnySizeClipColour), 6);
  EXPECT_NEAR(qGreen(seenColour), qGreen(kAnySizeClipColour), 6);
  EXPECT_NEAR(qBlue(seenColour), qBlue(kAnySizeClipColour), 6);
  EXPECT_EQ(session->Effects().Value(EffectKind::Mirror), 1);
  EXPECT_TRUE(Marked());
}

// A later start hands over a project while an editor is open: the layers the editor works on
// stay, and the project opens once the editor has closed.
TEST_F(EditorWindowsTest, AProjectHandedOverWaitsForTheEditor) {
  const QString demo = root.file("demo.stampwise");
  ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/demo/demo.stampwise", demo));
  ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/demo/logo.png", root.file("logo.png")));
  AddAndWait({TheClips().playing});
  TextEditorWindow* text = editors->Text().Window();
  int layersWhileOpen = -1;
  bool mainShownWhileOpen = true;
  Press(form->ADD_TEXT_BUTTON, [&](QWidget*) {
    form->ActivateFromAnotherStart({demo});
    QTest::qWait(50);
    layersWhileOpen = session->Layers().Count();
    mainShownWhileOpen = form->isVisible();
    Click(text->CloseButton);
  });
  EXPECT_EQ(layersWhileOpen, 0);
  EXPECT_FALSE(mainShownWhileOpen);
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->Layers().Count() > 0; }, 5000));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("demo - Stampwise"));
  // Previewing paints the layers at other times: still the design as opened.
  PlayPreview();
  QTest::qWait(300);
  form->RefreshModified();
  EXPECT_FALSE(Marked());
  // The editors' history was dropped with the old layers: nothing to undo in the next visit.
  Press(form->ADD_TEXT_BUTTON, [&](QWidget*) {
    EXPECT_FALSE(text->Controls()->UndoButton->isEnabled());
    Click(text->CloseButton);
  });
  EXPECT_FALSE(Marked());
}

// Once the main window closes, the editors do nothing.
TEST_F(EditorWindowsTest, AClosedMainWindowOpensNoEditor) {
  AddAndWait({TheClips().odd});
  EXPECT_TRUE(form->close());
  EXPECT_TRUE(session->SharedEditorState().AppClosing);
  bool anything = false;
  AnswerNextModal(
      [&](QWidget* w) {
        anything = true;
        w->close();
      },
      300);
  editors->Text().Open(TheClips().odd, 1000000);
  form->ADD_TEXT_BUTTONClick();
  QTest::qWait(350);
  EXPECT_FALSE(anything);
}

}  // namespace
