#pragma once

// The eleven effect settings as one value: what the project file stores, what the session hands
// around and what every Cancel puts back. ApplyEffects keeps reading the process-wide settings
// EffMirror ... EffOldFilm (Effects.h); Current() copies them into a value and MakeCurrent()
// sets them from one.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

inline constexpr int kEffectCount = 11;

// The settings in their fixed order (also the order ApplyEffects applies them in, old film aside).
enum class EffectKind : int {
  Mirror,      // EffMirror
  Flip,        // EffFlip
  Brightness,  // EffBrightness
  Contrast,    // EffContrast
  Saturation,  // EffSaturation
  Mosaic,      // EffMosaic
  Blur,        // EffBlur
  Sharpen,     // EffSharpen
  Emboss,      // EffEmboss
  Noise,       // EffNoise
  OldFilm      // EffOldFilm
};

struct EffectInfo {
  const char* Name;  // the setting's name, also its project file key
  int32_t Min, Max;
};
// Name and range of every setting, in the settings' order.
extern const std::array<EffectInfo, kEffectCount> kEffectInfos;

class EffectSettings {
 public:
  using Values = std::array<int32_t, kEffectCount>;

  // Every setting 0: no effect.
  EffectSettings() = default;
  // The values in the settings' order, each clamped to its range.
  static EffectSettings FromValues(const Values& values);

  // A copy of the process-wide settings, each clamped to its range.
  static EffectSettings Current();
  // Sets all eleven process-wide settings to this value.
  void MakeCurrent() const;

  int32_t Value(EffectKind kind) const { return values_[static_cast<int>(kind)]; }
  // Clamped to the setting's range.
  void SetValue(EffectKind kind, int64_t value);
  const Values& AllValues() const { return values_; }
  // True when every setting is 0: a run without effects.
  bool AllZero() const;

  // The project file object: one integer per setting name.
  QJsonObject ToJson() const;
  // Reads a project file object: missing keys give 0, numbers are rounded and clamped to their
  // ranges. A key that is not a number fails with a message naming it and leaves out untouched.
  // Values are numbers, or true/false (1/0). Unknown keys and clamped values add a text to
  // *warnings that begins with their JSON path (path + "." + key).
  static bool FromJson(const QJsonObject& object, EffectSettings& out, QString* error = nullptr,
                       QStringList* warnings = nullptr, const QString& path = QStringLiteral("$.effects"));

  bool operator==(const EffectSettings&) const = default;

 private:
  Values values_{};
};
