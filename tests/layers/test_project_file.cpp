// Project files: a saved design reloads identically; bad files are refused and change nothing.
#include "layers/ImageLayer.h"
#include "layers/ProjectFile.h"
#include "layers/SignLayer.h"
#include "layers/TextLayer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Times are in microseconds: 2 * kSec is two seconds, as "1.5s" reading as 1500000 further down
// also shows.
constexpr int64_t kSec = 1000000;

// A design with one layer of each kind, every kind with keys and non-default values.
Project SampleProject(const QString& picturePath) {
  // Layers go in with InsertFront in the order shape, picture, text, so the finished list holds
  // text at index 0, picture at 1 and shape at 2, the indexes the tests below cast by.
  Project p;
  auto shape = std::make_unique<TSignLayer>(kShapeCurve);
  shape->State.Points = {MakeFixedPoint(10.5, 20.25), MakeFixedPoint(30, 40), MakeFixedPoint(-5, 7.125)};
  shape->State.LineColor = 0x102030;
  shape->State.FillColor = -1;
  shape->State.Arrow = 1;
  shape->State.ArrowSize = 12;
  shape->State.Rotation = 45;
  shape->State.AppliedRotation = 45;
  // Keys are added at 2 s and then at 0 s with Opacity 17, out of time order, before SortKeys
  // runs.
  shape->State.KeyTime = 2 * kSec;
  shape->AddKey();
  shape->State.KeyTime = 0;
  shape->State.Opacity = 17;
  shape->AddKey();
  shape->SortKeys();
  shape->Visible = 0;
  p.Layers.InsertFront(std::move(shape));

  auto picture = std::make_unique<TImageLayer>(DefaultPicture(), picturePath, DefaultPictureMask());
  // A value with many decimals checks that saving and loading keep a double's digits exactly.
  picture->State.PosX = 12.345678901234;
  picture->State.WidthPct = 150;
  picture->State.BlendMode = 7;
  picture->State.TileMode = 1;
  picture->State.TileGap = 9;
  // 1234567890123 exceeds 32 bits and must come back unchanged.
  picture->State.Rotation = 1234567890123LL;
  picture->KeepLoop = 0;
  picture->State.KeyTime = 500000;
  picture->AddKey();
  p.Layers.InsertFront(std::move(picture));

  auto text = std::make_unique<TTextLayer>(QStringList{"Hello", "", "wörld ✓"});
  text->State.FontName = "DejaVu Sans";
  text->State.TextColor = 0xABCDEF;
  text->State.AlignLeft = 0;
  text->State.AlignRight = 1;
  text->State.Scrolling = 1;
  text->State.ScrollSpeed = 12.5;
  text->State.ArcStart = -100;
  // 9007199254740993 is 2^53 + 1, the first integer a double cannot hold; format 2 writes it as a
  // string.
  text->State.KeyTime = 9007199254740993LL;  // beyond a double's exact range
  text->AddKey();
  text->State.SelKey = 0;
  p.Layers.InsertFront(std::move(text));

  // Effects and output are free JSON objects; the round trip checks EffBlur and format among them.
  p.effects = QJsonObject{{"EffMirror", 1}, {"EffBlur", 3}};
  p.output = QJsonObject{{"format", "mp4"}};
  return p;
}

// The saved form is the comparison: two designs are the same when they save the same.
QByteArray Saved(const Project& p, const QString& dir) {
  // Comparing the bytes of toJson relies on equal designs producing identical text, so field order
  // and number formatting must not vary between saves.
  return ProjectToJson(p, dir).toJson();
}

