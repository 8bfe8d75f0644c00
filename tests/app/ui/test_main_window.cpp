// The main window driven as a user would, offscreen: its controls at start, Add Files through its
// dialog (answered by a timer), a drop of file URLs, the list's mouse and wheel, the context menu,
// "More...", Remove and Clear, the windows hung on it, the project with its title mark and the
// close question, After Done kept in step with Options, the tray, the manual, accessible names,
// and the update check's wiring against our own HTTP server on 127.0.0.1.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include "app/core/IniFile.h"
#include "app/core/ProgramPaths.h"
#include "app/core/SettingsStore.h"
#include "app/session/AppSession.h"
#include "app/ui/MainWindow.h"
#include "app/ui/widgets/TGlyphButton.h"
#include "filelist/FileListAdder.h"
#include "filelist/FileListModel.h"
#include "filelist/ui/FileListBox.h"
#include "filelist/ui/TINFO_form.h"
#include "layers/TextLayer.h"
#include "prefs/UpdateFixture.h"
#include "prefs/UpdateSettings.h"
#include "prefs/UpdateTestServer.h"
#include "prefs/ui/TUpdata_form.h"
#include "prefs/ui/Toption_form.h"
#include "prefs/ui/UpdateWindows.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

#include <QComboBox>

namespace {

class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls << url; }
};

// Three small clips made once for the whole file: an odd size, a silent one, and a plain one.
struct Clips {
  TestDir dir;
  QString a, b, c, text;
  Clips() {
    TestClipRecipe r;
    r.width = 318;
    r.height = 240;
    r.seconds = 0.6;
    a = dir.file("a.mp4");
    MakeTestClip(a, r);
    r.width = 48;
    r.height = 26;
    r.withAudio = false;
    b = dir.file("b.avi");
    MakeTestClip(b, r);
    r.width = 160;
    r.height = 90;
    r.withAudio = true;
    r.sampleRate = 22050;
    c = dir.file("c.mkv");
    MakeTestClip(c, r);
    text = dir.file("readme.txt");
    QFile f(text);
    f.open(QIODevice::WriteOnly);
    f.write("not a video");
  }
};

Clips& TheClips() {
  static Clips* clips = new Clips;
  return *clips;
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UiTestApp();
    ProgramPaths::SetOverrideRoot(root.path());
    // The update check asks our own server; version 2.0 there is the program's own (no update).
    server.Serve("/up.txt", QByteArray("2.0\nNothing new.\n<download>\n<end>\n"));
    UpdateSettings().SetManifestUrl(server.Url("/up.txt").toString());
    PrepareSettings();
    session = std::make_unique<AppSession>();
    form = std::make_unique<MainWindow>(*session, TestOptions());
    form->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    form.reset();
    session.reset();
    ProgramPaths::SetOverrideRoot({});
  }
  void AddAndWait(const QStringList& names) {
    form->Adder().AddFiles(names);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Adder().Busy(); }, 30000));
  }
  QAction* Menu(const char* name) { return form->MenuAction(name); }
  // Before the window is made (the first show runs the schedule).
  virtual void PrepareSettings() {}

  struct App {
    App() { UiTestApp(); }
  } app;  // before the server: its socket needs the application's event loop
  TestDir root;
  UpdateTestServer server;
  std::unique_ptr<AppSession> session;
  std::unique_ptr<MainWindow> form;
};

TEST_F(MainWindowTest, StartsWithOnlyAddingEnabled) {
  EXPECT_EQ(form->windowTitle(), "Stampwise");
  EXPECT_EQ(form->centralWidget()->size(), QSize(837, 520));
  EXPECT_EQ(form->FileList()->geometry(), QRect(0, 82, 434, 408));
  EXPECT_TRUE(form->ADD_Button->isEnabled());
  for (TGlyphButton* b :
       {form->DELETE_Button, form->clear_button, form->ADD_TEXT_BUTTON, form->ADD_IMAGE_BUTTON,
        form->ADD_SIGN_BUTTON, form->EFFECT_BUTTON, form->RUN_Button})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  for (const char* on : {"AddFiles1", "AddFolder1", "Close1", "Option1", "HelpContent1", "Support1",
                         "ProductInfo1", "CheckUpdate1", "About1", "OpenProject1", "SaveProject1"})
    EXPECT_TRUE(Menu(on)->isEnabled()) << on;
  for (const char* off :
       {"FileInformation1", "StartWatermarking1", "Remove1", "Clear1", "AddText1", "AddImage1", "AddShape1"})
    EXPECT_FALSE(Menu(off)->isEnabled()) << off;
  EXPECT_TRUE(form->findChild<QAction*>("AfterDone_2")->isChecked());
  EXPECT_FALSE(form->TrayIcon()->isVisible());
}

