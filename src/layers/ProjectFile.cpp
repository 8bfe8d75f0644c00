/*
 * Turns a layer list, with its effects and output objects, into a versioned JSON project and back.
 * Each record type has one table of Field entries, so every key is written and read from the same
 * entry. A Reader applies those reads to one JSON object: it clamps values with warnings, keeps
 * only the first hard error and warns about keys nothing asked for. ReadLayer builds one layer
 * from its kind, state and keys, and ProjectFromJson collects the layers in file order.
 * SaveProject and LoadProject add the file handling, relative picture paths and a size limit.
 */
#include "layers/ProjectFile.h"

#include "layers/ImageLayer.h"
#include "layers/SignLayer.h"
#include "layers/TextLayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "layers/Compositing.h"
#include "layers/TimeValue.h"

namespace {

// Written as "format" and compared exactly on reading; a file with any other value is refused as
// not a project.
constexpr const char* kFormatName = "Stampwise project";
// A project is a few kilobytes; anything far larger is not one of ours.
constexpr qint64 kMaxProjectBytes = 64 * 1024 * 1024;
// Largest whole number a JSON number carries exactly; larger int64 values travel as strings.
constexpr int64_t kMaxExactJson = int64_t{1} << 53;
// Shape coordinates stay inside what 16.16 fixed point holds.
constexpr double kMaxPixel = 32767.0;
// Percent positions far outside the frame are pointless and only risk overflow later.
constexpr double kMaxPercent = 100000.0;

// Every kind that is not text or picture is written as "shape".
const char* KindName(TLayer::Kind kind) {
  switch (kind) {
    case TLayer::Kind::Text:
      return "text";
    case TLayer::Kind::Picture:
      return "picture";
    case TLayer::Kind::Shape:
      break;
  }
  return "shape";
}

// ---------------------------------------------------------------- values

QJsonValue Int64Value(int64_t v) {
  // Values within ±2^53 are written as numbers. Larger ones become text, e.g. 2^53 + 1 gives
  // "9007199254740993", which Reader::Whole reads back with toLongLong.
  if (v >= -kMaxExactJson && v <= kMaxExactJson) return QJsonValue(static_cast<double>(v));
  return QJsonValue(QString::number(v));
}

QJsonValue ColorValue(RgbColor c) {
  // A negative colour means none. Otherwise only the low 24 bits are written, as six lower-case
  // hex digits: 0xFF8000 gives "#ff8000".
  if (c < 0) return QJsonValue(QStringLiteral("none"));
  return QJsonValue(QStringLiteral("#%1").arg(static_cast<uint32_t>(c) & 0xFFFFFFu, 6, 16, QLatin1Char('0')));
}

QJsonArray RectValue(const PixelRect& r) {
  return QJsonArray{r.Left, r.Top, r.Right, r.Bottom};
}

QJsonArray PointsValue(const TArrayOfFixedPoint& pts) {
  QJsonArray a;
  // Fixed-point coordinates are written as plain numbers through FromFixed; Reader::Points turns
  // them back with MakeFixedPoint.
  for (const auto& p : pts) a.append(QJsonArray{FromFixed(p.X), FromFixed(p.Y)});
  return a;
}

// A mode's name as the file writes it: "Linear Dodge" -> "linear-dodge".
QString ModeName(const char* label) {
  return QString::fromLatin1(label).toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

QStringList ModeNames(std::initializer_list<const char*> labels) {
  QStringList names;
  for (const char* l : labels) names << ModeName(l);
  return names;
}

// Each list's order is its numbering: a mode value is written as the name at that index and read
// back as that name's index.
const QStringList& BlendModes() {
  static const QStringList names = [] {
    QStringList n;
    for (const char* l : kBlendModeNames) n << ModeName(l);
    return n;
  }();
  return names;
}
const QStringList& TileModes() {
  static const QStringList names = ModeNames({"general", "tile"});
  return names;
}
const QStringList& ScrollDirs() {
  static const QStringList names = ModeNames({"horizontal", "vertical"});
  return names;
}
const QStringList& ShapeKinds() {
  static const QStringList names = ModeNames({"polyline", "curve", "rectangle", "ellipse"});
  return names;
}

// Extends a JSON path for warnings: "$.layers[0]" and "state" give "$.layers[0].state".
QString Join(const QString& path, const char* key) {
  return path + QLatin1Char('.') + QLatin1String(key);
}

// ---------------------------------------------------------------- reading

// Reads one object's fields, collecting the first type error and a warning with the JSON path
// for every value that had to be brought into its range. Missing keys keep the value. Every key
// asked for counts as known; Finish() warns about the others.
class Reader {
 public:
  // error and warnings are shared by every Reader of one load. error must not be null because ok()
  // and Fail dereference it, while warnings may be null.
  Reader(const QJsonObject& o, QString where, QString path, QString* error, QStringList* warnings)
      : o_(o), where_(std::move(where)), path_(std::move(path)), error_(error), warnings_(warnings) {}

  // Also false when an earlier Reader has already set the shared error, so one failure stops the
  // rest of the load.
  bool ok() const { return error_->isEmpty(); }
  const QString& Path() const { return path_; }

  template <class T>
  void Int(const char* key, T& v, int64_t lo, int64_t hi) {
    int64_t x = 0;
    if (Whole(key, x)) v = static_cast<T>(Clamped(key, x, lo, hi));
  }
  void Int64(const char* key, int64_t& v) {
    int64_t x = 0;
    if (Whole(key, x)) v = x;
  }
  // true/false, or 0/1 as the first format wrote them.
  void Flag(const char* key, uint8_t& v) {
    const QJsonValue j = Get(key);
    if (j.isBool()) {
      v = j.toBool() ? 1 : 0;
      return;
    }
    if (j.isUndefined()) return;
    // A number goes through Int with the range 0..1, so 2 becomes 1 with a warning and 0.4 rounds
    // to 0. A text fails.
    if (!j.isDouble()) return Fail(key, "is not true or false");
    Int(key, v, 0, 1);
  }
  void Real(const char* key, double& v, double lo, double hi) {
    const QJsonValue j = Get(key);
    if (j.isUndefined()) return;
    if (!j.isDouble() || !std::isfinite(j.toDouble())) return Fail(key, "is not a number");
    const double x = j.toDouble();
    // Non-finite values fail instead of being clamped, so NaN and infinity never reach a record.
    v = std::clamp(x, lo, hi);
    if (v != x) Warn(key, QStringLiteral("%1 is outside %2..%3; %4 is used").arg(x).arg(lo).arg(hi).arg(v));
  }
  void Text(const char* key, QString& v) {
    const QJsonValue j = Get(key);
    if (j.isUndefined()) return;
    if (!j.isString()) return Fail(key, "is not a text");
    v = j.toString();
  }
  void Color(const char* key, RgbColor& v) {
    const QJsonValue j = Get(key);
    if (j.isUndefined()) return;
    // toString gives empty text for non-strings, which then fail the '#' test. Only "none", or '#'
    // followed by exactly six hex digits, passes: "#FF8000" gives 0xFF8000 and "ff8000" fails.
    const QString s = j.toString();
    if (s == QLatin1String("none")) {
      v = -1;
      return;
    }
    bool okHex = false;
    const uint32_t rgb = s.startsWith(QLatin1Char('#')) && s.size() == 7 ? s.mid(1).toUInt(&okHex, 16) : 0;
    if (!j.isString() || !okHex) return Fail(key, "is not a colour (#RRGGBB)");
    v = static_cast<RgbColor>(rgb);
  }
  void Rect(const char* key, PixelRect& r) {
    const QJsonValue j = Get(key);
    if (j.isUndefined()) return;
    const QJsonArray a = j.toArray();
    if (!j.isArray() || a.size() != 4) return Fail(key, "is not four numbers");
    int32_t v[4];
    for (int i = 0; i < 4; ++i) {
      // Each element must be a finite number. It is rounded, so 10.5 gives 11, and clamped into
      // the int32 range (its minimum excluded) before the cast, so the cast cannot overflow.
      const double d = a[i].toDouble(std::nan(""));
      if (!std::isfinite(d)) return Fail(key, "is not four numbers");
      v[i] = static_cast<int32_t>(std::clamp(std::round(d), -2147483647.0, 2147483647.0));
    }
    r = PixelRect{v[0], v[1], v[2], v[3]};
  }
  void Points(const char* key, TArrayOfFixedPoint& pts) {
    const QJsonValue j = Get(key);
    if (j.isUndefined()) return;
    if (!j.isArray()) return Fail(key, "is not a list of points");
    TArrayOfFixedPoint out;
    bool clamped = false;
    // The list is parsed into out first, and pts changes only once every point is valid; a bad
    // point leaves the old points in place.
    for (const QJsonValue& p : j.toArray()) {
      const QJsonArray xy = p.toArray();
      const double x = xy.size() == 2 ? xy[0].toDouble(std::nan("")) : std::nan("");
      const double y = xy.size() == 2 ? xy[1].toDouble(std::nan("")) : std::nan("");
      if (!p.isArray() || !std::isfinite(x) || !std::isfinite(y))
        return Fail(key, "is not a list of [x, y] points");
      // Coordinates are clamped to ±32767, e.g. 40000 becomes 32767, with one warning for the
      // whole list.
      clamped |= std::abs(x) > kMaxPixel || std::abs(y) > kMaxPixel;
      out.push_back(
          MakeFixedPoint(std::clamp(x, -kMaxPixel, kMaxPixel), std::clamp(y, -kMaxPixel, kMaxPixel)));
    }
    if (clamped) Warn(key, QStringLiteral("points beyond %1 pixels are moved to it").arg(kMaxPixel));
    pts = std::move(out);
  }
  // Microseconds as a number (or, beyond a double's exact range, a text of digits), or a time
  // with its unit ("1.5s", "250ms") or a timecode ("00:01:02.500").
  void Time(const char* key, int64_t& v) {
    const QJsonValue j = Get(key);
    if (j.isUndefined()) return;
    // A text of plain digits is taken first, e.g. "1500000" as 1.5 seconds in microseconds. Any
    // other text goes to ParseTimeUs, and a number goes through Int64.
    if (j.isString()) {
      bool whole = false;
      const int64_t digits = j.toString().trimmed().toLongLong(&whole);
      if (whole) {
        v = digits;
        return;
      }
      const std::optional<int64_t> us = ParseTimeUs(j.toString(), TimeUnit::Microseconds);
      if (!us) return Fail(key, "is not a time (microseconds, \"1.5s\" or \"00:01:02.500\")");
      v = *us;
      return;
    }
    Int64(key, v);
  }
  // A mode by its name (any case, blanks or underscores for dashes) or its number.
  template <class T>
  void Mode(const char* key, T& v, const QStringList& names) {
    const QJsonValue j = Get(key);
    if (j.isUndefined()) return;
    if (j.isString()) {
      // Names are normalised the way ModeName builds them, so "Linear_Dodge" and " linear dodge "
      // both match "linear-dodge". An unknown name sets the error, listing the valid names.
      const QString name = j.toString()
                               .trimmed()
                               .toLower()
                               .replace(QLatin1Char(' '), QLatin1Char('-'))
                               .replace(QLatin1Char('_'), QLatin1Char('-'));
      const int index = int(names.indexOf(name));
      if (index < 0) {
        if (error_->isEmpty())
          *error_ = QStringLiteral("%1: \"%2\" is not one of %3.")
                        .arg(where_, QLatin1String(key), names.join(QStringLiteral(", ")));
        return;
      }
      v = static_cast<T>(index);
      return;
    }
    // A number is clamped to a valid index: 99 on a two-name list becomes 1 with a warning.
    Int(key, v, 0, names.size() - 1);
  }

  // Warns about every key of the object that no field asked for.
  void Finish() {
    // Call this after every field is read. Each Get and Known call has put its key in known_, so
    // only keys nobody asked for are warned about.
    for (auto it = o_.begin(); it != o_.end(); ++it)
      if (!known_.contains(it.key())) Warn(it.key(), QStringLiteral("unknown key, ignored"));
  }
  // Marks a key that is handled elsewhere, such as a layer's "state", which another Reader reads.
  void Known(const char* key) { known_.insert(QLatin1String(key)); }

 private:
  QJsonValue Get(const char* key) {
    known_.insert(QLatin1String(key));
    return o_.value(QLatin1String(key));
  }
  int64_t Clamped(const char* key, int64_t x, int64_t lo, int64_t hi) {
    const int64_t c = std::clamp(x, lo, hi);
    if (c != x) Warn(key, QStringLiteral("%1 is outside %2..%3; %4 is used").arg(x).arg(lo).arg(hi).arg(c));
    return c;
  }
  // A text must parse whole with toLongLong, so "12" passes while "1e3" and "1.5" fail. A number
  // is rounded, so 2.5 gives 3.
  bool Whole(const char* key, int64_t& out) {
    const QJsonValue j = Get(key);
    if (j.isUndefined()) return false;
    if (j.isString()) {
      bool okNum = false;
      out = j.toString().toLongLong(&okNum);
      if (!okNum) Fail(key, "is not a whole number");
      return okNum;
    }
    const double d = j.toDouble(std::nan(""));
    if (!j.isDouble() || !std::isfinite(d)) {
      Fail(key, "is not a whole number");
      return false;
    }
    // Just under the int64 limit of about 9.22e18, so the value stays in range when it is cast
    // after rounding.
    constexpr double kLimit = 9.2e18;
    out = static_cast<int64_t>(std::round(std::clamp(d, -kLimit, kLimit)));
    return true;
  }
  void Fail(const char* key, const char* what) {
    // Only the first failure of a load is kept; later ones are dropped.
    if (error_->isEmpty())
      *error_ = QStringLiteral("%1: \"%2\" %3.").arg(where_, QLatin1String(key), QLatin1String(what));
  }
  void Warn(const QString& key, const QString& what) {
    // Each warning starts with the JSON path, e.g. "$.layers[0].state.Opacity: ...".
    if (warnings_) warnings_->append(path_ + QLatin1Char('.') + key + QStringLiteral(": ") + what);
  }

  // Held by reference: the object must outlive the Reader.
  const QJsonObject& o_;
  QString where_, path_;
  QString* error_;
  QStringList* warnings_;
  QSet<QString> known_;
};

// ---------------------------------------------------------------- the field tables

// One field of a record: its key, how it is written and how it is read. Each record's table is
// the one list of its fields for both directions.
template <class R>
struct Field {
  const char* key;
  std::function<QJsonValue(const R&)> write;
  std::function<void(Reader&, R&)> read;
};

// Each maker captures the key, the member pointer and any range in both lambdas, so a table entry
// alone knows how to write and read its member. Ranges apply only on reading; writing outputs the
// member as it is.
template <class R, class T>
Field<R> RealField(const char* key, T R::*m, double lo, double hi) {
  return {key, [m](const R& r) { return QJsonValue(r.*m); },
          [key, m, lo, hi](Reader& rd, R& r) { rd.Real(key, r.*m, lo, hi); }};
}
template <class R, class T>
Field<R> IntField(const char* key, T R::*m, int64_t lo, int64_t hi) {
  // Widened to qint64 before becoming JSON. For the int32 ranges used here this is exact.
  return {key, [m](const R& r) { return QJsonValue(static_cast<qint64>(r.*m)); },
          [key, m, lo, hi](Reader& rd, R& r) { rd.Int(key, r.*m, lo, hi); }};
}
template <class R>
Field<R> Int64Field(const char* key, int64_t R::*m) {
  return {key, [m](const R& r) { return Int64Value(r.*m); },
          [key, m](Reader& rd, R& r) { rd.Int64(key, r.*m); }};
}
template <class R>
Field<R> TimeField(const char* key, int64_t R::*m) {
  return {key, [m](const R& r) { return Int64Value(r.*m); },
          [key, m](Reader& rd, R& r) { rd.Time(key, r.*m); }};
}
template <class R>
Field<R> FlagField(const char* key, uint8_t R::*m) {
  // Written as true/false; on reading, Flag also accepts 0 and 1.
  return {key, [m](const R& r) { return QJsonValue(r.*m != 0); },
          [key, m](Reader& rd, R& r) { rd.Flag(key, r.*m); }};
}
template <class R>
Field<R> TextField(const char* key, QString R::*m) {
  return {key, [m](const R& r) { return QJsonValue(r.*m); },
          [key, m](Reader& rd, R& r) { rd.Text(key, r.*m); }};
}
template <class R>
Field<R> ColorField(const char* key, RgbColor R::*m) {
  return {key, [m](const R& r) { return ColorValue(r.*m); },
          [key, m](Reader& rd, R& r) { rd.Color(key, r.*m); }};
}
template <class R>
Field<R> RectField(const char* key, PixelRect R::*m) {
  return {key, [m](const R& r) { return QJsonValue(RectValue(r.*m)); },
          [key, m](Reader& rd, R& r) { rd.Rect(key, r.*m); }};
}
template <class R>
Field<R> PointsField(const char* key, TArrayOfFixedPoint R::*m) {
  return {key, [m](const R& r) { return QJsonValue(PointsValue(r.*m)); },
          [key, m](Reader& rd, R& r) { rd.Points(key, r.*m); }};
}
template <class R, class T>
Field<R> ModeField(const char* key, T R::*m, const QStringList& names) {
  // names is captured by reference; the lists are function-local statics, so they outlive the
  // tables. A value outside the list is written as its number, which reading then clamps back into
  // range.
  return {key,
          [m, &names](const R& r) {
            const int i = static_cast<int>(r.*m);
            return i >= 0 && i < names.size() ? QJsonValue(names[i]) : QJsonValue(static_cast<qint64>(i));
          },
          [key, m, &names](Reader& rd, R& r) { rd.Mode(key, r.*m, names); }};
}

constexpr int64_t kI32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kI32Max = std::numeric_limits<int32_t>::max();

const std::vector<Field<TMyTEXT_LAYER>>& TextFields() {
  using R = TMyTEXT_LAYER;
  // ArcStart and ArcEnd accept 180 ± 359, that is -179..539. SelKey allows -1.
  static const std::vector<Field<R>> fields = {
      RealField("PosX", &R::PosX, -kMaxPercent, kMaxPercent),
      RealField("PosY", &R::PosY, -kMaxPercent, kMaxPercent),
      RectField("DrawRect", &R::DrawRect),
      FlagField("AutoSize", &R::AutoSize),
      RealField("FontRatio", &R::FontRatio, 0, 100),
      RealField("SpacingRatio", &R::SpacingRatio, -100, 100),
      IntField("BlockWidth", &R::BlockWidth, kI32Min, kI32Max),
      IntField("BlockHeight", &R::BlockHeight, kI32Min, kI32Max),
      IntField("LineHeight", &R::LineHeight, kI32Min, kI32Max),
      IntField("Opacity", &R::Opacity, 0, 255),
      ColorField("TextColor", &R::TextColor),
      Int64Field("Rotation", &R::Rotation),
      IntField("RotateAngle", &R::RotateAngle, 0, 360),
      ModeField("TileMode", &R::TileMode, TileModes()),
      IntField("TileGap", &R::TileGap, 0, 100),
      FlagField("Scrolling", &R::Scrolling),
      ModeField("ScrollDir", &R::ScrollDir, ScrollDirs()),
      RealField("ScrollLength", &R::ScrollLength, 1, 10000),
      RealField("ScrollSpeed", &R::ScrollSpeed, 1, 100),
      FlagField("ScrollLoop", &R::ScrollLoop),
      FlagField("FadeEnd", &R::FadeEnd),
      FlagField("FadeStart", &R::FadeStart),
      FlagField("Bold", &R::Bold),
      FlagField("Italic", &R::Italic),
      TextField("FontName", &R::FontName),
      IntField("FontSize", &R::FontSize, 1, 4000),
      IntField("LineSpacing", &R::LineSpacing, -10000, 10000),
      IntField("CharSpacing", &R::CharSpacing, -10000, 10000),
      FlagField("AlignLeft", &R::AlignLeft),
      FlagField("AlignCenter", &R::AlignCenter),
      FlagField("AlignRight", &R::AlignRight),
      IntField("ScaleW", &R::ScaleW, 1, 500),
      IntField("ScaleH", &R::ScaleH, 1, 500),
      FlagField("Shadow", &R::Shadow),
      ColorField("ShadowColor", &R::ShadowColor),
      IntField("ShadowOffset", &R::ShadowOffset, -10000, 10000),
      FlagField("Stroke", &R::Stroke),
      IntField("StrokeWidth", &R::StrokeWidth, 1, 10000),
      FlagField("StrokeFill", &R::StrokeFill),
      ColorField("StrokeColor", &R::StrokeColor),
      FlagField("ArcText", &R::ArcText),
      IntField("ArcRadiusX", &R::ArcRadiusX, 1, 10000),
      IntField("ArcRadiusY", &R::ArcRadiusY, 1, 10000),
      IntField("ArcStart", &R::ArcStart, 180 - 359, 180 + 359),
      IntField("ArcEnd", &R::ArcEnd, 180 - 359, 180 + 359),
      TimeField("KeyTime", &R::KeyTime),
      IntField("SelKey", &R::SelKey, -1, kI32Max),
  };
  return fields;
}

const std::vector<Field<TMyIMAGE_LAYER>>& PictureFields() {
  using R = TMyIMAGE_LAYER;
  // BlendMode is stored by its name from BlendModes() and TileMode by its name from TileModes().
  static const std::vector<Field<R>> fields = {
      RealField("PosX", &R::PosX, -kMaxPercent, kMaxPercent),
      RealField("PosY", &R::PosY, -kMaxPercent, kMaxPercent),
      IntField("WidthPct", &R::WidthPct, 0, 200),
      IntField("HeightPct", &R::HeightPct, 0, 200),
      RectField("DrawRect", &R::DrawRect),
      IntField("Opacity", &R::Opacity, 0, 255),
      Int64Field("Rotation", &R::Rotation),
      IntField("RotateAngle", &R::RotateAngle, 0, 360),
      ModeField("BlendMode", &R::BlendMode, BlendModes()),
      ModeField("TileMode", &R::TileMode, TileModes()),
      IntField("TileGap", &R::TileGap, 0, 100),
      FlagField("AutoSize", &R::AutoSize),
      RealField("SizeRatio", &R::SizeRatio, 0, 100),
      RealField("HeightRatio", &R::HeightRatio, 0, 100),
      IntField("DrawWidth", &R::DrawWidth, 0, kI32Max),
      IntField("DrawHeight", &R::DrawHeight, 0, kI32Max),
      TimeField("KeyTime", &R::KeyTime),
      IntField("SelKey", &R::SelKey, -1, kI32Max),
  };
  return fields;
}

const std::vector<Field<TMySign_LAYER>>& ShapeFields() {
  using R = TMySign_LAYER;
  // Keys must later hold the same number of points as this state; ReadLayer checks that after
  // reading.
  static const std::vector<Field<R>> fields = {
      RealField("PosX", &R::PosX, -kMaxPercent, kMaxPercent),
      RealField("PosY", &R::PosY, -kMaxPercent, kMaxPercent),
      IntField("Opacity", &R::Opacity, 0, 255),
      Int64Field("Rotation", &R::Rotation),
      Int64Field("AppliedRotation", &R::AppliedRotation),
      IntField("RotateAngle", &R::RotateAngle, 0, 360),
      IntField("LineWidth", &R::LineWidth, 1, 1000),
      PointsField("Points", &R::Points),
      ColorField("LineColor", &R::LineColor),
      ColorField("FillColor", &R::FillColor),
      FlagField("Arrow", &R::Arrow),
      IntField("ArrowSize", &R::ArrowSize, 1, 1000),
      FlagField("ClosePath", &R::ClosePath),
      FlagField("Fill", &R::Fill),
      TimeField("KeyTime", &R::KeyTime),
      IntField("SelKey", &R::SelKey, -1, kI32Max),
  };
  return fields;
}

// These overloads let the templates choose a record's table from its type alone.
const std::vector<Field<TMyTEXT_LAYER>>& FieldsOf(const TMyTEXT_LAYER&) {
  return TextFields();
}
const std::vector<Field<TMyIMAGE_LAYER>>& FieldsOf(const TMyIMAGE_LAYER&) {
  return PictureFields();
}
const std::vector<Field<TMySign_LAYER>>& FieldsOf(const TMySign_LAYER&) {
  return ShapeFields();
}

template <class R>
QJsonObject ToJson(const R& record) {
  QJsonObject o;
  // Every field of the table is written, so a saved state or key object always carries every key.
  for (const Field<R>& f : FieldsOf(record)) o[QLatin1String(f.key)] = f.write(record);
  return o;
}

// What the editors keep true of a text: exactly one alignment, and outlines exclude arcs.
void Normalize(Reader& r, TMyTEXT_LAYER& s, QStringList* warnings) {
  // Example: AlignCenter and AlignRight both set gives centre; all three set gives left; none set
  // gives left.
  if (s.AlignLeft + s.AlignCenter + s.AlignRight != 1) {
    const bool centre = s.AlignCenter && !s.AlignLeft;
    const bool right = s.AlignRight && !s.AlignLeft && !s.AlignCenter;
    s.AlignLeft = !centre && !right;
    s.AlignCenter = centre;
    s.AlignRight = right;
    if (warnings)
      warnings->append(r.Path() +
                       QStringLiteral(": not exactly one of AlignLeft, AlignCenter, AlignRight; %1 is used")
                           .arg(QLatin1String(s.AlignLeft ? "AlignLeft"
                                              : centre    ? "AlignCenter"
                                                          : "AlignRight")));
  }
  // When both are on, Stroke stays and ArcText is cleared.
  if (s.Stroke && s.ArcText) {
    s.ArcText = 0;
    if (warnings)
      warnings->append(r.Path() + QStringLiteral(": Stroke and ArcText exclude each other; ArcText is off"));
  }
}
void Normalize(Reader&, TMyIMAGE_LAYER&, QStringList*) {}
void Normalize(Reader&, TMySign_LAYER&, QStringList*) {}

template <class R>
void Read(Reader& r, R& record, QStringList* warnings) {
  for (const Field<R>& f : FieldsOf(record)) f.read(r, record);
  // Every field is still attempted, but after a failure Finish and Normalize are skipped.
  // Normalize therefore only sees records whose fields all read.
  if (!r.ok()) return;
  r.Finish();
  Normalize(r, record, warnings);
}

template <class Key>
QJsonArray KeysValue(const std::vector<std::unique_ptr<Key>>& keys) {
  QJsonArray a;
  for (const auto& k : keys) a.append(ToJson(*k));
  return a;
}

QString StoredPictureName(const QString& fileName, const QString& projectDir) {
  // Pictures inside the project's folder are stored relative to it: /p/img/a.png under /p becomes
  // img/a.png. Anything else keeps its name as given, including /p2/a.png, because a '/' must
  // follow the folder.
  if (fileName.isEmpty() || projectDir.isEmpty()) return fileName;
  const QString dir = QDir::cleanPath(QDir(projectDir).absolutePath());
  const QString file = QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
  if (file.startsWith(dir + QLatin1Char('/'))) return QDir(dir).relativeFilePath(file);
  return fileName;
}

// Reads the "state" object and the "keys" array of a layer into state and keys.
template <class Record>
bool ReadStateAndKeys(const QJsonObject& lo, const QString& where, const QString& path, Record& state,
                      std::vector<std::unique_ptr<Record>>& keys, QString* error, QStringList* warnings) {
  // A layer must have a state object. Keys are optional, and a missing "keys" means none.
  const QJsonValue st = lo.value(QLatin1String("state"));
  if (!st.isObject()) {
    *error = where + QStringLiteral(": the layer has no \"state\" object.");
    return false;
  }
  const QJsonObject so = st.toObject();
  Reader r(so, where, Join(path, "state"), error, warnings);
  Read(r, state, warnings);
  if (!r.ok()) return false;
  const QJsonValue kv = lo.value(QLatin1String("keys"));
  if (kv.isUndefined()) return true;
  if (!kv.isArray()) {
    *error = where + QStringLiteral(": \"keys\" is not a list.");
    return false;
  }
  const QJsonArray ka = kv.toArray();
  for (int i = 0; i < ka.size(); ++i) {
    const QString kw = where + QStringLiteral(", key %1").arg(i + 1);
    if (!ka[i].isObject()) {
      *error = kw + QStringLiteral(": not an object.");
      return false;
    }
    // A key starts as a copy of the state so that absent fields take the layer's values.
    auto key = std::make_unique<Record>(state);
    const QJsonObject ko = ka[i].toObject();
    // Each key gets its own Reader and path, e.g. "$.layers[0].keys[2]", while the error text
    // numbers keys from 1.
    Reader kr(ko, kw, Join(path, "keys") + QStringLiteral("[%1]").arg(i), error, warnings);
    Read(kr, *key, warnings);
    if (!kr.ok()) return false;
    keys.push_back(std::move(key));
  }
  return true;
}

template <class Layer>
void FinishKeys(Layer& layer) {
  layer.SortKeys();
  // The newest key is unknown once saved; the last in time stands in for it.
  layer.LastKey = layer.Keys.empty() ? nullptr : layer.Keys.back().get();
}

// index is zero-based: messages number layers from 1 ("Layer 1") while paths keep it
// ("$.layers[0]"). Returns null only after setting error.
std::unique_ptr<TLayer> ReadLayer(const QJsonObject& lo, int index, const QString& projectDir, QString* error,
                                  QStringList* warnings) {
  QStringList* unknownKeys = warnings;
  const QString where = QStringLiteral("Layer %1").arg(index + 1);
  const QString path = QStringLiteral("$.layers[%1]").arg(index);
  const QString kind = lo.value(QLatin1String("kind")).toString();
  // Visible defaults to shown when the key is absent.
  uint8_t visible = 1;
  Reader r(lo, where, path, error, unknownKeys);
  // Other code here reads these keys, so Finish must not warn about them.
  for (const char* key : {"kind", "state", "keys"}) r.Known(key);
  r.Flag("Visible", visible);
  if (!r.ok()) return nullptr;
  std::unique_ptr<TLayer> result;
  if (kind == QLatin1String("text")) {
    QStringList lines;
    const QJsonValue lv = lo.value(QLatin1String("lines"));
    r.Known("lines");
    if (!lv.isUndefined()) {
      if (!lv.isArray()) {
        *error = where + QStringLiteral(": \"lines\" is not a list of texts.");
        return nullptr;
      }
      for (const QJsonValue& l : lv.toArray()) {
        if (!l.isString()) {
          *error = where + QStringLiteral(": \"lines\" is not a list of texts.");
          return nullptr;
        }
        lines.append(l.toString());
      }
    }
    // Lines default to an empty list when "lines" is absent; any non-text entry rejects the layer.
    auto layer = std::make_unique<TTextLayer>(lines);
    if (!ReadStateAndKeys(lo, where, path, layer->State, layer->Keys, error, unknownKeys)) return nullptr;
    FinishKeys(*layer);
    layer->Visible = visible;
    result = std::move(layer);
  } else if (kind == QLatin1String("picture")) {
    QString stored;
    // KeepLoop defaults to on.
    uint8_t keepLoop = 1;
    r.Text("FileName", stored);
    r.Flag("KeepLoop", keepLoop);
    if (!r.ok()) return nullptr;
    QString fileName = stored;
    // Relative names are resolved against the project's folder, the reverse of StoredPictureName.
    // Absolute names, and any name when there is no project folder, are used as they are.
    if (!stored.isEmpty() && QFileInfo(stored).isRelative() && !projectDir.isEmpty()) {
      fileName = QDir::cleanPath(QDir(projectDir).absoluteFilePath(stored));
    }
    // The layer starts with the default picture, so a missing or unreadable file only adds a
    // warning and the load goes on.
    auto layer = std::make_unique<TImageLayer>(DefaultPicture(), fileName, DefaultPictureMask());
    if (!fileName.isEmpty() && !QFileInfo(fileName).isFile()) {
      warnings->append(
          QStringLiteral("%1: the picture \"%2\" was not found; the default picture is shown instead.")
              .arg(where, QDir::toNativeSeparators(fileName)));
    } else if (!fileName.isEmpty() && !layer->ReadFromFile()) {
      warnings->append(
          QStringLiteral("%1: the picture \"%2\" cannot be read; the default picture is shown instead.")
              .arg(where, QDir::toNativeSeparators(fileName)));
    }
    if (!ReadStateAndKeys(lo, where, path, layer->State, layer->Keys, error, unknownKeys)) return nullptr;
    FinishKeys(*layer);
    layer->KeepLoop = keepLoop;
    layer->Visible = visible;
    result = std::move(layer);
  } else if (kind == QLatin1String("shape")) {
    int32_t shapeKind = 0;
    r.Mode("ShapeKind", shapeKind, ShapeKinds());
    if (!r.ok()) return nullptr;
    auto layer = std::make_unique<TSignLayer>(shapeKind);
    if (!ReadStateAndKeys(lo, where, path, layer->State, layer->Keys, error, unknownKeys)) return nullptr;
    // A key whose point count differs from the state's fails the whole load.
    for (const auto& k : layer->Keys) {
      if (k->Points.size() != layer->State.Points.size()) {
        *error = where + QStringLiteral(": a key holds a different number of points than the shape.");
        return nullptr;
      }
    }
    FinishKeys(*layer);
    layer->Visible = visible;
    result = std::move(layer);
  } else {
    *error = where + QStringLiteral(": unknown layer kind \"%1\".").arg(kind);
    return nullptr;
  }
  // Runs last so that the layer keys asked for in each branch (lines, FileName, KeepLoop,
  // ShapeKind) count as known.
  r.Finish();
  return result;
}

}  // namespace

// Layers are written in list order, front-most first, and Append on reading keeps that order.
// Layers of any other class are left out. effects and output are copied through as given.
QJsonDocument ProjectToJson(const LayerList& list, const QJsonObject& effects, const QJsonObject& output,
                            const QString& projectDir) {
  QJsonArray layers;
  for (int i = 0; i < list.Count(); ++i) {
    const TLayer* l = list.At(i);
    QJsonObject o;
    o["kind"] = QLatin1String(KindName(l->LayerKind));
    o["Visible"] = l->Visible != 0;
    // dynamic_cast picks the concrete class; LayerKind is only used for the "kind" name.
    if (const auto* t = dynamic_cast<const TTextLayer*>(l)) {
      o["lines"] = QJsonArray::fromStringList(t->Lines);
      o["state"] = ToJson(t->State);
      o["keys"] = KeysValue(t->Keys);
    } else if (const auto* p = dynamic_cast<const TImageLayer*>(l)) {
      o["FileName"] = StoredPictureName(p->FileName, projectDir);
      o["KeepLoop"] = p->KeepLoop != 0;
      o["state"] = ToJson(p->State);
      o["keys"] = KeysValue(p->Keys);
    } else if (const auto* s = dynamic_cast<const TSignLayer*>(l)) {
      // A ShapeKind outside the names is written as its number.
      o["ShapeKind"] = s->ShapeKind >= 0 && s->ShapeKind < ShapeKinds().size()
                           ? QJsonValue(ShapeKinds()[s->ShapeKind])
                           : QJsonValue(s->ShapeKind);
      o["state"] = ToJson(s->State);
      o["keys"] = KeysValue(s->Keys);
    } else {
      continue;
    }
    layers.append(o);
  }
  QJsonObject root;
  root["format"] = QLatin1String(kFormatName);
  // ProjectFromJson reads this version and version 1.
  root["version"] = kProjectVersion;
  root["layers"] = layers;
  root["effects"] = effects;
  root["output"] = output;
  return QJsonDocument(root);
}

// Builds the project JSON without the fields that painting or key evaluation overwrite, so two
// lists that differ only there give equal documents. Picture names stay as stored because no
// project folder is passed.
QJsonDocument DesignJson(const LayerList& list, const QJsonObject& effects, const QJsonObject& output) {
  static const char* const kPainted[] = {"DrawRect",  "BlockWidth", "BlockHeight", "LineHeight",
                                         "DrawWidth", "DrawHeight", "KeyTime",     "SelKey"};
  // What EvaluateKeys sets from the keys, and the turn a shape's painting then applies to them.
  static const char* const kKeyed[] = {"PosX",     "PosY",      "Opacity", "Rotation",       "RotateAngle",
                                       "WidthPct", "HeightPct", "Points",  "AppliedRotation"};
  QJsonObject root = ProjectToJson(list, effects, output, QString()).object();
  QJsonArray layers = root.value(QLatin1String("layers")).toArray();
  // The layers as ProjectToJson wrote them (it leaves out kinds it does not know).
  std::vector<const TLayer*> written;
  for (int i = 0; i < list.Count(); ++i) {
    const TLayer* l = list.At(i);
    if (dynamic_cast<const TTextLayer*>(l) || dynamic_cast<const TImageLayer*>(l) ||
        dynamic_cast<const TSignLayer*>(l))
      written.push_back(l);
  }
  // written[i] pairs with layers[i] because both skip the same layer classes in the same order.
  for (qsizetype i = 0; i < layers.size(); ++i) {
    QJsonObject layer = layers[i].toObject();
    QJsonObject state = layer.value(QLatin1String("state")).toObject();
    for (const char* key : kPainted) state.remove(QLatin1String(key));
    // Keyed fields are dropped only when the layer has keys; without keys they are the layer's own
    // values.
    if (!layer.value(QLatin1String("keys")).toArray().isEmpty())
      for (const char* key : kKeyed) state.remove(QLatin1String(key));
    // A shape without keys whose new rotation has not been painted yet: its points as painting
    // will leave them, so that painting it does not look like a change.
    const auto* shape =
        i < static_cast<qsizetype>(written.size()) ? dynamic_cast<const TSignLayer*>(written[i]) : nullptr;
    if (shape && shape->RotationPending()) {
      state[QLatin1String("Points")] = PointsValue(shape->SettledPoints());
      state[QLatin1String("AppliedRotation")] = Int64Value(shape->State.Rotation);
    }
    layer[QLatin1String("state")] = state;
    layers[i] = layer;
  }
  root[QLatin1String("layers")] = layers;
  return QJsonDocument(root);
}

QJsonDocument ProjectToJson(const Project& project, const QString& projectDir) {
  return ProjectToJson(project.Layers, project.effects, project.output, projectDir);
}

// out and warnings change only on success. On failure out keeps its old content and only error is
// set.
bool ProjectFromJson(const QJsonDocument& doc, const QString& projectDir, Project& out, QString* error,
                     QStringList* warnings) {
  QString err;
  QStringList warn;
  if (!doc.isObject()) {
    err = QStringLiteral("The file is not a Stampwise project.");
  } else {
    const QJsonObject root = doc.object();
    const QJsonValue version = root.value(QLatin1String("version"));
    // A missing or non-numeric version counts as not a project at all.
    if (root.value(QLatin1String("format")).toString() != QLatin1String(kFormatName) || !version.isDouble()) {
      err = QStringLiteral("The file is not a Stampwise project.");
    } else if (version.toDouble() > kProjectVersion) {
      err = QStringLiteral(
                "The project was saved by a newer version of Stampwise (format %1); this version reads "
                "format %2.")
                .arg(version.toDouble())
                .arg(kProjectVersion);
    } else if (version.toDouble() != 1 && version.toDouble() != kProjectVersion) {
      err = QStringLiteral("The project has an unknown format version (%1).").arg(version.toDouble());
    }
    if (err.isEmpty()) {
      // Unknown top-level keys only produce warnings.
      for (auto it = root.begin(); it != root.end(); ++it)
        if (!QStringList{"format", "version", "layers", "effects", "output"}.contains(it.key()))
          warn << QStringLiteral("$.%1: unknown key, ignored").arg(it.key());
    }
    Project read;
    if (err.isEmpty()) {
      const QJsonValue lv = root.value(QLatin1String("layers"));
      // A missing "layers" gives a project with no layers; any other non-list fails.
      if (!lv.isUndefined() && !lv.isArray()) err = QStringLiteral("The project's \"layers\" is not a list.");
      const QJsonArray la = lv.toArray();
      // Reading stops at the first error. Layers read before it are dropped along with read.
      for (int i = 0; err.isEmpty() && i < la.size(); ++i) {
        if (!la[i].isObject()) {
          err = QStringLiteral("Layer %1: not an object.").arg(i + 1);
          break;
        }
        auto layer = ReadLayer(la[i].toObject(), i, projectDir, &err, &warn);
        // ReadLayer returns null only after setting err, which also ends the loop.
        if (layer) read.Layers.Append(std::move(layer));
      }
      for (const char* section : {"effects", "output"}) {
        const QJsonValue v = root.value(QLatin1String(section));
        // Missing sections become empty objects.
        if (err.isEmpty() && !v.isUndefined() && !v.isObject()) {
          err = QStringLiteral("The project's \"%1\" is not an object.").arg(QLatin1String(section));
        }
      }
      read.effects = root.value(QLatin1String("effects")).toObject();
      read.output = root.value(QLatin1String("output")).toObject();
    }
    if (err.isEmpty()) {
      out = std::move(read);
      if (warnings) *warnings = warn;
      return true;
    }
  }
  if (error) *error = err;
  return false;
}

bool SaveProject(const Project& project, const QString& path, QString* error) {
  return SaveProject(project.Layers, project.effects, project.output, path, error);
}

bool SaveProject(const LayerList& layers, const QJsonObject& effects, const QJsonObject& output,
                 const QString& path, QString* error) {
  // Picture names are made relative to the folder of the file being written.
  const QByteArray bytes =
      ProjectToJson(layers, effects, output, QFileInfo(path).absolutePath()).toJson(QJsonDocument::Indented);
  // QSaveFile writes to a temporary file and replaces path only on commit, so a failed save leaves
  // the old project as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    if (error)
      *error = QStringLiteral("Cannot write the project file \"%1\": %2")
                   .arg(QDir::toNativeSeparators(path), file.errorString());
    return false;
  }
  return true;
}

bool LoadProject(const QString& path, Project& out, QString* error, QStringList* warnings) {
  QFile file(path);
  const QString shown = QDir::toNativeSeparators(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error)
      *error = QStringLiteral("Cannot open the project file \"%1\": %2").arg(shown, file.errorString());
    return false;
  }
  // Checked before reading, so an oversized file is never loaded into memory; the limit is 64 MiB.
  if (file.size() > kMaxProjectBytes) {
    if (error) *error = QStringLiteral("The file \"%1\" is too large to be a Stampwise project.").arg(shown);
    return false;
  }
  QJsonParseError perr;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &perr);
  // perr.offset is the byte position of the parse error in the file.
  if (perr.error != QJsonParseError::NoError) {
    if (error) {
      *error = QStringLiteral("The project file \"%1\" is damaged (%2 at byte %3).")
                   .arg(shown, perr.errorString())
                   .arg(perr.offset);
    }
    return false;
  }
  QString err;
  // Relative picture names are resolved against the project file's folder.
  if (!ProjectFromJson(doc, QFileInfo(path).absolutePath(), out, &err, warnings)) {
    if (error) *error = QStringLiteral("Cannot read the project \"%1\": %2").arg(shown, err);
    return false;
  }
  return true;
}
