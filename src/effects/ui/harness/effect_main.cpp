// stampwise-effect-dialog CLIP [PROJECT.stampwise]: the effect dialog on its own over a clip, for trying
// it by hand. The effect settings are read from the project file when it exists and, after OK,
// written back into it (its layers and output choices are kept).

#include "app/ui/widgets/Skin.h"
#include "effects/Effects.h"
#include "effects/ui/EffectDialog.h"
#include "layers/ProjectFile.h"
#include "media/FFDecoder.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Stampwise"));
  Skin::Apply(app);
  const QStringList args = QApplication::arguments();
  QTextStream err(stderr);
  if (args.size() < 2 || args.size() > 3) {
    err << "usage: stampwise-effect-dialog CLIP [PROJECT.stampwise]\n";
    return 2;
  }
  const QString clip = args[1];
  const QString projectPath = args.size() == 3 ? args[2] : QString();
  QString error;
  // Without the film texture the old film shows scratches and colour loss only.
  if (!EffectsStartup(&error)) err << error << "\n";
  Project project;
  if (!projectPath.isEmpty() && QFileInfo::exists(projectPath)) {
    QStringList warnings;
    if (!LoadProject(projectPath, project, &error, &warnings)) {
      err << error << "\n";
      return 1;
    }
    EffectSettings effects;
    if (!EffectSettings::FromJson(project.effects, effects, &error)) {
      err << error << "\n";
      return 1;
    }
    effects.MakeCurrent();
  }
  TFFDecoder decoder;
  if (!decoder.LoadFile(clip)) {
    err << decoder.LastError() << "\n";
    return 1;
  }
  const int64_t duration = decoder.GetFileStreamInfo();
  bool ok = false;
  {
    EffectDialog dialog(decoder, nullptr);
    ok = dialog.Open(clip, duration);
  }
  if (ok && !projectPath.isEmpty()) {
    project.effects = EffectSettings::Current().ToJson();
    if (!SaveProject(project, projectPath, &error)) {
      err << error << "\n";
      return 1;
    }
  }
  EffectsShutdown();
  return 0;
}
