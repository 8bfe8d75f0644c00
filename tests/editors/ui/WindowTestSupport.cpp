/*
 * Supplies the shared scaffolding that the editor window tests are built on. It makes one
 * QApplication, answers modal dialogs from a polling timer, shows editor windows, renders
 * reference frames with the command-line tool, and turns frame pixels into display points. Three
 * rigs (text, picture and shape) each own a temp folder, a project, editor state, layer edits and
 * a decoder, and build their editor over the edits. EnsureWidgetApp must run before any widget
 * exists. The edits are made before the editor and released after it, and each Show sets the
 * presenter's input before the window is shown.
 */
#include "editors/ui/WindowTestSupport.h"

#include "app/core/ProgramPaths.h"
#include "app/ui/widgets/Skin.h"
#include "editors/EditorMath.h"
#include "editors/EditorTestSupport.h"
#include "editors/ui/FrameDisplay.h"
#include "editors/ui/ImageEditorWindow.h"
#include "editors/ui/ImageLibraryWindow.h"
#include "editors/ui/TADD_SIGN_FORM.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include "app/ui/widgets/TGlyphButton.h"

#include <gtest/gtest.h>

void EnsureWidgetApp() {
  // Once any QCoreApplication exists nothing is done, so every rig can call this and the process
  // still gets only one application.
  if (QCoreApplication::instance()) return;
  // A private runtime folder keeps Qt quiet about XDG_RUNTIME_DIR.
  static QTemporaryDir runtime;
  // The variable is set only when the environment lacks it, and the folder is given owner-only
  // permissions.
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  }
  // These are static because QApplication keeps referring to argc and argv for its lifetime; the
  // application itself is never deleted and lasts until the process ends.
  static int argc = 1;
  static char arg0[] = "editors_ui_test";
  static char* argv[] = {arg0, nullptr};
  auto* app = new QApplication(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Stampwise"));
  // The program's look, as the program sets it at start.
  Skin::Apply(*app);
}

void WhenModalOpens(const std::function<void(QWidget*)>& answer, int timeoutMs) {
  // The predicate accepts any modal widget, so the first active modal one is answered.
  WhenModalOpens(
      answer, [](QWidget*) { return true; }, timeoutMs);
}

void WhenModalOpens(const std::function<void(QWidget*)>& answer, const std::function<bool(QWidget*)>& wanted,
                    int timeoutMs) {
  // The timer and the elapsed counter live on the heap because the lambda outlives this call; the
  // lambda frees both when it finishes. Each tick counts as 10 ms, so with the default of 10000
  // the lambda gives up on the 1000th tick.
  auto* timer = new QTimer;
  auto* waited = new int(0);
  QObject::connect(timer, &QTimer::timeout, [timer, waited, answer, wanted, timeoutMs] {
    *waited += 10;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && !wanted(modal)) modal = nullptr;
    // The lambda keeps polling while no acceptable modal is up and time remains; on timeout it
    // stops with modal null and answer never runs.
    if (!modal && *waited < timeoutMs) return;
    // The timer is stopped and freed before answer runs because answer often clicks buttons that
    // open further modal loops. A timer still running would fire inside them and answer again.
    timer->stop();
    timer->deleteLater();
    delete waited;
    if (modal) answer(modal);
  });
  timer->start(10);
}

void ShowEditorWindow(QWidget* window, EditorControls* c, EditorState& state, bool secondsScale) {
  window->show();
  // EXPECT rather than ASSERT records the failure and still lets the caller go on.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
  window->activateWindow();
  QApplication::processEvents();
  // Min_BUTTON is clicked only when the state is not already on the seconds scale.
  if (secondsScale && state.Scale != TimeScale::Seconds) QTest::mouseClick(c->Min_BUTTON, Qt::LeftButton);
}

