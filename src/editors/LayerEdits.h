#pragma once

// LayerEdits: the one place that changes the layer list for the editors. Every change to a
// layer, a key or the layer order goes through it and becomes an undo step, so Undo and Redo
// can take back any edit and a change made and undone leaves the list (and a project saved
// from it) exactly as it was.
//
// A change to a layer is recorded as full copies of the layer before and after (LayerSnapshot);
// the structural edits (insert, delete, move) keep the layer object itself, so a deleted layer
// stays alive, undisposed, while its deletion can still be undone. Steps remember the editing
// place at which they started and ended; undo and redo report it so an editor can show the
// frame the change was made on (and a layer whose keys are evaluated there is drawn as it was).
//
// A gesture (a drag, a dialog session) groups every change made between BeginGesture and
// EndGesture into one step. Outside a gesture, consecutive changes with the same tag to the
// same layer merge into one step until CloseMerging (a spin box typed into digit by digit is
// one step). A change that changes nothing leaves no step.
//
// Main thread only. Whoever replaces or edits the layer list some other way (opening a
// project) must call Clear first: the steps hold pointers to the layers.

#include "editors/EditorMath.h"
#include "editors/LayerSnapshot.h"
#include "layers/LayerList.h"

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <vector>

// Where the editor stood when a change was made: its editing time, the play-head and the scale
// it was drawn at. Undo and redo return the editor there.
struct EditPlace {
  double Ticks = 0;
  int PlayheadX = kTimeLineMargin;
  TimeScale Scale = TimeScale::Minutes;
  bool operator==(const EditPlace&) const = default;
};

// What kind of change a step is; consecutive changes of one kind to one layer merge.
enum class EditTag {
  None = -1,  // never merges
  Position = 1,
  Opacity,
  Rotation,
  Turns,
  Text,
  TileMode,
  TileGap,
  Scrolling,
  AutoSize,
  Style,
  Key,
  Visibility,
  LineWidth,
  ArrowSize,
};

class LayerEdits : public QObject {
  Q_OBJECT

 public:
  explicit LayerEdits(LayerList& layers, QObject* parent = nullptr);
  ~LayerEdits() override;

  LayerList& Layers() { return layers_; }
  // The undo stack, for menus and buttons (createUndoAction, canUndo, the clean state).
  QUndoStack* Stack() { return &stack_; }

  // Applies change to the layer (which must be in the list) and records it. place is where the
  // editor stands now; label names the step ("Move", "Opacity"). False when the layer is not in
  // the list (nothing is changed).
  bool Change(TLayer* layer, EditTag tag, const QString& label, const EditPlace& place,
              const std::function<void(TLayer&)>& change);
  // Inserts a new layer at index and records it. Returns the layer.
  TLayer* Insert(int index, std::unique_ptr<TLayer> layer, const QString& label, const EditPlace& place);
  // Removes the layer at index (kept for undo, disposed when the step is dropped). False when
  // index is out of range.
  bool Remove(int index, const QString& label, const EditPlace& place);
  // Takes back the newest step when it is the insertion of layer and nothing was undone since:
  // the layer leaves the list and is disposed, and the step is gone (no redo brings it back).
  // False (nothing done) otherwise. For a new layer given up before it was finished.
  bool WithdrawInsert(TLayer* layer);
  // Swaps the layer at index with its neighbour above (index - 1) or below (index + 1).
  bool MoveUp(int index, const EditPlace& place);
  bool MoveDown(int index, const EditPlace& place);

  // Groups everything until the matching EndGesture into one step. Nested calls count.
  void BeginGesture(const QString& label);
  void EndGesture(const EditPlace& place);
  bool InGesture() const { return gestureDepth_ > 0; }
  // Puts the layers a still-open gesture touched back as they were and ends the gesture
  // without a step.
  void CancelGesture();

  // The next change starts a step of its own.
  void CloseMerging() { ++generation_; }

  bool CanUndo() const { return !InGesture() && stack_.canUndo(); }
  bool CanRedo() const { return !InGesture() && stack_.canRedo(); }
  // Ignored while a gesture is open.
  void Undo();
  void Redo();
  // Drops every step (deleted layers held for undo are disposed).
  void Clear();

 signals:
  // Undo or redo changed the list: layer is the one the step concerned (null when it is no
  // longer in the list) and place where the editor stood for this direction.
  void Restored(TLayer* layer, const EditPlace& place);

 private:
  friend class LayerChangeStep;
  friend class StructureStep;
  struct Touched {
    TLayer* Layer;
    LayerSnapshot Before;
  };
  void Touch(TLayer* layer);
  void Commit(const EditPlace& place);
  void Notify(TLayer* layer, const EditPlace& place);
  const LayerSnapshot* LastCopy(const TLayer* layer) const;

  LayerList& layers_;
  QUndoStack stack_;
  int gestureDepth_ = 0;
  QString gestureLabel_;
  EditPlace gesturePlace_;  // where the first change of the open gesture was made
  std::vector<Touched> touched_;
  int generation_ = 0;
};
