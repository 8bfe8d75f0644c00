#include "layers/Layer.h"

void TLayer::Paint(QImage&, int, int64_t) {}

void TLayer::AddKey() {}

void TLayer::Dispose() {}
