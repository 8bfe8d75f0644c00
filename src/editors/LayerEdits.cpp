#include "editors/LayerEdits.h"

#include <algorithm>
#include <utility>

namespace {
// Enough for an afternoon of editing; older steps are dropped first.
constexpr int kUndoLimit = 500;
}  // namespace

// One changed layer: its copies before and after. The change itself was already applied when
// the step is pushed, so the first redo (QUndoStack::push calls it) does nothing.
class LayerChangeStep : public QUndoCommand {
 public:
  LayerChangeStep(LayerEdits& edits, TLayer* layer, LayerSnapshot before, LayerSnapshot after,
                  const EditPlace& placeBefore, const EditPlace& placeAfter, EditTag tag, int generation,
                  const QString& label, QUndoCommand* parent = nullptr)
      : QUndoCommand(label, parent),
        edits_(edits),
        layer_(layer),
        before_(std::move(before)),
        after_(std::move(after)),
        placeBefore_(placeBefore),
        placeAfter_(placeAfter),
        tag_(tag),
        generation_(generation) {}

  int id() const override { return tag_ == EditTag::None ? -1 : static_cast<int>(tag_); }
  const TLayer* Layer() const { return layer_; }
  const LayerSnapshot& After() const { return after_; }

  bool mergeWith(const QUndoCommand* other) override {
    auto* o = dynamic_cast<const LayerChangeStep*>(other);
    if (!o || o->layer_ != layer_ || o->generation_ != generation_) return false;
    after_ = o->after_;
    placeAfter_ = o->placeAfter_;
    // Typed back to where it started: the step changes nothing any more.
    if (before_.SameEdit(after_)) setObsolete(true);
    return true;
  }

  void undo() override {
    before_.RestoreInto(*layer_);
    edits_.Notify(layer_, placeBefore_);
  }

  void redo() override {
    if (std::exchange(applied_, false)) return;
    after_.RestoreInto(*layer_);
    edits_.Notify(layer_, placeAfter_);
  }

 private:
  LayerEdits& edits_;
  TLayer* layer_;
  LayerSnapshot before_, after_;
  EditPlace placeBefore_, placeAfter_;
  EditTag tag_;
  int generation_;
  bool applied_ = true;
};

// Insert, delete or move. The layer object travels between the list and this step, so a
// deleted layer comes back as the very same object.
class StructureStep : public QUndoCommand {
 public:
  enum class Kind { Insert, Remove, MoveUp };

  StructureStep(LayerEdits& edits, Kind kind, int index, TLayer* layer, std::unique_ptr<TLayer> held,
                const EditPlace& place, const QString& label)
      : QUndoCommand(label),
        edits_(edits),
        kind_(kind),
        index_(index),
        layer_(layer),
        held_(std::move(held)),
        place_(place) {}

  ~StructureStep() override {
    if (held_) held_->Dispose();
  }

  bool IsInsertOf(const TLayer* layer) const { return kind_ == Kind::Insert && layer_ == layer; }
  // The next undo takes the layer out and the step off the stack for good.
  void Withdraw() { withdraw_ = true; }

  void undo() override {
    LayerList& list = edits_.layers_;
    switch (kind_) {
      case Kind::Insert:
        held_ = list.Take(list.IndexOf(layer_));
        // An obsolete step is deleted by the stack once undone; its destructor disposes the layer.
        if (withdraw_) setObsolete(true);
        edits_.Notify(nullptr, place_);
        break;
      case Kind::Remove:
        list.Insert(index_, std::move(held_));
        edits_.Notify(layer_, place_);
        break;
      case Kind::MoveUp:
        // The layer at index_ went to index_ - 1 (layer_ is the one the user moved, either one).
        list.MoveDown(index_ - 1);
        edits_.Notify(layer_, place_);
        break;
    }
  }

  void redo() override {
    if (std::exchange(applied_, false)) return;
    LayerList& list = edits_.layers_;
    switch (kind_) {
      case Kind::Insert:
        list.Insert(index_, std::move(held_));
        edits_.Notify(layer_, place_);
        break;
      case Kind::Remove:
        held_ = list.Take(list.IndexOf(layer_));
        edits_.Notify(nullptr, place_);
        break;
      case Kind::MoveUp:
        list.MoveUp(index_);
        edits_.Notify(layer_, place_);
        break;
    }
  }

 private:
  LayerEdits& edits_;
  Kind kind_;
  int index_;
  TLayer* layer_;
  std::unique_ptr<TLayer> held_;  // the layer while it is out of the list
  EditPlace place_;
  bool applied_ = true;
  bool withdraw_ = false;
};

LayerEdits::LayerEdits(LayerList& layers, QObject* parent) : QObject(parent), layers_(layers) {
  stack_.setUndoLimit(kUndoLimit);
}

LayerEdits::~LayerEdits() {
  // The steps dispose the layers they hold; the list must still exist then, and it does: it
  // outlives this object by contract.
  stack_.clear();
}

const LayerSnapshot* LayerEdits::LastCopy(const TLayer* layer) const {
  for (const Touched& t : touched_)
    if (t.Layer == layer) return &t.Before;
  // The newest step's copy of the same layer, so that its picture is shared.
  if (stack_.index() > 0) {
    if (auto* step = dynamic_cast<const LayerChangeStep*>(stack_.command(stack_.index() - 1)))
      if (step->Layer() == layer) return &step->After();
  }
  return nullptr;
}

void LayerEdits::Touch(TLayer* layer) {
  for (const Touched& t : touched_)
    if (t.Layer == layer) return;
  touched_.push_back(Touched{layer, LayerSnapshot::Of(*layer, LastCopy(layer))});
}