// A real 4 x 4 PNG in an art subfolder lets the picture load from its file, so no warning is
// expected.
TEST(ProjectFile, SavedDesignReloadsIdentically) {
  TestDir dir;
  QImage png(4, 4, QImage::Format_ARGB32);
  png.fill(qRgba(1, 2, 3, 200));
  QDir(dir.path()).mkpath("art");
  ASSERT_TRUE(png.save(dir.file("art/logo.png")));
  const Project original = SampleProject(dir.file("art/logo.png"));
  ASSERT_TRUE(SaveProject(original, dir.file("design.swp"), nullptr));

  Project loaded;
  QString error;
  QStringList warnings;
  ASSERT_TRUE(LoadProject(dir.file("design.swp"), loaded, &error, &warnings)) << error.toStdString();
  EXPECT_TRUE(warnings.isEmpty());
  // Equal saved text covers every layer, key, effect and output value at once; the checks after it
  // look at single values.
  EXPECT_EQ(Saved(loaded, dir.path()), Saved(original, dir.path()));

  ASSERT_EQ(loaded.Layers.Count(), 3);
  const auto* text = dynamic_cast<const TTextLayer*>(loaded.Layers.At(0));
  const auto* picture = dynamic_cast<const TImageLayer*>(loaded.Layers.At(1));
  const auto* shape = dynamic_cast<const TSignLayer*>(loaded.Layers.At(2));
  ASSERT_TRUE(text && picture && shape);
  EXPECT_EQ(text->Lines, (QStringList{"Hello", "", "wörld ✓"}));
  // The one text key keeps 2^53 + 1 exactly, and LastKey points at the last key after loading.
  EXPECT_EQ(text->Keys.at(0)->KeyTime, 9007199254740993LL);
  EXPECT_EQ(text->LastKey, text->Keys.back().get());
  EXPECT_EQ(picture->Picture.Width(), 4) << "the picture comes from its file";
  EXPECT_EQ(picture->State.Rotation, 1234567890123LL);
  EXPECT_EQ(shape->Visible, 0);
  EXPECT_EQ(shape->ShapeKind, kShapeCurve);
  EXPECT_EQ(shape->State.Points[2].Y, MakeFixedPoint(0, 7.125).Y);
  EXPECT_EQ(shape->State.FillColor, -1);
  EXPECT_EQ(shape->Keys.size(), 2u);
  EXPECT_EQ(loaded.effects.value("EffBlur").toInt(), 3);
  EXPECT_EQ(loaded.output.value("format").toString(), "mp4");

  // The picture below the project folder is stored relative to it.
  const QJsonObject root = ProjectToJson(original, dir.path()).object();
  // Layer 1 of the saved array is the picture, matching its index in the list.
  EXPECT_EQ(root["layers"].toArray()[1].toObject()["FileName"].toString(), "art/logo.png");
  EXPECT_EQ(root["version"].toInt(), kProjectVersion);
  // Every field of every record comes back (one table writes and reads each record).
  const auto* t0 = dynamic_cast<const TTextLayer*>(original.Layers.At(0));
  const auto* p0 = dynamic_cast<const TImageLayer*>(original.Layers.At(1));
  const auto* s0 = dynamic_cast<const TSignLayer*>(original.Layers.At(2));
  EXPECT_TRUE(text->State == t0->State);
  EXPECT_TRUE(picture->State == p0->State);
  EXPECT_TRUE(shape->State == s0->State);
  // Keys compare one by one in stored order, so loading must keep the order the sample's keys were
  // saved in.
  for (size_t i = 0; i < shape->Keys.size(); ++i) EXPECT_TRUE(*shape->Keys[i] == *s0->Keys[i]) << i;
}

