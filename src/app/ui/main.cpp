// stampwise: the program with its windows.
//
//   stampwise [--no-splash] [FILE|FOLDER|PROJECT]...
//
// Video files and folders are added to the list and a project file (.stampwise, .swp) is opened.
// A second start hands its names to the running program and ends.

#include <QApplication>
#include <QElapsedTimer>

#include "app/ui/ProgramStart.h"

int main(int argc, char** argv) {
  QElapsedTimer sinceStart;
  sinceStart.start();
  QApplication::setApplicationName(QStringLiteral("Stampwise"));
  QApplication::setApplicationDisplayName(QStringLiteral("Stampwise"));
  QApplication::setApplicationVersion(QStringLiteral(SW_PROJECT_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("org.stampwise.Stampwise"));
  QApplication app(argc, argv);
  LoadTranslations(app);
  const StartOptions options = ParseCommandLine(app);
  return RunProgram(app, options, sinceStart.elapsed());
}
