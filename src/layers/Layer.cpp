/*
 * No-op defaults for layers that do not override these hooks.
 */
#include "layers/Layer.h"

void TLayer::Paint(QImage&, PaintMode, int64_t) {}

void TLayer::AddKey() {}

void TLayer::Dispose() {}
