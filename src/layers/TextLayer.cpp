/*
 * Manages a text layer's keys and lifetime. AddKey snapshots State into Keys. EvaluateKeys sorts
 * the keys and passes them with State to the shared evaluator. Dispose drops the keys, lines,
 * scratch bitmap and glyph cache.
 */
#include "layers/TextLayer.h"

#include "layers/KeyEval.h"

#include <QRandomGenerator>

TTextLayer::TTextLayer(const QStringList& lines) : TLayer(Kind::Text), Lines(lines) {}

TTextLayer::~TTextLayer() = default;

void TTextLayer::AddKey() {
  // The record is a value type: the key gets its own FontName.
  Keys.push_back(std::make_unique<TMyTEXT_LAYER>(State));
  // LastKey only borrows the record, so it stays valid only while Keys still owns it.
  LastKey = Keys.back().get();
}

void TTextLayer::Dispose() {
  // Cleared before Keys so it never points at a freed record.
  LastKey = nullptr;
  Keys.clear();
  Keys.shrink_to_fit();
  Lines.clear();
  WorkBitmap = QImage();
  FontCache.reset();
}

void TTextLayer::SortKeys() {
  SortKeysByTime(Keys);
}

bool TTextLayer::EvaluateKeys(int64_t timeUs) {
  // AddKey appends in call order, so keys must be put in time order before evaluation.
  SortKeys();
  return ::EvaluateKeys(State, Keys, timeUs);
}

void PlaceAtRandom(TMyTEXT_LAYER& state) {
  state.PosX = 10 + QRandomGenerator::global()->bounded(40);
  state.PosY = 30 + QRandomGenerator::global()->bounded(40);
}
