#pragma once

// The watermark picture collection that the build draws into the program folder's Example/: one
// folder per supplied category of the image library, still pictures as PNG with alpha and
// animations as GIF. The user's own category is not part of it (it lives where the program may
// write, see ProgramPaths::UserExampleDir).

#include "GifWriter.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct CollectionPicture {
  QString category;               // folder under Example/
  QString fileName;               // with its extension: .png for a still picture, .gif for an animation
  std::function<QImage()> still;  // set for a still picture
  std::function<std::vector<GifFrame>()> frames;  // set for an animation
  bool Animated() const { return bool(frames); }
};

// The supplied categories in the order of the library's buttons.
QStringList CollectionCategories();

// Every picture of the collection, category by category.
std::vector<CollectionPicture> CollectionCatalogue();

// Draws every picture into root/<category>/ (creating the folders) and removes any other file
// from those category folders, so the folders hold exactly the collection. Other folders under
// root (the user's) are not touched. Empty on success, else one line per failure.
QString WriteCollection(const QString& root);

// The parts of the catalogue, one per group of categories.
void AddProtection(std::vector<CollectionPicture>& out);
void AddBusiness(std::vector<CollectionPicture>& out);
void AddMotifs(std::vector<CollectionPicture>& out);  // Love, Festival, Icon, Feature, Digital, Cute, Life
void AddAnimations(std::vector<CollectionPicture>& out);