// Painting writes the drawn extent and, for a layer with keys, the values at the painted time into
// the layer's state; the design compared for unsaved changes leaves those out, and nothing else.
TEST(ProjectFile, PaintingLeavesTheDesignAsItWas) {
  // QGuiApplication keeps references to argc and argv, so they are static and outlive it; an
  // instance is created only when none exists yet.
  static int argc = 1;
  static char name[] = "test_project_file";
  static char* argv[] = {name, nullptr};
  if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);  // text needs fonts
  // Builds the same design on every call: text at 0, picture at 1, keyed polyline at 2 and the
  // unkeyed curve at 3, so each change below starts from an unpainted copy.
  const auto make = [] {
    Project p;
    // A shape without keys turned since it was last painted: painting turns its points.
    auto turned = std::make_unique<TSignLayer>(kShapeCurve);
    turned->State.Points = {MakeFixedPoint(10, 10), MakeFixedPoint(50, 20), MakeFixedPoint(30, 45)};
    // Painting brings AppliedRotation up to this 30, as checked after the first pass.
    turned->State.Rotation = 30;
    turned->State.AppliedRotation = 0;
    p.Layers.InsertFront(std::move(turned));
    auto shape = std::make_unique<TSignLayer>(kShapePolyline);
    shape->State.Points = {MakeFixedPoint(3, 4), MakeFixedPoint(60, 40)};
    shape->State.LineWidth = 3;
    shape->State.Rotation = 30;
    // Keys at 0 s and 2 s put the 1 s paint time between them.
    shape->State.KeyTime = 0;
    shape->AddKey();
    shape->State.Points = {MakeFixedPoint(20, 10), MakeFixedPoint(90, 50)};
    shape->State.KeyTime = 2 * kSec;
    shape->AddKey();
    p.Layers.InsertFront(std::move(shape));
    auto picture = std::make_unique<TImageLayer>(DefaultPicture(), QString(), DefaultPictureMask());
    picture->State.PosX = 30;
    picture->State.WidthPct = 40;
    p.Layers.InsertFront(std::move(picture));
    auto text = std::make_unique<TTextLayer>(QStringList{"Mark"});
    text->State.PosX = 10;
    text->State.KeyTime = 0;
    text->AddKey();
    text->State.PosX = 80;
    text->State.Opacity = 90;
    text->State.KeyTime = 2 * kSec;
    text->AddKey();
    p.Layers.InsertFront(std::move(text));
    p.effects = QJsonObject{{"EffBlur", 2}};
    return p;
  };
  Project project = make();
  // Both forms are taken before painting: the whole file form, which painting is expected to
  // change, and DesignJson, which it must not.
  const QByteArray saved = ProjectToJson(project, {}).toJson();
  const QByteArray design = DesignJson(project.Layers, project.effects, project.output).toJson();
  QImage frame(97, 61, QImage::Format_RGB32);  // an odd size
  frame.fill(Qt::darkGray);
  // Paints from index 3 down to index 0 at 1 s in preview mode, the same back-to-front order
  // PaintAll uses.
  for (int i = project.Layers.Count() - 1; i >= 0; --i)
    project.Layers.At(i)->Paint(frame, PaintMode::Preview, kSec);
  // ASSERT stops the test if painting wrote nothing, since the DesignJson checks below would then
  // prove nothing.
  ASSERT_NE(ProjectToJson(project, {}).toJson(), saved) << "painting writes into the states";
  // The unkeyed curve's turn is now applied: AppliedRotation equals its Rotation of 30.
  EXPECT_EQ(dynamic_cast<TSignLayer*>(project.Layers.At(3))->State.AppliedRotation, 30);
  EXPECT_EQ(DesignJson(project.Layers, project.effects, project.output).toJson(), design);
  // Painted again, nothing moves further.
  for (int i = project.Layers.Count() - 1; i >= 0; --i)
    project.Layers.At(i)->Paint(frame, PaintMode::Preview, kSec);
  // A second pass at the same time must not turn the curve again or move keyed values.
  EXPECT_EQ(DesignJson(project.Layers, project.effects, project.output).toJson(), design);

  // A real change shows, also in a layer with keys.
  using Change = std::function<void(Project&)>;
  // Each entry edits one thing a user could change, including values inside keys and on the
  // unkeyed curve, and must alter DesignJson.
  const std::vector<std::pair<const char*, Change>> changes = {
      {"picture moved", [](Project& p) { dynamic_cast<TImageLayer*>(p.Layers.At(1))->State.PosX = 31; }},
      {"picture sized", [](Project& p) { dynamic_cast<TImageLayer*>(p.Layers.At(1))->State.WidthPct = 41; }},
      {"key moved", [](Project& p) { dynamic_cast<TTextLayer*>(p.Layers.At(0))->Keys[1]->PosX = 70; }},
      {"keyed text coloured",
       [](Project& p) { dynamic_cast<TTextLayer*>(p.Layers.At(0))->State.TextColor = 0x123456; }},
      {"text typed", [](Project& p) { dynamic_cast<TTextLayer*>(p.Layers.At(0))->Lines = {"Marked"}; }},
      {"shape widened", [](Project& p) { dynamic_cast<TSignLayer*>(p.Layers.At(2))->State.LineWidth = 4; }},
      {"key point moved",
       [](Project& p) { dynamic_cast<TSignLayer*>(p.Layers.At(2))->Keys[0]->Points[0].X += 65536; }},
      {"layer hidden", [](Project& p) { p.Layers.At(2)->Visible = 0; }},
      {"unkeyed shape turned further",
       [](Project& p) { dynamic_cast<TSignLayer*>(p.Layers.At(3))->State.Rotation = 45; }},
      {"unkeyed shape point moved",
       [](Project& p) { dynamic_cast<TSignLayer*>(p.Layers.At(3))->State.Points[1].Y += 65536; }},
      {"effect", [](Project& p) { p.effects["EffBlur"] = 3; }},
  };
  // Each change goes into a fresh unpainted copy; comparing it with the painted project's design
  // holds because painting was shown above to leave DesignJson unchanged.
  for (const auto& [what, change] : changes) {
    Project changed = make();
    change(changed);
    EXPECT_NE(DesignJson(changed.Layers, changed.effects, changed.output).toJson(), design) << what;
  }
}

