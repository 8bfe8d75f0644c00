#pragma once

// The command line of stampwise-cli: one table of options, parsed per subcommand with
// QCommandLineParser ("--opt=value", "--opt value", short forms, "--" before names that begin
// with a dash), the help of each subcommand and the version. Pure: nothing is opened or printed.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

namespace cli {

enum class Command { None, Probe, Info, Options, Run, Render, Validate };

// How run shows its progress: Auto is Terminal on a terminal and Lines elsewhere; None shows none.
enum class ProgressMode { Auto, Terminal, Lines, Json, None };

struct CommandLine {
  Command Cmd = Command::None;
  bool Help = false;     // -h/--help: print the help of Cmd (the overview when None)
  bool Version = false;  // --version
  QString Project;
  // Output choices as given, (long option, value), in the order of the option table, the last
  // value of an option given twice. Flags have an empty value. Kept as text until the project's
  // own choices are known, so the command line can win over them.
  std::vector<std::pair<QString, QString>> Choices;
  QStringList Files;
  QString Video, Out, Size, Thumbnails;
  QString Manifest;  // run: the file each task's JSON line is appended to
  int64_t AtUs = 0;
  bool HaveAt = false;
  bool ListChoices = false;
  bool Overwrite = false;
  bool Quiet = false;
  bool Strict = false;  // validate: warnings count as failures
  ProgressMode Progress = ProgressMode::Auto;
};

// Parses the arguments after the program's name. False with the message of a usage error (the
// tool then exits 2); the message names the option and, when a known one is close, suggests it.
bool ParseArguments(const QStringList& args, CommandLine& out, QString* error);

QString CommandName(Command command);
// The help of one subcommand; None gives the overview.
QString HelpText(Command command);
// "stampwise-cli <version>" and what it is built on.
QString VersionText();

}  // namespace cli
