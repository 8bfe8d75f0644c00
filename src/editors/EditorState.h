#pragma once

// The editor state the three watermark editors share. One object lives as long as the
// program (the session owns it); every editor window reads and writes the same one, so the
// scale, the selected layer and the drag flag carry from one editor to the next.

#include "editors/EditorMath.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>

struct EditorState {
  int64_t VideoDuration = 0;  // us, of the input being edited (copied at activation)
  double CurrentTicks = 0;    // editing time in ticks of 1/50 s; layers are drawn at it
  int PlayheadX = kTimeLineMargin;
  int PlayheadTop = 3;
  QRect PlayheadGrip = PlayheadGripRect(kTimeLineMargin, 3);
  int SelLayer = -1;  // index in the layer list, -1 none
  // A mouse button is held on a knob, the time line or the display. The main window's own
  // sliders use it too.
  bool Dragging = false;
  // Pointer at the previous event of a drag: screen coordinates for knobs, control
  // coordinates for the time line, frame pixels for the display.
  int LastMouseX = 0;
  int LastMouseY = 0;
  int64_t SeekTarget = 0;        // us of the latest seek request
  bool ResumeAfterSeek = false;  // a seek paused playback; the mouse release restarts it
  // Set while an editor writes values into its own controls: the change handlers then do
  // nothing, so loading never writes back.
  bool LoadingControls = false;
  bool CopyKeyOnDrag = false;  // Shift was held when the mouse went down on the time line
  bool AppClosing = false;     // the main window is closing: activation and redraws do nothing
  QImage FrameBitmap;          // the current decoded frame with the layers drawn on it
  // The scale of every editor's time line (the Min./Sec. switch is shared); minutes at start.
  TimeScale Scale = TimeScale::Minutes;
  // The picture last chosen in the image library (the picture editor's chooser starts from the
  // `logo` setting); a new picture layer takes it. Empty until one is chosen.
  QString ChosenPicturePath;

  void SetPlayheadX(int x) {
    PlayheadX = x;
    PlayheadGrip = PlayheadGripRect(x, PlayheadTop);
  }
};

// Sets LoadingControls for the life of the object and puts back the value it found, so that a
// nested load does not end an outer one early.
class LoadingControlsGuard {
 public:
  explicit LoadingControlsGuard(EditorState& s) : s_(s), was_(s.LoadingControls) {
    s_.LoadingControls = true;
  }
  ~LoadingControlsGuard() { s_.LoadingControls = was_; }
  LoadingControlsGuard(const LoadingControlsGuard&) = delete;
  LoadingControlsGuard& operator=(const LoadingControlsGuard&) = delete;

 private:
  EditorState& s_;
  bool was_;
};
