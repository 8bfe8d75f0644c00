#pragma once

// The process start of the program with windows: the single-instance guard, the skin, the media
// library check, the session and the main window, the splash, the names from the command line,
// and the event loop. main() only makes the application object and calls RunProgram.

#include <QString>
#include <QStringList>

#include <memory>

#include "prefs/UpdateController.h"

class AppSession;
class QApplication;
class SingleInstance;
class MainWindow;

struct StartOptions {
  QStringList Paths;         // absolute names from the command line
  bool Splash = true;        // --no-splash clears it
  bool ReportShown = false;  // --report-shown: print the milliseconds to the first show, then end
  QString InstanceName;      // empty: SingleInstance::DefaultName()
  UpdateOptions Updates;     // how the update check reaches its server
};

// Reads the command line (also handles --help and --version, which end the process).
StartOptions ParseCommandLine(QApplication& app);

// Loads Qt's and the program's translations for the user's language.
void LoadTranslations(QApplication& app);

// The program's objects, made in the order of the process start and freed in reverse.
class ProgramStart {
 public:
  enum class Outcome {
    Running,           // the main window shows; the event loop may run
    HandedOver,        // a running program took the names: end with 0
    LibrariesMissing,  // the check's message was shown: end with 1
  };

  explicit ProgramStart(StartOptions options);
  ~ProgramStart();

  // Everything up to the main window's show, and the command line's names handed to it.
  Outcome Start();

  // While Running.
  MainWindow* MainForm() const { return form_.get(); }
  AppSession* Session() const { return session_.get(); }
  SingleInstance* Instance() const { return instance_.get(); }

 private:
  StartOptions options_;
  std::unique_ptr<SingleInstance> instance_;
  std::unique_ptr<AppSession> session_;
  std::unique_ptr<MainWindow> form_;
  bool effectsStarted_ = false;  // the film texture clip was opened (or tried)
};

// Runs the program; returns the exit code. A later start hands its names to the running program
// and returns 0 at once; a failed library check shows its message and returns 1.
// startMs: milliseconds already spent before this call (for --report-shown).
int RunProgram(QApplication& app, const StartOptions& options, qint64 startMs = 0);
