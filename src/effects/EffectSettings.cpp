/*
 * Holds the eleven effect settings as a value, with a name and range for each. It copies them to
 * and from the process-wide atomics and reads and writes them as JSON. Every entry point clamps
 * into the table's range, so a settings value never holds an out-of-range number.
 */
#include "effects/EffectSettings.h"

#include "effects/Effects.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>

// Entry i names and bounds the value at index i. SetValue reaches that index through
// static_cast<int>(kind), and kSettings[i] is the matching atomic, so all three orders must agree.
const std::array<EffectInfo, kEffectCount> kEffectInfos = {{
    {"EffMirror", 0, 1},
    {"EffFlip", 0, 1},
    {"EffBrightness", -255, 255},
    {"EffContrast", -255, 255},
    {"EffSaturation", -255, 255},
    {"EffMosaic", 0, 100},
    {"EffBlur", 0, 10},
    {"EffSharpen", 0, 10},
    {"EffEmboss", 0, 10},
    {"EffNoise", 0, 255},
    {"EffOldFilm", 0, 10},
}};

namespace {

std::atomic<int32_t>* const kSettings[kEffectCount] = {
    &EffMirror, &EffFlip,    &EffBrightness, &EffContrast, &EffSaturation, &EffMosaic,
    &EffBlur,   &EffSharpen, &EffEmboss,     &EffNoise,    &EffOldFilm};

// Takes int64 so huge inputs clamp without overflowing. For example, index 5 (EffMosaic) with 150
// gives 100.
int32_t Clamp(int index, int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, kEffectInfos[index].Min, kEffectInfos[index].Max));
}

}  // namespace

EffectSettings EffectSettings::FromValues(const Values& values) {
  EffectSettings s;
  for (int i = 0; i < kEffectCount; ++i) s.values_[i] = Clamp(i, values[i]);
  return s;
}

// Clamps what it loads, so a value stored out of range elsewhere still reads within range.
EffectSettings EffectSettings::Current() {
  EffectSettings s;
  for (int i = 0; i < kEffectCount; ++i) s.values_[i] = Clamp(i, kSettings[i]->load());
  return s;
}

void EffectSettings::MakeCurrent() const {
  for (int i = 0; i < kEffectCount; ++i) kSettings[i]->store(values_[i]);
}

void EffectSettings::SetValue(EffectKind kind, int64_t value) {
  const int i = static_cast<int>(kind);
  values_[i] = Clamp(i, value);
}

bool EffectSettings::AllZero() const {
  return std::all_of(values_.begin(), values_.end(), [](int32_t v) { return v == 0; });
}

QJsonObject EffectSettings::ToJson() const {
  QJsonObject o;
  for (int i = 0; i < kEffectCount; ++i) o.insert(QLatin1String(kEffectInfos[i].Name), values_[i]);
  return o;
}

// A missing key keeps the default-constructed value. A bool becomes 1 or 0 before clamping. A
// non-number fails and leaves out untouched.
bool EffectSettings::FromJson(const QJsonObject& object, EffectSettings& out, QString* error,
                              QStringList* warnings, const QString& path) {
  EffectSettings read;
  QStringList known;
  for (int i = 0; i < kEffectCount; ++i) {
    known << QLatin1String(kEffectInfos[i].Name);
    const QJsonValue value = object.value(QLatin1String(kEffectInfos[i].Name));
    if (value.isUndefined()) continue;
    if (value.isBool()) {
      read.values_[i] = Clamp(i, value.toBool() ? 1 : 0);
      continue;
    }
    if (!value.isDouble() || !std::isfinite(value.toDouble())) {
      if (error)
        *error = QStringLiteral("The effect setting \"%1\" is not a number.").arg(kEffectInfos[i].Name);
      return false;
    }
    // The clamp to plus or minus 1e9 keeps llround within range. For EffNoise, 300.4 rounds to
    // 300, clamps to 255, and warns "300 is out of range; 255 is used".
    const int64_t given = std::llround(std::clamp(value.toDouble(), -1e9, 1e9));
    read.values_[i] = Clamp(i, given);
    if (warnings && read.values_[i] != given)
      warnings->append(QStringLiteral("%1.%2: %3 is out of range; %4 is used")
                           .arg(path, QLatin1String(kEffectInfos[i].Name))
                           .arg(given)
                           .arg(read.values_[i]));
  }
  // Unknown keys only produce warnings, and only when a list is given. They never fail the read.
  if (warnings)
    for (auto it = object.begin(); it != object.end(); ++it)
      if (!known.contains(it.key()))
        warnings->append(QStringLiteral("%1.%2: unknown key, ignored").arg(path, it.key()));
  // Assigned only after every known key has read cleanly.
  out = read;
  return true;
}
