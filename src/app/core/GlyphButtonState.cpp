/*
 * Keeps a picture button's hover, press, enabled and fade state apart from any widget, and blends
 * two frames for the fade. Mouse events set frame_ and, when animation is on and the button is
 * enabled, start a fade through fadeDirection_. Tick moves weight_ one step per call until it
 * reaches 0 or kGlyphFadeMax, and Current picks what to draw from the flags in a fixed order.
 */
#include "app/core/GlyphButtonState.h"

#include <algorithm>
#include <array>

void GlyphButtonState::SetAni(bool on) {
  ani_ = on;
  if (!on) {
    blended_ = false;
    fadeDirection_ = 0;
  }
}

void GlyphButtonState::SetEnabled(bool on) {
  enabled_ = on;
  if (!on) {
    pressed_ = false;
    fadeDirection_ = 0;
  }
}

void GlyphButtonState::Enter() {
  hovered_ = true;
  if (ani_ && enabled_) {
    // Cross-fade from wherever the picture is now.
    if (!blended_) weight_ = frame_ == GlyphFrame::Hover ? kGlyphFadeMax : 0;
    blended_ = true;
    fadeDirection_ = +1;
    return;
  }
  frame_ = GlyphFrame::Hover;
}

void GlyphButtonState::Leave() {
  hovered_ = false;
  if (ani_ && enabled_) {
    // The start weight comes from the frame now shown: leaving from Hover fades down from 255,
    // while leaving from Normal starts at 0 and has nothing to fade.
    if (!blended_) weight_ = frame_ == GlyphFrame::Normal ? 0 : kGlyphFadeMax;
    blended_ = true;
    fadeDirection_ = -1;
    frame_ = GlyphFrame::Normal;
    return;
  }
  frame_ = GlyphFrame::Normal;
}

void GlyphButtonState::LeftDown() {
  if (!enabled_) return;
  pressed_ = true;
  // Pressing stops the fade and shows the pressed frame.
  fadeDirection_ = 0;
  blended_ = false;
  frame_ = GlyphFrame::Pressed;
}

void GlyphButtonState::LeftUp() {
  if (!pressed_) return;
  pressed_ = false;
  frame_ = GlyphFrame::Hover;
}

bool GlyphButtonState::Tick() {
  if (fadeDirection_ == 0) return false;
  // Example: weight 250 with direction +1 gives 260, which is clamped to 255; the change is
  // reported and the fade stops.
  const int next = std::clamp(weight_ + fadeDirection_ * kGlyphFadeStep, 0, kGlyphFadeMax);
  const bool changed = next != weight_;
  weight_ = next;
  if (weight_ == 0 || weight_ == kGlyphFadeMax) fadeDirection_ = 0;
  return changed;
}

GlyphButtonState::Look GlyphButtonState::Current() const {
  // Disabled wins over pressed, pressed over the fade, and the fade over the plain frame.
  if (!enabled_) return {GlyphFrame::Disabled, false, 0};
  if (pressed_) return {GlyphFrame::Pressed, false, 0};
  if (ani_ && blended_) return {GlyphFrame::Normal, true, weight_};
  return {frame_, false, 0};
}

QImage BlendGlyphFrames(const QImage& from, const QImage& to, int weight) {
  const int w = std::clamp(weight, 0, kGlyphFadeMax);
  QImage out = from.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage src = to.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (src.size() != out.size()) return out;
  // (s - d) * w / 256 for every difference -255..255, built once per blend.
  std::array<int, 511> table{};
  // Example: w = 128 and diff 100 give 50; w = 255 and diff -1 give 0, since the division
  // truncates towards zero. s - d + 255 always lies in 0..510, the array's range.
  for (int diff = -255; diff <= 255; ++diff) table[static_cast<size_t>(diff + 255)] = diff * w / 256;
  for (int y = 0; y < out.height(); ++y) {
    uchar* d = out.scanLine(y);
    const uchar* s = src.constScanLine(y);
    for (int x = 0; x < out.width() * 4; ++x)
      d[x] = static_cast<uchar>(d[x] + table[static_cast<size_t>(s[x] - d[x] + 255)]);
  }
  out.setDevicePixelRatio(from.devicePixelRatio());
  return out;
}
