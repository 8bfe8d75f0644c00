// The program's main window with the preview panel and the output window hung on it (RunWindows),
// driven offscreen as a user would: the list's "Preview" plays into the panel and another selection
// stops it, RUN_Button opens "Output Process", a run goes to the tray and comes back with it, the
// tray menu pauses it, and closing the main window during a run asks first.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include "app/core/ProgramPaths.h"
#include "app/core/SettingsStore.h"
#include "app/session/AppSession.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RunWindows.h"
#include "app/ui/widgets/TGlyphButton.h"
#include "batch/RunMath.h"
#include "batch/ui/RunTray.h"
#include "effects/Effects.h"
#include "filelist/FileListAdder.h"
#include "filelist/ui/FileListBox.h"
#include "output/ui/OutputWindow.h"
#include "preview/ui/PreviewPanel.h"
#include "preview/ui/VideoDisplay.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// Two clips made once: a short one and one long enough to pause, go to the tray and stop.
struct Clips {
  QString shortClip, longClip, error;
};

const Clips& TheClips() {
  static const Clips clips = [] {
    TestClipRecipe r;
    r.width = 320;
    r.height = 240;
    r.seconds = 3;
    r.sampleRate = 22050;
    const SharedClip& shortClip = ClipMadeOnce(QStringLiteral("short.mp4"), r);
    r.width = 480;
    r.height = 360;
    r.seconds = 20;
    const SharedClip& longClip = ClipMadeOnce(QStringLiteral("long.mp4"), r);
    return Clips{shortClip.path, longClip.path, shortClip.error.isEmpty() ? longClip.error : shortClip.error};
  }();
  return clips;
}

void Click(TGlyphButton* b) {
  ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->objectName().toStdString();
  QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

// Presses a button of the next message box and keeps its text.
void AnswerNextBox(QMessageBox::StandardButton press, QString* text) {
  AnswerNextModal([press, text](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    if (text) *text = box->text();
    box->button(press)->click();
  });
}

class RunWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UiTestApp();
    ASSERT_TRUE(TheClips().error.isEmpty()) << TheClips().error.toStdString();
    ProgramPaths::SetOverrideRoot(root.path());
    SettingsStore settings;
    out = root.file("out");
    ASSERT_TRUE(QDir().mkpath(out));
    settings.SetOutputDIR(out);
    settings.SetSound(false);
    ResetEffects();
    EffBrightness = 20;  // something to paint: no "No any changes" question
    session = std::make_unique<AppSession>();
    session->SetAfterDone(0);
    form = std::make_unique<MainWindow>(*session);
    windows = new RunWindows(*form, *session);
    form->SetFirstShowAction([] {});  // no update check
    form->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    if (windows && windows->Output()->isVisible()) {
      AnswerNextModal([](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) box->button(QMessageBox::Yes)->click();
      });
      windows->Output()->close();
    }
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

  TestDir root;
  QString out;
  std::unique_ptr<AppSession> session;
  std::unique_ptr<MainWindow> form;
  RunWindows* windows = nullptr;  // the form's child
};

TEST_F(RunWindowsTest, ThePanelSitsInThePreviewAreaAndTheRunButtonsComeAlive) {
  PreviewPanel* panel = windows->Preview();
  EXPECT_EQ(panel->parentWidget(), form->PreviewArea());
  EXPECT_TRUE(panel->isVisible());
  // Nothing listed: nothing to play or run.
  EXPECT_FALSE(panel->Play_Button->isEnabled());
  EXPECT_FALSE(form->RUN_Button->isEnabled());
  AddAndWait({TheClips().shortClip});
  EXPECT_TRUE(panel->Play_Button->isEnabled());
  EXPECT_TRUE(form->RUN_Button->isEnabled());
  EXPECT_TRUE(form->MenuAction("StartWatermarking1")->isEnabled());
  // The run's items are on the main window's tray menu.
  QStringList items;
  for (QAction* a : form->TrayMenu()->actions()) items << a->text();
  EXPECT_TRUE(items.contains("Pause")) << items.join(",").toStdString();
  EXPECT_TRUE(items.contains("Exit")) << items.join(",").toStdString();
}

