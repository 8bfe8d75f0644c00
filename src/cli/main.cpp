// stampwise-cli: probe inputs, show their facts, build output options, watermark videos in a
// batch and render single frames, without a window.

#include <QGuiApplication>

#include <cstdio>

#include "cli/CliCommon.h"
#include "effects/Effects.h"
#include "media/LibraryLog.h"

int main(int argc, char** argv) {
  // The libraries' own messages are silenced before anything can make them speak (the film texture
  // clip is probed at start-up).
  const QString libraryLog = qEnvironmentVariable("STAMPWISE_AV_LOG");
  if (!media::SetLibraryLogLevel(libraryLog))
    std::fprintf(stderr, "stampwise-cli: STAMPWISE_AV_LOG=%s is not a log level; the libraries stay silent\n",
                 qPrintable(libraryLog));

  // Text layers need fonts (a GUI application); no display is needed or wanted.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Stampwise"));

  // Before any project sets the effects: start-up clears them. Without the film texture clip the
  // old-film effect still runs (scratches and colour loss only); run and render say so.
  EffectsStartup();

  QStringList args = QGuiApplication::arguments();
  args.removeFirst();
  if (args.isEmpty()) return cli::UsageError(QStringLiteral("no command given"));
  const QString command = args.takeFirst();
  if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
      command == QLatin1String("help")) {
    const QByteArray help = cli::HelpText().toUtf8();
    std::fwrite(help.constData(), 1, static_cast<size_t>(help.size()), stdout);
    return cli::kOk;
  }
  if (args.contains(QStringLiteral("--help"))) {
    const QByteArray help = cli::HelpText().toUtf8();
    std::fwrite(help.constData(), 1, static_cast<size_t>(help.size()), stdout);
    return cli::kOk;
  }
  if (command == QLatin1String("probe")) return cli::Probe(args);
  if (command == QLatin1String("info")) return cli::Info(args);
  if (command == QLatin1String("options")) return cli::Options(args);
  if (command == QLatin1String("run")) return cli::Run(args);
  if (command == QLatin1String("render")) return cli::Render(args);
  return cli::UsageError(QStringLiteral("unknown command '%1'").arg(command));
}
