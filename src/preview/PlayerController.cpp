/*
 * Binds the player's four callbacks to this object in the constructor and unbinds them in the
 * destructor after a waiting stop, so the player never calls back into a destroyed controller.
 * durationUs_ is set when a file opens and cleared on psStop. Play chooses between resuming and
 * reopening by comparing the entry's path with the player's open file.
 */
#include "preview/PlayerController.h"

#include <algorithm>

#include "effects/Effects.h"
#include "filelist/ListItem.h"
#include "layers/LayerList.h"

void PaintPreviewFrame(LayerList& layers, QImage& frame, int64_t timeUs) {
  layers.PaintAll(frame, PaintMode::Final, timeUs);
  // When effects are busy elsewhere this frame skips them instead of waiting on the video thread.
  if (!EffectsBusy()) ApplyEffects(frame, ShowIn::Frame);
}

PlayerController::PlayerController(TFFPlayer& player, LayerList* layers, QObject* parent)
    : QObject(parent), player_(player), layers_(layers) {
  player_.OnFileOpen = [this](int64_t durationUs) {
    durationUs_ = durationUs;
    emit fileOpened(durationUs);
  };
  player_.OnPosition = [this](int64_t timeUs) { emit positionChanged(timeUs); };
  player_.OnState = [this](TPlayState state) {
    // Cleared before the signal, so listeners that read DurationUs already see 0.
    if (state == TPlayState::psStop) durationUs_ = 0;
    emit stateChanged(state);
  };
  player_.OnVideoHook = [this](QImage& frame, int64_t timeUs) {
    if (layers_ && !frame.isNull()) PaintPreviewFrame(*layers_, frame, timeUs);
  };
}

PlayerController::~PlayerController() {
  // The waiting stop comes first, so no callback is running while they are cleared.
  player_.Stop(true);
  player_.OnFileOpen = nullptr;
  player_.OnPosition = nullptr;
  player_.OnState = nullptr;
  player_.OnVideoHook = nullptr;
}

bool PlayerController::Play(const TList_item* entry, VideoSink* sink) {
  if (!entry) return false;
  bool ok = true;
  if (player_.FileName() == entry->FullPath && player_.IsOpen()) {
    player_.Resume();
  } else {
    player_.Stop(true);
    player_.SetScreenWidth(0);
    player_.SetScreenHeight(0);
    ok = player_.Open(entry->FullPath, sink);
    // For example, 1920 by 1080 gives 1.777; an entry of unknown size gives 0.
    player_.SetAspectRatio(entry->Width > 0 && entry->Height > 0
                               ? static_cast<float>(entry->Width) / static_cast<float>(entry->Height)
                               : 0.0f);
  }
  player_.SetAudioVolume(static_cast<uint8_t>(volume_));
  player_.SetHookBitsPixel(32);
  return ok;
}

void PlayerController::SetVolume(int volume) {
  // Clamped so the cast to uint8_t cannot wrap: 300 becomes 240, and -5 becomes 0.
  volume_ = std::clamp(volume, 0, 240);
  player_.SetAudioVolume(static_cast<uint8_t>(volume_));
}