TEST_F(MainWindowTest, AddFilesThroughTheDialog) {
  Clips& clips = TheClips();
  AnswerNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(dialog->selectedNameFilter(), "All Files *.* (*.*)");
    EXPECT_EQ(dialog->nameFilters().size(), 11);
    dialog->setDirectory(clips.dir.path());
    dialog->selectFile(QStringLiteral("\"a.mp4\" \"b.avi\""));
    static_cast<QDialog*>(dialog)->accept();
  });
  form->ADD_Button->Click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Adder().Busy() && session->Files().Count() == 2; }, 30000));
  EXPECT_EQ(session->Files().Item(0).FullPath, clips.a);
  EXPECT_EQ(form->ListModel()->rowCount(), 2);
  EXPECT_EQ(session->Files().SelectedIndex(), 1);
  EXPECT_TRUE(form->DELETE_Button->isEnabled());
  EXPECT_TRUE(form->clear_button->isEnabled());
  EXPECT_TRUE(Menu("FileInformation1")->isEnabled());
  EXPECT_TRUE(Menu("Remove1")->isEnabled());
  // No editor or output window exists here: their controls stay off.
  EXPECT_FALSE(form->ADD_TEXT_BUTTON->isEnabled());
  EXPECT_FALSE(form->RUN_Button->isEnabled());

  // A cancelled dialog changes nothing.
  AnswerNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  form->ADD_Button->Click();
  EXPECT_EQ(session->Files().Count(), 2);
}

TEST_F(MainWindowTest, DropOfFileUrlsAddsThemAndReportsTheRest) {
  Clips& clips = TheClips();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(clips.c), QUrl::fromLocalFile(clips.text), QUrl::fromLocalFile(clips.a)});
  const QPoint at(200, 200);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &move);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QString tip;
  AnswerNextModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Tips");
    tip = box->text();
    box->accept();
  });
  QApplication::sendEvent(form.get(), &drop);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tip.isEmpty(); }, 30000));
  EXPECT_EQ(tip, "Stampwise does not recognizing file: 1\n\n" + clips.text + "\n");
  ASSERT_EQ(session->Files().Count(), 2);
  EXPECT_EQ(session->Files().Item(0).FullPath, clips.c);  // in drop order
  EXPECT_EQ(session->Files().Item(1).FullPath, clips.a);
}

TEST_F(MainWindowTest, ListIsDrivenByMouseWheelAndMenu) {
  Clips& clips = TheClips();
  AddAndWait({clips.a, clips.b, clips.c});
  QWidget* rows = form->FileList()->viewport();
  QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(150, 40));
  EXPECT_EQ(session->Files().SelectedIndex(), 0);
  EXPECT_TRUE(form->ListModel()->index(0).data(FileListModel::SelectedRole).toBool());

  // The context menu of a row, with the list's rules (no editor window here: all off but none).
  QStringList items;
  QList<bool> enabled;
  QTimer::singleShot(50, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* a : menu->actions())
        if (!a->isSeparator()) items << a->text(), enabled << a->isEnabled();
      menu->close();
    }
  });
  QTest::mouseClick(rows, Qt::RightButton, {}, QPoint(150, 81 + 40));
  EXPECT_EQ(items, QStringList({"Preview", "Add Text", "Add Image", "Add Shape", "Convert to..."}));
  EXPECT_EQ(enabled, QList<bool>({false, false, false, false, false}));
  EXPECT_EQ(session->Files().SelectedIndex(), 1);  // the right button selects too

  // "More..." opens the information of the selected entry.
  QString shown;
  AnswerNextModal([&](QWidget* modal) {
    auto* info = qobject_cast<TINFO_form*>(modal);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return info->Loaded(); }, 20000));
    shown = info->Field("Edit1")->text();
    info->accept();
  });
  QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(360, 81 + 60));
  EXPECT_EQ(shown, "b.avi");

  // The wheel over a button of the window scrolls the list (here there is nothing to scroll).
  QWheelEvent wheel(QPointF(20, 20), form->ADD_Button->mapToGlobal(QPointF(20, 20)), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(form->ADD_Button, &wheel);
  EXPECT_EQ(form->FileList()->ScrollPosition(), 0);
}

