#include "app/ui/ProgramStart.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

#include "app/session/AppSession.h"
#include "app/shell/SingleInstance.h"
#include "app/ui/EditorWindows.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RunWindows.h"
#include "app/ui/widgets/Skin.h"
#include "effects/Effects.h"
#include "media/LibraryCheck.h"
#include "prefs/ui/TLOGO_FLASH.h"

StartOptions ParseCommandLine(QApplication& app) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QApplication::translate("main", "Video watermarking"));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption noSplash(QStringLiteral("no-splash"),
                                    QApplication::translate("main", "Start without the splash window."));
  // For the start-up benchmark: prints the milliseconds from the start to the main window's first
  // show on stdout, then ends.
  QCommandLineOption reportShown(QStringLiteral("report-shown"));
  reportShown.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOption(noSplash);
  parser.addOption(reportShown);
  parser.addPositionalArgument(QStringLiteral("files"),
                               QApplication::translate("main", "Videos, folders or a project to open."),
                               QStringLiteral("[FILE...]"));
  parser.process(app);
  StartOptions o;
  for (const QString& n : parser.positionalArguments()) o.Paths << QFileInfo(n).absoluteFilePath();
  o.ReportShown = parser.isSet(reportShown);
  o.Splash = !parser.isSet(noSplash) && !o.ReportShown;
  return o;
}

void LoadTranslations(QApplication& app) {
  auto* qt = new QTranslator(&app);
  if (qt->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    app.installTranslator(qt);
  else
    delete qt;
  // Built into the program; English is a catalogue too (it carries the plural forms).
  auto* ours = new QTranslator(&app);
  if (ours->load(QLocale(), QStringLiteral("stampwise"), QStringLiteral("_"), QStringLiteral(":/i18n")) ||
      ours->load(QStringLiteral("stampwise_en"), QStringLiteral(":/i18n")))
    app.installTranslator(ours);
  else
    delete ours;
}

ProgramStart::ProgramStart(StartOptions options) : options_(std::move(options)) {}

ProgramStart::~ProgramStart() {
  // The window goes before the session it shows.
  form_.reset();
  session_.reset();
  if (effectsStarted_) EffectsShutdown();
}

ProgramStart::Outcome ProgramStart::Start() {
  // One program per user: a later start hands over its names and ends.
  instance_ = std::make_unique<SingleInstance>(options_.InstanceName.isEmpty() ? SingleInstance::DefaultName()
                                                                               : options_.InstanceName);
  if (instance_->Start(options_.Paths) == SingleInstance::Role::Secondary) return Outcome::HandedOver;

  Skin::Apply(*qApp);

  QString failure;
  if (!CheckMediaLibraries(&failure)) {
    std::fprintf(stderr, "stampwise: %s\n", qPrintable(failure));
    QMessageBox box(QMessageBox::Information, QApplication::translate("main", "Tips"),
                    QApplication::translate("main", "Can not find required files, please reinstall!"),
                    QMessageBox::Ok);
    box.setObjectName(QStringLiteral("LibraryCheckBox"));
    box.exec();
    return Outcome::LibrariesMissing;
  }

  // The effects' film texture clip; without it the old film shows scratches and colour loss only.
  QString textureError;
  if (!EffectsStartup(&textureError)) std::fprintf(stderr, "stampwise: %s\n", qPrintable(textureError));
  effectsStarted_ = true;

  session_ = std::make_unique<AppSession>();
  form_ = std::make_unique<MainWindow>(*session_, options_.Updates);
  // The form's children: the editors and the effect dialog, the preview panel and the output window.
  new EditorWindows(*form_, *session_);
  new RunWindows(*form_, *session_);
  QObject::connect(instance_.get(), &SingleInstance::activated, form_.get(),
                   &MainWindow::ActivateFromAnotherStart);

  if (options_.Splash) {
    TLOGO_FLASH splash;
    splash.ShowSplash();
  }
  form_->show();
  if (!options_.Paths.isEmpty()) form_->OpenPaths(options_.Paths);
  return Outcome::Running;
}

int RunProgram(QApplication& app, const StartOptions& options, qint64 startMs) {
  QElapsedTimer sinceCall;
  sinceCall.start();
  ProgramStart program(options);
  switch (program.Start()) {
    case ProgramStart::Outcome::HandedOver:
      return 0;
    case ProgramStart::Outcome::LibrariesMissing:
      return 1;
    case ProgramStart::Outcome::Running:
      break;
  }
  if (options.ReportShown) {
    // From the process start to the first show (its action runs once the show has been handled);
    // then the program ends instead of running the update schedule.
    MainWindow* form = program.MainForm();
    form->SetFirstShowAction([form, &sinceCall, startMs] {
      std::printf("%lld\n", static_cast<long long>(startMs + sinceCall.elapsed()));
      std::fflush(stdout);
      QTimer::singleShot(0, form, &QWidget::close);
    });
  }
  return app.exec();
}