bool LayerEdits::Change(TLayer* layer, EditTag tag, const QString& label, const EditPlace& place,
                        const std::function<void(TLayer&)>& change) {
  if (!layer || layers_.IndexOf(layer) < 0) return false;
  if (InGesture()) {
    if (touched_.empty()) gesturePlace_ = place;
    Touch(layer);
    change(*layer);
    return true;
  }
  LayerSnapshot before = LayerSnapshot::Of(*layer, LastCopy(layer));
  change(*layer);
  LayerSnapshot after = LayerSnapshot::Of(*layer, &before);
  if (before.SameEdit(after)) return true;
  stack_.push(new LayerChangeStep(*this, layer, std::move(before), std::move(after), place, place, tag,
                                  generation_, label));
  return true;
}

TLayer* LayerEdits::Insert(int index, std::unique_ptr<TLayer> layer, const QString& label,
                           const EditPlace& place) {
  if (!layer) return nullptr;
  if (InGesture()) Commit(place);
  index = std::clamp(index, 0, layers_.Count());
  TLayer* raw = layers_.Insert(index, std::move(layer));
  CloseMerging();
  stack_.push(new StructureStep(*this, StructureStep::Kind::Insert, index, raw, nullptr, place, label));
  return raw;
}

bool LayerEdits::Remove(int index, const QString& label, const EditPlace& place) {
  TLayer* layer = layers_.At(index);
  if (!layer) return false;
  if (InGesture()) Commit(place);
  std::unique_ptr<TLayer> held = layers_.Take(index);
  CloseMerging();
  stack_.push(
      new StructureStep(*this, StructureStep::Kind::Remove, index, layer, std::move(held), place, label));
  return true;
}

bool LayerEdits::WithdrawInsert(TLayer* layer) {
  if (!layer || InGesture() || stack_.index() == 0 || stack_.index() != stack_.count()) return false;
  // The stack hands out its steps as const; this one is ours and is changed only to be dropped.
  auto* step = dynamic_cast<StructureStep*>(const_cast<QUndoCommand*>(stack_.command(stack_.index() - 1)));
  if (!step || !step->IsInsertOf(layer) || layers_.IndexOf(layer) < 0) return false;
  step->Withdraw();
  stack_.undo();
  return true;
}

bool LayerEdits::MoveUp(int index, const EditPlace& place) {
  TLayer* layer = layers_.At(index);
  if (!layer || !layers_.MoveUp(index)) return false;
  if (InGesture()) Commit(place);
  CloseMerging();
  stack_.push(
      new StructureStep(*this, StructureStep::Kind::MoveUp, index, layer, nullptr, place, tr("Move Up")));
  return true;
}

bool LayerEdits::MoveDown(int index, const EditPlace& place) {
  // Moving index down is moving its neighbour at index + 1 up; the step reports the layer
  // that moved down.
  TLayer* layer = layers_.At(index);
  if (!layer || !layers_.MoveDown(index)) return false;
  if (InGesture()) Commit(place);
  CloseMerging();
  stack_.push(new StructureStep(*this, StructureStep::Kind::MoveUp, index + 1, layer, nullptr, place,
                                tr("Move Down")));
  return true;
}

void LayerEdits::BeginGesture(const QString& label) {
  if (gestureDepth_++ == 0) {
    gestureLabel_ = label;
    touched_.clear();
  }
}

void LayerEdits::EndGesture(const EditPlace& place) {
  if (gestureDepth_ == 0) return;
  if (--gestureDepth_ > 0) return;
  Commit(place);
  CloseMerging();
}

void LayerEdits::CancelGesture() {
  for (const Touched& t : touched_)
    if (layers_.IndexOf(t.Layer) >= 0) t.Before.RestoreInto(*t.Layer);
  touched_.clear();
  gestureDepth_ = 0;
  CloseMerging();
}

void LayerEdits::Commit(const EditPlace& place) {
  std::vector<Touched> touched = std::move(touched_);
  touched_.clear();
  // Each touched layer whose copy differs gets a part of the step.
  std::vector<std::pair<Touched*, LayerSnapshot>> changed;
  for (Touched& t : touched) {
    if (layers_.IndexOf(t.Layer) < 0) continue;
    LayerSnapshot after = LayerSnapshot::Of(*t.Layer, &t.Before);
    if (!t.Before.SameEdit(after)) changed.emplace_back(&t, std::move(after));
  }
  if (changed.empty()) return;
  if (changed.size() == 1) {
    Touched& t = *changed[0].first;
    stack_.push(new LayerChangeStep(*this, t.Layer, std::move(t.Before), std::move(changed[0].second),
                                    gesturePlace_, place, EditTag::None, generation_, gestureLabel_));
    return;
  }
  auto* group = new QUndoCommand(gestureLabel_);
  for (auto& [t, after] : changed)
    new LayerChangeStep(*this, t->Layer, std::move(t->Before), std::move(after), gesturePlace_, place,
                        EditTag::None, generation_, gestureLabel_, group);
  stack_.push(group);
}

void LayerEdits::Undo() {
  if (InGesture()) return;
  stack_.undo();
}

void LayerEdits::Redo() {
  if (InGesture()) return;
  stack_.redo();
}

void LayerEdits::Clear() {
  touched_.clear();
  gestureDepth_ = 0;
  stack_.clear();
}

void LayerEdits::Notify(TLayer* layer, const EditPlace& place) {
  emit Restored(layer && layers_.IndexOf(layer) >= 0 ? layer : nullptr, place);
}
