/*
 * Keeps the layers as a vector of owning pointers, with index 0 at the front. Lookups and edits
 * check the index first and report a bad one with null, -1 or false, leaving the vector untouched.
 * Remove, DisposeAll, the destructor and move assignment call Dispose on every layer they drop.
 * Take hands a layer over without disposing it.
 */
#include "layers/LayerList.h"

LayerList::~LayerList() {
  DisposeAll();
}

LayerList& LayerList::operator=(LayerList&& other) noexcept {
  if (this != &other) {
    // The layers held before the move are disposed, not just freed, the same way the destructor
    // treats them.
    DisposeAll();
    layers_ = std::move(other.layers_);
  }
  return *this;
}

TLayer* LayerList::At(int i) const {
  if (i < 0 || i >= Count()) return nullptr;
  return layers_[static_cast<std::size_t>(i)].get();
}

int LayerList::IndexOf(const TLayer* layer) const {
  for (int i = 0; i < Count(); ++i) {
    if (layers_[static_cast<std::size_t>(i)].get() == layer) return i;
  }
  return -1;
}

TLayer* LayerList::InsertFront(std::unique_ptr<TLayer> layer) {
  if (!layer) return nullptr;
  layers_.insert(layers_.begin(), std::move(layer));
  return layers_.front().get();
}

TLayer* LayerList::Append(std::unique_ptr<TLayer> layer) {
  if (!layer) return nullptr;
  layers_.push_back(std::move(layer));
  return layers_.back().get();
}

TLayer* LayerList::Insert(int i, std::unique_ptr<TLayer> layer) {
  if (!layer) return nullptr;
  // An out-of-range index appends: with 3 layers, both i = 7 and i = -1 become 3.
  if (i < 0 || i > Count()) i = Count();
  return layers_.insert(layers_.begin() + i, std::move(layer))->get();
}

std::unique_ptr<TLayer> LayerList::Take(int i) {
  if (i < 0 || i >= Count()) return nullptr;
  auto it = layers_.begin() + i;
  std::unique_ptr<TLayer> out = std::move(*it);
  layers_.erase(it);
  return out;
}

bool LayerList::Remove(int i) {
  if (i < 0 || i >= Count()) return false;
  auto it = layers_.begin() + i;
  (*it)->Dispose();
  layers_.erase(it);
  return true;
}

bool LayerList::MoveUp(int i) {
  if (i <= 0 || i >= Count()) return false;
  std::swap(layers_[static_cast<std::size_t>(i)], layers_[static_cast<std::size_t>(i - 1)]);
  return true;
}

bool LayerList::MoveDown(int i) {
  if (i < 0 || i + 1 >= Count()) return false;
  std::swap(layers_[static_cast<std::size_t>(i)], layers_[static_cast<std::size_t>(i + 1)]);
  return true;
}

bool LayerList::ToggleVisible(int i) {
  TLayer* l = At(i);
  if (!l) return false;
  l->Visible = l->Visible ? 0 : 1;
  return true;
}

void LayerList::PaintAll(QImage& frame, PaintMode final, int64_t timeUs) {
  // Walking from the back paints index 0 last, so it ends on top. With 3 layers the order is 2, 1,
  // 0. Hidden layers are skipped but keep their place in the order.
  for (int i = Count() - 1; i >= 0; --i) {
    TLayer* l = layers_[static_cast<std::size_t>(i)].get();
    if (l->Visible) l->Paint(frame, final, timeUs);
  }
}

void LayerList::DisposeAll() {
  for (auto& l : layers_) l->Dispose();
  layers_.clear();
}
