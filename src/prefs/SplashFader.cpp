/*
 * Steps a three-state machine (None, Fade, Hold) on timer ticks and mouse events; each Step
 * reports the opacity to apply and whether to close.
 */
#include "prefs/SplashFader.h"

void SplashFader::Show() {
  level_ = 0;
  fadingOut_ = false;
  running_ = Timer::Fade;
}

SplashFader::Step SplashFader::FadeTick() {
  Step step;
  if (running_ != Timer::Fade) return step;
  // After 255 is shown the level is 270, so the next tick clamps it to 255 and hands over to the
  // hold timer without a new opacity.
  if (level_ >= 256) {
    level_ = 255;
    running_ = Timer::Hold;
    return step;
  }
  step.Opacity = level_;
  level_ += fadingOut_ ? -kFadeOutStep : kFadeInStep;
  if (level_ < 0) {
    running_ = Timer::None;
    step.Close = true;
  }
  return step;
}

void SplashFader::HoldTick() {
  if (running_ != Timer::Hold) return;
  fadingOut_ = true;
  running_ = Timer::Fade;
}

SplashFader::Step SplashFader::Mouse() {
  Step step;
  if (running_ == Timer::Fade && !fadingOut_) {
    level_ = 255;
    step.Opacity = 255;
    running_ = Timer::Hold;
  } else if (running_ == Timer::Hold) {
    fadingOut_ = true;
    running_ = Timer::Fade;
  }
  return step;
}
