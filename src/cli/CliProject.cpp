#include <QFileInfo>

#include "cli/CliChoices.h"
#include "effects/Effects.h"
#include "layers/LayerList.h"

namespace cli {

bool LoadProject(const QString& path, TLoadedProject& out, QString& error) {
  out.Layers = std::make_unique<TLayerList>();
  out.Output = {};
  out.Warnings.clear();
  ResetEffects();
  if (path.isEmpty()) return true;
  error = path + QStringLiteral(": project files cannot be read yet");
  return false;
}

}  // namespace cli
