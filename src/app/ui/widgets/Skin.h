#pragma once

// The program's look: one palette, a style sheet for the standard controls and the pictures that
// stand behind the windows, all drawn by code (nothing is loaded from image files). Every picture
// is drawn for a logical size at a device pixel ratio, so it stays crisp at 200 %.

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

class QApplication;
class QPainter;

namespace Skin {

// Colours shared by the painted controls.
QColor WindowColor();  // the dark ground
QColor PanelColor();   // raised panels
QColor EdgeColor();    // panel borders
QColor TextColor();    // text on the dark ground
QColor DimTextColor();
QColor AccentColor();  // highlights, links, focus
QColor LinkColor();    // links in dialogs (green, as the About window wants them)

// Fusion (with check and radio boxes of our own) with our palette and style sheet, for the whole
// application.
void Apply(QApplication& app);

// A window's background: a dark gradient with a faint diagonal grain. `bandHeight` > 0 draws a
// lighter header band of that height with an accent line under it.
QImage WindowBackground(QSize size, qreal dpr, int bandHeight = 0);
// Paints the same into a painter (for widgets that paint their own background).
void PaintWindowBackground(QPainter& p, const QRectF& rect, int bandHeight = 0);

// The program's mark: a round seal with a stamp and a ripple, in `rect` (kept square, centred).
void PaintMark(QPainter& p, const QRectF& rect);
// The mark followed by the word "Stampwise" in `rect`, left aligned, scaled to its height.
void PaintLogo(QPainter& p, const QRectF& rect);

}  // namespace Skin