// The project and picture are copied to folder b and the first picture deleted, so a width of 3
// can only come from b's copy, found through the stored relative name.
TEST(ProjectFile, MovedProjectFolderStillFindsItsPicture) {
  TestDir a, b;
  QImage png(3, 2, QImage::Format_RGB32);
  png.fill(qRgb(9, 9, 9));
  ASSERT_TRUE(png.save(a.file("logo.png")));
  ASSERT_TRUE(SaveProject(SampleProject(a.file("logo.png")), a.file("p.swp"), nullptr));
  ASSERT_TRUE(QFile::copy(a.file("p.swp"), b.file("p.swp")));
  ASSERT_TRUE(QFile::copy(a.file("logo.png"), b.file("logo.png")));
  ASSERT_TRUE(QFile::remove(a.file("logo.png")));
  Project loaded;
  QStringList warnings;
  ASSERT_TRUE(LoadProject(b.file("p.swp"), loaded, nullptr, &warnings));
  EXPECT_TRUE(warnings.isEmpty());
  EXPECT_EQ(dynamic_cast<const TImageLayer*>(loaded.Layers.At(1))->Picture.Width(), 3);
}

// The picture path never existed: loading still succeeds, with a single warning naming the file,
// and the layer keeps DefaultPicture.
TEST(ProjectFile, MissingPictureWarnsAndKeepsTheDefault) {
  TestDir dir;
  ASSERT_TRUE(SaveProject(SampleProject(dir.file("gone.png")), dir.file("p.swp"), nullptr));
  Project loaded;
  QStringList warnings;
  ASSERT_TRUE(LoadProject(dir.file("p.swp"), loaded, nullptr, &warnings));
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings[0].contains("gone.png")) << warnings[0].toStdString();
  const auto* picture = dynamic_cast<const TImageLayer*>(loaded.Layers.At(1));
  EXPECT_EQ(picture->Picture.Width(), DefaultPicture().Width());
}

// expectInMessage is a substring the error text must contain.
struct RejectCase {
  const char* name;
  QByteArray json;
  const char* expectInMessage;
};

