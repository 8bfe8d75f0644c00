/*
 * Loads an optional project into a TLoadedProject: layers, output section and warnings, and makes
 * its effect settings current. The outputs and the effects are reset first, so an empty path or
 * any failure leaves an empty layer list and the default effects.
 */
#include <QFileInfo>

#include "cli/CliChoices.h"
#include "effects/Effects.h"
#include "layers/LayerList.h"
#include "layers/ProjectFile.h"

namespace cli {

bool LoadProject(const QString& path, TLoadedProject& out, QString& error) {
  out.Layers = std::make_unique<TLayerList>();
  out.Output = {};
  out.Warnings.clear();
  ResetEffects();
  if (path.isEmpty()) return true;
  if (!QFileInfo(path).isFile()) {
    error = path + QStringLiteral(": the project file cannot be found.");
    return false;
  }
  TProject project;
  QString why;
  if (!::LoadProject(path, project, &why, &out.Warnings)) {
    // The loader's reason is prefixed with the path only when it does not already contain it.
    error = why.contains(path) ? why : path + QStringLiteral(": ") + why;
    return false;
  }
  EffectSettings effects;
  if (!EffectSettings::FromJson(project.effects, effects, &why)) {
    error = path + QStringLiteral(": effects: ") + why;
    return false;
  }
  effects.MakeCurrent();
  out.Layers = std::make_unique<TLayerList>(std::move(project.Layers));
  out.Output = project.output;
  return true;
}

}  // namespace cli
