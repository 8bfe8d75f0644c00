#pragma once

// The editors on their own, for trying them by hand: NAME CLIP [PROJECT.stampwise] opens the editor over
// CLIP with the layers of PROJECT (when it exists) and saves the layers back into PROJECT when the
// editor closes.

#include "app/ui/widgets/Skin.h"
#include "editors/EditorState.h"
#include "editors/LayerEdits.h"
#include "layers/ProjectFile.h"
#include "media/FFDecoder.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>

// Editor: a class made from (state, edits, decoder, parent) with Open(clip, durationUs).
template <class Editor>
int RunEditorHarness(int argc, char** argv, const char* name) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Stampwise"));
  Skin::Apply(app);
  const QStringList args = QApplication::arguments();
  QTextStream err(stderr);
  if (args.size() < 2 || args.size() > 3) {
    err << "usage: " << name << " CLIP [PROJECT.stampwise]\n";
    return 2;
  }
  const QString clip = args[1];
  const QString projectPath = args.size() == 3 ? args[2] : QString();
  Project project;
  if (!projectPath.isEmpty() && QFileInfo::exists(projectPath)) {
    QString error;
    QStringList warnings;
    if (!LoadProject(projectPath, project, &error, &warnings)) {
      err << error << "\n";
      return 1;
    }
    for (const QString& w : warnings) err << w << "\n";
  }
  TFFDecoder probe;
  if (!probe.LoadFile(clip)) {
    err << probe.LastError() << "\n";
    return 1;
  }
  const int64_t duration = probe.GetFileStreamInfo();
  probe.CloseFile();

  EditorState state;
  LayerEdits edits(project.Layers);
  TFFDecoder decoder;
  {
    Editor editor(state, edits, decoder, nullptr);
    editor.Open(clip, duration);
  }
  if (!projectPath.isEmpty()) {
    QString error;
    if (!SaveProject(project, projectPath, &error)) {
      err << error << "\n";
      return 1;
    }
  }
  return 0;
}
