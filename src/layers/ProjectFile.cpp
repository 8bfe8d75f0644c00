#include "layers/ProjectFile.h"

#include "layers/ImageLayer.h"
#include "layers/SignLayer.h"
#include "layers/TextLayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr const char* kFormatName = "Stampwise project";
// A project is a few kilobytes; anything far larger is not one of ours.
constexpr qint64 kMaxProjectBytes = 64 * 1024 * 1024;
// Largest whole number a JSON number carries exactly; larger int64 values travel as strings.
constexpr int64_t kMaxExactJson = int64_t{1} << 53;
// Shape coordinates stay inside what 16.16 fixed point holds.
constexpr double kMaxPixel = 32767.0;
// Percent positions far outside the frame are pointless and only risk overflow later.
constexpr double kMaxPercent = 100000.0;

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

// ---------------------------------------------------------------- writing

QJsonValue Int64Value(int64_t v) {
  if (v >= -kMaxExactJson && v <= kMaxExactJson) return QJsonValue(static_cast<double>(v));
  return QJsonValue(QString::number(v));
}

QJsonValue ColorValue(TColor c) {
  if (c < 0) return QJsonValue(QStringLiteral("none"));
  return QJsonValue(QStringLiteral("#%1").arg(static_cast<uint32_t>(c) & 0xFFFFFFu, 6, 16, QLatin1Char('0')));
}

QJsonArray RectValue(const TDrawRect& r) {
  return QJsonArray{r.Left, r.Top, r.Right, r.Bottom};
}

QJsonArray PointsValue(const TArrayOfFixedPoint& pts) {
  QJsonArray a;
  for (const auto& p : pts) a.append(QJsonArray{FromFixed(p.X), FromFixed(p.Y)});
  return a;
}

QJsonObject ToJson(const TMyTEXT_LAYER& s) {
  QJsonObject o;
  o["PosX"] = s.PosX;
  o["PosY"] = s.PosY;
  o["DrawRect"] = RectValue(s.DrawRect);
  o["AutoSize"] = s.AutoSize;
  o["FontRatio"] = s.FontRatio;
  o["SpacingRatio"] = s.SpacingRatio;
  o["BlockWidth"] = s.BlockWidth;
  o["BlockHeight"] = s.BlockHeight;
  o["LineHeight"] = s.LineHeight;
  o["Opacity"] = s.Opacity;
  o["TextColor"] = ColorValue(s.TextColor);
  o["Rotation"] = Int64Value(s.Rotation);
  o["RotateAngle"] = s.RotateAngle;
  o["TileMode"] = s.TileMode;
  o["TileGap"] = s.TileGap;
  o["Scrolling"] = s.Scrolling;
  o["ScrollDir"] = s.ScrollDir;
  o["ScrollLength"] = s.ScrollLength;
  o["ScrollSpeed"] = s.ScrollSpeed;
  o["ScrollLoop"] = s.ScrollLoop;
  o["FadeEnd"] = s.FadeEnd;
  o["FadeStart"] = s.FadeStart;
  o["Bold"] = s.Bold;
  o["Italic"] = s.Italic;
  o["FontName"] = s.FontName;
  o["FontSize"] = s.FontSize;
  o["LineSpacing"] = s.LineSpacing;
  o["CharSpacing"] = s.CharSpacing;
  o["AlignLeft"] = s.AlignLeft;
  o["AlignCenter"] = s.AlignCenter;
  o["AlignRight"] = s.AlignRight;
  o["ScaleW"] = s.ScaleW;
  o["ScaleH"] = s.ScaleH;
  o["Shadow"] = s.Shadow;
  o["ShadowColor"] = ColorValue(s.ShadowColor);
  o["ShadowOffset"] = s.ShadowOffset;
  o["Stroke"] = s.Stroke;
  o["StrokeWidth"] = s.StrokeWidth;
  o["StrokeFill"] = s.StrokeFill;
  o["StrokeColor"] = ColorValue(s.StrokeColor);
  o["ArcText"] = s.ArcText;
  o["ArcRadiusX"] = s.ArcRadiusX;
  o["ArcRadiusY"] = s.ArcRadiusY;
  o["ArcStart"] = s.ArcStart;
  o["ArcEnd"] = s.ArcEnd;
  o["KeyTime"] = Int64Value(s.KeyTime);
  o["SelKey"] = s.SelKey;
  return o;
}

