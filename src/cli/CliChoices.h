#pragma once

// The output-window choices on the command line, and the project file that can carry them.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "output/OutputChoices.h"

class TLayerList;

namespace cli {

// A command line split into its parts. Choice options are kept as given until the project's own
// choices are known, so the command line can win over them.
struct TCommandLine {
  QString Project;
  std::vector<std::pair<QString, QString>> Choices;  // (option, value); flags have an empty value
  QStringList Files;
  QString Video, Out, Size;
  double AtSeconds = 0;
  bool HaveAt = false;
  bool ListChoices = false;
};

// Splits args. `allowRender` accepts the render options. False with a message on an unknown
// option or a missing value.
bool ParseCommandLine(const QStringList& args, bool allowRender, TCommandLine& out, QString& error);

// The window's defaults with the project's output section over them. False with a message when
// the section holds a value that is not an item of its list.
bool ProjectChoices(const QJsonObject& projectOutput, TOutputChoices& out, QString& error);
// The command line over base (the format first, so that the other choices land in the format's
// lists). False with a message naming the option when a value is not an item of its list.
bool ResolveChoices(const TCommandLine& line, const TOutputChoices& base, TOutputChoices& out,
                    QString& error);

// Every list as JSON for the given choices (the format's own encoder and resolution lists).
QJsonObject ChoiceListsJson(const TOutputChoices& choices);

// A loaded design: its layers (owned), the project's output section; the effects are set.
struct TLoadedProject {
  std::unique_ptr<TLayerList> Layers;
  QJsonObject Output;
  QStringList Warnings;  // e.g. a missing picture that kept the default picture
};
// Reads a project file, sets the effect settings from it and builds its layers. An empty path
// gives no layers, no effects and no output section. False with a message on a file that cannot
// be read or is not a project.
bool LoadProject(const QString& path, TLoadedProject& out, QString& error);

}  // namespace cli