// Cases cover damaged JSON, documents of the wrong shape, a version above 2, bad values in format
// 2's named forms, wrong types in format 1, and a key whose point count differs from its state.
TEST(ProjectFile, BadFilesAreRefusedAndTheDesignIsKept) {
  const RejectCase cases[] = {
      {"not json", "{ \"format\": ", "damaged"},
      {"not an object", "[1, 2]", "not a Stampwise project"},
      {"no format", R"({"version": 1, "layers": []})", "not a Stampwise project"},
      {"newer", R"({"format": "Stampwise project", "version": 3, "layers": []})", "newer version"},
      {"bad mode",
       R"({"format": "Stampwise project", "version": 2, "layers": [{"kind": "picture", "state": {"BlendMode": "sparkle"}}]})",
       "\"BlendMode\" is not one of normal, linear-dodge"},
      {"bad time",
       R"({"format": "Stampwise project", "version": 2, "layers": [{"kind": "shape", "state": {"KeyTime": "soon"}}]})",
       "\"KeyTime\" is not a time"},
      {"bad switch",
       R"({"format": "Stampwise project", "version": 2, "layers": [{"kind": "shape", "state": {"Fill": "yes"}}]})",
       "\"Fill\" is not true or false"},
      {"unknown kind",
       R"({"format": "Stampwise project", "version": 1, "layers": [{"kind": "video", "state": {}}]})",
       "unknown layer kind"},
      {"wrong type",
       R"({"format": "Stampwise project", "version": 1, "layers": [{"kind": "text", "state": {"PosX": "left"}}]})",
       "\"PosX\""},
      {"no state", R"({"format": "Stampwise project", "version": 1, "layers": [{"kind": "shape"}]})",
       "\"state\""},
      {"bad colour",
       R"({"format": "Stampwise project", "version": 1, "layers": [{"kind": "shape", "state": {"LineColor": "red"}}]})",
       "\"LineColor\""},
      {"bad point",
       R"({"format": "Stampwise project", "version": 1, "layers": [{"kind": "shape", "state": {"Points": [[1]]}}]})",
       "\"Points\""},
      {"key point count",
       R"({"format": "Stampwise project", "version": 1, "layers": [{"kind": "shape", "state": {"Points": [[1,2],[3,4]]}, "keys": [{"Points": [[1,2]]}]}]})",
       "number of points"},
      {"layers not a list", R"({"format": "Stampwise project", "version": 1, "layers": {}})", "\"layers\""},
  };
  TestDir dir;
  for (const auto& c : cases) {
    QFile f(dir.file("bad.swp"));
    // Truncate drops the longer text of an earlier case, which would otherwise trail after a
    // shorter one.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.json);
    f.close();
    // Each case loads over a fresh sample; the design saved before is compared after the failed
    // load to show nothing in it changed.
    Project current = SampleProject(QString());
    const QByteArray before = Saved(current, dir.path());
    QString error;
    EXPECT_FALSE(LoadProject(dir.file("bad.swp"), current, &error, nullptr)) << c.name;
    EXPECT_TRUE(error.contains(c.expectInMessage)) << c.name << ": " << error.toStdString();
    EXPECT_EQ(Saved(current, dir.path()), before) << c.name;
  }
  Project current;
  QString error;
  // A file that does not exist also fails, with its name in the error.
  EXPECT_FALSE(LoadProject(dir.file("absent.swp"), current, &error, nullptr));
  EXPECT_TRUE(error.contains("absent.swp"));
}

