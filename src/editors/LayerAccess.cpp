/*
 * Gives the editors one set of functions over the keys, selected key and keyed values of a layer,
 * whatever its class. Each function passes its work to Visit, which finds the layer's class by
 * dynamic_cast among the text, image and sign layers and runs a generic lambda on it. A layer of
 * any other class gets the fallback value or no change. Keys are addressed by index, and -1 means
 * the state block in ReadKeyed and WriteKeyed.
 */
#include "editors/LayerAccess.h"

#include "layers/ImageLayer.h"
#include "layers/KeyEval.h"
#include "layers/SignLayer.h"
#include "layers/TextLayer.h"

#include <algorithm>
#include <limits>

namespace {

// Calls f with the layer as its own class; `none` when the class is not one of the three.
template <class Layer, class F, class R>
R Visit(Layer& layer, F&& f, R none) {
  using Text = std::conditional_t<std::is_const_v<Layer>, const TTextLayer, TTextLayer>;
  using Image = std::conditional_t<std::is_const_v<Layer>, const TImageLayer, TImageLayer>;
  using Sign = std::conditional_t<std::is_const_v<Layer>, const TSignLayer, TSignLayer>;
  // The first matching cast wins, and a const layer is cast to const classes, so it is only ever
  // read.
  if (auto* t = dynamic_cast<Text*>(&layer)) return f(*t);
  if (auto* i = dynamic_cast<Image*>(&layer)) return f(*i);
  if (auto* s = dynamic_cast<Sign*>(&layer)) return f(*s);
  return none;
}

template <class Layer, class F>
void VisitVoid(Layer& layer, F&& f) {
  // Wraps f to return 0, so one Visit also serves functions that return nothing.
  Visit(
      layer,
      [&](auto& l) {
        f(l);
        return 0;
      },
      0);
}

template <class State>
KeyedValues ValuesOf(const State& s) {
  return KeyedValues{s.PosX, s.PosY, static_cast<int>(s.Opacity), s.Rotation, s.RotateAngle};
}

template <class State>
void Write(State& s, KeyedField field, const KeyedValues& v) {
  switch (field) {
    case KeyedField::Position:
      s.PosX = v.PosX;
      s.PosY = v.PosY;
      break;
    case KeyedField::Opacity:
      // Opacity is clamped to 0..255 before it is narrowed, so 300 is stored as 255 and -5 as 0.
      s.Opacity = static_cast<decltype(s.Opacity)>(std::clamp(v.Opacity, 0, 255));
      break;
    case KeyedField::Rotation:
      s.Rotation = v.Rotation;
      s.RotateAngle = v.RotateAngle;
      break;
  }
}

bool InRange(int i, std::size_t n) {
  return i >= 0 && static_cast<std::size_t>(i) < n;
}

}  // namespace

int KeyCount(const TLayer& layer) {
  return Visit(
      layer, [](const auto& l) { return static_cast<int>(l.Keys.size()); }, 0);
}

int64_t KeyTimeOf(const TLayer& layer, int key) {
  return Visit(
      layer,
      [key](const auto& l) -> int64_t {
        // Out of range returns 0, which looks the same as a key at time 0.
        return InRange(key, l.Keys.size()) ? l.Keys[static_cast<std::size_t>(key)]->KeyTime : 0;
      },
      int64_t{0});
}

void SetKeyTime(TLayer& layer, int key, int64_t timeUs) {
  VisitVoid(layer, [&](auto& l) {
    // The keys are not re-sorted here; SortLayerKeys does that.
    if (InRange(key, l.Keys.size())) l.Keys[static_cast<std::size_t>(key)]->KeyTime = timeUs;
  });
}

std::vector<int64_t> KeyTimes(const TLayer& layer) {
  std::vector<int64_t> out;
  VisitVoid(layer, [&](const auto& l) {
    out.reserve(l.Keys.size());
    for (const auto& k : l.Keys) out.push_back(k->KeyTime);
  });
  return out;
}

void SortLayerKeys(TLayer& layer) {
  VisitVoid(layer, [](auto& l) { l.SortKeys(); });
}

int SelKeyOf(const TLayer& layer) {
  return Visit(
      layer, [](const auto& l) { return static_cast<int>(l.State.SelKey); }, -1);
}

void SetSelKey(TLayer& layer, int key) {
  VisitVoid(layer, [key](auto& l) { l.State.SelKey = key; });
}

void AddKeyAt(TLayer& layer, int64_t timeUs) {
  VisitVoid(layer, [timeUs](auto& l) {
    l.State.KeyTime = timeUs;
    // The state's KeyTime is set first, so the key that AddKey appends carries timeUs.
    l.AddKey();
  });
}

bool RemoveKey(TLayer& layer, int key) {
  bool removed = false;
  VisitVoid(layer, [&](auto& l) {
    // An out-of-range index leaves removed false and the keys untouched.
    if (!InRange(key, l.Keys.size())) return;
    l.Keys.erase(l.Keys.begin() + key);
    // LastKey names the newest key; with the keys sorted by time that is the last one.
    l.LastKey = l.Keys.empty() ? nullptr : l.Keys.back().get();
    removed = true;
  });
  return removed;
}

const void* KeyId(const TLayer& layer, int key) {
  return Visit(
      layer,
      [key](const auto& l) -> const void* {
        // The record's address serves as the identity.
        return InRange(key, l.Keys.size()) ? l.Keys[static_cast<std::size_t>(key)].get() : nullptr;
      },
      static_cast<const void*>(nullptr));
}

int KeyIndexOf(const TLayer& layer, const void* id) {
  if (!id) return -1;
  return Visit(
      layer,
      [id](const auto& l) {
        // A linear search by address; the address of a removed key matches nothing and gives -1.
        for (std::size_t i = 0; i < l.Keys.size(); ++i)
          if (l.Keys[i].get() == id) return static_cast<int>(i);
        return -1;
      },
      -1);
}

KeyedValues ReadKeyed(const TLayer& layer, int key) {
  return Visit(
      layer,
      [key](const auto& l) {
        if (key < 0) return ValuesOf(l.State);
        // Out of range gives the defaults: opacity 255 and everything else 0.
        if (!InRange(key, l.Keys.size())) return KeyedValues{};
        return ValuesOf(*l.Keys[static_cast<std::size_t>(key)]);
      },
      KeyedValues{});
}

void WriteKeyed(TLayer& layer, int key, KeyedField field, const KeyedValues& values) {
  VisitVoid(layer, [&](auto& l) {
    if (key < 0) {
      Write(l.State, field, values);
    } else if (InRange(key, l.Keys.size())) {
      Write(*l.Keys[static_cast<std::size_t>(key)], field, values);
    }
  });
}

PixelRect DrawRectOf(const TLayer& layer) {
  // Only text and image layers have a draw rectangle and a tile mode; sign layers get an empty
  // rectangle and false.
  if (auto* t = dynamic_cast<const TTextLayer*>(&layer)) return t->State.DrawRect;
  if (auto* i = dynamic_cast<const TImageLayer*>(&layer)) return i->State.DrawRect;
  return {};
}

bool IsTiled(const TLayer& layer) {
  if (auto* t = dynamic_cast<const TTextLayer*>(&layer)) return t->State.TileMode != 0;
  if (auto* i = dynamic_cast<const TImageLayer*>(&layer)) return i->State.TileMode != 0;
  return false;
}

TTextLayer* AsText(TLayer* layer) {
  return dynamic_cast<TTextLayer*>(layer);
}

const TTextLayer* AsText(const TLayer* layer) {
  return dynamic_cast<const TTextLayer*>(layer);
}