QJsonObject ToJson(const TMyIMAGE_LAYER& s) {
  QJsonObject o;
  o["PosX"] = s.PosX;
  o["PosY"] = s.PosY;
  o["WidthPct"] = s.WidthPct;
  o["HeightPct"] = s.HeightPct;
  o["DrawRect"] = RectValue(s.DrawRect);
  o["Opacity"] = s.Opacity;
  o["Rotation"] = Int64Value(s.Rotation);
  o["RotateAngle"] = s.RotateAngle;
  o["BlendMode"] = s.BlendMode;
  o["TileMode"] = s.TileMode;
  o["TileGap"] = s.TileGap;
  o["AutoSize"] = s.AutoSize;
  o["SizeRatio"] = s.SizeRatio;
  o["HeightRatio"] = s.HeightRatio;
  o["DrawWidth"] = s.DrawWidth;
  o["DrawHeight"] = s.DrawHeight;
  o["KeyTime"] = Int64Value(s.KeyTime);
  o["SelKey"] = s.SelKey;
  return o;
}

QJsonObject ToJson(const TMySign_LAYER& s) {
  QJsonObject o;
  o["PosX"] = s.PosX;
  o["PosY"] = s.PosY;
  o["Opacity"] = s.Opacity;
  o["Rotation"] = Int64Value(s.Rotation);
  o["AppliedRotation"] = Int64Value(s.AppliedRotation);
  o["RotateAngle"] = s.RotateAngle;
  o["LineWidth"] = s.LineWidth;
  o["Points"] = PointsValue(s.Points);
  o["LineColor"] = ColorValue(s.LineColor);
  o["FillColor"] = ColorValue(s.FillColor);
  o["Arrow"] = s.Arrow;
  o["ArrowSize"] = s.ArrowSize;
  o["ClosePath"] = s.ClosePath;
  o["Fill"] = s.Fill;
  o["KeyTime"] = Int64Value(s.KeyTime);
  o["SelKey"] = s.SelKey;
  return o;
}

template <class Key>
QJsonArray KeysValue(const std::vector<std::unique_ptr<Key>>& keys) {
  QJsonArray a;
  for (const auto& k : keys) a.append(ToJson(*k));
  return a;
}

QString StoredPictureName(const QString& fileName, const QString& projectDir) {
  if (fileName.isEmpty() || projectDir.isEmpty()) return fileName;
  const QString dir = QDir::cleanPath(QDir(projectDir).absolutePath());
  const QString file = QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
  if (file.startsWith(dir + QLatin1Char('/'))) return QDir(dir).relativeFilePath(file);
  return fileName;
}

// ---------------------------------------------------------------- reading

// Reads one object's fields, collecting the first type error. Missing keys keep the value.
class TReader {
 public:
  TReader(const QJsonObject& o, QString where, QString* error)
      : o_(o), where_(std::move(where)), error_(error) {}

  bool ok() const { return error_->isEmpty(); }

