// End to end: a watermark project run to every output format; the outputs are decoded and the
// watermark is looked for where the project put it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "media/FFDecoder.h"
#include "output/OutputChoices.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

namespace {

// A filled pure-red rectangle over x 32..96, y 24..72 of a 160x120 frame: its centre sits at
// (0.4, 0.4) of the frame.
const char* kProject = R"({
  "format": "Stampwise project", "version": 1,
  "layers": [{"kind": "shape", "ShapeKind": 2,
              "state": {"Points": [[32, 24], [96, 72]], "LineColor": "#FF0000", "FillColor": "#FF0000",
                        "Fill": 1, "ClosePath": 1, "LineWidth": 2}}]
})";

bool Red(QRgb c) {
  return qRed(c) > 170 && qGreen(c) < 90 && qBlue(c) < 90;
}

// Share of red pixels in the core of the rectangle (0.3..0.5 of the frame each way), a region
// that stays inside it whatever scaling or padding the format applies.
double CoreRed(const QImage& f) {
  int red = 0, all = 0;
  for (int y = f.height() * 3 / 10; y < f.height() / 2; ++y)
    for (int x = f.width() * 3 / 10; x < f.width() / 2; ++x, ++all) red += Red(f.pixel(x, y));
  return all ? static_cast<double>(red) / all : 0;
}

// The sixth frame of a file (or the last when it has fewer).
QImage SixthFrame(const QString& path) {
  TFFDecoder dec;
  QImage frame;
  if (!dec.LoadFile(path)) return frame;
  for (int decoded = 0; decoded < 6 && dec.Decode(-1); ++decoded) dec.CopyToBitmap(frame);
  return frame;
}

class Formats : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    EnsureTestApp();
    dir_ = new TestDir;
    TestClipRecipe recipe;
    recipe.width = 160;
    recipe.height = 120;
    recipe.seconds = 0.5;
    ASSERT_EQ(MakeTestClip(dir_->file("clip.mp4"), recipe), "");
    QFile p(dir_->file("mark.swp"));
    ASSERT_TRUE(p.open(QIODevice::WriteOnly));
    p.write(kProject);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static TestDir* dir_;
};
TestDir* Formats::dir_ = nullptr;

TEST_P(Formats, WatermarkLandsWhereTheProjectPutIt) {
  const int format = GetParam();
  const QString out = dir_->file(QStringLiteral("out%1").arg(format));
  ASSERT_TRUE(QDir().mkpath(out));
  QStringList args = {"run",         "--project", dir_->file("mark.swp"), "--format", QString::number(format),
                      "--to-folder", out};
  if (format == ofVCD || format == ofDVD)
    args << "--norm"
         << "PAL";
  args << dir_->file("clip.mp4");
  QProcess p;
  p.start(QCoreApplication::applicationDirPath() + "/stampwise-cli", args);
  ASSERT_TRUE(p.waitForFinished(300000));
  const QString err = QString::fromUtf8(p.readAllStandardError());
  ASSERT_EQ(p.exitCode(), 0) << FormatItems()[format].toStdString() << "\n" << err.toStdString();
  const QJsonObject task = QJsonDocument::fromJson(p.readAllStandardOutput().trimmed()).object();
  const QString output = task["output"].toString();
  ASSERT_TRUE(QFileInfo(output).size() > 0) << output.toStdString();
  EXPECT_EQ(QFileInfo(output).absolutePath(), QFileInfo(out).absoluteFilePath());

  const QImage frame = SixthFrame(output);
  ASSERT_FALSE(frame.isNull()) << output.toStdString();
  EXPECT_GT(CoreRed(frame), 0.9) << output.toStdString();
  // The red is the watermark's: the input has none there.
  EXPECT_LT(CoreRed(SixthFrame(dir_->file("clip.mp4"))), 0.2);
  // Outside the rectangle the picture is the input's: its right part keeps the colour bars.
  int red = 0;
  for (int y = 0; y < frame.height(); ++y) red += Red(frame.pixel(frame.width() * 3 / 4, y));
  EXPECT_LT(red, frame.height() / 2) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, Formats, ::testing::Range(0, static_cast<int>(ofCount)),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return FormatToken(i.param).mid(1).toStdString();
                         });

}  // namespace
