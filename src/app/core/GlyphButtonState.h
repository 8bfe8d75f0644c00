#pragma once

// What a four-frame picture button shows, as a function of the mouse and the enabled state.
// The widget (TGlyphButton) forwards its events here and paints what Look() says; the fade timer
// runs while Fading() is true and calls Tick() every kGlyphFadeTickMs. Pure, no widgets.

#include <QImage>

#include <cstdint>

// The frames of a picture strip, left to right.
enum class GlyphFrame { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };
inline constexpr int kGlyphFrameCount = 4;
inline constexpr int kGlyphFadeTickMs = 10;
inline constexpr int kGlyphFadeStep = 10;
inline constexpr int kGlyphFadeMax = 255;

class GlyphButtonState {
 public:
  // What to draw: a plain frame, or (Blended) frame 0 blended towards frame 1 by Weight 0..255.
  struct Look {
    GlyphFrame Frame = GlyphFrame::Normal;
    bool Blended = false;
    int Weight = 0;
    bool operator==(const Look&) const = default;
  };

  void SetAni(bool on);
  bool Ani() const { return ani_; }
  void SetEnabled(bool on);
  bool Enabled() const { return enabled_; }

  // Mouse events; only the left button presses the picture.
  void Enter();
  void Leave();
  void LeftDown();
  void LeftUp();
  // One tick of the fade timer; false when nothing changed.
  bool Tick();

  bool Fading() const { return fadeDirection_ != 0; }
  bool Hovered() const { return hovered_; }
  bool Pressed() const { return pressed_; }
  Look Current() const;

 private:
  bool ani_ = false;
  bool enabled_ = true;
  bool hovered_ = false;
  bool pressed_ = false;
  GlyphFrame frame_ = GlyphFrame::Normal;
  bool blended_ = false;  // the fade owns the picture (Ani only)
  int weight_ = 0;
  int fadeDirection_ = 0;  // +1 towards frame 1, -1 towards frame 0, 0 still
};

// Frame 0 blended towards frame 1: every 8-bit channel d + (s - d) * w / 256 (the division
// truncating towards zero), d from `from`, s from `to`, w = weight 0..255. Both pictures must have
// the same size; the result has the format and device pixel ratio of `from` (32-bit formats).
QImage BlendGlyphFrames(const QImage& from, const QImage& to, int weight);
