// The watermark image library without its window, on a temporary program folder: which files a
// category shows, the strip and its thumbnails (read off the window's thread), picking, the
// animated thumbnail with its frame delays, adding the user's own pictures, deleting, and the
// chosen path; then every category of the collection the build drew.

#include "editors/ImageTestSupport.h"

#include "app/core/ProgramPaths.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A program folder of its own for the life of the object.
struct LibraryRig {
  bool clipReady = !EditorTestClip().isEmpty();  // the GUI application the editors' tests share
  TestDir root;
  EditorState state;
  LibraryRecordingView view;
  ImageLibraryPresenter library{state};

  LibraryRig() {
    ProgramPaths::SetOverrideRoot(root.path());
    library.SetView(&view);
  }
  ~LibraryRig() { ProgramPaths::SetOverrideRoot(QString()); }

  // Category folder k, made.
  QString Folder(int k) {
    const QString f = ImageLibraryPresenter::CategoryFolder(k);
    QDir().mkpath(f);
    return f;
  }
  QStringList Names() const {
    QStringList out;
    for (const QString& f : library.LibraryFiles()) out << QFileInfo(f).fileName();
    return out;
  }
};

TEST(ImageLibrary, CategoriesAreFoldersBesideTheProgram) {
  LibraryRig r;
  const QStringList names = LibraryCategoryNames();
  ASSERT_EQ(names.size(), kLibraryCategoryCount);
  for (int k = 0; k < kUserCategory; ++k)
    EXPECT_EQ(ImageLibraryPresenter::CategoryFolder(k),
              r.root.path() + QStringLiteral("/Example/") + names[k] + '/');
  EXPECT_EQ(ImageLibraryPresenter::CategoryFolder(kUserCategory),
            r.root.path() + QStringLiteral("/Example/User/"));
  // Entering the user's category makes its folder; the others are only read.
  EXPECT_FALSE(QFileInfo::exists(r.root.file(QStringLiteral("Example/User"))));
  r.library.CategoryClick(kUserCategory);
  EXPECT_TRUE(QFileInfo(r.root.file(QStringLiteral("Example/User"))).isDir());
  EXPECT_EQ(r.view.category, kUserCategory);
  r.library.CategoryClick(3);
  EXPECT_EQ(r.library.LibraryFolder(), r.root.path() + QStringLiteral("/Example/Festival/"));
  EXPECT_FALSE(QFileInfo::exists(r.root.file(QStringLiteral("Example/Festival"))));
  // A missing or empty folder: an empty white strip, nothing selected; OK chooses nothing.
  EXPECT_TRUE(r.library.LibraryFiles().isEmpty());
  EXPECT_EQ(r.library.LibrarySelection(), -1);
  EXPECT_EQ(r.view.paintBoxWidth, 656);
  r.state.ChosenPicturePath = QStringLiteral("/earlier/choice.png");
  r.library.ok_BUTTONClick();
  EXPECT_EQ(r.state.ChosenPicturePath, QStringLiteral("/earlier/choice.png"));
  EXPECT_EQ(r.view.closes, 1);
  // Each showing opens on the first category.
  r.library.FormActivate();
  EXPECT_EQ(r.library.Category(), 0);
  EXPECT_EQ(r.view.category, 0);
}

