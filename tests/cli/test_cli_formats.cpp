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

bool Red(QRgb c) { return qRed(c) > 170 && qGreen(c) < 90 && qBlue(c) < 90; }

struct RedArea {
  int count = 0;
  double cx = 0, cy = 0;  // centre, as a fraction of the frame
};

RedArea FindRed(const QImage& f) {
  RedArea a;
  for (int y = 0; y < f.height(); ++y)
    for (int x = 0; x < f.width(); ++x)
      if (Red(f.pixel(x, y))) {
        ++a.count;
        a.cx += x;
        a.cy += y;
      }
  if (a.count) {
    a.cx = a.cx / a.count / f.width();
    a.cy = a.cy / a.count / f.height();
  }
  return a;
}

class Formats : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    EnsureTestApp();
    dir_ = new TestDir;
    TestClipSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.seconds = 0.5;
    ASSERT_EQ(MakeTestClip(dir_->file("clip.mp4"), spec), "");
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
  QStringList args = {"run", "--project", dir_->file("mark.swp"), "--format", QString::number(format), "--to-folder", out};
  if (format == ofVCD || format == ofDVD) args << "--norm" << "PAL";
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

  TFFDecoder dec;
  ASSERT_TRUE(dec.LoadFile(output)) << dec.LastError().toStdString();
  // A frame from the middle of the clip.
  QImage frame;
  int decoded = 0;
  while (decoded < 6 && dec.Decode(-1)) ++decoded;
  ASSERT_GT(decoded, 0);
  ASSERT_TRUE(dec.CopyToBitmap(frame));
  const RedArea red = FindRed(frame);
  // The rectangle covers 16% of the input frame; padding or scaling may shrink that share.
  EXPECT_GT(red.count, frame.width() * frame.height() / 20) << output.toStdString();
  const bool padded = format == ofVCD || format == ofDVD;
  const double tolerance = padded ? 0.12 : 0.05;
  EXPECT_NEAR(red.cx, 0.4, tolerance) << output.toStdString();
  EXPECT_NEAR(red.cy, 0.4, tolerance) << output.toStdString();
  // Away from the rectangle there is no watermark red.
  EXPECT_FALSE(Red(frame.pixel(frame.width() * 9 / 10, frame.height() * 9 / 10)));
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, Formats, ::testing::Range(0, static_cast<int>(ofCount)),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return FormatToken(i.param).mid(1).toStdString();
                         });

}  // namespace
