/*
 * Builds, restores and compares LayerSnapshot copies. Of copies visibility, the last time and, by
 * the layer's class, that kind's fields and every key by value, storing LastKey as its index in
 * Keys because restoring rebuilds the key objects. Picture bitmaps are shared with an earlier
 * snapshot when their bytes match. RestoreInto writes a copy back into the same layer object and
 * points LastKey at the rebuilt key at the stored index. SameEdit compares two copies through the
 * Edited overloads, which blank what Paint writes, so a redraw alone never counts as a change.
 */
#include "editors/LayerSnapshot.h"

#include "layers/ImageLayer.h"
#include "layers/SignLayer.h"
#include "layers/TextLayer.h"

#include <cstring>
#include <memory>

namespace {

// Copies each key by value, so the snapshot holds no pointer into the layer and later edits to its
// keys do not reach it.
template <class Key>
std::vector<Key> CopyKeys(const std::vector<std::unique_ptr<Key>>& keys) {
  std::vector<Key> out;
  out.reserve(keys.size());
  for (const auto& k : keys) out.push_back(*k);
  return out;
}

// Finds a key by address; a null pointer or one not in keys gives -1.
template <class Key>
int IndexOfKey(const std::vector<std::unique_ptr<Key>>& keys, const Key* key) {
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i].get() == key) return static_cast<int>(i);
  return -1;
}

// Rebuilds every key object from the copies, so LastKey must be set again from its index; the old
// key pointers no longer belong to the layer.
template <class Layer, class Key>
void PutKeys(Layer& layer, const std::vector<Key>& keys, int lastKey) {
  layer.Keys.clear();
  for (const Key& k : keys) layer.Keys.push_back(std::make_unique<Key>(k));
  // An index out of range, -1 included, leaves LastKey null; lastKey 2 with three keys points at
  // the third new key.
  layer.LastKey = lastKey >= 0 && lastKey < static_cast<int>(layer.Keys.size())
                      ? layer.Keys[static_cast<std::size_t>(lastKey)].get()
                      : nullptr;
}

// The state without what Paint writes into it.
TMyTEXT_LAYER Edited(TMyTEXT_LAYER s) {
  // The state is taken by value, so blanking these fields never touches the caller's state.
  s.DrawRect = {};
  s.BlockWidth = s.BlockHeight = s.LineHeight = 0;
  s.SelKey = -1;
  return s;
}

TMyIMAGE_LAYER Edited(TMyIMAGE_LAYER s) {
  s.DrawRect = {};
  s.SelKey = -1;
  return s;
}

TMySign_LAYER Edited(TMySign_LAYER s) {
  s.SelKey = -1;
  return s;
}

template <class Key>
bool SameKeys(const std::vector<Key>& a, const std::vector<Key>& b) {
  // Different key counts differ at once; otherwise keys compare pairwise in order, so the same
  // keys in another order count as a change.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(Edited(a[i]) == Edited(b[i]))) return false;
  return true;
}

bool SameBitmap(const TFastBMP& a, const TFastBMP& b) {
  // The same object is equal without comparing bytes.
  if (&a == &b) return true;
  // Equal dimensions and sizes are then compared byte for byte; two empty bitmaps of equal
  // dimensions are equal.
  return a.Width() == b.Width() && a.Height() == b.Height() && a.Size() == b.Size() &&
         (a.Size() == 0 || std::memcmp(a.Bits(), b.Bits(), a.Size()) == 0);
}

std::shared_ptr<const TFastBMP> Shared(const TFastBMP& bitmap, const std::shared_ptr<const TFastBMP>& like) {
  // Reuses the earlier snapshot's shared bitmap when the bytes match, so a run of snapshots of an
  // unchanged picture holds one copy; otherwise a new shared copy is made.
  if (like && SameBitmap(*like, bitmap)) return like;
  return std::make_shared<const TFastBMP>(bitmap);
}

}  // namespace