TEST_F(MainWindowTest, RemoveAndClear) {
  Clips& clips = TheClips();
  AddAndWait({clips.a, clips.b, clips.c});
  form->DELETE_Button->Click();  // the last is selected: the new last is selected
  ASSERT_EQ(session->Files().Count(), 2);
  EXPECT_EQ(session->Files().SelectedIndex(), 1);
  EXPECT_EQ(form->ListModel()->rowCount(), 2);
  Menu("Remove1")->trigger();
  Menu("Remove1")->trigger();
  EXPECT_EQ(session->Files().Count(), 0);
  EXPECT_FALSE(form->DELETE_Button->isEnabled());
  EXPECT_FALSE(form->clear_button->isEnabled());
  EXPECT_FALSE(Menu("FileInformation1")->isEnabled());
  AddAndWait({clips.a});
  form->clear_button->Click();
  EXPECT_EQ(form->ListModel()->rowCount(), 0);
  EXPECT_FALSE(Menu("Clear1")->isEnabled());
}

TEST_F(MainWindowTest, WindowsHungOnItOpenFromTheirButtons) {
  Clips& clips = TheClips();
  AddAndWait({clips.a});
  EXPECT_FALSE(form->ADD_TEXT_BUTTON->isEnabled());
  bool mainHidden = false;
  int opened = 0;
  form->SetWindowOpener(HostedWindow::TextEditor, [&] {
    ++opened;
    mainHidden = !form->isVisible();
  });
  EXPECT_TRUE(form->ADD_TEXT_BUTTON->isEnabled());
  EXPECT_TRUE(Menu("AddText1")->isEnabled());
  form->ADD_TEXT_BUTTON->Click();
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(mainHidden);  // the editor shows alone
  EXPECT_TRUE(form->isVisible());
  Menu("AddText1")->trigger();
  EXPECT_EQ(opened, 2);

  int runs = 0;
  form->SetWindowOpener(HostedWindow::Output, [&] { ++runs; });
  EXPECT_TRUE(form->RUN_Button->isEnabled());
  Menu("StartWatermarking1")->trigger();
  EXPECT_EQ(runs, 1);
  form->SetWindowOpener(HostedWindow::Output, {});
  EXPECT_FALSE(form->RUN_Button->isEnabled());

  // Once closing, the editor buttons do nothing.
  form->Presenter().SetClosing();
  form->ADD_TEXT_BUTTON->Click();
  EXPECT_EQ(opened, 2);
}

TEST_F(MainWindowTest, AfterDoneMenuAndOptionsAgree) {
  form->findChild<QAction*>("AfterDone_5")->trigger();
  EXPECT_EQ(session->AfterDone(), 5);
  EXPECT_EQ(form->Options()->ComboBox1->currentIndex(), 5);
  form->Options()->Presenter().ComboBox1Click(0);
  EXPECT_EQ(session->AfterDone(), 0);
  EXPECT_TRUE(form->findChild<QAction*>("AfterDone_0")->isChecked());
}

TEST_F(MainWindowTest, ProjectOpensSavesAndMarksChanges) {
  // The demo under the older extension: saving it asks for a new name.
  const QString demo = root.file("demo.swp");
  ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/demo/demo.stampwise", demo));
  ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/demo/logo.png", root.file("logo.png")));
  ASSERT_TRUE(form->OpenProject(demo));
  EXPECT_EQ(form->windowTitle(), "demo - Stampwise");
  EXPECT_GT(session->Layers().Count(), 0);

  // A change to the design marks the title.
  session->Layers().InsertFront(std::make_unique<TTextLayer>(QStringList{"Mine"}));
  form->RefreshModified();
  EXPECT_EQ(form->windowTitle(), "demo* - Stampwise");

  // Saving as a new file clears the mark.
  const QString saved = root.file("mine.stampwise");
  AnswerNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(saved);
    static_cast<QDialog*>(dialog)->accept();
  });
  Menu("SaveProject1")->trigger();  // a .swp is saved under the new extension
  EXPECT_TRUE(QFile::exists(saved));
  EXPECT_EQ(form->windowTitle(), "mine - Stampwise");

  // Closing with changes asks; Cancel keeps the window, Discard closes it.
  session->Layers().InsertFront(std::make_unique<TTextLayer>(QStringList{"Mine"}));
  AnswerNextModal(
      [](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Cancel)->click(); });
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(form->isVisible());
  AnswerNextModal(
      [](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Discard)->click(); });
  EXPECT_TRUE(form->close());
}