  template <class T>
  void Int(const char* key, T& v, int64_t lo, int64_t hi) {
    int64_t x = 0;
    if (Whole(key, x)) v = static_cast<T>(std::clamp(x, lo, hi));
  }
  void Int64(const char* key, int64_t& v) {
    int64_t x = 0;
    if (Whole(key, x)) v = x;
  }
  void Flag(const char* key, uint8_t& v) { Int(key, v, 0, 1); }
  void Real(const char* key, double& v, double lo, double hi) {
    const QJsonValue j = o_.value(QLatin1String(key));
    if (j.isUndefined()) return;
    if (!j.isDouble() || !std::isfinite(j.toDouble())) return Fail(key, "is not a number");
    v = std::clamp(j.toDouble(), lo, hi);
  }
  void Text(const char* key, QString& v) {
    const QJsonValue j = o_.value(QLatin1String(key));
    if (j.isUndefined()) return;
    if (!j.isString()) return Fail(key, "is not a text");
    v = j.toString();
  }
  void Color(const char* key, TColor& v) {
    const QJsonValue j = o_.value(QLatin1String(key));
    if (j.isUndefined()) return;
    const QString s = j.toString();
    if (s == QLatin1String("none")) {
      v = -1;
      return;
    }
    bool okHex = false;
    const uint32_t rgb = s.startsWith(QLatin1Char('#')) && s.size() == 7 ? s.mid(1).toUInt(&okHex, 16) : 0;
    if (!j.isString() || !okHex) return Fail(key, "is not a colour (#RRGGBB)");
    v = static_cast<TColor>(rgb);
  }
  void Rect(const char* key, TDrawRect& r) {
    const QJsonValue j = o_.value(QLatin1String(key));
    if (j.isUndefined()) return;
    const QJsonArray a = j.toArray();
    if (!j.isArray() || a.size() != 4) return Fail(key, "is not four numbers");
    int32_t v[4];
    for (int i = 0; i < 4; ++i) {
      const double d = a[i].toDouble(std::nan(""));
      if (!std::isfinite(d)) return Fail(key, "is not four numbers");
      v[i] = static_cast<int32_t>(std::clamp(std::round(d), -2147483647.0, 2147483647.0));
    }
    r = TDrawRect{v[0], v[1], v[2], v[3]};
  }
  void Points(const char* key, TArrayOfFixedPoint& pts) {
    const QJsonValue j = o_.value(QLatin1String(key));
    if (j.isUndefined()) return;
    if (!j.isArray()) return Fail(key, "is not a list of points");
    TArrayOfFixedPoint out;
    for (const QJsonValue& p : j.toArray()) {
      const QJsonArray xy = p.toArray();
      const double x = xy.size() == 2 ? xy[0].toDouble(std::nan("")) : std::nan("");
      const double y = xy.size() == 2 ? xy[1].toDouble(std::nan("")) : std::nan("");
      if (!p.isArray() || !std::isfinite(x) || !std::isfinite(y))
        return Fail(key, "is not a list of [x, y] points");
      out.push_back(
          MakeFixedPoint(std::clamp(x, -kMaxPixel, kMaxPixel), std::clamp(y, -kMaxPixel, kMaxPixel)));
    }
    pts = std::move(out);
  }

 private:
  bool Whole(const char* key, int64_t& out) {
    const QJsonValue j = o_.value(QLatin1String(key));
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
    constexpr double kLimit = 9.2e18;
    out = static_cast<int64_t>(std::round(std::clamp(d, -kLimit, kLimit)));
    return true;
  }
  void Fail(const char* key, const char* what) {
    if (error_->isEmpty())
      *error_ = QStringLiteral("%1: \"%2\" %3.").arg(where_, QLatin1String(key), QLatin1String(what));
  }

  const QJsonObject& o_;
  QString where_;
  QString* error_;
};

constexpr int64_t kI32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kI32Max = std::numeric_limits<int32_t>::max();

