#pragma once

// Shared pieces of the command-line tool: output helpers and the exit codes.

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace cli {

enum ExitCode { kOk = 0, kFailed = 1, kUsage = 2 };

// One compact JSON object and a newline on stdout.
void PrintJson(const QJsonObject& object);
// A message on stderr; the program's line breaks (CR) become newlines.
void PrintMessage(const QString& text);
// "stampwise-cli: " + text on stderr, then kUsage.
int UsageError(const QString& text);
// When the effect settings ask for old film and the film texture clip is missing or gives no
// picture, says so on stderr: the frames get the scratches and the colour loss only.
void WarnWhenOldFilmLacksTexture();

int Probe(const QStringList& args);
int Info(const QStringList& args);
int Options(const QStringList& args);
int Run(const QStringList& args);
int Render(const QStringList& args);
QString HelpText();

}  // namespace cli