TEST_F(MainWindowTest, TheDesignStaysWhileARunPaintsIt) {
  Clips& clips = TheClips();
  AddAndWait({clips.a});
  const QString demo = QCoreApplication::applicationDirPath() + "/demo/demo.stampwise";
  session->PrepareRun();
  ASSERT_EQ(session->StartRun(), RunStart::Started);
  const int layers = session->Layers().Count();
  QString tip;
  AnswerNextModal([&](QWidget* modal) {
    tip = qobject_cast<QMessageBox*>(modal)->text();
    qobject_cast<QMessageBox*>(modal)->accept();
  });
  // As a later start hands it over while the output window is open.
  form->ActivateFromAnotherStart({demo});
  EXPECT_TRUE(tip.startsWith("The watermark design cannot change while videos are being watermarked."))
      << tip.toStdString();
  EXPECT_EQ(session->Layers().Count(), layers);
  EXPECT_EQ(form->windowTitle(), "Stampwise");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !session->Run().Running(); }, 30000));
  EXPECT_TRUE(session->Run().AllFinished());
  // Once the run has ended the same project opens.
  form->ActivateFromAnotherStart({demo});
  EXPECT_EQ(form->windowTitle(), "demo - Stampwise");
}

TEST_F(MainWindowTest, TrayRestoresTheWindow) {
  QSignalSpy restored(form.get(), &MainWindow::trayRestored);
  form->HideToTray();  // offscreen has no tray: the window minimises
  EXPECT_TRUE(form->isMinimized() || !form->isVisible());
  emit form->TrayIcon()->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_EQ(restored.count(), 1);
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->isMinimized());
  EXPECT_FALSE(form->TrayIcon()->isVisible());
  form->TrayMenu()->actions().constFirst()->trigger();  // "Open Window"
  EXPECT_EQ(restored.count(), 2);
}

TEST_F(MainWindowTest, HelpOpensTheManualAndTheAddresses) {
  UrlRecorder recorder;
  for (const char* scheme : {"file", "mailto", "https"})
    QDesktopServices::setUrlHandler(scheme, &recorder, "open");
  // The manual lies among the program's resources.
  QDir().mkpath(root.file("Manual"));
  QFile manual(root.file("Manual/index.html"));
  ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
  manual.write("<html></html>");
  manual.close();
  Menu("HelpContent1")->trigger();
  Menu("Support1")->trigger();
  Menu("ProductInfo1")->trigger();
  form->latest_button->Click();
  for (const char* scheme : {"file", "mailto", "https"}) QDesktopServices::unsetUrlHandler(scheme);
  ASSERT_EQ(recorder.urls.size(), 4);
  EXPECT_EQ(recorder.urls[0], QUrl::fromLocalFile(root.file("Manual/index.html")));
  EXPECT_EQ(recorder.urls[1].scheme(), "mailto");
  EXPECT_EQ(recorder.urls[2].scheme(), "https");
  EXPECT_EQ(recorder.urls[3].scheme(), "https");
}

TEST_F(MainWindowTest, EveryControlHasAnAccessibleName) {
  for (TGlyphButton* b : form->findChildren<TGlyphButton*>()) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Button) << b->objectName().toStdString();
    EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << b->objectName().toStdString();
  }
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(form->FileList());
  EXPECT_EQ(list->text(QAccessible::Name), "File list");
  for (QAction* a : form->menuBar()->actions()) EXPECT_FALSE(a->text().isEmpty());
}

TEST_F(MainWindowTest, ScreenReadersReadTheRowsAndPressTheButtons) {
  Clips& clips = TheClips();
  AddAndWait({clips.a, clips.b});
  // The painted rows are read out with their facts, in list order.
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(form->FileList());
  ASSERT_NE(list, nullptr);
  QStringList rows;
  for (int i = 0; i < list->childCount(); ++i)
    if (QAccessibleInterface* child = list->child(i))
      if (child->role() == QAccessible::ListItem) rows << child->text(QAccessible::Name);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_TRUE(rows[0].contains("/a.mp4, ")) << rows[0].toStdString();
  EXPECT_TRUE(rows[0].contains("Resolution: 318x240")) << rows[0].toStdString();
  EXPECT_TRUE(rows[1].contains("Resolution: 48x26")) << rows[1].toStdString();

  // A picture button pressed through its accessible action does what a click does.
  QAccessibleInterface* clear = QAccessible::queryAccessibleInterface(form->clear_button);
  ASSERT_NE(clear->actionInterface(), nullptr);
  ASSERT_TRUE(clear->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  clear->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(session->Files().Count(), 0);
  // Disabled now: nothing to press.
  EXPECT_TRUE(clear->actionInterface()->actionNames().isEmpty());
}

// ---- The update check ----------------------------------------------------------------------

// The first start day on which a week has passed: the first show runs the check, silently.
class MainWindowScheduleDue : public MainWindowTest {
  void PrepareSettings() override {
    SettingsStore store;
    store.SetDate("2024-03-08");
    store.SetDate_count(6);
  }
};

TEST_F(MainWindowScheduleDue, FirstShowRunsTheScheduledCheckSilently) {
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.Hits("/up.txt") == 1; }, 10000));
  // Equal version on a scheduled check: nothing is shown.
  QTest::qWait(300);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(form->Updates()->Controller().CurrentState(), UpdateController::State::Idle);
  EXPECT_EQ(SettingsStore().Date(), "2024-03-09");
  EXPECT_EQ(SettingsStore().Date_count(), 0);
  // Once per process: showing the window again asks nothing more.
  form->hide();
  form->show();
  QTest::qWait(200);
  EXPECT_EQ(server.Hits("/up.txt"), 1);
}

