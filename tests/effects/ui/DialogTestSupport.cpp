/*
 * Support for dialog tests: it makes sure a widget application exists, supplies a 320x240
 * two-second clip without audio, and answers a modal dialog from a polling timer. It also drags a
 * slider knob, and sets up and tears down the effects around an EffectDialog. DialogRig::Open arms
 * the poll before opening the dialog, so the answer can run while the dialog is modal.
 */
#include "effects/ui/DialogTestSupport.h"

#include "app/ui/widgets/Skin.h"
#include "editors/ui/ValueSlider.h"
#include "effects/Effects.h"
#include "effects/ui/Teffect_form.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

void EnsureWidgetApp() {
  // Returns if any application object already exists, even one that is not a widget application.
  if (QCoreApplication::instance()) return;
  static QTemporaryDir runtime;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    // The directory given through XDG_RUNTIME_DIR is kept owner-only; the static directory lasts
    // for the whole process.
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  }
  // QApplication keeps references to argc and argv, so they must outlive it.
  static int argc = 1;
  static char arg0[] = "effects_ui_test";
  static char* argv[] = {arg0, nullptr};
  auto* app = new QApplication(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Stampwise"));
  Skin::Apply(*app);
}

namespace {

const SharedClip& TheClip() {
  EnsureWidgetApp();
  TestClipRecipe r;
  r.width = 320;
  r.height = 240;
  r.seconds = 2;
  r.withAudio = false;
  r.extraOptions = QStringLiteral("-g 25");
  return ClipMadeOnce(QStringLiteral("dialog-clip.mp4"), r);
}

}  // namespace

QString DialogTestClip() {
  return TheClip().path;
}

int64_t DialogTestClipDurationUs() {
  return TheClip().durationUs;
}

void WhenDialogShows(QWidget* dialog, const std::function<void()>& answer, int timeoutMs) {
  auto* timer = new QTimer;
  // Counts about 10 ms per tick. It is shared by the lambda's copies and freed when polling stops.
  auto* waited = new int(0);
  QObject::connect(timer, &QTimer::timeout, [=] {
    *waited += 10;
    const bool shown = QApplication::activeModalWidget() == dialog && dialog->isVisible();
    if (!shown && *waited < timeoutMs) return;
    timer->stop();
    timer->deleteLater();
    delete waited;
    // After timeoutMs without the dialog showing, polling stops without answering.
    if (shown) answer();
  });
  timer->start(10);
}

void DragKnob(ValueSlider* s, int dx) {
  const QPoint from = s->KnobRect().center();
  const QPoint to = from + QPoint(dx, 0);
  QTest::mouseMove(s, from);
  QTest::mousePress(s, Qt::LeftButton, {}, from);
  // The middle move gives the slider motion between the press and the release.
  QTest::mouseMove(s, (from + to) / 2);
  QTest::mouseMove(s, to);
  QTest::mouseRelease(s, Qt::LeftButton, {}, to);
}

DialogRig::DialogRig() {
  EnsureWidgetApp();
  EnsureTestApp();
  ResetEffects();
  RebuildScratchLines(0, 0);
  // The film texture the build made beside the tests.
  QString error;
  EXPECT_TRUE(EffectsStartup(&error)) << error.toStdString();
  dialog = std::make_unique<EffectDialog>(decoder, nullptr);
  window = dialog->Window();
}

DialogRig::~DialogRig() {
  // The dialog is destroyed before the effects are reset and shut down.
  dialog.reset();
  ResetEffects();
  EffectsShutdown();
}

bool DialogRig::Open(const std::function<void()>& inside) {
  bool ran = false;
  // Armed before dialog->Open so the poll can find the dialog once it is modal; ran records that
  // the callback got its turn.
  WhenDialogShows(window, [&] {
    ran = true;
    inside();
  });
  const bool accepted = dialog->Open(DialogTestClip(), DialogTestClipDurationUs());
  EXPECT_TRUE(ran);
  return accepted;
}
