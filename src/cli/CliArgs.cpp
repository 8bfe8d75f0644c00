/*
 * Parses the stampwise-cli command line and writes its help, both from two static tables:
 * Options() lists every option with the commands it belongs to, and Commands() lists every command
 * with its usage and texts. ParseArguments handles help and version first, finds the command,
 * scans for help and for long options written with one dash, then registers only that command's
 * options with a QCommandLineParser, copies what was set into CommandLine in table order, and
 * checks the combinations each command needs. Errors go out through the optional error string,
 * with suggestions drawn from the same tables.
 */
#include "cli/CliArgs.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <initializer_list>

#include "cli/ValueMatch.h"
#include "layers/TimeValue.h"

#ifndef SW_PROJECT_VERSION
// Fallback when the build does not define the version; VersionText prints it.
#define SW_PROJECT_VERSION "unknown"
#endif

namespace cli {

namespace {

// Each command owns one bit, so the commands of an option form a mask tested with &.
constexpr unsigned Bit(Command c) {
  return 1u << static_cast<unsigned>(c);
}
constexpr unsigned kProbe = Bit(Command::Probe), kInfo = Bit(Command::Info), kOptions = Bit(Command::Options),
                   kRun = Bit(Command::Run), kRender = Bit(Command::Render),
                   kValidate = Bit(Command::Validate);
// Options and run share every output choice; kAll marks help and version.
constexpr unsigned kPlan = kOptions | kRun;
constexpr unsigned kAll = kProbe | kInfo | kOptions | kRun | kRender | kValidate;

// What an option fills in.
enum class Field {
  Help,
  Version,
  Project,
  // Every output choice: its value is kept under its long name, in table order, for the caller to
  // apply.
  Choice,
  ListChoices,
  Overwrite,
  Quiet,
  Strict,
  Progress,
  Manifest,
  Thumbnails,
  Video,
  At,
  Size,
  Out,
};

struct OptionDef {
  const char* shortName;  // "" when none
  const char* longName;
  const char* valueName;  // nullptr for a flag
  // Bit mask of the commands that accept the option.
  unsigned commands;
  Field field;
  const char* help;
};

// The one table: parsing, help and the suggestions for typos all read it. Output choices keep
// their order here (the format first), which is the order they are applied in.
const std::vector<OptionDef>& Options() {
  // Built on first call and kept. The short name "o" appears twice, on to-folder for options and
  // run and on out for render, so every lookup filters by command bit.
  static const std::vector<OptionDef> options = {
      {"h", "help", nullptr, kAll, Field::Help, "show this help and exit"},
      {"", "version", nullptr, kAll, Field::Version, "show the version and exit"},
      {"p", "project", "FILE", kPlan | kRender, Field::Project,
       "the watermark design (.stampwise, or an older .swp): layers, effects and output choices; "
       "choices on the command line win over the project's"},
      {"f", "format", "FORMAT", kPlan, Field::Choice,
       "output format: avi, mpg, mp4, wmv, mkv, mov, rm, 3gp, flv, swf, vcd, dvd (pal-vcd, ntsc-vcd, "
       "pal-dvd, ntsc-dvd set the norm too)"},
      {"s", "resolution", "SIZE", kPlan, Field::Choice,
       "frame size: keep, 1280x720, 720p, hd720, vga, ... (one of the listed sizes)"},
      {"b", "video-bitrate", "RATE", kPlan, Field::Choice,
       "video bit rate: keep, 2000k, 2M, ... (64k to 50M)"},
      {"", "vbr", nullptr, kPlan, Field::Choice, "variable bit rate (the video bit rate is then not used)"},
      {"e", "video-encoder", "NAME", kPlan, Field::Choice,
       "video encoder: auto, or one of the format's, also by FFmpeg name (libx264, mpeg4, libxvid, ...)"},
      {"r", "frame-rate", "FPS", kPlan, Field::Choice,
       "frame rate: keep, 10, 12, 15, 23.97, 25, 29.97, 30 "
       "(also 30000/1001, ntsc, pal, film)"},
      {"", "aspect", "RATIO", kPlan, Field::Choice,
       "aspect ratio: auto, 4:3, 16:9, 37:20, 47:20 (or 1.85, 2.35)"},
      {"", "norm", "NORM", kPlan, Field::Choice, "norm: auto, pal, ntsc"},
      {"", "channels", "LAYOUT", kPlan, Field::Choice, "audio channels: keep, mono, stereo, 5.1"},
      {"B", "audio-bitrate", "RATE", kPlan, Field::Choice, "audio bit rate: keep, 16k ... 480k"},
      {"E", "audio-encoder", "NAME", kPlan, Field::Choice,
       "audio encoder: auto, or one of the format's, also by FFmpeg name (aac, ac3, libmp3lame, mp2, ...)"},
      {"R", "sample-rate", "HZ", kPlan, Field::Choice,
       "sample rate: keep, 8000, 11025, 22050, 44100 (44.1k), 48000"},
      {"", "volume", "LEVEL", kPlan, Field::Choice,
       "volume: keep, 255, 225, 200, 180, 150, 100, 50, 0 (mute); "
       "256 is the original loudness"},
      {"", "no-subtitle", nullptr, kPlan, Field::Choice, "leave subtitles out"},
      {"o", "to-folder", "DIR", kPlan, Field::Choice,
       "write the outputs into DIR, made when missing (default: the program's output folder)"},
      {"", "original-folder", nullptr, kPlan, Field::Choice, "write each output beside its input"},
      {"y", "overwrite", nullptr, kPlan, Field::Overwrite,
       "replace an existing output of the same name (once its new file is complete) instead of "
       "writing the next free name"},
      {"q", "quiet", nullptr, kRun, Field::Quiet,
       "no progress and no notes on stderr: only what went wrong, and the JSON on stdout"},
      {"", "progress", "MODE", kRun, Field::Progress,
       "how progress shows: auto (a line that updates itself on a terminal, plain lines elsewhere), "
       "terminal, lines, json (one JSON object per event on stdout, flushed), none"},
      {"", "manifest", "FILE", kRun, Field::Manifest,
       "append each task's JSON line (with the host and process) to FILE; any number of runs, on any "
       "number of machines sharing the folder, may append to one manifest at once"},
      {"", "list-choices", nullptr, kPlan, Field::ListChoices,
       "print every list of choices (for the chosen format) as JSON and exit"},
      {"", "strict", nullptr, kValidate, Field::Strict, "count warnings as failures (exit 1)"},
      {"", "thumbnails", "DIR", kProbe, Field::Thumbnails,
       "write each file's 100x80 thumbnail as a PNG into DIR"},
      {"i", "video", "FILE", kRender, Field::Video, "paint onto a frame of this video (needs --at)"},
      {"", "at", "TIME", kRender, Field::At,
       "the time of that frame: seconds (12.5), 1.5s, 250ms or 00:01:02.500"},
      {"", "size", "WxH", kRender, Field::Size, "paint onto a black frame of this size instead"},
      {"o", "out", "FILE", kRender, Field::Out,
       "the picture to write; its type follows the extension (.png, .jpg, .bmp, ...)"},
  };
  return options;
}

// One command: its name as typed, its usage line, the one-line summary of the general help and the
// details of its own help.
struct CommandDef {
  Command command;
  const char* name;
  const char* usage;
  const char* summary;
  const char* details;
};

const std::vector<CommandDef>& Commands() {
  // This order is the order of the general help, of the command list in error messages and of
  // OwnersOf.
  static const std::vector<CommandDef> commands = {
      {Command::Probe, "probe", "probe [OPTIONS] FILE|FOLDER...",
       "what the file list would show of each video",
       "Adds the videos to a file list as the program's \"Add Files\" does and prints one JSON object\n"
       "per video (or per refused name, with the reason). A folder adds the videos directly inside it."},
      {Command::Info, "info", "info FILE", "the facts of the video information window",
       "Prints the facts of one video as a JSON object."},
      {Command::Options, "options", "options [OPTIONS] FILE|FOLDER...",
       "the encoder options of each video, nothing written",
       "For each video, prints the input options, the output option string, the output file name\n"
       "and whether frames are painted, as JSON. Nothing is written, no folder is made."},
      {Command::Run, "run", "run [OPTIONS] FILE|FOLDER...", "watermark and re-encode the videos",
       "Watermarks every video with the project's visible layers and effects and re-encodes it as\n"
       "the choices say; without --project the videos are only re-encoded. A folder adds the videos\n"
       "directly inside it. Each output is created new when its task starts: when its name is taken\n"
       "(by an earlier file or another run), the next free \"_(new_n)\" name is used, unless\n"
       "--overwrite. One JSON object per video goes to stdout; messages go to stderr.\n"
       "Ctrl-C stops: the running output is closed properly, the rest is skipped; a second Ctrl-C\n"
       "ends at once."},
      {Command::Render, "render", "render [OPTIONS] (--video FILE --at TIME | --size WxH) --out PICTURE",
       "one frame with the project's layers and effects",
       "Paints the project's visible layers (as in the output) and its effects onto the frame of the\n"
       "video at that time, or onto a black frame of that size, and writes the picture whole or not\n"
       "at all."},
      {Command::Validate, "validate", "validate [OPTIONS] PROJECT...", "check project files",
       "Reads each project file (.stampwise, or an older .swp) as the program does and prints what\n"
       "it had to pass over or change: unknown keys and values brought into their range, each with\n"
       "its JSON path, and pictures that cannot be found. One JSON object per file goes to stdout.\n"
       "Exit status 0 when every file can be opened, 1 otherwise."},
  };
  return commands;
}

const CommandDef* FindCommand(const QString& name) {
  // Linear search by name as typed; nullptr for an unknown name.
  for (const CommandDef& c : Commands())
    if (name == QLatin1String(c.name)) return &c;
  return nullptr;
}

// Command::None has no row, so it gives nullptr, which HelpText turns into the general help and
// CommandName into an empty name.
const CommandDef* FindCommand(Command command) {
  for (const CommandDef& c : Commands())
    if (c.command == command) return &c;
  return nullptr;
}

QString Dashed(const OptionDef& o) {
  return QStringLiteral("--") + QLatin1String(o.longName);
}

// "-f, --format=FORMAT"
QString Synopsis(const OptionDef& o) {
  // Without a short name four spaces stand in for "-f, ", so the long names line up.
  QString s = *o.shortName ? QStringLiteral("-%1, ").arg(QLatin1String(o.shortName)) : QStringLiteral("    ");
  s += Dashed(o);
  if (o.valueName) s += QLatin1Char('=') + QLatin1String(o.valueName);
  return s;
}

// Wraps text into lines of at most width characters, every line after the first indented.
QString Wrap(const QString& text, int indent, int width) {
  QStringList lines;
  QString line;
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    // Breaks before a word that would push indent + line past width; a single word longer than the
    // room still gets a line of its own. Example: indent 30 and width 100 leave 70 characters per
    // line.
    if (!line.isEmpty() && indent + line.size() + 1 + word.size() > width) {
      lines << line;
      line.clear();
    }
    line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
  }
  if (!line.isEmpty()) lines << line;
  // The first line carries no indent; the caller has already padded it to the column.
  return lines.join(QLatin1Char('\n') + QString(indent, QLatin1Char(' ')));
}

// A non-empty fields list picks options by field and overrides the choices switch; otherwise
// choices selects the output choices or everything else. Only the command's own options are
// listed.
QString OptionLines(unsigned commandBit, std::initializer_list<Field> fields, bool choices) {
  constexpr int kColumn = 30, kWidth = 100;
  QString out;
  for (const OptionDef& o : Options()) {
    if (!(o.commands & commandBit)) continue;
    const bool isChoice = o.field == Field::Choice;
    bool listed = choices ? isChoice : !isChoice;
    if (fields.size() > 0) {
      listed = false;
      for (const Field f : fields) listed |= f == o.field;
    }
    if (!listed) continue;
    QString s = QStringLiteral("  ") + Synopsis(o);
    // Pads a short synopsis to column 30; one of 29 characters or more ends its line and the help
    // starts on the next at column 30. Example: "  -f, --format=FORMAT" is 21 characters and gets
    // 9 spaces.
    s += s.size() < kColumn - 1 ? QString(kColumn - s.size(), QLatin1Char(' '))
                                : QLatin1Char('\n') + QString(kColumn, QLatin1Char(' '));
    out += s + Wrap(QLatin1String(o.help), kColumn, kWidth) + QLatin1Char('\n');
  }
  return out;
}

// Printed in the general help and in the help of run, probe and options.
const char kExitCodes[] =
    "Exit status: 0 when every video succeeded, 1 when any was refused or failed, 2 for a mistake on\n"
    "the command line, 130 when stopped by Ctrl-C (or SIGTERM, SIGHUP).\n";

// The long option names of a command, for suggestions.
QStringList LongNames(unsigned commandBit) {
  // Only names the command accepts, so a suggestion never points at another command's option.
  QStringList names;
  for (const OptionDef& o : Options())
    if (o.commands & commandBit) names << QLatin1String(o.longName);
  names.removeDuplicates();
  return names;
}

// An option of another command is not found here, since every lookup filters by command bit.
const OptionDef* FindLong(const QString& name, unsigned commandBit) {
  for (const OptionDef& o : Options())
    if ((o.commands & commandBit) && name == QLatin1String(o.longName)) return &o;
  return nullptr;
}

const OptionDef* FindShort(const QString& name, unsigned commandBit) {
  for (const OptionDef& o : Options())
    if ((o.commands & commandBit) && *o.shortName && name == QLatin1String(o.shortName)) return &o;
  return nullptr;
}

// The commands an option belongs to, for "belongs to probe".
QString OwnersOf(const QString& longName) {
  // Empty when no row has this long name; otherwise every owning command, in Commands() order,
  // once each.
  QStringList owners;
  for (const OptionDef& o : Options()) {
    if (longName != QLatin1String(o.longName)) continue;
    for (const CommandDef& c : Commands())
      if (o.commands & Bit(c.command)) owners << QLatin1String(c.name);
  }
  owners.removeDuplicates();
  return owners.join(QStringLiteral(", "));
}

QString UnknownOption(const QString& typed, const QString& name, const CommandDef& command) {
  const unsigned bit = Bit(command.command);
  const bool isLong = typed.startsWith(QLatin1String("--"));
  // Only a long option can belong elsewhere: "probe --format mp4" gives "'--format' is not an
  // option of probe (it belongs to options, run)".
  if (isLong) {
    const QString owners = OwnersOf(name);
    if (!owners.isEmpty())
      return QStringLiteral("'%1' is not an option of %2 (it belongs to %3)")
          .arg(typed, QLatin1String(command.name), owners);
  }
  QString message = QStringLiteral("unknown option '%1'").arg(typed);
  // Otherwise the nearest long name of this command is offered; an empty result from ClosestWord
  // means no suggestion.
  const QString close = ClosestWord(name, LongNames(bit));
  if (!close.isEmpty()) message += QStringLiteral("; did you mean '--%1'?").arg(close);
  return message;
}

// Qt's parser reports an unknown option by its bare name; the argument as typed is nicer.
QString AsTyped(const QStringList& args, const QString& name) {
  for (const QString& a : args) {
    // Stops at "--": what follows is positional, never an option.
    if (a == QLatin1String("--")) break;
    const QString bare = a.section(QLatin1Char('='), 0, 0);
    if (bare == QStringLiteral("--") + name) return bare;
  }
  // Not found as typed, for example a letter inside compacted short options: one letter gets one
  // dash, a longer name two.
  return name.size() == 1 ? QStringLiteral("-") + name : QStringLiteral("--") + name;
}

}  // namespace

