#pragma once

// What the preview tests share: a watermark design with one filled magenta rectangle, and a
// check that a picture carries it.

#include <QColor>
#include <QImage>
#include <QJsonDocument>
#include <QString>

#include "layers/ProjectFile.h"

// The rectangle covers (8, 8)-(120, 90) of the frame, magenta, fully opaque.
inline bool LoadMagentaRectangle(LayerList& layers, QString* error) {
  const QByteArray json = R"({"format": "Stampwise project", "version": 1, "layers": [
    {"kind": "shape", "Visible": 1, "ShapeKind": 2,
     "state": {"Points": [[8, 8], [120, 90]], "LineColor": "#FF00FF", "LineWidth": 2,
               "FillColor": "#FF00FF", "Fill": 1, "Opacity": 255}}]})";
  Project project;
  if (!ProjectFromJson(QJsonDocument::fromJson(json), QString(), project, error, nullptr)) return false;
  layers = std::move(project.Layers);
  return true;
}

// Whether the middle of the rectangle is magenta (a JPEG may shift each channel a little) and a
// spot outside it is not. `scale`: the picture's size over the frame's.
inline bool HasMagentaRectangle(const QImage& picture, double scale = 1.0, QString* why = nullptr) {
  const QColor inside = picture.pixelColor(int(60 * scale), int(50 * scale));
  const QColor outside = picture.pixelColor(int(200 * scale), int(180 * scale));
  const bool magenta = inside.red() > 225 && inside.blue() > 225 && inside.green() < 30;
  const bool other = !(outside.red() > 225 && outside.blue() > 225 && outside.green() < 30);
  if (why) *why = QStringLiteral("inside %1, outside %2").arg(inside.name(), outside.name());
  return magenta && other;
}
