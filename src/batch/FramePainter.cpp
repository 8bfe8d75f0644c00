/*
 * Paints a run's decoded frames: MakeVideoHook wraps PaintOutputFrame for the encoder, and
 * NeedsVideoHook tells whether a run needs that hook.
 */
#include "batch/FramePainter.h"

#include "effects/Effects.h"
#include "layers/LayerList.h"

void PaintOutputFrame(LayerList& layers, QImage& frame, int64_t timeUs) {
  layers.PaintAll(frame, PaintMode::Final, timeUs);
  ApplyEffects(frame, ShowIn::Frame);
}

std::function<void(VideoHookInfo&)> MakeVideoHook(LayerList& layers) {
  return [&layers](VideoHookInfo& info) {
    // A missing or null bitmap is left as it is.
    if (info.Bitmap && !info.Bitmap->isNull()) PaintOutputFrame(layers, *info.Bitmap, info.PTS);
  };
}

bool NeedsVideoHook(const LayerList& layers) {
  for (int i = 0; i < layers.Count(); ++i)
    if (layers.At(i)->Visible) return true;
  return !EffectsAllZero();
}
