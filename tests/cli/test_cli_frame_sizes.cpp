// stampwise-cli at every awkward frame size: probe (with thumbnails), render of a video frame and
// a watermarking run, each child under glibc's heap checker (see CliProcess.h). At these widths
// the libraries' scaler once wrote past the pictures' rows and the tool died with a corrupt heap.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "cli/CliProcess.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

namespace {

// A red block over the top-left corner and an effect: every frame goes through the drawing hook.
const char* kProject = R"({
  "format": "Stampwise project", "version": 1,
  "layers": [{"kind": "shape", "ShapeKind": 2,
              "state": {"Points": [[0, 0], [6, 4]], "LineColor": "#FF0000", "FillColor": "#FF0000",
                        "Fill": 1, "ClosePath": 1, "LineWidth": 1}}],
  "effects": {"EffSaturation": 40}
})";

QString Name(QSize s) {
  return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

class CliFrameSizes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureTestApp();
    dir_ = new TestDir;
    for (QSize s : AwkwardFrameSizes()) {
      const QString path = dir_->file(Name(s) + ".mkv");
      ASSERT_EQ(MakeTestClip(path, AnySizeClipRecipe(s)), QString()) << Name(s).toStdString();
      clips_.emplace_back(s, path);
    }
    QFile f(dir_->file("mark.swp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kProject);
  }
  static void TearDownTestSuite() {
    clips_.clear();
    delete dir_;
    dir_ = nullptr;
  }
  static QStringList AllClips() {
    QStringList all;
    for (const auto& c : clips_) all << c.second;
    return all;
  }
  static inline TestDir* dir_ = nullptr;
  static inline std::vector<std::pair<QSize, QString>> clips_;
};

TEST_F(CliFrameSizes, ProbeTakesEverySizeWithItsThumbnail) {
  const QString thumbs = dir_->file("thumbs");
  const CliResult r =
      RunCliProcess(QStringList{"probe", "--thumbnails", thumbs} + AllClips(), HeapCheckedEnvironment());
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  ASSERT_EQ(r.json.size(), clips_.size());
  for (size_t i = 0; i < clips_.size(); ++i) {
    SCOPED_TRACE(Name(clips_[i].first).toStdString());
    EXPECT_EQ(r.json[i]["width"].toInt(), clips_[i].first.width());
    EXPECT_EQ(r.json[i]["height"].toInt(), clips_[i].first.height());
    EXPECT_EQ(QImage(r.json[i]["thumbnail"].toString()).size(), QSize(100, 80));
  }
}

// One process per picture: a spread of the sizes (the decoder's own test takes every one).
TEST_F(CliFrameSizes, RenderTakesAwkwardSizes) {
  for (const auto& [size, clip] : clips_) {
    if (size.width() % 4 != 1 && size.width() < 300) continue;
    SCOPED_TRACE(Name(size).toStdString());
    const QString png = dir_->file(Name(size) + ".png");
    const CliResult r = RunCliProcess(
        {"render", "--project", dir_->file("mark.swp"), "--video", clip, "--at", "0.04", "--out", png},
        HeapCheckedEnvironment());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QImage frame(png);
    ASSERT_EQ(frame.size(), size);
    const QRgb corner = frame.pixel(0, 0);
    EXPECT_TRUE(qRed(corner) > 170 && qGreen(corner) < 90 && qBlue(corner) < 90) << std::hex << corner;
  }
}

TEST_F(CliFrameSizes, RunTakesEverySize) {
  const QString out = dir_->file("out");
  ASSERT_TRUE(QDir().mkpath(out));
  const CliResult r =
      RunCliProcess(QStringList{"run", "--project", dir_->file("mark.swp"), "--to-folder", out} + AllClips(),
                    HeapCheckedEnvironment());
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  ASSERT_EQ(r.json.size(), clips_.size());
  for (size_t i = 0; i < clips_.size(); ++i) {
    SCOPED_TRACE(Name(clips_[i].first).toStdString());
    EXPECT_EQ(r.json[i]["status"].toString(), "finished") << r.json[i]["reason"].toString().toStdString();
    const MediaProbe p = ProbeMedia(r.json[i]["output"].toString());
    EXPECT_EQ(p.error, QString());
    EXPECT_EQ(QSize(p.width, p.height), clips_[i].first);
    EXPECT_EQ(p.videoFrames, 3);
  }
}

// A task that fails part-way leaves nothing under the name it was writing.
TEST_F(CliFrameSizes, AFailedRunLeavesNoFileUnderTheOutputName) {
  TestDir work;
  // The second clip stops decoding part-way: it probes, its first frames decode, then every
  // frame fails.
  TestClipRecipe recipe = AnySizeClipRecipe(QSize(426, 240));
  recipe.seconds = 4;
  const QString cut = work.file("broken.mkv");
  ASSERT_EQ(MakeClipBrokenMidway(cut, recipe), QString());
  const QString out = work.file("out");
  ASSERT_TRUE(QDir().mkpath(out));
  const CliResult r = RunCliProcess(
      {"run", "--project", dir_->file("mark.swp"), "--to-folder", out, clips_.front().second, cut},
      HeapCheckedEnvironment());
  EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
  ASSERT_EQ(r.json.size(), 2u) << r.out.toStdString();
  EXPECT_EQ(r.json[0]["status"].toString(), "finished");
  EXPECT_TRUE(QFileInfo::exists(r.json[0]["output"].toString()));
  EXPECT_EQ(r.json[1]["status"].toString(), "failed");
  EXPECT_FALSE(r.json[1]["reason"].toString().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(r.json[1]["output"].toString()))
      << r.json[1]["output"].toString().toStdString();
  EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 1);
}

}  // namespace