LayerSnapshot LayerSnapshot::Of(const TLayer& layer, const LayerSnapshot* like) {
  // A layer of none of the three classes leaves data_ empty, so the snapshot IsEmpty and
  // RestoreInto writes nothing from it.
  LayerSnapshot s;
  s.visible_ = layer.Visible;
  s.lastTime_ = layer.LastTime;
  if (auto* t = dynamic_cast<const TTextLayer*>(&layer)) {
    s.data_ = Text{t->Lines, t->State, CopyKeys(t->Keys)};
    // LastKey is kept as its index in Keys; a LastKey that is not among the keys becomes -1.
    s.lastKey_ = IndexOfKey(t->Keys, static_cast<const TMyTEXT_LAYER*>(t->LastKey));
  } else if (auto* p = dynamic_cast<const TImageLayer*>(&layer)) {
    // Only an earlier Picture copy can lend bitmaps; a null like, or one of another kind, lends
    // none.
    const Picture* old = like ? std::get_if<Picture>(&like->data_) : nullptr;
    s.data_ = Picture{p->FileName,
                      Shared(p->Picture, old ? old->Picture : nullptr),
                      Shared(p->AlphaMask, old ? old->AlphaMask : nullptr),
                      p->State,
                      CopyKeys(p->Keys),
                      p->Animated,
                      p->KeepLoop,
                      p->FrameDelay,
                      p->FrameIndex,
                      p->FrameCount};
    s.lastKey_ = IndexOfKey(p->Keys, static_cast<const TMyIMAGE_LAYER*>(p->LastKey));
  } else if (auto* g = dynamic_cast<const TSignLayer*>(&layer)) {
    s.data_ = Shape{g->ShapeKind, g->DrawMode, g->ShowHandles, g->SelPoint, g->State, CopyKeys(g->Keys)};
    s.lastKey_ = IndexOfKey(g->Keys, static_cast<const TMySign_LAYER*>(g->LastKey));
  }
  return s;
}

void LayerSnapshot::RestoreInto(TLayer& layer) const {
  // The branch follows the snapshot's kind; a layer of another class returns before anything,
  // visibility included, is written.
  if (auto* d = std::get_if<Text>(&data_)) {
    auto* t = dynamic_cast<TTextLayer*>(&layer);
    if (!t) return;
    t->Lines = d->Lines;
    t->State = d->State;
    PutKeys(*t, d->Keys, lastKey_);
  } else if (auto* d = std::get_if<Picture>(&data_)) {
    auto* p = dynamic_cast<TImageLayer*>(&layer);
    if (!p) return;
    p->FileName = d->FileName;
    // The shared bitmaps stay in the snapshot after this assignment, so the same snapshot can be
    // restored again.
    p->Picture = *d->Picture;
    p->AlphaMask = *d->AlphaMask;
    p->State = d->State;
    PutKeys(*p, d->Keys, lastKey_);
    p->Animated = d->Animated;
    p->KeepLoop = d->KeepLoop;
    p->FrameDelay = d->FrameDelay;
    p->FrameIndex = d->FrameIndex;
    p->FrameCount = d->FrameCount;
  } else if (auto* d = std::get_if<Shape>(&data_)) {
    auto* g = dynamic_cast<TSignLayer*>(&layer);
    if (!g) return;
    g->ShapeKind = d->ShapeKind;
    g->DrawMode = d->DrawMode;
    g->ShowHandles = d->ShowHandles;
    g->SelPoint = d->SelPoint;
    g->State = d->State;
    PutKeys(*g, d->Keys, lastKey_);
  } else {
    return;
  }
  // Visibility and the last time are written only after a kind branch matched.
  layer.Visible = visible_;
  layer.LastTime = lastTime_;
}

bool LayerSnapshot::SameEdit(const LayerSnapshot& other) const {
  // A different visibility or kind is a difference at once; equal indices also make the std::get
  // calls below safe.
  if (visible_ != other.visible_ || data_.index() != other.data_.index()) return false;
  if (auto* a = std::get_if<Text>(&data_)) {
    const Text& b = std::get<Text>(other.data_);
    return a->Lines == b.Lines && Edited(a->State) == Edited(b.State) && SameKeys(a->Keys, b.Keys);
  }
  if (auto* a = std::get_if<Picture>(&data_)) {
    const Picture& b = std::get<Picture>(other.data_);
    // Picture copies compare the file name, state, keys, KeepLoop and bitmap bytes; Animated, the
    // frame counters and the last time are not part of the comparison.
    return a->FileName == b.FileName && Edited(a->State) == Edited(b.State) && SameKeys(a->Keys, b.Keys) &&
           a->KeepLoop == b.KeepLoop && SameBitmap(*a->Picture, *b.Picture) &&
           SameBitmap(*a->AlphaMask, *b.AlphaMask);
  }
  if (auto* a = std::get_if<Shape>(&data_)) {
    const Shape& b = std::get<Shape>(other.data_);
    return a->ShapeKind == b.ShapeKind && a->DrawMode == b.DrawMode && a->ShowHandles == b.ShowHandles &&
           a->SelPoint == b.SelPoint && Edited(a->State) == Edited(b.State) && SameKeys(a->Keys, b.Keys);
  }
  // Two empty snapshots compare equal.
  return true;
}
