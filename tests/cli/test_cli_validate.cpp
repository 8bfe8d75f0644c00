// Project files from the outside: `stampwise-cli validate`, and the JSON Schema in docs/ against
// the demo project, the test projects and what the program itself saves.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <set>

#include "cli/CliProcess.h"
#include "layers/ImageLayer.h"
#include "layers/ProjectFile.h"
#include "layers/SignLayer.h"
#include "layers/TextLayer.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

namespace {

// Same source-tree prefixing as in the JSON test: the schema and checker script come from the
// checkout.
QString Source(const QString& relative) {
  return QStringLiteral(SW_SOURCE_DIR "/") + relative;
}

// Returns the path even if opening failed, so the call can sit inside a list initialiser.
QString WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  return path;
}

// Runs without --lines, so each file is checked as one whole document; the files follow the schema
// path in the argument list.
std::pair<int, QString> CheckSchema(const QStringList& files) {
  QProcess p;
  p.start(QStringLiteral("python3"),
          QStringList{Source("scripts/check-json-schema.py"), Source("docs/project.schema.json")} + files);
  if (!p.waitForFinished(60000)) return {-1, QStringLiteral("timed out")};
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

// The projects the tests of the command line write, in the forms they use.
const char* kTestProjects[] = {
    R"({"format": "Stampwise project", "version": 1,
        "layers": [{"kind": "shape", "ShapeKind": 2,
                    "state": {"Points": [[20, 10], [60, 50]], "LineColor": "#FF0000", "FillColor": "#FF0000",
                              "Fill": 1, "ClosePath": 1, "LineWidth": 2}}],
        "effects": {}})",
    R"({"format": "Stampwise project", "version": 1,
        "layers": [{"kind": "picture", "FileName": "two.gif", "KeepLoop": 0, "state": {"PosX": 0, "PosY": 0}}]})",
    R"({"format": "Stampwise project", "version": 2,
        "layers": [{"kind": "text", "Visible": true, "lines": ["a", "b"],
                    "state": {"TextColor": "#123456", "Bold": true, "ScrollDir": "vertical", "KeyTime": "1.5s"},
                    "keys": [{"KeyTime": "00:00:02.000", "Opacity": 10}]},
                   {"kind": "picture", "FileName": "x.png", "state": {"BlendMode": "multiply", "TileMode": 1}},
                   {"kind": "shape", "ShapeKind": "ellipse", "state": {"Points": [[1, 2], [3, 4]], "FillColor": "none"}}],
        "effects": {"EffMirror": true, "EffBlur": 3},
        "output": {"format": "MP4  (*.mp4) Optimized for portable device", "vbr": 1, "frameSize": 3}})",
};

// A design as the program saves it: every layer kind with keys, effects and output choices.
QString SaveSample(const QString& path) {
  // Three layers are inserted at the front in turn, so the saved order is reversed: text at 0,
  // picture at 1, shape at 2, which is the order the field test relies on.
  Project p;
  auto shape = std::make_unique<TSignLayer>(kShapeRectangle);
  shape->State.Points = {MakeFixedPoint(1, 2), MakeFixedPoint(30, 40)};
  // AddKey comes after the state is set, so the key frame records those values.
  shape->AddKey();
  p.Layers.InsertFront(std::move(shape));
  auto picture = std::make_unique<TImageLayer>(DefaultPicture(), QString(), DefaultPictureMask());
  picture->State.BlendMode = 3;
  picture->State.KeyTime = 2000000;
  picture->AddKey();
  p.Layers.InsertFront(std::move(picture));
  auto text = std::make_unique<TTextLayer>(QStringList{"Hello"});
  // 2^53 + 1 is an integer that a double cannot hold exactly.
  text->State.Rotation = 9007199254740993LL;
  text->AddKey();
  p.Layers.InsertFront(std::move(text));
  p.effects = QJsonObject{{"EffMirror", 1}, {"EffNoise", 20}};
  p.output = QJsonObject{{"format", "MKV  (*.mkv) Matroska video"}, {"vbr", true}, {"volume", "200"}};
  QString error;
  // The error text takes the path's place on failure, so the caller always gets one string back
  // and a failed save only shows in the later checks.
  return SaveProject(p, path, &error) ? path : error;
}