TEST(ImageLibrary, ShowsTheFilesItAcceptsAndFillsThumbnailsOffTheWindowThread) {
  LibraryRig r;
  const QString f = r.Folder(0);
  WritePicture(f + "a.png", QSize(100, 50), Qt::red);
  WriteBytes(f + "b.txt", QByteArray("text"));
  WritePicture(f + "c.jif", QSize(20, 60), Qt::blue, "JPEG");
  QDir().mkpath(f + "folder.png");
  r.library.FormActivate();
  EXPECT_EQ(r.Names(), (QStringList{QStringLiteral("a.png"), QStringLiteral("c.jif")}));
  EXPECT_EQ(r.library.StripWidth(), 164);
  EXPECT_EQ(r.view.paintBoxWidth, 656);
  EXPECT_EQ(r.library.LibrarySelection(), 0);
  // The scan returned before any picture was read: the thumbnails come through the event loop.
  EXPECT_TRUE(r.library.ThumbnailsPending());
  EXPECT_TRUE(r.library.Cell(0).isNull());
  QSignalSpy done(&r.library, &ImageLibraryPresenter::ThumbnailsFinished);
  ASSERT_TRUE(WaitForThumbnails(r.library));
  EXPECT_EQ(done.count(), 1);
  // Each thumbnail keeps its aspect ratio and sits in the middle of its cell.
  const QImage wide = r.library.Cell(0);
  ASSERT_EQ(wide.size(), QSize(66, 66));
  EXPECT_EQ(wide.pixel(33, 10) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(wide.pixel(33, 33) & 0xFFFFFF, 0xFF0000u);
  const QImage tall = r.library.Cell(1);
  EXPECT_EQ(tall.pixel(5, 33) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_LT(qRed(tall.pixel(33, 33)), 40);
  EXPECT_GT(qBlue(tall.pixel(33, 33)), 200);
  // The painted strip: the cells at 9 and 82, the selection frame on the first.
  const QImage strip = r.library.PaintStrip(QRect(0, 0, r.library.PaintBoxWidth(), kLibraryStripHeight));
  EXPECT_GT(qRed(strip.pixel(9 + 33, 4 + 33)), 200) << "the selected picture shows through the frame's wash";
  EXPECT_EQ(strip.pixel(9, 4 + 33) & 0xFFFFFF, 0x006EDCu) << "the frame's ring on the selected cell";
  for (int x = 0; x < 66; x += 5)
    EXPECT_EQ(strip.pixel(82 + x, 4 + 33) & 0xFFFFFF, tall.pixel(x, 33) & 0xFFFFFF)
        << "no frame on the other";
  EXPECT_EQ(strip.pixel(200, 40) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(ImageLibrary, PicturesThatDoNotReadAreLeftOut) {
  LibraryRig r;
  const QString f = r.Folder(1);
  WritePicture(f + "01 good.png", QSize(30, 30), Qt::red);
  WriteBytes(f + "02 broken.png", QByteArray("\x89PNG\r\n\x1a\n garbage", 17));
  WriteBytes(f + "03 huge.png", HugePng());
  WritePicture(f + "04 good.bmp", QSize(30, 30), Qt::green, "BMP");
  WriteBytes(f + "05 huge.gif", HugeGif());
  WriteBytes(f + "06 huge.bmp", HugeBmp());
  WriteBytes(f + "07 empty.jpg", QByteArray());
  WritePicture(f + "08 good.jpg", QSize(30, 30), Qt::blue, "JPEG");
  r.library.CategoryClick(1);
  EXPECT_EQ(r.library.LibraryFiles().size(), 8);
  // The user picks the last cell before its picture was read.
  r.library.paintbox1MouseDown(LibraryCellX(7) + 3, Qt::LeftButton);
  EXPECT_EQ(r.library.LibrarySelection(), 7);
  ASSERT_TRUE(WaitForThumbnails(r.library));
  EXPECT_EQ(r.Names(), (QStringList{QStringLiteral("01 good.png"), QStringLiteral("04 good.bmp"),
                                    QStringLiteral("08 good.jpg")}));
  EXPECT_EQ(r.library.StripWidth(), LibraryStripWidth(3));
  // The cells closed up, and the selection followed its picture.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(CellDrawn(r.library.Cell(i))) << i;
  EXPECT_EQ(r.library.LibrarySelection(), 2);
  EXPECT_GT(qBlue(r.library.Cell(2).pixel(33, 33)), 200);
  r.library.ok_BUTTONClick();
  EXPECT_EQ(r.state.ChosenPicturePath, f + "08 good.jpg");
}

TEST(ImageLibrary, PressesPickCellsByTheirPitch) {
  LibraryRig r;
  const QString f = r.Folder(0);
  for (int i = 0; i < 10; ++i) WritePicture(f + QStringLiteral("p%1.png").arg(i), QSize(8, 8), Qt::red);
  r.library.FormActivate();
  EXPECT_EQ(r.view.paintBoxWidth, 748);
  const struct {
    int x;
    Qt::MouseButton button;
    int selection;
  } presses[] = {
      {80, Qt::LeftButton, 1},                              // the second cell starts at 82
      {5, Qt::LeftButton, 0},    {730, Qt::LeftButton, 0},  // beyond the last picture: nothing
      {300, Qt::RightButton, 0}, {300, Qt::MiddleButton, 4}, {729, Qt::LeftButton, 9},
  };
  for (const auto& p : presses) {
    r.library.paintbox1MouseDown(p.x, p.button);
    EXPECT_EQ(r.library.LibrarySelection(), p.selection) << p.x;
  }
  // A double click chooses the selected picture and closes; Cancel leaves the choice alone.
  r.library.paintbox1MouseDown(160, Qt::LeftButton);
  r.library.paintbox1DblClick();
  EXPECT_EQ(r.state.ChosenPicturePath, f + "p2.png");
  EXPECT_EQ(r.view.closes, 1);
  r.library.paintbox1MouseDown(240, Qt::LeftButton);
  r.library.cancel_buttonClick();
  EXPECT_EQ(r.state.ChosenPicturePath, f + "p2.png");
  r.library.ok_BUTTONClick();
  EXPECT_EQ(r.state.ChosenPicturePath, f + "p3.png");
  EXPECT_EQ(r.view.closes, 3);
}

TEST(ImageLibrary, TheSelectedAnimationPlaysWithItsOwnDelays) {
  LibraryRig r;
  const QString f = r.Folder(9);
  WritePicture(f + "a still.png", QSize(20, 20), Qt::gray);
  // 50 ms and 1 s: each frame stays for its own delay.
  WriteAnimation(f + "b blink.gif", QSize(40, 40), {qRgb(255, 0, 0), qRgb(0, 0, 255)}, {5, 100});
  r.library.CategoryClick(9);
  ASSERT_TRUE(WaitForAnimation(r.library));
  EXPECT_EQ(r.library.AnimationFrameCount(), 0) << "the still picture is selected";
  EXPECT_FALSE(r.library.GifTimerActive());
  ASSERT_TRUE(WaitForThumbnails(r.library));

  r.library.paintbox1MouseDown(LibraryCellX(1), Qt::LeftButton);
  ASSERT_TRUE(WaitForAnimation(r.library));
  ASSERT_EQ(r.library.AnimationFrameCount(), 2);
  EXPECT_TRUE(r.library.GifTimerActive());
  // Whatever frame shows, it stays for its own delay: the red one 50 ms, the blue one 1 s.
  const QRgb red = 0xFF0000u, blue = 0x0000FFu;
  auto shown = [&] { return r.library.Cell(1).pixel(33, 33) & 0xFFFFFF; };
  for (int tick = 0; tick < 4; ++tick) {
    const QRgb now = shown();
    ASSERT_TRUE(now == red || now == blue) << std::hex << now;
    EXPECT_EQ(r.library.GifTimerInterval(), now == red ? 50 : 1000) << tick;
    r.library.Timer_gifTimer();
    EXPECT_NE(shown(), now) << tick;
  }
  // It really runs on its timer: each colour comes by itself.
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == blue; }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == red; }, 5000));
  // Another pick: the animation stops and its last frame stays in its cell.
  const QRgb last = shown();
  r.library.paintbox1MouseDown(LibraryCellX(0), Qt::LeftButton);
  EXPECT_FALSE(r.library.GifTimerActive());
  QTest::qWait(100);
  EXPECT_EQ(shown(), last);
}