// Format 1 values out of range are clamped: Opacity 999 to 255 and -1 to 0, WidthPct 5000 to 200,
// ScrollSpeed 1000 to 100, ArrowSize 5000 to 1000, ShapeKind 9 to kShapeEllipse and a point X of
// 100000 to 32767. Conflicting switches resolve to exactly one alignment and never both Stroke and
// ArcText, while "future" and "Glow" are passed over.
TEST(ProjectFile, OutOfRangeValuesAreClampedAndUnknownKeysIgnored) {
  const QByteArray json = R"({"format": "Stampwise project", "version": 1, "future": true, "layers": [
    {"kind": "text", "lines": ["a"], "state": {"Opacity": 999, "ScaleW": 0, "ScrollSpeed": 1000, "TileMode": 5,
      "AlignLeft": 1, "AlignRight": 1, "Stroke": 1, "ArcText": 1, "Glow": 3}},
    {"kind": "picture", "state": {"WidthPct": 5000, "BlendMode": -3, "Opacity": -1}},
    {"kind": "shape", "ShapeKind": 9, "state": {"LineWidth": 0, "ArrowSize": 5000, "Points": [[100000, -5]]}}]})";
  Project p;
  QString error;
  // Warnings are passed as null here; only the resulting values are checked.
  ASSERT_TRUE(ProjectFromJson(QJsonDocument::fromJson(json), QString(), p, &error, nullptr))
      << error.toStdString();
  const auto* text = dynamic_cast<const TTextLayer*>(p.Layers.At(0));
  EXPECT_EQ(text->State.Opacity, 255);
  EXPECT_EQ(text->State.ScaleW, 1);
  EXPECT_EQ(text->State.ScrollSpeed, 100);
  EXPECT_EQ(text->State.TileMode, 1);
  EXPECT_EQ(text->State.AlignLeft + text->State.AlignCenter + text->State.AlignRight, 1);
  EXPECT_FALSE(text->State.Stroke && text->State.ArcText);
  const auto* picture = dynamic_cast<const TImageLayer*>(p.Layers.At(1));
  EXPECT_EQ(picture->State.WidthPct, 200);
  EXPECT_EQ(picture->State.BlendMode, 0);
  EXPECT_EQ(picture->State.Opacity, 0);
  const auto* shape = dynamic_cast<const TSignLayer*>(p.Layers.At(2));
  EXPECT_EQ(shape->ShapeKind, kShapeEllipse);
  EXPECT_EQ(shape->State.LineWidth, 1);
  EXPECT_EQ(shape->State.ArrowSize, 1000);
  EXPECT_EQ(shape->State.Points[0].X, MakeFixedPoint(32767, 0).X);
}

// Saving into a missing folder fails with the file name in the error. Saving again over an
// existing file after removing the text layer must replace it, so loading finds 2 layers.
TEST(ProjectFile, SavingNeverLeavesAHalfWrittenFile) {
  TestDir dir;
  Project p = SampleProject(QString());
  QString error;
  EXPECT_FALSE(SaveProject(p, dir.file("no/such/folder/p.swp"), &error));
  EXPECT_TRUE(error.contains("p.swp"));
  ASSERT_TRUE(SaveProject(p, dir.file("p.swp"), &error));
  p.Layers.Remove(0);
  ASSERT_TRUE(SaveProject(p, dir.file("p.swp"), &error));
  Project loaded;
  ASSERT_TRUE(LoadProject(dir.file("p.swp"), loaded, &error, nullptr));
  EXPECT_EQ(loaded.Layers.Count(), 2);
}