TEST_F(RunWindowsTest, PreviewFromTheListPlaysAndAnotherSelectionStopsIt) {
  AddAndWait({TheClips().shortClip, TheClips().longClip});
  session->Files().Select(0);
  PreviewPanel* panel = windows->Preview();
  Click(panel->Play_Button);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return panel->Display->isVisible() && panel->Display->FramesPainted() > 1; }, 10000));
  EXPECT_EQ(session->Player().Player().FileName(), TheClips().shortClip);
  EXPECT_TRUE(panel->Pause_Button->isVisible());
  // Another entry: the player stops and the picture goes.
  session->Files().Select(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->Display->isVisible(); }, 5000));
  EXPECT_FALSE(session->Player().Player().IsOpen());
  EXPECT_TRUE(panel->Play_Button->isVisible());
}

// The list's own menu: "Preview" plays the row it was opened on, "Convert to..." opens the run's
// window (the preview stops first).
TEST_F(RunWindowsTest, TheListsPreviewAndConvertTo) {
  AddAndWait({TheClips().shortClip, TheClips().longClip});
  QWidget* rows = form->FileList()->viewport();
  const auto chooseFromRowMenu = [&](int row, const QString& item) {
    QStringList enabled;
    QTimer::singleShot(50, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      QAction* chosen = nullptr;
      for (QAction* a : menu->actions()) {
        if (a->isEnabled() && !a->isSeparator()) enabled << a->text();
        if (a->text() == item) chosen = a;
      }
      menu->close();
      if (chosen) chosen->trigger();
    });
    QTest::mouseClick(rows, Qt::RightButton, {}, QPoint(150, 81 * row + 40));
    return enabled;
  };
  PreviewPanel* panel = windows->Preview();
  EXPECT_EQ(chooseFromRowMenu(1, "Preview"), QStringList({"Preview", "Convert to..."}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel->Display->FramesPainted() > 1; }, 10000));
  EXPECT_EQ(session->Player().Player().FileName(), TheClips().longClip);
  EXPECT_TRUE(panel->Pause_Button->isVisible());

  chooseFromRowMenu(0, "Convert to...");
  OutputWindow* output = windows->Output();
  ASSERT_TRUE(QTest::qWaitFor([&] { return output->isVisible(); }, 5000));
  EXPECT_FALSE(session->Player().Player().IsOpen());
  EXPECT_EQ(output->Label20->text(), "Current Clip [1/2]: ");
}

TEST_F(RunWindowsTest, RunButtonOpensTheOutputWindowWhichGoesToTheTrayAndComesBack) {
  AddAndWait({TheClips().longClip});
  // The preview plays; opening the run's window stops it.
  Click(windows->Preview()->Play_Button);
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->Player().Player().IsOpen(); }, 10000));
  Click(form->RUN_Button);
  OutputWindow* output = windows->Output();
  ASSERT_TRUE(QTest::qWaitFor([&] { return output->isVisible(); }, 5000));
  EXPECT_FALSE(session->Player().Player().IsOpen());
  Click(output->run_button);
  ASSERT_TRUE(QTest::qWaitFor([&] { return output->Gauge->value() >= 1; }, 60000));
  EXPECT_TRUE(session->Encoder().Working());

  // The tray's "Pause" holds the run; the window's run button resumes it.
  RunTray* tray = windows->Tray();
  tray->Pause1->trigger();
  EXPECT_TRUE(session->Encoder().Encoder().Paused());
  EXPECT_EQ(tray->Pause1->text(), "Resume");
  Click(output->run_button);
  EXPECT_FALSE(session->Encoder().Encoder().Paused());

  // "back": both windows go (offscreen has no tray, so the main window is minimised); the tray's
  // double click brings both back.
  Click(output->back_button);
  EXPECT_FALSE(output->isVisible());
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    EXPECT_TRUE(form->isMinimized());
  }
  form->TrayIcon1DblClick();
  EXPECT_FALSE(form->isMinimized());
  EXPECT_TRUE(output->isVisible());

  // Closing the main window during the run asks; No keeps everything going.
  QString question;
  AnswerNextBox(QMessageBox::No, &question);
  EXPECT_FALSE(form->close());
  EXPECT_EQ(question, RunMath::CloseQuestion());
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(session->Encoder().Working());
  EXPECT_FALSE(session->Encoder().Encoder().Paused());
  // Yes stops the run, closes its window and lets the main window close.
  AnswerNextBox(QMessageBox::Yes, &question);
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(session->Encoder().Working());
  EXPECT_FALSE(output->isVisible());
}

}  // namespace