QString CommandName(Command command) {
  const CommandDef* c = FindCommand(command);
  return c ? QLatin1String(c->name) : QString();
}

bool ParseArguments(const QStringList& args, CommandLine& out, QString* error) {
  // Reset first, so nothing from an earlier call survives.
  out = CommandLine{};
  // Every failure sets *error when an error string is given and returns false.
  const auto fail = [&](const QString& message) {
    if (error) *error = message;
    return false;
  };
  if (args.isEmpty()) return fail(QStringLiteral("no command given"));
  QString first = args.first();
  QStringList rest = args.mid(1);
  // Help may come first in three forms; "help COMMAND" selects that command's help, and any
  // further words are ignored.
  if (first == QLatin1String("-h") || first == QLatin1String("--help") || first == QLatin1String("help")) {
    out.Help = true;
    if (first == QLatin1String("help") && !rest.isEmpty()) {
      const CommandDef* c = FindCommand(rest.first());
      if (!c) return fail(QStringLiteral("no help for '%1': not a command").arg(rest.first()));
      out.Cmd = c->command;
    }
    return true;
  }
  // --version counts here only as the first argument; after a command it is read as an option.
  if (first == QLatin1String("--version")) {
    out.Version = true;
    return true;
  }
  const CommandDef* command = FindCommand(first);
  if (!command) {
    QStringList names;
    for (const CommandDef& c : Commands()) names << QLatin1String(c.name);
    // An option before any command gets its own message, since the command must come first.
    QString message = first.startsWith(QLatin1Char('-'))
                          ? QStringLiteral("'%1' before a command: the command comes first").arg(first)
                          : QStringLiteral("unknown command '%1'").arg(first);
    const QString close = ClosestWord(first, names);
    // A close command name is suggested; otherwise every command is listed.
    if (!close.isEmpty())
      message += QStringLiteral("; did you mean '%1'?").arg(close);
    else
      message += QStringLiteral(" (commands: %1)").arg(names.join(QStringLiteral(", ")));
    return fail(message);
  }
  out.Cmd = command->command;
  const unsigned bit = Bit(command->command);
  // Help wins over any mistake next to it.
  for (const QString& a : rest) {
    // Nothing after "--" counts as help.
    if (a == QLatin1String("--")) break;
    if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
      out.Help = true;
      return true;
    }
  }

  // A long option written with one dash ("-format mp4") would read as short options with a value
  // ("-f ormat"); it is refused instead. Values of options are passed over.
  for (int i = 0; i < rest.size(); ++i) {
    const QString& a = rest[i];
    if (a == QLatin1String("--")) break;
    if (a.startsWith(QLatin1String("--"))) {
      // "--name" or "--name=value": the next argument is its value only when the option takes one
      // and has no '='.
      const OptionDef* o = FindLong(a.mid(2).section(QLatin1Char('='), 0, 0), bit);
      if (o && o->valueName && !a.contains(QLatin1Char('='))) ++i;
      continue;
    }
    // Positional words and a lone "-" are passed over.
    if (!a.startsWith(QLatin1Char('-')) || a.size() < 2) continue;
    const QString word = a.mid(1).section(QLatin1Char('='), 0, 0);
    // Example: "-format" yields the word "format", a long name here, and is refused; "-fmp4"
    // yields "fmp4", no name, and passes as -f with the value mp4.
    if (word.size() > 1 && FindLong(word, bit))
      return fail(QStringLiteral("'%1': long options take two dashes ('--%2')").arg(a, word));
    const OptionDef* o = FindShort(a.mid(1, 1), bit);
    // A lone short option that takes a value has it in the next argument, which is skipped, so "-o
    // -weird" does not test "-weird" as an option.
    if (o && o->valueName && a.size() == 2) ++i;
  }

  QCommandLineParser parser;
  // Compacted short options let "-fmp4" mean -f mp4; options after positional arguments still
  // count as options.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
  // Pairs kept in table order, so fields are filled in table order whatever the command-line
  // order.
  std::vector<std::pair<const OptionDef*, QCommandLineOption>> registered;
  for (const OptionDef& o : Options()) {
    // Only this command's options are registered, so another command's option is unknown to the
    // parser.
    if (!(o.commands & bit)) continue;
    QStringList names;
    if (*o.shortName) names << QLatin1String(o.shortName);
    names << QLatin1String(o.longName);
    QCommandLineOption option(names, QLatin1String(o.help));
    if (o.valueName) option.setValueName(QLatin1String(o.valueName));
    parser.addOption(option);
    registered.emplace_back(&o, option);
  }
  // QCommandLineParser takes the first element as the program name, so one is put before the
  // arguments.
  if (!parser.parse(QStringList{QStringLiteral("stampwise-cli")} + rest)) {
    if (!parser.unknownOptionNames().isEmpty()) {
      const QString name = parser.unknownOptionNames().first();
      // Only the first unknown option is reported.
      return fail(UnknownOption(AsTyped(rest, name), name, *command));
    }
    // Rewrites the parser's missing-value and unexpected-value texts; a text of any other form is
    // passed on unchanged.
    static const QRegularExpression missing(QStringLiteral("^Missing value after '(.*)'\\.$"));
    static const QRegularExpression unexpected(QStringLiteral("^Unexpected value after '(.*)'\\.$"));
    const QString text = parser.errorText();
    if (const auto m = missing.match(text); m.hasMatch())
      return fail(QStringLiteral("'%1' needs a value").arg(m.captured(1)));
    if (const auto m = unexpected.match(text); m.hasMatch())
      return fail(QStringLiteral("'%1' takes no value").arg(m.captured(1)));
    return fail(text);
  }
  for (const auto& [def, option] : registered) {
    if (!parser.isSet(option)) continue;
    // Flags have no value; for a repeated option parser.value gives the last one.
    const QString value = def->valueName ? parser.value(option) : QString();
    switch (def->field) {
      case Field::Help:
        out.Help = true;
        break;
      case Field::Version:
        out.Version = true;
        break;
      case Field::Project:
        out.Project = value;
        break;
      case Field::Choice:
        // Stored as "--long" with its value, empty for flags such as --vbr; table order puts the
        // format first.
        out.Choices.emplace_back(Dashed(*def), value);
        break;
      case Field::ListChoices:
        out.ListChoices = true;
        break;
      case Field::Overwrite:
        out.Overwrite = true;
        break;
      case Field::Quiet:
        out.Quiet = true;
        break;
      case Field::Strict:
        out.Strict = true;
        break;
      case Field::Progress: {
        // Trimmed and lowered, so " JSON " is accepted.
        const QString mode = value.trimmed().toLower();
        if (mode == QLatin1String("auto")) {
          out.Progress = ProgressMode::Auto;
        } else if (mode == QLatin1String("terminal")) {
          out.Progress = ProgressMode::Terminal;
        } else if (mode == QLatin1String("lines")) {
          out.Progress = ProgressMode::Lines;
        } else if (mode == QLatin1String("json")) {
          out.Progress = ProgressMode::Json;
        } else if (mode == QLatin1String("none")) {
          out.Progress = ProgressMode::None;
        } else {
          QString message = QStringLiteral("--progress: '%1' is not a mode").arg(value);
          const QString close =
              ClosestWord(mode, {QStringLiteral("auto"), QStringLiteral("terminal"), QStringLiteral("lines"),
                                 QStringLiteral("json"), QStringLiteral("none")});
          // Suggests the nearest mode, or lists all five when ClosestWord gives nothing.
          return fail(message + (close.isEmpty() ? QStringLiteral(" (auto, terminal, lines, json, none)")
                                                 : QStringLiteral("; did you mean '%1'?").arg(close)));
        }
        break;
      }
      case Field::Manifest:
        out.Manifest = value;
        break;
      case Field::Thumbnails:
        out.Thumbnails = value;
        break;
      case Field::Video:
        out.Video = value;
        break;
      case Field::At: {
        // A bare number is read in seconds; unreadable or negative times are refused.
        const std::optional<int64_t> us = ParseTimeUs(value, TimeUnit::Seconds);
        if (!us || *us < 0)
          return fail(
              QStringLiteral("--at needs a time of 0 or more (12.5, 1.5s, 250ms or 00:01:02.500), not '%1'")
                  .arg(value));
        out.AtUs = *us;
        // HaveAt tells a given 0 apart from no --at at all.
        out.HaveAt = true;
        break;
      }
      case Field::Size:
        out.Size = value;
        break;
      case Field::Out:
        out.Out = value;
        break;
    }
  }
  // A --version after the command ends here, before the file and combination checks.
  if (out.Help || out.Version) return true;
  // Positional arguments, including any after "--".
  out.Files = parser.positionalArguments();

  const auto has = [&](const char* option) {
    for (const auto& c : out.Choices)
      if (c.first == QLatin1String(option)) return true;
    return false;
  };
  // Checked on the collected choices, so their order on the command line does not matter.
  if (has("--to-folder") && has("--original-folder"))
    return fail(QStringLiteral("--to-folder and --original-folder exclude each other"));
  // An explicit empty folder, as in "--to-folder=", is refused.
  for (const auto& [option, value] : out.Choices)
    if (option == QLatin1String("--to-folder") && value.isEmpty())
      return fail(QStringLiteral("--to-folder needs a folder"));

  switch (out.Cmd) {
    case Command::Probe:
      if (out.Files.isEmpty()) return fail(QStringLiteral("probe needs at least one file"));
      break;
    case Command::Info:
      if (out.Files.size() != 1) return fail(QStringLiteral("info needs exactly one file"));
      break;
    case Command::Options:
    case Command::Run:
      // --list-choices needs no files.
      if (out.Files.isEmpty() && !out.ListChoices) return fail(QStringLiteral("no input files given"));
      break;
    case Command::Render:
      if (!out.Files.isEmpty())
        return fail(QStringLiteral("unexpected argument '%1'").arg(out.Files.first()));
      if (out.Out.isEmpty()) return fail(QStringLiteral("render needs --out PICTURE"));
      // Exactly one frame source: both empty or both given fail alike.
      if (out.Video.isEmpty() == out.Size.isEmpty())
        return fail(QStringLiteral("render needs either --video FILE --at TIME or --size WxH"));
      if (!out.Video.isEmpty() && !out.HaveAt) return fail(QStringLiteral("--video needs --at TIME"));
      break;
    case Command::Validate:
      if (out.Files.isEmpty()) return fail(QStringLiteral("validate needs at least one project file"));
      break;
    case Command::None:
      break;
  }
  return true;
}

