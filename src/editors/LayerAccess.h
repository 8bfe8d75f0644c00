#pragma once

// One way for the editors to reach the keys and the keyed values of any layer kind, so that
// the time line, the layer panel and the value sliders serve the text, picture and shape
// editors alike. A layer of a class the editors do not know has no keys and no values.

#include "layers/Layer.h"

#include <cstdint>
#include <vector>

class TTextLayer;

// The layer kinds, which are also the kinds of the three editors (LayerKind).
using EditorKind = TLayer::Kind;
inline constexpr EditorKind kTextKind = TLayer::Kind::Text;
inline constexpr EditorKind kPictureKind = TLayer::Kind::Picture;
inline constexpr EditorKind kShapeKind = TLayer::Kind::Shape;

// The values the position boxes and the opacity and rotation sliders edit. They are the
// keyed values: with a key under the play-head an edit goes into that key as well.
struct KeyedValues {
  double PosX = 0;
  double PosY = 0;
  int Opacity = 255;
  int64_t Rotation = 0;
  int32_t RotateAngle = 0;
  bool operator==(const KeyedValues&) const = default;
};

// Which keyed values an edit writes.
enum class KeyedField { Position, Opacity, Rotation };

int KeyCount(const TLayer& layer);
// KeyTime of key i (0 when i is out of range).
int64_t KeyTimeOf(const TLayer& layer, int key);
void SetKeyTime(TLayer& layer, int key, int64_t timeUs);
// The key times in the order the keys are stored.
std::vector<int64_t> KeyTimes(const TLayer& layer);
// Sorts the keys by time (stable).
void SortLayerKeys(TLayer& layer);
// SelKey of the layer's state (-1 none) and its setter.
int SelKeyOf(const TLayer& layer);
void SetSelKey(TLayer& layer, int key);
// Sets the KeyTime of the state block and appends a copy of it as a new key (AddKey).
void AddKeyAt(TLayer& layer, int64_t timeUs);
// Frees key i and removes it; LastKey then points at the newest remaining key. False when i
// is out of range.
bool RemoveKey(TLayer& layer, int key);

// The record of key i as an identity (null when out of range), and the index of that record
// now (-1 when it is gone): a key keeps its identity while the keys are re-sorted.
const void* KeyId(const TLayer& layer, int key);
int KeyIndexOf(const TLayer& layer, const void* id);

// The keyed values of the state block (key -1) or of key i.
KeyedValues ReadKeyed(const TLayer& layer, int key = -1);
// Writes one group of keyed values into the state block (key -1) or key i.
void WriteKeyed(TLayer& layer, int key, KeyedField field, const KeyedValues& values);

// The area the layer painted last (frame pixels) and whether it is tiled over the frame.
PixelRect DrawRectOf(const TLayer& layer);
bool IsTiled(const TLayer& layer);

TTextLayer* AsText(TLayer* layer);
const TTextLayer* AsText(const TLayer* layer);
