/*
 * Fake views, a shared test clip and a rig that tests of the text editor presenter build on.
 * RecordingView implements both editor view interfaces: each call appends its name to calls and
 * stores its latest argument, so tests can check order and counts. When echo is set, loaded keyed
 * and text controls are fed back through the presenter's change handlers. EditorRig wires a
 * presenter to its own state, edit list, decoder and a Setup.ini in a private folder; Open
 * attaches the view and the clip and must come before other actions. ProjectDiff turns two saved
 * projects into a short failure message.
 */
#include "editors/EditorTestSupport.h"

#include "layers/TextLayer.h"
#include "support/TestMedia.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

void RecordingView::ShowFrame(const QImage& f) {
  calls.push_back("ShowFrame");
  // copy() makes a deep copy, so the recorded frame keeps its own pixels, independent of the
  // caller's image.
  frame = f.copy();
}

void RecordingView::ShowTimeLine(const TimeLinePicture& p) {
  calls.push_back("ShowTimeLine");
  timeLine = p;
}

void RecordingView::SetTimeLineScroll(int p) {
  calls.push_back("SetTimeLineScroll");
  // Negative positions are stored as 0, so TimeLineScroll never reports a negative scroll.
  scroll = std::max(0, p);
}

void RecordingView::SetTimeLineCursor(TimeLineCursor c) {
  calls.push_back("SetTimeLineCursor");
  cursor = c;
}

void RecordingView::SetKeyButtons(const KeyButtons& b) {
  calls.push_back("SetKeyButtons");
  keys = b;
}

void RecordingView::SetPlaying(bool on) {
  calls.push_back("SetPlaying");
  playing = on;
}

void RecordingView::SetSeekKnob(int left) {
  calls.push_back("SetSeekKnob");
  seekKnob = left;
}

void RecordingView::SetPositionText(const QString& t) {
  calls.push_back("SetPositionText");
  position = t;
}

void RecordingView::SetDurationText(const QString& t) {
  calls.push_back("SetDurationText");
  duration = t;
}

void RecordingView::SetScale(TimeScale s) {
  calls.push_back("SetScale");
  scale = s;
}

void RecordingView::ShowLayerPanel(bool shown) {
  calls.push_back("ShowLayerPanel");
  panelShown = shown;
}

void RecordingView::SelectLayerRow(int row) {
  calls.push_back("SelectLayerRow");
  selectedRow = row;
}

void RecordingView::FocusLayerPanel() {
  calls.push_back("FocusLayerPanel");
}

void RecordingView::SetFreezeOthers(bool on) {
  calls.push_back("SetFreezeOthers");
  freeze = on;
}

void RecordingView::SetDisplayCursor(bool move) {
  calls.push_back("SetDisplayCursor");
  displayMove = move;
}

void RecordingView::ShowKeyedControls(const KeyedControls& c) {
  calls.push_back("ShowKeyedControls");
  controls = c;
  if (echo) {
    // Writes the loaded position and turns back as an unblocked widget would, to test that a
    // reload does not change the layer.
    echo->text_xChange(c.X, c.Y);
    echo->ROTATE_XChange(c.Turns);
  }
}

void RecordingView::ShowOpenError() {
  calls.push_back("ShowOpenError");
  ++openErrors;
}

void RecordingView::CloseWindow() {
  calls.push_back("CloseWindow");
  ++closes;
}

void RecordingView::ShowTextControls(const TextControls& c) {
  calls.push_back("ShowTextControls");
  text = c;
  if (echo) {
    echo->Memo1Change(c.Lines);
    echo->TITLE_boxChange(c.TileMode);
    echo->bsSkinSpinEdit1Change(c.ScrollLength);
    echo->SCROLL_HVBoxChange(c.ScrollDir);
    echo->bsSkinSpinEdit2Change(c.ScrollSpeed);
    echo->CheckBox3Click(c.ScrollLoop);
    echo->AutoSizeCheckClick(c.AutoSize);
  }
}

void RecordingView::ShowScrollNotice() {
  calls.push_back("ShowScrollNotice");
  ++scrollNotices;
}

