#pragma once

// Draws the editors' time line: the ruler of the visible part, the margins, the play-head with
// its grip and the key markers. QtGui only, so the benchmarks and tests draw it into an image
// the same way the widget draws it on screen.

#include "editors/EditorView.h"

#include <QPainter>
#include <QRect>

// Paints the part `clip` of a time line `height` pixels high, scrolled to `scrollPos`, in time
// line coordinates. The ruler is drawn for the visible units only (one unit before the view
// and enough after it), so the cost does not grow with the video's length.
void PaintTimeLine(QPainter& painter, const TimeLinePicture& picture, int scrollPos, int height,
                   const QRect& clip);
