#pragma once

// Teffect_form, "Effect": the effect dialog. The two views show the selected clip before and
// after the effects while it plays; the nine effect buttons choose what the strength knob sets;
// the flip and mirror toggles, Reset, Reset all, OK and Cancel. Every event goes to its presenter.
// Esc and the close box are Cancel.

#include "effects/EffectDialogPresenter.h"

#include "app/ui/widgets/SkinnedDialog.h"

class PictureView;
class QLabel;
class QToolButton;
class TGlyphButton;
class ValueSlider;

class Teffect_form : public SkinnedDialog, public EffectDialogView {
  Q_OBJECT

 public:
  // The presenter outlives the window.
  explicit Teffect_form(EffectDialogPresenter& presenter, QWidget* parent = nullptr);
  ~Teffect_form() override;

  EffectDialogPresenter& Presenter() { return presenter_; }

  PictureView* Image32;  // before
  PictureView* Image;    // after
  TGlyphButton* GlyphButton[kEffectButtons];
  ValueSlider* EJD_BUTTON;
  QLabel* Label1;
  QToolButton* Image_cz1;  // flip off (a click turns it on)
  QToolButton* Image_cz2;  // flip on
  QToolButton* Image_sp1;  // mirror off
  QToolButton* Image_sp2;  // mirror on
  TGlyphButton* RESET_BUTTON;
  TGlyphButton* RESETALL_BUTTON;
  TGlyphButton* OK_BUTTON;
  TGlyphButton* CANCEL_BUTTON;
  TGlyphButton* Play_Button;
  TGlyphButton* Pause_Button;
  TGlyphButton* Stop_Button;
  ValueSlider* JD_Button;  // position; its filled track is JD_WIDTH

  // --- EffectDialogView
  void ShowBefore(const QImage& frame) override;
  void ShowAfter(const QImage& frame) override;
  void ShowEffectControls(const EffectControls& controls) override;
  void SetPlaying(bool playing) override;
  void SetPositionKnob(int left) override;
  void ShowOpenError() override;
  void CloseDialog(bool accepted) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;
  void done(int result) override;

 private:
  EffectDialogPresenter& presenter_;
  bool closing_ = false;
};
