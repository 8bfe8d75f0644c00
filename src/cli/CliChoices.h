#pragma once

// The output-window choices on the command line.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <vector>

#include "output/OutputChoices.h"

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

// The command line over base (the format first, so that the other choices land in the format's
// lists). False with a message naming the option when a value is not an item of its list.
bool ResolveChoices(const TCommandLine& line, const TOutputChoices& base, TOutputChoices& out,
                    QString& error);

// Every list as JSON for the given choices (the format's own encoder and resolution lists).
QJsonObject ChoiceListsJson(const TOutputChoices& choices);

}  // namespace cli
