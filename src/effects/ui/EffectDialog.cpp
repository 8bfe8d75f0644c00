/*
 * Makes the presenter before the window, because the window binds to it, and opens that same
 * window modally over each input.
 */
#include "effects/ui/EffectDialog.h"

#include "effects/ui/Teffect_form.h"

EffectDialog::EffectDialog(TFFDecoder& decoder, QWidget* parent)
    : presenter_(std::make_unique<EffectDialogPresenter>(decoder)),
      window_(std::make_unique<Teffect_form>(*presenter_, parent)) {}

// The window goes first because its destructor detaches it from the presenter.
EffectDialog::~EffectDialog() {
  window_.reset();
}

bool EffectDialog::Open(const QString& fileName, int64_t durationUs) {
  presenter_->SetInput(fileName, durationUs);
  window_->adjustSize();
  CentreOnScreen(window_.get());
  return window_->exec() == QDialog::Accepted;
}