// Format 2 reads times, modes and switches in the forms people write; each gives what the
// number gives.
TEST(ProjectFile, ForgivingFormsReadAsTheirNumbers) {
  // Each case loads a format 2 file twice, once with the forgiving value and once with same, and
  // requires identical saved forms and no warnings.
  struct Case {
    const char* kind;
    const char* field;  // inside "state"
    const char* value;  // JSON
    const char* same;   // the equivalent in format 1's numbers
  } cases[] = {
      {"shape", "KeyTime", R"("1.5s")", "1500000"},
      {"shape", "KeyTime", R"("250ms")", "250000"},
      {"shape", "KeyTime", R"("00:01:02.500")", "62500000"},
      {"shape", "KeyTime", R"("1:02.5")", "62500000"},
      {"shape", "KeyTime", R"("9007199254740993")", R"("9007199254740993")"},
      {"picture", "BlendMode", R"("linear-dodge")", "1"},
      {"picture", "BlendMode", R"("Linear Dodge")", "1"},
      {"picture", "BlendMode", R"("DIFFERENCE")", "8"},
      {"picture", "TileMode", R"("tile")", "1"},
      {"text", "ScrollDir", R"("vertical")", "1"},
      {"text", "Bold", "true", "1"},
      {"text", "Bold", "false", "0"},
      {"shape", "Fill", "true", "1"},
      {"picture", "AutoSize", "true", "1"},
  };
  // Worked: "1:02.5" is 62.5 s, 62500000 µs, the same as "00:01:02.500", and "250ms" is 250000.
  // BlendMode names ignore case, and a space reads like a hyphen.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.value);
    // The value goes into both the state and a key, so both read paths meet the same form.
    const auto load = [&](const char* value) {
      const QByteArray json = QStringLiteral(R"({"format": "Stampwise project", "version": 2, "layers": [
          {"kind": "%1", "state": {"%2": %3}, "keys": [{"%2": %3}]}]})")
                                  .arg(QLatin1String(c.kind), QLatin1String(c.field), QLatin1String(value))
                                  .toUtf8();
      Project p;
      QString error;
      QStringList warnings;
      EXPECT_TRUE(ProjectFromJson(QJsonDocument::fromJson(json), QString(), p, &error, &warnings))
          << error.toStdString();
      EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
      return Saved(p, QString());
    };
    // For the 2^53 + 1 string both sides are the same text, so that case checks only that it loads
    // without error or warnings.
    EXPECT_EQ(load(c.value), load(c.same));
  }
  // Shape kinds by name, in the layer itself.
  Project p;
  QString error;
  // ShapeKind and Visible sit on the layer itself, not in state, and take a name and true/false in
  // format 2.
  ASSERT_TRUE(
      ProjectFromJson(QJsonDocument::fromJson(R"({"format": "Stampwise project", "version": 2, "layers": [
      {"kind": "shape", "ShapeKind": "Ellipse", "Visible": false, "state": {}}]})"),
                      QString(), p, &error, nullptr))
      << error.toStdString();
  EXPECT_EQ(dynamic_cast<const TSignLayer*>(p.Layers.At(0))->ShapeKind, kShapeEllipse);
  EXPECT_EQ(p.Layers.At(0)->Visible, 0);
}

// Format 2 is written with names and true/false.
TEST(ProjectFile, FormatTwoWritesNamesAndSwitches) {
  // The sample sets BlendMode 7, TileMode 1, KeepLoop 0 and a curve shape; format 2 writes them as
  // "exclusion", "tile", false and "curve", and the ScrollDir the sample leaves unset as
  // "horizontal".
  const QJsonObject root = ProjectToJson(SampleProject(QString()), QString()).object();
  EXPECT_EQ(root["version"].toInt(), 2);
  const QJsonArray layers = root["layers"].toArray();
  const QJsonObject text = layers[0].toObject(), picture = layers[1].toObject(), shape = layers[2].toObject();
  EXPECT_TRUE(text["Visible"].isBool());
  EXPECT_EQ(text["state"].toObject()["AlignRight"], QJsonValue(true));
  EXPECT_EQ(text["state"].toObject()["ScrollDir"].toString(), "horizontal");
  EXPECT_EQ(picture["state"].toObject()["BlendMode"].toString(), "exclusion");
  EXPECT_EQ(picture["state"].toObject()["TileMode"].toString(), "tile");
  EXPECT_EQ(picture["KeepLoop"], QJsonValue(false));
  EXPECT_EQ(shape["ShapeKind"].toString(), "curve");
  EXPECT_EQ(shape["Visible"], QJsonValue(false));
  // The shape's state KeyTime of 0 reads back as 0, while the text key's 2^53 + 1 is written as a
  // string.
  EXPECT_EQ(shape["state"].toObject()["KeyTime"].toDouble(), 0);
  EXPECT_EQ(text["keys"].toArray()[0].toObject()["KeyTime"].toString(), "9007199254740993");
}

