// Project files (*.swp): any bytes read as a design the way the command-line tool and the program
// load one (layers with their keys, the effect settings, the output choices), then the output
// options built from it and one small frame painted at a few times. Picture layers may only name
// files in the project's folder, where two small pictures lie: the fuzzer must not wander the disk.
#include "fuzz/FuzzSupport.h"

#include "batch/FramePainter.h"
#include "effects/EffectSettings.h"
#include "effects/Effects.h"
#include "layers/LayerList.h"
#include "layers/ProjectFile.h"
#include "output/OptionBuilder.h"
#include "output/OutputChoices.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>

namespace {

QString ProjectDir() {
  return fuzz::ScratchDir() + QStringLiteral("/project");
}

void MakePictures() {
  QDir().mkpath(ProjectDir());
  QImage logo(9, 5, QImage::Format_ARGB32);
  logo.fill(qRgba(200, 40, 40, 128));
  logo.setPixel(0, 0, qRgba(0, 0, 0, 0));
  logo.save(ProjectDir() + QStringLiteral("/logo.png"), "PNG");
  QImage frame(6, 4, QImage::Format_Indexed8);
  frame.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 0)});
  frame.fill(1);
  frame.save(ProjectDir() + QStringLiteral("/still.gif"), "GIF");
}

// Picture file names lose their folders (and so stay inside the project folder).
QJsonDocument KeepPicturesInside(const QJsonDocument& doc) {
  QJsonObject root = doc.object();
  QJsonArray layers = root.value(QLatin1String("layers")).toArray();
  if (layers.isEmpty()) return doc;
  for (qsizetype i = 0; i < layers.size(); ++i) {
    QJsonObject layer = layers[i].toObject();
    const QJsonValue name = layer.value(QLatin1String("FileName"));
    if (name.isString()) layer[QLatin1String("FileName")] = QFileInfo(name.toString()).fileName();
    layers[i] = layer;
  }
  root[QLatin1String("layers")] = layers;
  return QJsonDocument(root);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnsureApp();
  MakePictures();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QJsonParseError perr;
  QJsonDocument doc = QJsonDocument::fromJson(
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)), &perr);
  if (perr.error != QJsonParseError::NoError) return 0;
  if (doc.isObject()) doc = KeepPicturesInside(doc);

  Project project;
  QString error;
  QStringList warnings;
  if (!ProjectFromJson(doc, ProjectDir(), project, &error, &warnings)) {
    FUZZ_CHECK(!error.isEmpty(), QStringLiteral("refused without a reason"));
    return 0;
  }
  // What a loaded design writes back must load again.
  {
    Project again;
    FUZZ_CHECK(ProjectFromJson(ProjectToJson(project, ProjectDir()), ProjectDir(), again, &error, &warnings),
               error);
    FUZZ_CHECK(again.Layers.Count() == project.Layers.Count(), QStringLiteral("layers lost on a round trip"));
  }
  ResetEffects();
  EffectSettings effects;
  if (EffectSettings::FromJson(project.effects, effects, &error)) {
    // What it writes back reads as the same settings.
    EffectSettings again;
    FUZZ_CHECK(EffectSettings::FromJson(effects.ToJson(), again, &error) && again == effects,
               QStringLiteral("effects changed on a round trip"));
    effects.MakeCurrent();
  } else {
    FUZZ_CHECK(!error.isEmpty(), QStringLiteral("effects refused without a reason"));
  }
  OutputChoices choices;
  if (ChoicesFromJson(project.output, OutputChoices{}, &choices, &error)) {
    choices.Folder = fuzz::ScratchDir() + QStringLiteral("/out");
    OutputSource source;
    source.FullPath = fuzz::ScratchDir() + QStringLiteral("/in/clip.avi");
    source.Width = 318;
    source.Height = 240;
    source.FrameRateNum = 30000;
    source.FrameRateDen = 1001;
    source.Channels = 2;
    source.SampleRate = 44100;
    source.VideoCodec = QStringLiteral("h264");
    source.AudioCodec = QStringLiteral("aac");
    const BuiltOptions built =
        BuildOutputOptions(choices, source, NeedsVideoHook(project.Layers), {}, OptionEnvironment::System());
    FUZZ_CHECK(built.Ok || !built.Error.isEmpty(), QStringLiteral("options refused without a reason"));
  } else {
    FUZZ_CHECK(!error.isEmpty(), QStringLiteral("output choices refused without a reason"));
  }

  // Small and odd-sized: sizes relative to the frame stay cheap, edges stay awkward.
  QImage frame(23, 13, QImage::Format_RGB32);
  for (const int64_t t : {int64_t{0}, int64_t{1500000}, int64_t{3600000000}}) {
    frame.fill(Qt::black);
    PaintOutputFrame(project.Layers, frame, t);
  }
  ResetEffects();
  return 0;
}
