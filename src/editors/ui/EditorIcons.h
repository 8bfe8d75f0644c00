#pragma once

// The pictures of the editors' buttons, drawn by our own code at whatever size and pixel ratio
// they are shown (crisp at 200 %).

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;
class TGlyphButton;
class QWidget;

enum class EditorIconKind {
  Play,
  Pause,
  Stop,
  AddKey,
  DeleteKey,
  PreviousKey,
  NextKey,
  Minutes,
  Seconds,
  DeleteLayer,
  MoveUp,
  MoveDown,
  Unlocked,  // lock_1: "Freeze others" off
  Locked,    // lock_2: on
  Place,     // a placement button
  PlaceCentre,
  Font,
  Undo,
  Redo,
  Knob,
};

QIcon EditorIcon(EditorIconKind kind);

// Paints the icon into box in the given colour (a 24 x 24 design scaled to the box).
void PaintEditorIcon(QPainter& p, EditorIconKind kind, const QRectF& box, const QColor& ink);

// A picture button (TGlyphButton, the program's four-frame button) with the icon drawn for
// each frame, a hint and an accessible name (the hint), and the given object name (the
// control's name in the design).
TGlyphButton* MakeEditorButton(EditorIconKind kind, const QString& hint, const QString& objectName,
                               QWidget* parent, QSize size = QSize(26, 26));

// Shows the Pause button while playing and the Play button otherwise, hiding the one that goes
// first: the row never holds both, or a window sized by its layout would widen to make room for
// them and stay wider.
void ShowPlayOrPause(QWidget* play, QWidget* pause, bool playing);

// The nine placement buttons in a 3 x 3 grid, row by row from the top left, named namePrefix + 1
// ... namePrefix + 9, with hints that name their places. buttons receives them.
class QGridLayout;
QGridLayout* MakePlacementGrid(QWidget* parent, const QString& namePrefix, TGlyphButton* (&buttons)[9]);