// A format 1 file (the program's earlier demo, numbers and 0/1) gives the same design as the
// bundled format 2 demo, which writes the same with names, times and true/false.
TEST(ProjectFile, FormatOneReadsAsTheSameDesign) {
  // Both fixtures are copied out of the source tree, so the logo they name is absent and each load
  // gives the same single warning.
  TestDir dir;
  ASSERT_TRUE(
      QFile::copy(QStringLiteral(SW_SOURCE_DIR "/tests/layers/projects/v1-demo.swp"), dir.file("v1.swp")));
  ASSERT_TRUE(
      QFile::copy(QStringLiteral(SW_SOURCE_DIR "/data/demo/demo.stampwise"), dir.file("v2.stampwise")));
  Project v1, v2;
  QString error;
  QStringList w1, w2;
  ASSERT_TRUE(LoadProject(dir.file("v1.swp"), v1, &error, &w1)) << error.toStdString();
  ASSERT_TRUE(LoadProject(dir.file("v2.stampwise"), v2, &error, &w2)) << error.toStdString();
  EXPECT_EQ(Saved(v1, dir.path()), Saved(v2, dir.path()));
  EXPECT_EQ(w1, w2) << "both miss only the logo in this folder";
  ASSERT_EQ(w1.size(), 1);
  EXPECT_TRUE(w1[0].contains("logo.png"));
  // Saved again, the format 1 design is format 2 and reads back the same.
  ASSERT_TRUE(SaveProject(v1, dir.file("again.stampwise"), &error)) << error.toStdString();
  Project again;
  ASSERT_TRUE(LoadProject(dir.file("again.stampwise"), again, &error, nullptr));
  EXPECT_EQ(Saved(again, dir.path()), Saved(v1, dir.path()));
}

// What reading passes over or brings into range, each with its JSON path.
TEST(ProjectFile, WarningsNameTheirJsonPath) {
  // Every adjustment or ignored key yields one warning whose path runs from $ through layer and
  // key indexes, such as $.layers[1].keys[1].WidthPct for the second key's 5000.
  const QByteArray json = R"({"format": "Stampwise project", "version": 2, "future": true, "layers": [
    {"kind": "text", "Colour": "red", "lines": ["a"], "state": {"Opacity": 999, "Glow": 3, "AlignLeft": true,
      "AlignRight": true, "Stroke": true, "ArcText": true}},
    {"kind": "picture", "state": {"PosX": 1e9}, "keys": [{"KeyTime": 0}, {"KeyTime": "2s", "WidthPct": 5000}]},
    {"kind": "shape", "ShapeKind": 9, "state": {"Fill": 2, "Points": [[100000, -5]]}}]})";
  Project p;
  QString error;
  QStringList warnings;
  ASSERT_TRUE(ProjectFromJson(QJsonDocument::fromJson(json), QString(), p, &error, &warnings))
      << error.toStdString();
  const QStringList expected = {
      "$.future: unknown key, ignored",
      "$.layers[0].state.Opacity: 999 is outside 0..255; 255 is used",
      "$.layers[0].state.Glow: unknown key, ignored",
      "$.layers[0].state: not exactly one of AlignLeft, AlignCenter, AlignRight; AlignLeft is used",
      "$.layers[0].state: Stroke and ArcText exclude each other; ArcText is off",
      "$.layers[0].Colour: unknown key, ignored",
      "$.layers[1].state.PosX: 1e+09 is outside -100000..100000; 100000 is used",
      "$.layers[1].keys[1].WidthPct: 5000 is outside 0..200; 200 is used",
      "$.layers[2].ShapeKind: 9 is outside 0..3; 3 is used",
      "$.layers[2].state.Fill: 2 is outside 0..1; 1 is used",
      "$.layers[2].state.Points: points beyond 32767 pixels are moved to it",
  };
  // Each expected warning must appear, in any order; the count check then rules out extra ones.
  for (const QString& w : expected)
    EXPECT_TRUE(warnings.contains(w)) << w.toStdString() << "\n" << warnings.join('\n').toStdString();
  EXPECT_EQ(warnings.size(), expected.size()) << warnings.join('\n').toStdString();
}

}  // namespace
