#pragma once

// A full copy of what an edit can change in one layer: visibility, the state block, the keys
// and, by kind, the text lines, the picture with its frame counters, or the shape's editing
// flags. Undo puts a copy back into the same layer object, so everything that points at the
// layer stays valid and a change made and undone leaves the layer exactly as it was.

#include "layers/FastBmp.h"
#include "layers/Layer.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <variant>
#include <vector>

class LayerSnapshot {
 public:
  // An empty snapshot restores nothing.
  LayerSnapshot() = default;
  // A picture layer's bitmaps are shared with `like` (an earlier copy of the same layer) when
  // they have not changed, so a long undo history holds one copy of a picture.
  static LayerSnapshot Of(const TLayer& layer, const LayerSnapshot* like = nullptr);

  // Puts the copy back. Does nothing when the layer is of another class than the copy.
  void RestoreInto(TLayer& layer) const;
  // Whether two copies differ in anything an edit changes. What Paint writes (the painted
  // area, the measured block, SelKey of the state block) is not compared: a redraw alone is
  // no edit.
  bool SameEdit(const LayerSnapshot& other) const;
  bool IsEmpty() const { return std::holds_alternative<std::monostate>(data_); }

 private:
  struct Text {
    QStringList Lines;
    TMyTEXT_LAYER State;
    std::vector<TMyTEXT_LAYER> Keys;
  };
  struct Picture {
    QString FileName;
    std::shared_ptr<const TFastBMP> Picture, AlphaMask;
    TMyIMAGE_LAYER State;
    std::vector<TMyIMAGE_LAYER> Keys;
    uint8_t Animated = 0, KeepLoop = 1;
    int32_t FrameDelay = 3, FrameIndex = 0, FrameCount = 1;
  };
  struct Shape {
    int32_t ShapeKind = 0;
    uint8_t DrawMode = 0, ShowHandles = 0;
    int32_t SelPoint = -1;
    TMySign_LAYER State;
    std::vector<TMySign_LAYER> Keys;
  };

  uint8_t visible_ = 1;
  int64_t lastTime_ = 0;
  int lastKey_ = -1;  // index of LastKey in Keys
  std::variant<std::monostate, Text, Picture, Shape> data_;
};
