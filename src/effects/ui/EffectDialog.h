#pragma once

// The effect dialog as the program holds it: its presenter and window, made once and opened over
// the selected input as often as the user asks. The settings it changes are the process-wide
// ones (ApplyEffects, the preview and every run read them); Cancel puts them back.
//
// The main window hangs it on EFFECT_BUTTON with
//   form.SetWindowOpener(HostedWindow::Effects, [&] { effects.Open(entry.FileName, entry.Duration); });
// after stopping the preview player (the dialog drives the session's decoder meanwhile).

#include "effects/EffectDialogPresenter.h"

#include <memory>

class Teffect_form;
class QWidget;

class EffectDialog {
 public:
  // The decoder is the session's and outlives the dialog.
  EffectDialog(TFFDecoder& decoder, QWidget* parent);
  ~EffectDialog();

  // Shows the window modally, centred, over the input (its file and duration); returns when it
  // closes: true when it was closed with OK.
  bool Open(const QString& fileName, int64_t durationUs);

  EffectDialogPresenter& Presenter() { return *presenter_; }
  Teffect_form* Window() const { return window_.get(); }

 private:
  std::unique_ptr<EffectDialogPresenter> presenter_;
  std::unique_ptr<Teffect_form> window_;
};
