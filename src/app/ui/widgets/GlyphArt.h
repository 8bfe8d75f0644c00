#pragma once

// The pictures of the picture buttons, drawn by code: a four-frame strip (normal, under the
// mouse, pressed, disabled) of a tile, bar or round button with an icon and a caption, for any
// size and pixel ratio.

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include "app/ui/widgets/TGlyphButton.h"

class QPainter;

namespace GlyphArt {

enum class Icon {
  None,
  AddFiles,
  Remove,
  Clear,
  Play,
  Pause,
  Stop,
  Text,
  Image,
  Shape,
  Effect,
  Run,
  Folder,
  Web,
  Options,
  Ok,
  Cancel,
  Reset,
  Update,
  Camera,
  DropDown,
  Speaker,
  Mute,
  Info,
  Back,
};

enum class Kind {
  Tile,   // icon above, caption below
  Bar,    // icon left, caption right
  Round,  // a round button with the icon only
  Knob,   // a slider knob: a small rounded handle without icon
};

struct Face {
  Icon icon = Icon::None;
  QString caption;  // drawn into the picture; may be empty
  Kind kind = Kind::Tile;
  bool accented = false;  // the main action of its window: the icon in the accent colour
};

// Paints an icon into box in the given colour (a 24 x 24 design scaled to the box).
void PaintIcon(QPainter& p, Icon icon, const QRectF& box, const QColor& color);

// The four frames side by side, each `frame` logical pixels, at pixel ratio dpr.
QImage Strip(const Face& face, QSize frame, qreal dpr);

// Art for TGlyphButton::SetArt.
TGlyphButton::ArtFunction Art(const Face& face);

// A button with this art, its caption as accessible name and `hint` as its hint.
void Dress(TGlyphButton* button, const Face& face, const QString& hint = {});

}  // namespace GlyphArt