void Read(TReader& r, TMyTEXT_LAYER& s) {
  r.Real("PosX", s.PosX, -kMaxPercent, kMaxPercent);
  r.Real("PosY", s.PosY, -kMaxPercent, kMaxPercent);
  r.Rect("DrawRect", s.DrawRect);
  r.Flag("AutoSize", s.AutoSize);
  r.Real("FontRatio", s.FontRatio, 0, 100);
  r.Real("SpacingRatio", s.SpacingRatio, -100, 100);
  r.Int("BlockWidth", s.BlockWidth, kI32Min, kI32Max);
  r.Int("BlockHeight", s.BlockHeight, kI32Min, kI32Max);
  r.Int("LineHeight", s.LineHeight, kI32Min, kI32Max);
  r.Int("Opacity", s.Opacity, 0, 255);
  r.Color("TextColor", s.TextColor);
  r.Int64("Rotation", s.Rotation);
  r.Int("RotateAngle", s.RotateAngle, 0, 360);
  r.Int("TileMode", s.TileMode, 0, 1);
  r.Int("TileGap", s.TileGap, 0, 100);
  r.Flag("Scrolling", s.Scrolling);
  r.Int("ScrollDir", s.ScrollDir, 0, 1);
  r.Real("ScrollLength", s.ScrollLength, 1, 10000);
  r.Real("ScrollSpeed", s.ScrollSpeed, 1, 100);
  r.Flag("ScrollLoop", s.ScrollLoop);
  r.Flag("FadeEnd", s.FadeEnd);
  r.Flag("FadeStart", s.FadeStart);
  r.Flag("Bold", s.Bold);
  r.Flag("Italic", s.Italic);
  r.Text("FontName", s.FontName);
  r.Int("FontSize", s.FontSize, 1, 4000);
  r.Int("LineSpacing", s.LineSpacing, -10000, 10000);
  r.Int("CharSpacing", s.CharSpacing, -10000, 10000);
  r.Flag("AlignLeft", s.AlignLeft);
  r.Flag("AlignCenter", s.AlignCenter);
  r.Flag("AlignRight", s.AlignRight);
  r.Int("ScaleW", s.ScaleW, 1, 500);
  r.Int("ScaleH", s.ScaleH, 1, 500);
  r.Flag("Shadow", s.Shadow);
  r.Color("ShadowColor", s.ShadowColor);
  r.Int("ShadowOffset", s.ShadowOffset, -10000, 10000);
  r.Flag("Stroke", s.Stroke);
  r.Int("StrokeWidth", s.StrokeWidth, 1, 10000);
  r.Flag("StrokeFill", s.StrokeFill);
  r.Color("StrokeColor", s.StrokeColor);
  r.Flag("ArcText", s.ArcText);
  r.Int("ArcRadiusX", s.ArcRadiusX, 1, 10000);
  r.Int("ArcRadiusY", s.ArcRadiusY, 1, 10000);
  r.Int("ArcStart", s.ArcStart, 180 - 359, 180 + 359);
  r.Int("ArcEnd", s.ArcEnd, 180 - 359, 180 + 359);
  r.Int64("KeyTime", s.KeyTime);
  r.Int("SelKey", s.SelKey, -1, kI32Max);
  // Exactly one alignment, and outlines exclude arcs, as the style dialog keeps them.
  if (s.AlignLeft + s.AlignCenter + s.AlignRight != 1) {
    const bool centre = s.AlignCenter && !s.AlignLeft;
    const bool right = s.AlignRight && !s.AlignLeft && !s.AlignCenter;
    s.AlignLeft = !centre && !right;
    s.AlignCenter = centre;
    s.AlignRight = right;
  }
  if (s.Stroke && s.ArcText) s.ArcText = 0;
}

void Read(TReader& r, TMyIMAGE_LAYER& s) {
  r.Real("PosX", s.PosX, -kMaxPercent, kMaxPercent);
  r.Real("PosY", s.PosY, -kMaxPercent, kMaxPercent);
  r.Int("WidthPct", s.WidthPct, 0, 200);
  r.Int("HeightPct", s.HeightPct, 0, 200);
  r.Rect("DrawRect", s.DrawRect);
  r.Int("Opacity", s.Opacity, 0, 255);
  r.Int64("Rotation", s.Rotation);
  r.Int("RotateAngle", s.RotateAngle, 0, 360);
  r.Int("BlendMode", s.BlendMode, 0, 8);
  r.Int("TileMode", s.TileMode, 0, 1);
  r.Int("TileGap", s.TileGap, 0, 100);
  r.Flag("AutoSize", s.AutoSize);
  r.Real("SizeRatio", s.SizeRatio, 0, 100);
  r.Real("HeightRatio", s.HeightRatio, 0, 100);
  r.Int("DrawWidth", s.DrawWidth, 0, kI32Max);
  r.Int("DrawHeight", s.DrawHeight, 0, kI32Max);
  r.Int64("KeyTime", s.KeyTime);
  r.Int("SelKey", s.SelKey, -1, kI32Max);
}

void Read(TReader& r, TMySign_LAYER& s) {
  r.Real("PosX", s.PosX, -kMaxPercent, kMaxPercent);
  r.Real("PosY", s.PosY, -kMaxPercent, kMaxPercent);
  r.Int("Opacity", s.Opacity, 0, 255);
  r.Int64("Rotation", s.Rotation);
  r.Int64("AppliedRotation", s.AppliedRotation);
  r.Int("RotateAngle", s.RotateAngle, 0, 360);
  r.Int("LineWidth", s.LineWidth, 1, 1000);
  r.Points("Points", s.Points);
  r.Color("LineColor", s.LineColor);
  r.Color("FillColor", s.FillColor);
  r.Flag("Arrow", s.Arrow);
  r.Int("ArrowSize", s.ArrowSize, 1, 1000);
  r.Flag("ClosePath", s.ClosePath);
  r.Flag("Fill", s.Fill);
  r.Int64("KeyTime", s.KeyTime);
  r.Int("SelKey", s.SelKey, -1, kI32Max);
}

