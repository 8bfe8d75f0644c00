#pragma once

// What the batch run does to every decoded frame on the encoder's worker thread: the visible
// layers from the last index to 0 at the frame's time (as output, final = 1), then the effects.

#include <QImage>

#include <cstdint>
#include <functional>

#include "media/EncoderTypes.h"

class LayerList;

// Paints `layers` and applies the effects to one frame. Not locked: the layer list must not be
// edited while a run can call this.
void PaintOutputFrame(LayerList& layers, QImage& frame, int64_t timeUs);

// The encoder hook for a run over `layers` (which must outlive the run).
std::function<void(VideoHookInfo&)> MakeVideoHook(LayerList& layers);

// True when the run needs the hook: any visible layer, or any effect switched on.
bool NeedsVideoHook(const LayerList& layers);