TEST(ImageLibrary, AddingCopiesThePictureIntoTheUserCategory) {
  LibraryRig r;
  TestDir elsewhere;
  const QString user = r.Folder(kUserCategory);
  WritePicture(user + "01.png", QSize(10, 10), Qt::red);
  WritePicture(user + "02.png", QSize(10, 10), Qt::green);
  r.library.FormActivate();  // opens on the first category; adding switches
  const struct {
    const char* name;
    QString file;
    QString expect;  // the name it gets, empty when it is not added
  } cases[] = {
      {"third", WritePicture(elsewhere.file(QStringLiteral("mine.png")), QSize(30, 20), Qt::blue), "03.png"},
      {"extension as written",
       WritePicture(elsewhere.file(QStringLiteral("Été 水印.JPG")), QSize(9, 9), Qt::red, "JPEG"), "04.JPG"},
      {"a name taken by a folder",
       WritePicture(elsewhere.file(QStringLiteral("x.gif")), QSize(9, 9), Qt::red, "PNG"),
       [&] {
         QDir().mkpath(user + "05.gif");
         return QStringLiteral("06.gif");
       }()},
      {"not a picture", WriteBytes(elsewhere.file(QStringLiteral("broken.png")), QByteArray("nope")),
       QString()},
      {"a huge header", WriteBytes(elsewhere.file(QStringLiteral("huge.png")), HugePng()), QString()},
      {"another kind of file", WriteBytes(elsewhere.file(QStringLiteral("notes.txt")), QByteArray("hi")),
       QString()},
  };
  for (const auto& c : cases) {
    const QStringList before = QDir(user).entryList(QDir::Files);
    r.view.toAdd = c.file;
    r.view.notAdded.clear();
    r.library.browse_buttonClick();
    EXPECT_EQ(r.library.Category(), kUserCategory) << c.name;
    const QStringList after = QDir(user).entryList(QDir::Files);
    if (c.expect.isEmpty()) {
      EXPECT_EQ(after, before) << c.name;
      EXPECT_EQ(r.view.notAdded, QStringList{c.file}) << c.name;
      continue;
    }
    EXPECT_TRUE(r.view.notAdded.isEmpty()) << c.name;
    EXPECT_TRUE(after.contains(c.expect)) << c.name << ": " << after.join(' ').toStdString();
    EXPECT_EQ(after.size(), before.size() + 1) << c.name;
    EXPECT_TRUE(QFileInfo::exists(c.file)) << c.name << ": the chosen file stays where it was";
    QFile copy(user + c.expect), original(c.file);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll()) << c.name;
    EXPECT_TRUE(r.Names().contains(c.expect)) << c.name;
    EXPECT_EQ(r.library.LibrarySelection(), 0) << c.name;
    EXPECT_EQ(r.view.scroll, r.view.scrollMax) << c.name << ": scrolled to the right end";
  }
  // Cancelling the dialog adds nothing and stays where it was.
  r.library.CategoryClick(2);
  r.view.toAdd.clear();
  r.library.browse_buttonClick();
  EXPECT_EQ(r.library.Category(), 2);
}

