#pragma once

// Shared pieces of the command-line tool: output helpers and the exit codes.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "cli/CliArgs.h"

namespace cli {

// 0 every video succeeded, 1 any refused or failed, 2 a mistake on the command line, 130 stopped
// by Ctrl-C (128 + SIGINT, as shells report it).
enum ExitCode { kOk = 0, kFailed = 1, kUsage = 2, kInterrupted = 130 };

// One compact JSON object and a newline on stdout, flushed.
void PrintJson(const QJsonObject& object);
// A message on stderr; the program's line breaks (CR) become newlines.
void PrintMessage(const QString& text);
// "stampwise-cli: " + text on stderr.
void PrintNote(const QString& text);
// "stampwise-cli: " + text and where the help is on stderr, then kUsage.
int UsageError(const QString& text, Command command = Command::None);
// When the effect settings ask for old film and the film texture clip is missing or gives no
// picture, says so on stderr: the frames get the scratches and the colour loss only.
void WarnWhenOldFilmLacksTexture();

int Probe(const CommandLine& line);
int Info(const CommandLine& line);
int Options(const CommandLine& line);
int Run(const CommandLine& line);
int Render(const CommandLine& line);
int Validate(const CommandLine& line);

}  // namespace cli
