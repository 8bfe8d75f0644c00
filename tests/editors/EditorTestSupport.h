#pragma once

// A text editor presenter on a real generated clip, with a view that records what it is told.

#include "editors/TextEditorPresenter.h"
#include "layers/ProjectFile.h"
#include "media/FFDecoder.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Records every call in order (by name) and keeps the latest values.
class RecordingView : public EditorView, public TextEditorView {
 public:
  std::vector<std::string> calls;
  QImage frame;
  TimeLinePicture timeLine;
  int scroll = 0;
  int viewWidth = 896;
  TimeLineCursor cursor = TimeLineCursor::Default;
  KeyButtons keys;
  bool playing = false;
  int seekKnob = -1;
  QString position, duration;
  TimeScale scale = TimeScale::Minutes;
  bool panelShown = false;
  int selectedRow = -2;
  bool freeze = false;
  bool displayMove = false;
  KeyedControls controls;
  TextControls text;
  int openErrors = 0, closes = 0, scrollNotices = 0, styleOpens = 0;
  // Runs while the style dialog is "open".
  std::function<void()> styleDialog;
  // When set, every control the presenter loads is written back through its change handler,
  // as widgets whose signals were not blocked would do.
  TextEditorPresenter* echo = nullptr;

  void ShowFrame(const QImage& f) override;
  void ShowTimeLine(const TimeLinePicture& p) override;
  int TimeLineScroll() const override { return scroll; }
  int TimeLineViewWidth() const override { return viewWidth; }
  void SetTimeLineScroll(int p) override;
  void SetTimeLineCursor(TimeLineCursor c) override;
  void SetKeyButtons(const KeyButtons& b) override;
  void SetPlaying(bool on) override;
  void SetSeekKnob(int left) override;
  void SetPositionText(const QString& t) override;
  void SetDurationText(const QString& t) override;
  void SetScale(TimeScale s) override;
  void ShowLayerPanel(bool shown) override;
  void SelectLayerRow(int row) override;
  void FocusLayerPanel() override;
  void SetFreezeOthers(bool on) override;
  void SetDisplayCursor(bool move) override;
  void ShowKeyedControls(const KeyedControls& c) override;
  void ShowOpenError() override;
  void CloseWindow() override;
  void ShowTextControls(const TextControls& c) override;
  void ShowScrollNotice() override;
  void OpenStyleDialog() override;

  int Count(const std::string& call) const;
  void Clear() { calls.clear(); }
};

// The first line where two saved projects differ, both ways, for failure messages; empty when
// they are the same.
std::string ProjectDiff(const QByteArray& a, const QByteArray& b);

// The generated clip the editor tests open: 320 x 240, 25 fps, 4 s, a key frame every second.
QString EditorTestClip();
int64_t EditorTestClipDurationUs();

// A text editor over a project's layer list, opened on the test clip.
struct EditorRig {
  TestDir dir;
  Project project;
  EditorState state;
  LayerEdits edits{project.Layers};
  TFFDecoder decoder;
  RecordingView view;
  TextEditorPresenter editor;

  EditorRig();
  // Activation on the test clip; switches to the seconds scale when asked (1 px = 1 tick).
  void Open(bool secondsScale = true);
  // Adds a text layer with the given text at a fixed place.
  TTextLayer* AddText(const QString& text, double x = 20, double y = 50);
  TLayer* Layer(int i) const { return project.Layers.At(i); }
  // The project file's bytes as saved now.
  QByteArray ProjectBytes();
  // Moves the play-head to x by a click on the time line.
  void ClickTimeLine(int x);
};