TEST_F(MainWindowTest, FirstShowCountsTheDayWithoutChecking) {
  QTest::qWait(300);
  EXPECT_EQ(server.Hits("/up.txt"), 0);
  EXPECT_EQ(SettingsStore().Date(), "2024-03-09");
  EXPECT_EQ(SettingsStore().Date_count(), 1);
}

TEST_F(MainWindowTest, CheckUpdateAsksAtOnceAndSaysSo) {
  QString tip, title;
  AnswerNextModal(
      [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        tip = box->text();
        title = box->windowTitle();
        box->accept();
      },
      10000);
  Menu("CheckUpdate1")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tip.isEmpty(); }, 10000));
  EXPECT_EQ(tip, "No updates available now!");
  EXPECT_EQ(title, "Tips");
  EXPECT_EQ(server.Hits("/up.txt"), 1);
}

TEST_F(MainWindowTest, ButtonNowWaitsWhileCheckingAndIsManualOnlyWhileOptionsShows) {
  Toption_form* options = form->Options();
  // A slow server: Button_now is off while the check runs.
  UpdateTestServer::Route slow = UpdateTestServer::Answer(200, "2.0\nNothing new.\n<download>\n<end>\n");
  slow.delayMs = 400;
  server.Serve("/up.txt", slow);
  EXPECT_TRUE(options->Button_now->isEnabled());
  bool offWhileChecking = false, onAfter = false;
  QString tip;
  AnswerNextModal([&](QWidget* modal) {
    ASSERT_EQ(modal, options);
    options->Button_now->Click();
    offWhileChecking = !options->Button_now->isEnabled();
    // The answer comes while the Options window shows: a manual check, so it is said.
    AnswerNextModal(
        [&](QWidget* box) {
          tip = qobject_cast<QMessageBox*>(box) ? qobject_cast<QMessageBox*>(box)->text() : QString();
          static_cast<QDialog*>(box)->accept();
          QTimer::singleShot(50, [&] {
            onAfter = options->Button_now->isEnabled();
            options->reject();
          });
        },
        10000, options);
  });
  form->OptionClick();
  EXPECT_TRUE(offWhileChecking);
  EXPECT_EQ(tip, "No updates available now!");
  EXPECT_TRUE(onAfter);
  EXPECT_EQ(server.Hits("/up.txt"), 1);

  // With the Options window closed the same button's check is silent.
  form->Button_nowClick();
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.Hits("/up.txt") == 2; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return form->Updates()->Controller().CurrentState() == UpdateController::State::Idle; }, 10000));
  QTest::qWait(100);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MainWindowTest, UpdaterTakingOverClosesTheWindowAfterOfferingToSave) {
  form->SetCloseGuard([] { return false; });  // nothing else may keep it open
  session->Layers().InsertFront(std::make_unique<TTextLayer>(QStringList{"Mine"}));
  const QString saved = root.file("kept.stampwise");
  bool asked = false, cancelOffered = true;
  AnswerNextModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    asked = true;
    cancelOffered = box->button(QMessageBox::Cancel) != nullptr;
    AnswerNextModal([&](QWidget* dialog) {
      qobject_cast<QFileDialog*>(dialog)->selectFile(saved);
      static_cast<QDialog*>(dialog)->accept();
    });
    box->button(QMessageBox::Save)->click();
  });
  emit form->Updates()->Controller().QuitRequested();
  EXPECT_TRUE(asked);
  EXPECT_FALSE(cancelOffered);  // the program ends either way
  EXPECT_TRUE(QFile::exists(saved));
  EXPECT_FALSE(form->isVisible());
}

}  // namespace

#include "test_main_window.moc"
