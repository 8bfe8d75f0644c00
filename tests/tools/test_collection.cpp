// The watermark picture collection as the build wrote it into the program folder's Example/,
// read back the way the picture layer and the image library read pictures.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMap>

#include <algorithm>
#include <cstring>

#include "Collection.h"
#include "app/core/ProgramPaths.h"
#include "layers/PictureReader.h"
#include "support/TestSupport.h"

namespace {

// Drawing text needs the font database of a GUI application.
void EnsureGuiApp() {
  // argc and argv are static because QGuiApplication keeps referring to them while it lives; the
  // application is made once and never deleted.
  static int argc = 1;
  static char name[] = "test_collection";
  static char* argv[] = {name, nullptr};
  if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
}

QStringList Sorted(QStringList list) {
  list.sort();
  return list;
}

// Groups the catalogue's file names by category and sorts each list, so it compares directly with
// a sorted folder listing.
QMap<QString, QStringList> CatalogueByCategory() {
  EnsureGuiApp();
  QMap<QString, QStringList> names;
  for (const CollectionPicture& p : CollectionCatalogue()) names[p.category] << p.fileName;
  for (auto it = names.begin(); it != names.end(); ++it) it.value().sort();
  return names;
}

// The share of the mask's pixels that are mostly covered (alpha at least 128; stamps are inked a
// little see-through) and the share that are mostly see-through.
void Coverage(const TFastBMP& mask, double& covered, double& seeThrough) {
  // Reads only the first byte of each three-byte mask pixel as its alpha. A 10x10 mask with 30
  // pixels at 128 or more gives covered 0.3 and seeThrough 0.7.
  int64_t c = 0;
  for (int y = 0; y < mask.Height(); ++y) {
    const uint8_t* row = mask.Row(y);
    for (int x = 0; x < mask.Width(); ++x) c += row[3 * x] >= 128;
  }
  const double n = double(mask.Width()) * mask.Height();
  covered = double(c) / n;
  seeThrough = 1.0 - covered;
}

// Compares picture and mask row by row at three bytes a pixel; frames of different size never
// match, and the mask is read at the picture's width.
bool SameFrame(const PictureFrame& a, const PictureFrame& b) {
  if (a.Picture.Width() != b.Picture.Width() || a.Picture.Height() != b.Picture.Height()) return false;
  for (int y = 0; y < a.Picture.Height(); ++y) {
    if (std::memcmp(a.Picture.Row(y), b.Picture.Row(y), size_t(a.Picture.Width()) * 3) != 0 ||
        std::memcmp(a.AlphaMask.Row(y), b.AlphaMask.Row(y), size_t(a.Picture.Width()) * 3) != 0)
      return false;
  }
  return true;
}

TEST(Collection, CategoriesAreTheLibrarysSuppliedFoldersInButtonOrder) {
  EXPECT_EQ(CollectionCategories(), QStringList({"Protection", "Business", "Love", "Festival", "Icon",
                                                 "Feature", "Digital", "Cute", "Life", "Animated"}));
  const QMap<QString, QStringList> byCategory = CatalogueByCategory();
  // Every supplied category needs at least eight pictures, and no picture may fall into a category
  // outside the list.
  for (const QString& category : CollectionCategories())
    EXPECT_GE(byCategory.value(category).size(), 8) << category.toStdString();
  EXPECT_FALSE(byCategory.contains("User")) << "the user's category is never generated";
  EXPECT_EQ(byCategory.size(), CollectionCategories().size()) << "every picture is in a supplied category";
  // The library is measured on a category of sixty pictures.
  EXPECT_EQ(byCategory.value("Protection").size(), 60);
}

TEST(Collection, TheBuildWroteExactlyTheCatalogueWhereTheProgramLooks) {
  const QString example = ProgramPaths::ExampleDir();
  const QMap<QString, QStringList> byCategory = CatalogueByCategory();
  for (const QString& category : CollectionCategories()) {
    // QDir::Hidden also lists dot files, so a stray hidden file in a category folder fails the
    // comparison.
    const QStringList onDisk = Sorted(QDir(example + "/" + category).entryList(QDir::Files | QDir::Hidden));
    EXPECT_EQ(onDisk, byCategory.value(category)) << category.toStdString();
  }
}

TEST(Collection, EveryPictureReadsWithItsAlphaFrameCountAndDelays) {
  EnsureGuiApp();
  const QString example = ProgramPaths::ExampleDir();
  int stills = 0, animations = 0;
  for (const CollectionPicture& picture : CollectionCatalogue()) {
    SCOPED_TRACE(picture.category.toStdString() + "/" + picture.fileName.toStdString());
    const QString path = example + "/" + picture.category + "/" + picture.fileName;
    PictureReader reader;
    PictureFrame first;
    // Frame 0 also reports the frame count and, for a GIF, the first frame's delay.
    ASSERT_TRUE(reader.ReadFrame(path, 0, first));
    EXPECT_GE(first.Picture.Width(), 100);
    EXPECT_GE(first.Picture.Height(), 60);
    double covered = 0, seeThrough = 0;
    Coverage(first.AlphaMask, covered, seeThrough);
    // A watermark: something drawn, and see-through around it.
    EXPECT_GT(covered, 0.02);
    EXPECT_GT(seeThrough, 0.02);

    QImageReader format(path);
    if (!picture.Animated()) {
      ++stills;
      EXPECT_EQ(format.format(), QByteArray("png"));
      EXPECT_EQ(first.FrameCount, 1);
      continue;
    }
    ++animations;
    EXPECT_EQ(format.format(), QByteArray("gif"));
    const std::vector<GifFrame> expected = picture.frames();
    ASSERT_EQ(first.FrameCount, int(expected.size()));
    EXPECT_GE(first.FrameCount, 2);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<int> stored;
    for (const GifFrame& f : expected) stored.push_back(f.delayCs);
    // The delays read straight from the GIF bytes must equal the catalogue's, with nothing raised.
    EXPECT_EQ(PictureReader::GifDelaysCs(file.readAll()), stored);
    // Frame by frame through the picture layer's reader: the delays, and pictures that move.
    PictureFrame previous = first;
    // The reader raises any delay below 3 hundredths to 3: a stored 2 reads as 3, and a stored 10
    // stays 10.
    EXPECT_EQ(first.DelayCs, std::max(3, stored[0]));
    bool moves = false;
    for (int k = 1; k < first.FrameCount; ++k) {
      PictureFrame frame;
      ASSERT_TRUE(reader.ReadFrame(path, k, frame)) << "frame " << k;
      EXPECT_EQ(frame.DelayCs, std::max(3, stored[size_t(k)])) << "frame " << k;
      EXPECT_EQ(frame.Picture.Width(), first.Picture.Width());
      // Each frame is compared with the one before it; one differing frame anywhere is enough.
      moves = moves || !SameFrame(frame, previous);
      previous = frame;
    }
    EXPECT_TRUE(moves) << "an animation whose frames are all alike";
  }
  // The totals cover the whole catalogue: at least 100 stills and 6 animations.
  EXPECT_GE(stills, 100);
  EXPECT_GE(animations, 6);
}

TEST(Collection, WritingAgainRemovesStalePicturesAndKeepsTheUsersFolder) {
  EnsureGuiApp();
  TestDir dir;
  const QString root = dir.path() + "/Example";
  ASSERT_TRUE(QDir().mkpath(root + "/Protection"));
  ASSERT_TRUE(QDir().mkpath(root + "/User"));
  // A stale picture in a supplied category and a file in the user's folder are there before the
  // write.
  QFile stale(root + "/Protection/renamed-long-ago.png"), mine(root + "/User/01.png");
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();
  ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
  mine.close();

  // The root is given through a path with a .. part; an empty text back means the write succeeded.
  EXPECT_EQ(WriteCollection(root + "/../Example"), QString());
  EXPECT_FALSE(QFile::exists(root + "/Protection/renamed-long-ago.png"));
  EXPECT_TRUE(QFile::exists(root + "/User/01.png"));
  const QMap<QString, QStringList> byCategory = CatalogueByCategory();
  // Each category folder then holds exactly the catalogue's files, with the stale one gone.
  for (const QString& category : CollectionCategories())
    EXPECT_EQ(Sorted(QDir(root + "/" + category).entryList(QDir::Files)), byCategory.value(category));
  // The same pictures as the build's: drawing is repeatable.
  for (const QString& name :
       {QStringLiteral("Protection/sample-stamp.png"), QStringLiteral("Animated/rec-blink.gif")}) {
    // Two pictures are compared byte for byte with the build's copies in
    // ProgramPaths::ExampleDir().
    QFile a(root + "/" + name), b(ProgramPaths::ExampleDir() + "/" + name);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_EQ(a.readAll(), b.readAll()) << name.toStdString();
  }
}

TEST(Collection, AnUnwritableFolderIsReported) {
  EnsureGuiApp();
  TestDir dir;
  // A plain file named Example takes the folder's place, so WriteCollection must return an error
  // text.
  QFile blocker(dir.file("Example"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
  blocker.close();
  EXPECT_NE(WriteCollection(dir.file("Example")), QString());
}

}  // namespace
