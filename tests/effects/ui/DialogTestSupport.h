#pragma once

// The effect dialog's real window over a generated clip, for tests that drive it by mouse and
// keys under the offscreen platform.

#include "effects/ui/EffectDialog.h"
#include "media/FFDecoder.h"

#include <QApplication>

#include <functional>

// A QApplication with the program's look (before anything makes a QCoreApplication).
void EnsureWidgetApp();
// A 2 s clip, 320 x 240 at 25 fps, made once.
QString DialogTestClip();
int64_t DialogTestClipDurationUs();
// Runs `answer` on the dialog once it is the active modal window (polled every 10 ms).
void WhenDialogShows(QWidget* dialog, const std::function<void()>& answer, int timeoutMs = 10000);
// A left-button drag of a knob slider's knob by dx pixels.
class ValueSlider;
void DragKnob(ValueSlider* slider, int dx);

struct DialogRig {
  TFFDecoder decoder;
  std::unique_ptr<EffectDialog> dialog;
  Teffect_form* window = nullptr;

  DialogRig();
  ~DialogRig();
  // Opens the dialog on the clip; `inside` runs while it is open (it must close it). Returns what
  // Open returned.
  bool Open(const std::function<void()>& inside);
};
