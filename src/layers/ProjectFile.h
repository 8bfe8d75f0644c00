#pragma once

#include "layers/LayerList.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// A saved watermark design: the layers in stacking order (index 0 first) plus the effect and
// output sections, which this module carries without reading them (their owners fill and read
// them). Stored as JSON ("*.stampwise"), format version 2; version 1 files ("*.swp") read the
// same way. Each record's fields are one table that drives both writing and reading (see
// docs/project-format.md). Reading is forgiving: times as microseconds, "1.5s" or "00:01:02.500";
// modes by name ("multiply", "ellipse") or number; flags as true/false or 0/1.
struct Project {
  LayerList Layers;
  QJsonObject effects;
  QJsonObject output;
};

// The newest project format this program writes and reads (it reads 1 as well).
inline constexpr int kProjectVersion = 2;
// The extension of project files; older ones end in ".swp".
inline constexpr const char* kProjectSuffix = "stampwise";

// The design as JSON. Picture file names that lie below projectDir are stored relative to it.
QJsonDocument ProjectToJson(const Project& project, const QString& projectDir);
// The same from a layer list kept elsewhere (the session's, which must not be moved while the
// preview may paint it).
QJsonDocument ProjectToJson(const LayerList& layers, const QJsonObject& effects, const QJsonObject& output,
                            const QString& projectDir);

// The design as ProjectToJson writes it, less what painting and the editors write into a layer's
// state as they go: the drawn extent (DrawRect, BlockWidth, BlockHeight, LineHeight, DrawWidth,
// DrawHeight), the editors' key cursor (KeyTime, SelKey) and, in a layer with keys, the values
// the keys give at the time last painted (with a shape's applied turn). Two designs that differ
// only there are the same design: showing or previewing one does not change it. (A shape without
// keys whose new turn was never painted turns its points in place at the first paint, which
// does show here.)
QJsonDocument DesignJson(const LayerList& layers, const QJsonObject& effects, const QJsonObject& output);

// Reads a design from JSON into out. On failure returns false with a message in *error and
// leaves out untouched. Unknown keys are ignored and values outside their ranges clamped, each
// with a text in *warnings that begins with its JSON path ("$.layers[0].state.Opacity: ...").
// A picture that cannot be found adds a text to *warnings; its layer keeps the default picture.
bool ProjectFromJson(const QJsonDocument& doc, const QString& projectDir, Project& out, QString* error,
                     QStringList* warnings);

// Writes the project file atomically (an existing file is replaced only by a complete one).
bool SaveProject(const Project& project, const QString& path, QString* error);
bool SaveProject(const LayerList& layers, const QJsonObject& effects, const QJsonObject& output,
                 const QString& path, QString* error);
// Reads a project file; the same contract as ProjectFromJson.
bool LoadProject(const QString& path, Project& out, QString* error, QStringList* warnings);