QImage RenderWithCli(const QString& project, const QString& clip, double seconds, const QString& out) {
  QProcess p;
  // The tool is expected beside the test executable.
  p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/stampwise-cli"));
  p.setArguments({QStringLiteral("render"), QStringLiteral("--project"), project, QStringLiteral("--video"),
                  clip, QStringLiteral("--at"), QString::number(seconds), QStringLiteral("--out"), out});
  p.start();
  // If the tool runs past 120 s or exits non-zero, the failure is recorded and a null image is
  // returned, so callers' size checks then fail.
  if (!p.waitForFinished(120000) || p.exitCode() != 0) {
    ADD_FAILURE() << "render failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  // Conversion to RGB32 lets the result be compared pixel by pixel with display grabs without
  // regard to alpha or file format.
  return QImage(out).convertToFormat(QImage::Format_RGB32);
}

void DragMouse(QWidget* w, QPoint from, QPoint to, Qt::KeyboardModifiers mods) {
  QTest::mouseMove(w, from);
  QTest::mousePress(w, Qt::LeftButton, mods, from);
  // A move to the midpoint gives the widget motion between press and release; for a drag from
  // (10,10) to (50,30) the pointer passes (30,20).
  QTest::mouseMove(w, (from + to) / 2);
  QTest::mouseMove(w, to);
  QTest::mouseRelease(w, Qt::LeftButton, mods, to);
}

WindowRig::WindowRig() {
  EnsureWidgetApp();
  // The edits wrap the project's layers, and the editor takes a reference to them, so they must
  // exist first.
  edits = std::make_unique<LayerEdits>(project.Layers);
  editor =
      std::make_unique<TextEditor>(state, *edits, decoder, nullptr, dir.file(QStringLiteral("Setup.ini")));
  window = editor->Window();
  c = window->Controls();
}

// The window is hidden, then the editor is released before the edits it refers to.
WindowRig::~WindowRig() {
  if (window) window->hide();
  editor.reset();
  edits.reset();
}

void WindowRig::Show(bool secondsScale) {
  // The clip is given to the presenter before showing, since activating the window opens its
  // input.
  Presenter().SetInput(EditorTestClip(), EditorTestClipDurationUs());
  ShowEditorWindow(window, c, state, secondsScale);
}

QPoint WindowRig::DisplayPoint(QPointF frame) const {
  return DisplayPointOf(c->Display, frame);
}

// The pixel's centre (+0.5) is scaled from frame size to the fit rectangle, rounded and offset by
// the fit's corner. For a 320-wide frame in a 640-wide fit at x 0, frame x 10 gives 10.5*640/320 =
// 21.
QPoint DisplayPointOf(const FrameDisplay* d, QPointF frame) {
  const QRect fit = FitRect(d->FrameSize(), d->size());
  return QPoint(
      fit.x() + static_cast<int>(std::lround((frame.x() + 0.5) * fit.width() / d->FrameSize().width())),
      fit.y() + static_cast<int>(std::lround((frame.y() + 0.5) * fit.height() / d->FrameSize().height())));
}

// Each call overwrites the same p.swp. The path is returned even when saving failed, after the
// failure has been recorded.
QString WindowRig::SaveProjectFile() {
  const QString path = dir.file(QStringLiteral("p.swp"));
  QString error;
  EXPECT_TRUE(SaveProject(project, path, &error)) << error.toStdString();
  return path;
}

QByteArray WindowRig::ProjectBytes() {
  QFile f(SaveProjectFile());
  // An empty array comes back when the saved file cannot be opened.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ------------------------------------------------------------------ the picture editor

ImageWindowRig::ImageWindowRig(bool buildCollection) {
  EnsureWidgetApp();
  // Without buildCollection the program folder is redirected to the rig's own root, so categories
  // are created under it.
  if (!buildCollection) ProgramPaths::SetOverrideRoot(root.path());
  edits = std::make_unique<LayerEdits>(project.Layers);
  editor =
      std::make_unique<ImageEditor>(state, *edits, decoder, nullptr, dir.file(QStringLiteral("Setup.ini")));
  window = editor->Window();
  library = editor->LibraryWindow();
  c = window->Controls();
}

ImageWindowRig::~ImageWindowRig() {
  if (window) window->hide();
  editor.reset();
  edits.reset();
  // The override is cleared so later rigs and tests see the default program folder.
  ProgramPaths::SetOverrideRoot(QString());
}

QString ImageWindowRig::Category(int k) const {
  const QString folder = ImageLibraryPresenter::CategoryFolder(k);
  // The folder is created if missing, so callers can write pictures into it at once.
  QDir().mkpath(folder);
  return folder;
}

void ImageWindowRig::Show(bool secondsScale) {
  Presenter().SetInput(EditorTestClip(), EditorTestClipDurationUs());
  ShowEditorWindow(window, c, state, secondsScale);
}

QPoint ImageWindowRig::DisplayPoint(QPointF frame) const {
  return DisplayPointOf(c->Display, frame);
}

QString ImageWindowRig::SaveProjectFile() {
  const QString path = dir.file(QStringLiteral("p.swp"));
  QString error;
  EXPECT_TRUE(SaveProject(project, path, &error)) << error.toStdString();
  return path;
}

// ------------------------------------------------------------------ the shape editor

ShapeWindowRig::ShapeWindowRig() {
  EnsureWidgetApp();
  edits = std::make_unique<LayerEdits>(project.Layers);
  editor = std::make_unique<ShapeEditor>(state, *edits, decoder, nullptr);
  window = editor->Window();
  c = window->Controls();
}

ShapeWindowRig::~ShapeWindowRig() {
  if (window) window->hide();
  editor.reset();
  edits.reset();
}

void ShapeWindowRig::Show(bool secondsScale) {
  Presenter().SetInput(EditorTestClip(), EditorTestClipDurationUs());
  ShowEditorWindow(window, c, state, secondsScale);
}

QPoint ShapeWindowRig::DisplayPoint(QPointF frame) const {
  // The shape editor rounds the display's frame position to the nearest pixel: aim at the
  // display pixel nearest the frame pixel itself.
  const FrameDisplay* d = c->Display;
  // No +0.5 here: for a 320-wide frame in a 640-wide fit, frame x 10 maps to 20 rather than the 21
  // that DisplayPointOf gives.
  const QRect fit = FitRect(d->FrameSize(), d->size());
  return QPoint(fit.x() + static_cast<int>(std::lround(frame.x() * fit.width() / d->FrameSize().width())),
                fit.y() + static_cast<int>(std::lround(frame.y() * fit.height() / d->FrameSize().height())));
}

void ShapeWindowRig::ClickFrame(QPointF frame, Qt::MouseButton button) {
  const QPoint at = DisplayPoint(frame);
  // The pointer is moved there before the click, so the display sees hover at the point first.
  QTest::mouseMove(c->Display, at);
  QTest::mouseClick(c->Display, button, {}, at);
}

QString ShapeWindowRig::SaveProjectFile() {
  const QString path = dir.file(QStringLiteral("p.swp"));
  QString error;
  EXPECT_TRUE(SaveProject(project, path, &error)) << error.toStdString();
  return path;
}
