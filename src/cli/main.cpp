// stampwise-cli: probe inputs, show their facts, build output options, watermark videos in a
// batch and render single frames, without a window.

#include <QGuiApplication>

#include <cstdio>

#include "cli/CliArgs.h"
#include "cli/CliCommon.h"
#include "effects/Effects.h"
#include "media/LibraryLog.h"

namespace {

QtMessageHandler g_qtHandler = nullptr;

// Qt's own warnings stay, except the one about a missing XDG_RUNTIME_DIR (a shell started by
// su, a cron job, a batch system): the tool never uses the runtime folder, and the warning would
// land in every log.
void FilterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QLatin1String("XDG_RUNTIME_DIR"))) return;
  if (g_qtHandler) g_qtHandler(type, context, message);
}

void PrintOut(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // The libraries' own messages are silenced before anything can make them speak (the film texture
  // clip is probed at start-up).
  const QString libraryLog = qEnvironmentVariable("STAMPWISE_AV_LOG");
  if (!media::SetLibraryLogLevel(libraryLog))
    std::fprintf(stderr, "stampwise-cli: STAMPWISE_AV_LOG=%s is not a log level; the libraries stay silent\n",
                 qPrintable(libraryLog));

  g_qtHandler = qInstallMessageHandler(FilterQtMessages);
  // Text layers need fonts (a GUI application); no display is needed or wanted.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Stampwise"));

  QStringList args = QGuiApplication::arguments();
  args.removeFirst();
  cli::CommandLine line;
  QString error;
  if (!cli::ParseArguments(args, line, &error)) return cli::UsageError(error, line.Cmd);
  if (line.Help) {
    PrintOut(cli::HelpText(line.Cmd));
    return cli::kOk;
  }
  if (line.Version) {
    PrintOut(cli::VersionText());
    return cli::kOk;
  }

  // Before any project sets the effects: start-up clears them. Without the film texture clip the
  // old-film effect still runs (scratches and colour loss only); run and render say so.
  EffectsStartup();

  switch (line.Cmd) {
    case cli::Command::Probe:
      return cli::Probe(line);
    case cli::Command::Info:
      return cli::Info(line);
    case cli::Command::Options:
      return cli::Options(line);
    case cli::Command::Run:
      return cli::Run(line);
    case cli::Command::Render:
      return cli::Render(line);
    case cli::Command::Validate:
      return cli::Validate(line);
    case cli::Command::None:
      break;
  }
  return cli::UsageError(QStringLiteral("no command given"));
}