// Command::None gives the general help; any other command gets its usage, details, its own
// options, the output choices for options and run, and the exit codes where they apply.
QString HelpText(Command command) {
  const CommandDef* c = FindCommand(command);
  if (!c) {
    QString text = QStringLiteral(
        "Usage: stampwise-cli COMMAND [OPTIONS] [FILE|FOLDER...]\n"
        "\n"
        "Watermarks videos without a window, with the same engine and project files as the program.\n"
        "\n"
        "Commands:\n");
    for (const CommandDef& d : Commands())
      text += QStringLiteral("  %1%2\n").arg(QLatin1String(d.name), -10).arg(QLatin1String(d.summary));
    text += QStringLiteral(
        "\n"
        "Options (every command):\n"
        "  -h, --help                  the command's own help: stampwise-cli COMMAND --help\n"
        "      --version               the version\n"
        "\n"
        "Options take their values as --opt=value or --opt value; short options as -f mp4 or -fmp4.\n"
        "Names that begin with a dash go after \"--\".\n"
        "\n");
    text += QLatin1String(kExitCodes);
    text += QStringLiteral(
        "\n"
        "Environment:\n"
        "  STAMPWISE_AV_LOG=LEVEL      show the FFmpeg libraries' own messages at that level (error,\n"
        "                              warning, info, verbose, debug); they are silent by default\n"
        "\n"
        "Examples:\n"
        "  stampwise-cli run -p logo.stampwise -f mp4 -s 1280x720 -o out/ clips/\n"
        "  stampwise-cli options --format=mkv --video-bitrate=2M clip.avi\n"
        "  stampwise-cli render -p logo.stampwise --size 1280x720 -o preview.jpg\n");
    return text;
  }
  const unsigned bit = Bit(c->command);
  QString text = QStringLiteral("Usage: stampwise-cli %1\n\n%2\n")
                     .arg(QLatin1String(c->usage), QLatin1String(c->details));
  // Non-choice options only; the choices follow under their own heading.
  const QString own = OptionLines(bit, {}, false);
  if (!own.isEmpty()) text += QStringLiteral("\nOptions:\n") + own;
  if (bit & kPlan) {
    text += QStringLiteral(
                "\nOutput choices (any case; the output window's item texts and their indexes work too;\n"
                "the format applies first, then the rest whatever their order):\n") +
            OptionLines(bit, {}, true);
  }
  if (c->command == Command::Run || c->command == Command::Probe || c->command == Command::Options)
    text += QStringLiteral("\n") + QLatin1String(kExitCodes);
  return text;
}

QString VersionText() {
  // qVersion() reports the Qt library the program runs against, which can differ from the one it
  // was built with.
  return QStringLiteral("stampwise-cli %1 (Qt %2)\n")
      .arg(QLatin1String(SW_PROJECT_VERSION), QLatin1String(qVersion()));
}

}  // namespace cli