// Reads the "state" object and the "keys" array of a layer into state and keys.
template <class Record>
bool ReadStateAndKeys(const QJsonObject& lo, const QString& where, Record& state,
                      std::vector<std::unique_ptr<Record>>& keys, QString* error) {
  const QJsonValue st = lo.value(QLatin1String("state"));
  if (!st.isObject()) {
    *error = where + QStringLiteral(": the layer has no \"state\" object.");
    return false;
  }
  TReader r(st.toObject(), where, error);
  Read(r, state);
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
    TReader kr(ka[i].toObject(), kw, error);
    Read(kr, *key);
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

std::unique_ptr<TLayer> ReadLayer(const QJsonObject& lo, int index, const QString& projectDir, QString* error,
                                  QStringList* warnings) {
  const QString where = QStringLiteral("Layer %1").arg(index + 1);
  const QString kind = lo.value(QLatin1String("kind")).toString();
  uint8_t visible = 1;
  {
    TReader r(lo, where, error);
    r.Flag("Visible", visible);
    if (!r.ok()) return nullptr;
  }
  if (kind == QLatin1String("text")) {
    QStringList lines;
    const QJsonValue lv = lo.value(QLatin1String("lines"));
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
    auto layer = std::make_unique<TTextLayer>(lines);
    if (!ReadStateAndKeys(lo, where, layer->State, layer->Keys, error)) return nullptr;
    FinishKeys(*layer);
    layer->Visible = visible;
    return layer;
  }
  if (kind == QLatin1String("picture")) {
    QString stored;
    uint8_t keepLoop = 1;
    TReader r(lo, where, error);
    r.Text("FileName", stored);
    r.Flag("KeepLoop", keepLoop);
    if (!r.ok()) return nullptr;
    QString fileName = stored;
    if (!stored.isEmpty() && QFileInfo(stored).isRelative() && !projectDir.isEmpty()) {
      fileName = QDir::cleanPath(QDir(projectDir).absoluteFilePath(stored));
    }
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
    if (!ReadStateAndKeys(lo, where, layer->State, layer->Keys, error)) return nullptr;
    FinishKeys(*layer);
    layer->KeepLoop = keepLoop;
    layer->Visible = visible;
    return layer;
  }
  if (kind == QLatin1String("shape")) {
    int32_t shapeKind = 0;
    {
      TReader r(lo, where, error);
      r.Int("ShapeKind", shapeKind, 0, 3);
      if (!r.ok()) return nullptr;
    }
    auto layer = std::make_unique<TSignLayer>(shapeKind);
    if (!ReadStateAndKeys(lo, where, layer->State, layer->Keys, error)) return nullptr;
    for (const auto& k : layer->Keys) {
      if (k->Points.size() != layer->State.Points.size()) {
        *error = where + QStringLiteral(": a key holds a different number of points than the shape.");
        return nullptr;
      }
    }
    FinishKeys(*layer);
    layer->Visible = visible;
    return layer;
  }
  *error = where + QStringLiteral(": unknown layer kind \"%1\".").arg(kind);
  return nullptr;
}

}  // namespace

QJsonDocument ProjectToJson(const TLayerList& list, const QJsonObject& effects, const QJsonObject& output,
                            const QString& projectDir) {
  QJsonArray layers;
  for (int i = 0; i < list.Count(); ++i) {
    const TLayer* l = list.At(i);
    QJsonObject o;
    o["kind"] = QLatin1String(KindName(l->LayerKind));
    o["Visible"] = l->Visible;
    if (const auto* t = dynamic_cast<const TTextLayer*>(l)) {
      o["lines"] = QJsonArray::fromStringList(t->Lines);
      o["state"] = ToJson(t->State);
      o["keys"] = KeysValue(t->Keys);
    } else if (const auto* p = dynamic_cast<const TImageLayer*>(l)) {
      o["FileName"] = StoredPictureName(p->FileName, projectDir);
      o["KeepLoop"] = p->KeepLoop;
      o["state"] = ToJson(p->State);
      o["keys"] = KeysValue(p->Keys);
    } else if (const auto* s = dynamic_cast<const TSignLayer*>(l)) {
      o["ShapeKind"] = s->ShapeKind;
      o["state"] = ToJson(s->State);
      o["keys"] = KeysValue(s->Keys);
    } else {
      continue;
    }
    layers.append(o);
  }
  QJsonObject root;
  root["format"] = QLatin1String(kFormatName);
  root["version"] = kProjectVersion;
  root["layers"] = layers;
  root["effects"] = effects;
  root["output"] = output;
  return QJsonDocument(root);
}