TEST(ImageLibrary, TenPicturesListedMakeTheNextOneEleven) {
  LibraryRig r;
  TestDir elsewhere;
  const QString user = r.Folder(kUserCategory);
  for (int i = 0; i < 10; ++i) WritePicture(user + QStringLiteral("pic %1.png").arg(i), QSize(4, 4), Qt::red);
  r.view.toAdd = WritePicture(elsewhere.file(QStringLiteral("n.png")), QSize(4, 4), Qt::blue);
  r.library.browse_buttonClick();
  EXPECT_TRUE(QFileInfo::exists(user + "11.png"));
}

TEST(ImageLibrary, DeletingAsksAndRemovesTheFile) {
  LibraryRig r;
  const QString f = r.Folder(0);
  for (int i = 0; i < 12; ++i)
    WritePicture(f + QStringLiteral("s%1.png").arg(i, 2, 10, QLatin1Char('0')), QSize(4, 4), Qt::red);
  r.library.FormActivate();
  ASSERT_TRUE(WaitForThumbnails(r.library));
  r.view.SetStripScroll(150);
  r.library.paintbox1MouseDown(LibraryCellX(4), Qt::LeftButton);
  r.view.confirm = false;
  r.library.del_buttonClick();
  EXPECT_EQ(r.view.confirms, 1);
  EXPECT_TRUE(QFileInfo::exists(f + "s04.png"));
  EXPECT_EQ(r.library.LibraryFiles().size(), 12);
  r.view.confirm = true;
  r.library.del_buttonClick();
  EXPECT_FALSE(QFileInfo::exists(f + "s04.png")) << "a supplied picture is removed from the program's folder";
  EXPECT_EQ(r.library.LibraryFiles().size(), 11);
  EXPECT_FALSE(r.Names().contains(QStringLiteral("s04.png")));
  EXPECT_EQ(r.library.LibrarySelection(), 0);
  EXPECT_EQ(r.view.scroll, 150) << "the strip stays where it was";
  // A file that cannot be removed stays listed.
  QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const bool readOnly = !QFile(f + "s00.png").remove();
  if (readOnly) {
    r.library.paintbox1MouseDown(LibraryCellX(0), Qt::LeftButton);
    r.library.del_buttonClick();
    EXPECT_EQ(r.library.LibraryFiles().size(), 11);
  }
  QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(ImageLibrary, NamesWithSpacesAccentsAndOtherScripts) {
  LibraryRig r;
  const QString f = r.Folder(5);
  const QString name = QStringLiteral("Café été ✓ 水印 логотип.png");
  WritePicture(f + name, QSize(12, 12), Qt::red);
  WriteAnimation(f + QStringLiteral("ñandú 動く.gif"), QSize(6, 6), {qRgb(1, 2, 3), qRgb(200, 100, 50)},
                 {10, 10});
  r.library.CategoryClick(5);
  ASSERT_TRUE(WaitForThumbnails(r.library));
  EXPECT_EQ(r.library.LibraryFiles().size(), 2);
  EXPECT_TRUE(CellDrawn(r.library.Cell(0)));
  EXPECT_TRUE(CellDrawn(r.library.Cell(1)));
  r.library.paintbox1MouseDown(LibraryCellX(1), Qt::LeftButton);
  ASSERT_TRUE(WaitForAnimation(r.library));
  EXPECT_EQ(r.library.AnimationFrameCount(), 2);
  r.library.paintbox1MouseDown(LibraryCellX(0), Qt::LeftButton);
  r.library.ok_BUTTONClick();
  EXPECT_EQ(r.state.ChosenPicturePath, f + name);
}

TEST(ImageLibrary, ClosingStopsTheReadingAndTheAnimation) {
  LibraryRig r;
  const QString f = r.Folder(0);
  for (int i = 0; i < 30; ++i) WritePicture(f + QStringLiteral("b%1.png").arg(i), QSize(900, 700), Qt::red);
  WriteAnimation(f + "a.gif", QSize(40, 40), {qRgb(255, 0, 0), qRgb(0, 0, 255)}, {5, 5});
  r.library.FormActivate();
  r.library.FormClose();
  EXPECT_FALSE(r.library.ThumbnailsPending());
  EXPECT_FALSE(r.library.GifTimerActive());
  QTest::qWait(50);
  // Results of the cancelled job are dropped: no cell is filled afterwards.
  int drawn = 0;
  for (int i = 0; i < r.library.LibraryFiles().size(); ++i) drawn += !r.library.Cell(i).isNull();
  EXPECT_EQ(drawn, 0);
}

// The collection the build drew: every category lists pictures and every one of them reads.
TEST(ImageLibrary, EveryPictureOfTheCollectionShows) {
  LibraryRig r;
  ProgramPaths::SetOverrideRoot(QString());  // the build's own program folder
  const QString example = ProgramPaths::ExampleDir();
  ASSERT_TRUE(QFileInfo(example + "/Protection").isDir()) << example.toStdString();
  int animated = 0;
  for (int k = 0; k < kUserCategory; ++k) {
    r.library.CategoryClick(k);
    const qsizetype listed = r.library.LibraryFiles().size();
    EXPECT_GT(listed, 0) << k;
    EXPECT_EQ(listed, QDir(r.library.LibraryFolder()).entryList(QDir::Files).size()) << k;
    ASSERT_TRUE(WaitForThumbnails(r.library)) << k;
    EXPECT_EQ(r.library.LibraryFiles().size(), listed) << k << ": none dropped";
    for (int i = 0; i < listed; ++i) EXPECT_TRUE(CellDrawn(r.library.Cell(i))) << k << " " << i;
    if (k == 9) {
      for (int i = 0; i < listed; ++i) {
        r.library.paintbox1MouseDown(LibraryCellX(i), Qt::LeftButton);
        ASSERT_TRUE(WaitForAnimation(r.library));
        animated += r.library.AnimationFrameCount() >= 2;
      }
      EXPECT_EQ(animated, listed) << "every picture of Animated moves";
    }
  }
}

}  // namespace
