// The program icon: the scalable picture is a valid SVG, and the bitmap renders the build made for
// the icon theme show the same mark at every size.

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSvgRenderer>

namespace {

QList<int> Sizes() {
  QList<int> sizes;
  for (const QString& s : QStringLiteral(SW_ICON_SIZES).split(QLatin1Char(','))) sizes << s.toInt();
  return sizes;
}

TEST(ProgramIcon, TheSvgIsASquarePictureQtCanDraw) {
  QSvgRenderer renderer(QStringLiteral(SW_ICON_SVG));
  ASSERT_TRUE(renderer.isValid());
  EXPECT_EQ(renderer.viewBoxF(), QRectF(0, 0, 256, 256));
  QFile file(QStringLiteral(SW_ICON_SVG));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  // Drawn by us in plain shapes: nothing embedded or fetched.
  EXPECT_FALSE(text.contains("<image")) << "no embedded bitmaps";
  EXPECT_FALSE(text.contains("xlink:href")) << "no outside references";
}

TEST(ProgramIcon, RendersShowTheFrameThePlayMarkAndTheSeal) {
  ASSERT_GE(Sizes().size(), 5);
  EXPECT_TRUE(Sizes().contains(48)) << "the icon theme's customary size";
  for (const int size : Sizes()) {
    SCOPED_TRACE(size);
    const QString path = QStringLiteral(SW_ICON_RENDERS "/%1x%1/apps/" SW_APP_ID ".png").arg(size);
    QImage image(path);
    ASSERT_FALSE(image.isNull()) << path.toStdString();
    EXPECT_EQ(image.size(), QSize(size, size));
    image = image.convertToFormat(QImage::Format_ARGB32);
    auto at = [&](double x, double y) { return image.pixel(int(x / 256.0 * size), int(y / 256.0 * size)); };
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "rounded corners are see-through";
    EXPECT_EQ(qAlpha(image.pixel(size - 1, 0)), 0);
    // The blue frame, the white play mark, the orange seal.
    const QRgb frame = at(40, 128), play = at(96, 118), seal = at(176, 150);
    EXPECT_EQ(qAlpha(frame), 255);
    EXPECT_GT(qBlue(frame), qRed(frame) + 40);
    EXPECT_GT(qRed(play), 230);
    EXPECT_GT(qGreen(play), 230);
    EXPECT_GT(qBlue(play), 230);
    EXPECT_GT(qRed(seal), qBlue(seal) + 80);
    EXPECT_EQ(qAlpha(seal), 255);
  }
}

}  // namespace