QJsonDocument ProjectToJson(const TProject& project, const QString& projectDir) {
  return ProjectToJson(project.Layers, project.effects, project.output, projectDir);
}

bool ProjectFromJson(const QJsonDocument& doc, const QString& projectDir, TProject& out, QString* error,
                     QStringList* warnings) {
  QString err;
  QStringList warn;
  if (!doc.isObject()) {
    err = QStringLiteral("The file is not a Stampwise project.");
  } else {
    const QJsonObject root = doc.object();
    const QJsonValue version = root.value(QLatin1String("version"));
    if (root.value(QLatin1String("format")).toString() != QLatin1String(kFormatName) || !version.isDouble()) {
      err = QStringLiteral("The file is not a Stampwise project.");
    } else if (version.toDouble() > kProjectVersion) {
      err = QStringLiteral(
                "The project was saved by a newer version of Stampwise (format %1); this version reads "
                "format %2.")
                .arg(version.toDouble())
                .arg(kProjectVersion);
    } else if (version.toDouble() != kProjectVersion) {
      err = QStringLiteral("The project has an unknown format version (%1).").arg(version.toDouble());
    }
    TProject read;
    if (err.isEmpty()) {
      const QJsonValue lv = root.value(QLatin1String("layers"));
      if (!lv.isUndefined() && !lv.isArray()) err = QStringLiteral("The project's \"layers\" is not a list.");
      const QJsonArray la = lv.toArray();
      for (int i = 0; err.isEmpty() && i < la.size(); ++i) {
        if (!la[i].isObject()) {
          err = QStringLiteral("Layer %1: not an object.").arg(i + 1);
          break;
        }
        auto layer = ReadLayer(la[i].toObject(), i, projectDir, &err, &warn);
        if (layer) read.Layers.Append(std::move(layer));
      }
      for (const char* section : {"effects", "output"}) {
        const QJsonValue v = root.value(QLatin1String(section));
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

bool SaveProject(const TProject& project, const QString& path, QString* error) {
  return SaveProject(project.Layers, project.effects, project.output, path, error);
}

bool SaveProject(const TLayerList& layers, const QJsonObject& effects, const QJsonObject& output,
                 const QString& path, QString* error) {
  const QByteArray bytes =
      ProjectToJson(layers, effects, output, QFileInfo(path).absolutePath()).toJson(QJsonDocument::Indented);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    if (error)
      *error = QStringLiteral("Cannot write the project file \"%1\": %2")
                   .arg(QDir::toNativeSeparators(path), file.errorString());
    return false;
  }
  return true;
}

bool LoadProject(const QString& path, TProject& out, QString* error, QStringList* warnings) {
  QFile file(path);
  const QString shown = QDir::toNativeSeparators(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error)
      *error = QStringLiteral("Cannot open the project file \"%1\": %2").arg(shown, file.errorString());
    return false;
  }
  if (file.size() > kMaxProjectBytes) {
    if (error) *error = QStringLiteral("The file \"%1\" is too large to be a Stampwise project.").arg(shown);
    return false;
  }
  QJsonParseError perr;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &perr);
  if (perr.error != QJsonParseError::NoError) {
    if (error) {
      *error = QStringLiteral("The project file \"%1\" is damaged (%2 at byte %3).")
                   .arg(shown, perr.errorString())
                   .arg(perr.offset);
    }
    return false;
  }
  QString err;
  if (!ProjectFromJson(doc, QFileInfo(path).absolutePath(), out, &err, warnings)) {
    if (error) *error = QStringLiteral("Cannot read the project \"%1\": %2").arg(shown, err);
    return false;
  }
  return true;
}