TEST(ProjectSchema, TheDemoTheTestProjectsAndSavedProjectsFollowIt) {
  EnsureTestApp();
  TestDir work;
  QStringList files = {Source("data/demo/demo.stampwise"), Source("tests/layers/projects/v1-demo.swp"),
                       SaveSample(work.file("saved.stampwise"))};
  int n = 0;
  for (const char* project : kTestProjects)
    files << WriteFile(work.file(QStringLiteral("test%1.stampwise").arg(n++)), project);
  const auto [code, said] = CheckSchema(files);
  EXPECT_EQ(code, 0) << said.toStdString();
  // The count must match every file: 3 named files plus 3 test projects gives "6 documents valid",
  // so a file skipped by the checker fails here.
  EXPECT_TRUE(said.contains(QStringLiteral("%1 documents valid").arg(files.size()))) << said.toStdString();
}

// The schema knows exactly the keys the program writes for each record.
TEST(ProjectSchema, ItsFieldsAreTheProgramsFields) {
  EnsureTestApp();
  TestDir work;
  QFile saved(SaveSample(work.file("saved.stampwise")));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QJsonArray layers = QJsonDocument::fromJson(saved.readAll()).object()["layers"].toArray();
  QFile schemaFile(Source("docs/project.schema.json"));
  ASSERT_TRUE(schemaFile.open(QIODevice::ReadOnly));
  // Field names come from the schema's $defs, one definition per record type.
  const QJsonObject defs = QJsonDocument::fromJson(schemaFile.readAll()).object()["$defs"].toObject();
  // Only key names are compared; values and their types are left to the checker.
  const auto keys = [](const QJsonObject& o) {
    std::set<QString> k;
    for (auto it = o.begin(); it != o.end(); ++it) k.insert(it.key());
    return k;
  };
  struct Case {
    int layer;
    const char* state;
    const char* layerDef;
  } cases[] = {
      {0, "textState", "textLayer"}, {1, "pictureState", "pictureLayer"}, {2, "shapeState", "shapeLayer"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    const QJsonObject layer = layers[c.layer].toObject();
    // Exact set equality: a key the program writes but the schema lacks, or one the schema lists
    // but the program never writes, both fail.
    EXPECT_EQ(keys(layer["state"].toObject()), keys(defs[c.state].toObject()["properties"].toObject()));
    // Key frames must carry the same fields as the layer state, so they are compared with the same
    // state definition.
    EXPECT_EQ(keys(layer["keys"].toArray()[0].toObject()),
              keys(defs[c.state].toObject()["properties"].toObject()));
    EXPECT_EQ(keys(layer), keys(defs[c.layerDef].toObject()["properties"].toObject()));
  }
}

TEST(ProjectSchema, TheCheckerRefusesWhatBreaksIt) {
  TestDir work;
  struct Case {
    const char* json;
    const char* says;
  } cases[] = {
      {R"({"format": "Stampwise project", "version": 3})", "version"},
      {R"({"format": "Stampwise project", "version": 2, "layers": [{"kind": "shape", "state": {"Glow": 1}}]})",
       "Glow"},
      {R"({"format": "Stampwise project", "version": 2, "layers": [{"kind": "picture", "state": {"BlendMode": "sparkle"}}]})",
       "BlendMode"},
      {R"({"format": "Stampwise project", "version": 2, "layers": [{"kind": "shape", "state": {"KeyTime": "soon"}}]})",
       "KeyTime"},
      {R"({"format": "Stampwise project", "version": 2, "effects": {"EffBlurr": 1}})", "EffBlurr"},
  };
  QStringList files;
  for (const Case& c : cases)
    files << WriteFile(work.file(QStringLiteral("bad%1.stampwise").arg(files.size())), c.json);
  const auto [code, said] = CheckSchema(files);
  // 1 is expected because every file breaks the schema.
  EXPECT_EQ(code, 1) << said.toStdString();
  const QStringList reported = said.split('\n');
  for (int i = 0; i < files.size(); ++i) {
    bool found = false;
    for (const QString& r : reported)
      found |= r.startsWith(files[i] + ":") && r.contains(QString::fromLatin1(cases[i].says));
    EXPECT_TRUE(found) << cases[i].json << "\n" << said.toStdString();
  }
}

TEST(CliValidate, SaysWhatItPassedOverWithTheJsonPath) {
  EnsureTestApp();
  TestDir work;
  const QString demo = QCoreApplication::applicationDirPath() + "/demo/demo.stampwise";
  // The demo is taken from beside the binary, so this also checks the copy installed with the
  // build.
  const CliResult good = RunCliProcess({"validate", demo});
  ASSERT_EQ(good.exitCode, 0) << good.err.toStdString();
  ASSERT_EQ(good.json.size(), 1u);
  EXPECT_EQ(good.json[0]["type"].toString(), "validation");
  EXPECT_TRUE(good.json[0]["valid"].toBool());
  EXPECT_EQ(good.json[0]["version"].toInt(), 2);
  EXPECT_EQ(good.json[0]["layers"].toInt(), 3);
  EXPECT_EQ(good.json[0]["warnings"].toArray().size(), 0) << good.err.toStdString();
  EXPECT_TRUE(good.err.contains("a Stampwise project (format 2, 3 layers), 0 warnings"))
      << good.err.toStdString();

  // The odd project has out-of-range values and unknown keys at three depths: a layer state, the
  // effects and the output.
  const QString odd = WriteFile(work.file("odd.swp"), R"({"format": "Stampwise project", "version": 1,
      "layers": [{"kind": "shape", "ShapeKind": 2, "state": {"Opacity": 300, "Shine": 1}}],
      "effects": {"EffBlur": 50, "EffBlurr": 1}, "output": {"vbr": 1, "colour": "red"}})");
  const QString bad = WriteFile(work.file("bad.stampwise"), "{ not json");
  const CliResult r = RunCliProcess({"validate", odd, bad});
  // One unreadable file makes the whole command exit 1, even though the other file is valid.
  EXPECT_EQ(r.exitCode, 1);
  ASSERT_EQ(r.json.size(), 2u) << r.out.toStdString();
  EXPECT_TRUE(r.json[0]["valid"].toBool());
  QStringList warnings;
  for (const QJsonValue& w : r.json[0]["warnings"].toArray()) warnings << w.toString();
  // Warnings name the spot as a JSON path rooted at $ and say which value is used instead, e.g.
  // Opacity 300 becomes 255.
  const QStringList expected = {
      "$.layers[0].state.Opacity: 300 is outside 0..255; 255 is used",
      "$.layers[0].state.Shine: unknown key, ignored", "$.effects.EffBlur: 50 is out of range; 10 is used",
      "$.effects.EffBlurr: unknown key, ignored", "$.output.colour: unknown key, ignored"};
  for (const QString& w : expected) {
    EXPECT_TRUE(warnings.contains(w)) << w.toStdString() << "\n" << warnings.join('\n').toStdString();
    // Every warning is also written to stderr, prefixed with the file path and ": ".
    EXPECT_TRUE(r.err.contains(odd + ": " + w)) << r.err.toStdString();
  }
  // The count must match too, so an extra unexpected warning fails.
  EXPECT_EQ(warnings.size(), expected.size()) << warnings.join('\n').toStdString();
  EXPECT_FALSE(r.json[1]["valid"].toBool());
  EXPECT_TRUE(r.json[1]["error"].toString().contains("damaged")) << r.out.toStdString();
  EXPECT_TRUE(r.err.contains(bad + ": not valid: ")) << r.err.toStdString();

  // Warnings alone pass, unless --strict.
  EXPECT_EQ(RunCliProcess({"validate", odd}).exitCode, 0);
  EXPECT_EQ(RunCliProcess({"validate", "--strict", odd}).exitCode, 1);
  EXPECT_EQ(RunCliProcess({"validate", "--strict", demo}).exitCode, 0);
}

}  // namespace
