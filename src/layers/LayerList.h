#pragma once

#include "layers/Layer.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The watermark's layers in stacking order: index 0 is the front-most and is painted last.
// Owns its layers. Not locked: edit it only while nothing paints it (the editors are modal
// and the player is stopped before they open; a batch run holds editing off).
class LayerList {
 public:
  LayerList() = default;
  ~LayerList();
  LayerList(const LayerList&) = delete;
  LayerList& operator=(const LayerList&) = delete;
  LayerList(LayerList&&) noexcept = default;
  LayerList& operator=(LayerList&&) noexcept;

  int Count() const { return static_cast<int>(layers_.size()); }
  bool IsEmpty() const { return layers_.empty(); }
  // The layer at index i, or null when i is out of range.
  TLayer* At(int i) const;
  // Index of layer, or -1.
  int IndexOf(const TLayer* layer) const;

  // A new layer goes on top (index 0). Null is ignored. Returns the layer.
  TLayer* InsertFront(std::unique_ptr<TLayer> layer);
  // Appends at the back (bottom of the stack); used when a saved design is read in order.
  TLayer* Append(std::unique_ptr<TLayer> layer);
  // Puts layer at index i (0..Count(); other values append). Null is ignored. Returns the layer.
  TLayer* Insert(int i, std::unique_ptr<TLayer> layer);
  // Disposes the layer at i and removes it. False when i is out of range.
  bool Remove(int i);
  // Removes the layer at i without disposing it and hands it over (undo keeps deleted layers
  // alive this way). Null when i is out of range.
  std::unique_ptr<TLayer> Take(int i);
  // Swaps i with i - 1 ("Move up") / i + 1 ("Move down"). False when there is no neighbour.
  bool MoveUp(int i);
  bool MoveDown(int i);
  // Flips Visible of the layer at i. False when i is out of range.
  bool ToggleVisible(int i);
  // Paints every visible layer from the last index down to 0.
  void PaintAll(QImage& frame, PaintMode final, int64_t timeUs);
  // Disposes and removes every layer.
  void DisposeAll();

 private:
  std::vector<std::unique_ptr<TLayer>> layers_;
};
