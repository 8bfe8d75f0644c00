#pragma once

// The arithmetic of the picture editor and the watermark image library: the size knobs, the
// nine-position grid, fitting a picture into a thumbnail box, the library's strip geometry and
// the test of which files the library shows. Pure functions of values. "Rounded" is to the
// nearest integer, halves to even, in extended precision (as the knob constants are written).

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

// Size knobs WIDTH_JD and HEIGHT_JD: left edge 669 .. 711; 690 is 100 %.
inline constexpr int kSizeKnobFirst = 669;
inline constexpr int kSizeKnobLast = 711;
inline constexpr int kSizeKnobRest = 690;
// Percent of a size knob left: rounded((L - 669) x 100 / 21), so 669 -> 0, 690 -> 100, 711 -> 200.
int SizeFromKnob(int left);
// Knob left of a percentage: rounded(v x 0.21) + 669, kept on the track (a project may hold
// sizes the knob cannot reach).
int KnobFromSize(int percent);

// The nine-position grid, button 0..8 row by row from the top left: the position (whole
// percentages) of a picture drawn drawWidth x drawHeight in a frame. Left and top keep a margin
// of 5 %; right and bottom put the picture against the edge; the middle centres it.
// A frame without pixels gives (5, 5).
QPoint PicturePlacement(int button, QSize frame, int drawWidth, int drawHeight);

// Where a picture of pictureSize goes inside a box of boxSize, aspect ratio kept, centred
// (the chooser's thumbnail and the library's cells): the rectangle in box coordinates.
// An empty picture gives an empty rectangle.
QRect FitInBox(QSize pictureSize, QSize boxSize);

// The chooser's thumbnail (PaintBox1) and the library's cells.
inline constexpr int kThumbnailBox = 120;
inline constexpr int kLibraryCell = 66;     // a thumbnail's cell, square
inline constexpr int kLibraryPitch = 73;    // from one cell's left edge to the next
inline constexpr int kLibraryCellLeft = 9;  // the first cell's left edge
inline constexpr int kLibraryCellTop = 4;
inline constexpr int kLibraryStripHeight = 87;
inline constexpr int kLibraryViewWidth = 656;  // the scroll box
// The strip's width for n pictures: 73 n + 18.
int LibraryStripWidth(int count);
// The width of the strip's paint box: the strip's, widened to the scroll box's below 8 pictures.
int LibraryPaintBoxWidth(int count);
// The cell a press at x falls in: x div 73 (a press just left of a cell selects the one before).
int LibraryCellAt(int x);
// Left edge of cell i.
inline int LibraryCellX(int i) {
  return kLibraryCellLeft + kLibraryPitch * i;
}

// The open-picture dialog's filter of the library: 21 description and pattern pairs joined by "|".
QString LibraryFilterText();
// The extensions (lower case, with their dot) the patterns of a filter text name: each pattern is
// an asterisk and an extension ending at the next ";", "|" or the end of the text (or at the
// parenthesis that closes a description's list).
QStringList FilterExtensions(const QString& filterText);
// Whether the library shows a file of this name: its extension, in lower case, is one of the
// filter's (whole extensions: ".jp" does not match ".jpg").
bool IsAcceptedPicture(const QString& fileName, const QString& filterText = LibraryFilterText());
// The same filter as a file dialog's name filters ("Description (*.a *.b)"), upper-case patterns
// included (file systems here tell case apart).
QStringList LibraryDialogFilters();

// The name the library gives a picture the user adds to the user category: n in decimal with a
// leading "0" when it has one digit, then the chosen file's extension as written (with its dot;
// empty when it has none). exists(name) tells whether the folder holds that name already; n
// counts up from `first` until a free name is found.
QString NextUserPictureName(int first, const QString& extension,
                            const std::function<bool(const QString&)>& exists);