void RecordingView::OpenStyleDialog() {
  calls.push_back("OpenStyleDialog");
  ++styleOpens;
  // The callback runs inside this call, so a test can act while the presenter is still waiting for
  // the dialog to return.
  if (styleDialog) styleDialog();
}

int RecordingView::Count(const std::string& call) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

namespace {

// Text layers draw only inside a GUI application (their glyphs come from Qt's font system), so
// the editor tests make one (offscreen) before anything makes a plain core application.
void EnsureGuiApp() {
  // If any application already exists, even a plain core one, no GUI application is made, which is
  // why this must run first.
  if (QCoreApplication::instance()) return;
  // Static because Qt keeps references to argc and argv for the application's whole lifetime.
  static int argc = 1;
  static char arg0[] = "editors_test";
  static char* argv[] = {arg0, nullptr};
  // Offscreen is set only when no platform was chosen, so an explicit QT_QPA_PLATFORM wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never deleted: the application lasts for the rest of the test process.
  new QGuiApplication(argc, argv);
}

const SharedClip& Clip() {
  EnsureGuiApp();
  TestClipRecipe r;
  r.width = 320;
  r.height = 240;
  r.seconds = 4;
  r.withAudio = false;
  // "-g 25" puts a key frame every 25 frames, one a second at 25 fps.
  r.extraOptions = QStringLiteral("-g 25");
  return ClipMadeOnce(QStringLiteral("editor-clip.mp4"), r);
}

}  // namespace

QString EditorTestClip() {
  return Clip().path;
}

int64_t EditorTestClipDurationUs() {
  return Clip().durationUs;
}

// The presenter is a member, so it is built before this body runs; EnsureGuiApp comes before
// EnsureTestApp so the GUI application is the one created.
EditorRig::EditorRig() : editor(state, edits, decoder, dir.file(QStringLiteral("Setup.ini"))) {
  EnsureGuiApp();
  EnsureTestApp();
}

void EditorRig::Open(bool secondsScale) {
  editor.SetView(&view);
  editor.SetTextView(&view);
  editor.SetInput(EditorTestClip(), EditorTestClipDurationUs());
  // The notice about scrolling is remembered in a Setup.ini of this test's own.
  editor.FormActivate();
  // The click happens only when the scale is not already Seconds.
  if (secondsScale && state.Scale != TimeScale::Seconds) editor.Min_BUTTONClick();
}

TTextLayer* EditorRig::AddText(const QString& text, double x, double y) {
  {
    // Only the box: typing would change the layer selected now.
    LoadingControlsGuard loading(state);
    editor.Memo1Change(QStringList{text});
  }
  editor.ADD_TEXT_BUTTONClick();
  editor.text_xChange(x, y);
  edits.CloseMerging();
  // The new layer sits at index 0; the cast gives null if that layer is not text.
  return dynamic_cast<TTextLayer*>(project.Layers.At(0));
}

QByteArray EditorRig::ProjectBytes() {
  const QString path = dir.file(QStringLiteral("p.swp"));
  QString error;
  // EXPECT rather than ASSERT lets the helper return; a failed save yields empty bytes, and each
  // call overwrites the same p.swp.
  EXPECT_TRUE(SaveProject(project, path, &error)) << error.toStdString();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void EditorRig::ClickTimeLine(int x) {
  // y = 70 is used for all three events of the click.
  editor.TimeLineMouseMove(x, 70);  // hover away from the grip and the markers first
  editor.TimeLineMouseDown(x, 70, false);
  editor.TimeLineMouseUp();
}

std::string ProjectDiff(const QByteArray& a, const QByteArray& b) {
  if (a == b) return {};
  const QList<QByteArray> la = a.split('\n'), lb = b.split('\n');
  for (qsizetype i = 0; i < std::max(la.size(), lb.size()); ++i) {
    const QByteArray x = i < la.size() ? la[i] : QByteArray("(end)");
    const QByteArray y = i < lb.size() ? lb[i] : QByteArray("(end)");
    if (x != y)
      return "line " + std::to_string(i + 1) + ": " + x.trimmed().toStdString() + "  vs  " +
             y.trimmed().toStdString();
  }
  return "differ";
}
