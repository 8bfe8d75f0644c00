#pragma once

// The splash window's fade, without the window: the opacity level, the two timers (Timer1, the
// 30 ms fade step; Timer2, the 2 s hold) and the mouse. The window forwards its timer and mouse
// events and applies what each step says. Pure.
//
// The fade-in sets the opacities 0, 15, ... 255; the logo holds for 2 s; the fade-out sets
// 255, 245, ... 5 and closes. A press during the fade-in makes the logo opaque at once (and the
// release starts the fade-out); a press during the hold starts the fade-out; while fading out the
// mouse does nothing.

#include <optional>

class SplashFader {
 public:
  static constexpr int kFadeIntervalMs = 30;
  static constexpr int kHoldMs = 2000;
  static constexpr int kFadeInStep = 15;
  static constexpr int kFadeOutStep = 10;

  enum class Timer { None, Fade, Hold };

  // What the window does after an event: set this opacity (0..255), then close when asked.
  struct Step {
    std::optional<int> Opacity;
    bool Close = false;
  };

  // FormShow: level 0, fading in, the fade timer running.
  void Show();
  Step FadeTick();  // Timer1Timer
  void HoldTick();  // Timer2Timer
  Step Mouse();     // Image1MouseDown and Image1MouseUp alike

  Timer Running() const { return running_; }
  int Level() const { return level_; }
  bool FadingOut() const { return fadingOut_; }

 private:
  Timer running_ = Timer::None;
  int level_ = 0;
  bool fadingOut_ = false;
};
