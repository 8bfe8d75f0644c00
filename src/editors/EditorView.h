#pragma once

// What the presenter of an editor window asks its window to show. The window implements it
// with widgets; the tests implement it with a recorder. Nothing here calls back into the
// presenter: a window loads its controls with their signals blocked.

#include "editors/EditorMath.h"

#include <QImage>
#include <QString>

#include <vector>

// What the time line draws: its width, the play-head and the key markers of the selected
// layer (when it is of the editor's kind).
struct TimeLinePicture {
  bool Painted = false;  // false while there is no duration, or the program is closing
  int Width = 2 * kTimeLineMargin;
  int PlayheadX = kTimeLineMargin;
  int PlayheadTop = 3;
  std::vector<int> MarkerX;  // kx of each key, in time order
  int SelectedMarker = -1;   // the key under the play-head, drawn white
  bool operator==(const TimeLinePicture&) const = default;
};

enum class TimeLineCursor { Default, Split, Hand };

// The values of the position boxes, the opacity and rotation knobs with their labels and the
// turns box.
struct KeyedControls {
  double X = 10;  // text_x
  double Y = 50;  // text_y
  int OpacityKnob = kValueKnobLast;
  QString OpacityLabel = QStringLiteral("0");
  int RotateKnob = kValueKnobFirst;
  QString RotateLabel = QStringLiteral("0");
  int Turns = 1;  // ROTATE_X
  bool operator==(const KeyedControls&) const = default;
};

struct KeyButtons {
  bool Add = false, Del = false, Prev = false, Next = false;
  bool operator==(const KeyButtons&) const = default;
};

class EditorView {
 public:
  virtual ~EditorView() = default;

  // The frame display shows a copy of the frame, scaled to fit.
  virtual void ShowFrame(const QImage& frame) = 0;

  virtual void ShowTimeLine(const TimeLinePicture& picture) = 0;
  // The time line's horizontal scroll position P, the width of its view and the setter (the
  // scroll bar clamps the value).
  virtual int TimeLineScroll() const = 0;
  virtual int TimeLineViewWidth() const = 0;
  virtual void SetTimeLineScroll(int position) = 0;
  virtual void SetTimeLineCursor(TimeLineCursor cursor) = 0;
  virtual void SetKeyButtons(const KeyButtons& buttons) = 0;
  // Pause_Button shown (playing) or Play_Button shown.
  virtual void SetPlaying(bool playing) = 0;
  // JD_Button's left edge; the filled part of the track is left - 28 wide.
  virtual void SetSeekKnob(int left) = 0;
  virtual void SetPositionText(const QString& text) = 0;  // Label10
  virtual void SetDurationText(const QString& text) = 0;  // Label12
  // Min_BUTTON (minutes) or SEC_button (seconds) shown.
  virtual void SetScale(TimeScale scale) = 0;

  // The layer panel: its rows come from the layer model; these set what the model cannot.
  virtual void ShowLayerPanel(bool shown) = 0;
  virtual void SelectLayerRow(int row) = 0;  // -1: no row selected
  virtual void FocusLayerPanel() = 0;
  virtual void SetFreezeOthers(bool on) = 0;  // lock_2 shown (on) or lock_1

  virtual void SetDisplayCursor(bool move) = 0;
  virtual void ShowKeyedControls(const KeyedControls& controls) = 0;

  // "Open File Error!"; the window closes afterwards (CloseWindow).
  virtual void ShowOpenError() = 0;
  virtual void CloseWindow() = 0;
};
