#pragma once

// The output-window choices on the command line.

#include <QJsonObject>
#include <QString>

#include "cli/CliArgs.h"
#include "output/OutputChoices.h"

namespace cli {

// The command line's choices over base (the format first, so that the other choices land in the
// format's lists). Values are matched forgivingly (ValueMatch). False with a message naming the
// option when a value matches nothing.
bool ResolveChoices(const CommandLine& line, const OutputChoices& base, OutputChoices& out, QString& error);

// Every list as JSON for the given choices (the format's own encoder and resolution lists): a
// "choices" record whose "lists" are keyed by the option's long name.
QJsonObject ChoiceListsJson(const OutputChoices& choices);

}  // namespace cli
