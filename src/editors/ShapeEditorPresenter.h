#pragma once

// ShapeEditorPresenter: the shape watermark editor without its window. Adds to the shared
// machinery the shape kinds with their style controls (line colour and width, arrow, closing,
// fill and fill colour), the Add button, and the display's own protocol: drawing a new shape
// point by point (the pointer kept inside the display meanwhile), the key that ends a drawing,
// hit-testing, and moving a whole shape or one of its points. Keys of the points' movement are
// the shared time line's.
//
// Every change that lasts goes through the undo history: a new shape is one step (made when Add
// is pressed and holding the shape as drawn; a drawing with too few points withdraws it), a drag
// of a shape or a point one step, each style edit one step.

#include "editors/EditorPresenter.h"
#include "editors/ShapeEditorMath.h"

#include <QStringList>

#include <optional>

class TSignLayer;

// The pointer over the display, which also tells a press what it means.
enum class SignCursor {
  Default,  // a press picks a shape
  Cross,    // a shape is being drawn: the left button places a point, the right one finishes
  SizeAll,  // over a pickable shape: a press starts moving the selected shape
  Hand,     // near a point of the selected shape: a press grabs the point
};

// The shape editor's own controls.
struct ShapeControls {
  int Kind = 0;                           // line_radio, BZ_RADIO, R_RADIO, CIR_RADIO: 0..3
  bool LineArrow = false;                 // line_arrow
  int LineArrowSize = 8;                  // line_arrow_size
  bool LineClose = false;                 // line_close
  bool LineFill = false;                  // line_fill
  RgbColor LineFillColor = kColorYellow;  // line_color
  bool CurveArrow = false;                // curve_arrow
  int CurveArrowSize = 8;                 // curve_arrow_size
  bool RFill = false;                     // R_FILL
  RgbColor RFillColor = kColorYellow;     // R_FILLCOLOR
  bool CirFill = false;                   // CIR_FILL
  RgbColor CirFillColor = kColorYellow;   // CIR_FILLCOLOR
  RgbColor DrawColor = kColorRed;         // DRAW_COLOR
  int LineWidth = 2;                      // LINE_WIDTH
  ShapeStyleEnables Enabled = StyleEnablesOf(0);
  bool operator==(const ShapeControls&) const = default;
};

// What only the shape editor's window shows; the shared controls are its EditorView.
class ShapeEditorView {
 public:
  virtual ~ShapeEditorView() = default;
  virtual void ShowShapeControls(const ShapeControls& controls) = 0;
  virtual void SetSignCursor(SignCursor cursor) = 0;
  // Keeps the pointer inside the display (while a shape is drawn) or lets it go.
  virtual void ConfinePointer(bool on) = 0;
  virtual void FocusDisplay() = 0;
  // Writes the lines over the display, without background, until the next frame is shown.
  virtual void ShowDrawingHint(const QStringList& lines) = 0;
  // ColorDialog1, started at `start`: the colour the user confirmed, or nothing.
  virtual std::optional<RgbColor> ChooseColor(RgbColor start) = 0;
};

class ShapeEditorPresenter : public EditorPresenter {
  Q_OBJECT

 public:
  ShapeEditorPresenter(EditorState& state, LayerEdits& edits, TFFDecoder& decoder, QObject* parent = nullptr);

  void SetShapeView(ShapeEditorView* view) { shapeView_ = view; }
  const ShapeControls& Shape() const { return shape_; }
  SignCursor Pointer() const { return pointer_; }
  // A shape is being drawn and at least one point has been placed.
  bool RubberBand() const { return rubberBand_; }
  // The drawing hint has been shown (once per program run).
  bool HintShown() const { return hintShown_; }
  bool PointerConfined() const { return confined_; }
  // The shape being drawn (between Add and its end), or null.
  TSignLayer* Drawing() const;
  // The shape layer being edited, or null.
  TSignLayer* EditedShape() const;
  // The lines of the drawing hint.
  static QStringList HintLines();

  // --- the kinds (each acts only when its own button became checked)
  void line_radioClick(bool checked);
  void BZ_RADIOClick(bool checked);
  void R_RADIOClick(bool checked);
  void CIR_RADIOClick(bool checked);
  // --- style
  void line_arrowClick(bool checked);
  void line_closeClick(bool checked);
  void line_fillClick(bool checked);
  void line_arrow_sizeChange(int size);
  void curve_arrowClick(bool checked);
  void curve_arrow_sizeChange(int size);
  void R_FILLClick(bool checked);
  void CIR_FILLClick(bool checked);
  void LINE_WIDTHChange(int width);
  // Colour swatches: a release of any button but the right one opens the colour dialog.
  void DRAW_COLORMouseUp(bool rightButton);
  void line_colorMouseUp(bool rightButton);
  // Bound to R_FILLCOLOR (ellipse false) and CIR_FILLCOLOR (ellipse true).
  void R_FILLCOLORMouseUp(bool ellipse, bool rightButton);
  // The hidden position boxes (both bound here): PosX, PosY of the selected shape, not its key.
  void sign_xChange(double x, double y);

  void ADD_Sign_BUTTONClick();
  // The display, in frame pixels (rounded to whole pixels here).
  void SIGN_DISPLAYMouseDown(QPointF frame, bool rightButton);
  void SIGN_DISPLAYMouseMove(QPointF frame, bool shift);
  void SIGN_DISPLAYMouseUp();
  // The window's key preview: Esc (27) while a shape is drawn finishes it (a right press on the
  // display at once, its release 100 ms later). True when the key belonged to a drawing (also Esc
  // before the first point, which does nothing else), so the window must not act on it.
  bool FormKeyPress(int key);

  // A drawing still open is finished (as by a right click) and every handle hidden.
  void FormClose() override;
  // Keys are added between drawings only.
  void ADD_KEYClick() override;

 protected:
  void LoadLayerIntoControls(TLayer& layer) override;
  void LoadKeyIntoControls(TLayer& layer, int key) override;
  void LayerRowsDrawn() override;
  void RestOwnControls() override;

 private:
  void ShowShape();
  void SetPointer(SignCursor cursor);
  void Confine(bool on);
  // Enables the controls of a kind (the kind buttons' table) and remembers the kind.
  void ChooseKind(int kind);
  // The arrow and closing of a polyline exclude each other; their neighbours follow.
  void ApplyLineExclusion();
  void PlacePoint(int x, int y);
  void FinishDrawing();
  void Discard(TSignLayer* layer);
  void Hover(int x, int y);
  void Drag(int x, int y, bool shift);
  QPoint LockedMove(int x, int y, int dx, int dy, bool shift);
  bool ShapePickable(int index) const;
  void HideAllHandles();
  void MaybeShowHint();
  // The common pattern of the style handlers: nothing while loading or without a shape layer;
  // otherwise the change through the history, then a redraw.
  void StyleChange(EditTag tag, const QString& label, const std::function<void(TSignLayer&)>& change);
  // A swatch's colour dialog; the chosen colour or nothing.
  std::optional<RgbColor> AskColor(bool rightButton);

  ShapeEditorView* shapeView_ = nullptr;
  ShapeControls shape_;
  SignCursor pointer_ = SignCursor::Default;
  bool rubberBand_ = false;  // RubberBand
  bool hintShown_ = false;   // HintShown
  bool confined_ = false;
  const TLayer* drawing_ = nullptr;     // the layer Add made, while it is drawn
  QPoint lastPointer_;                  // the pointer at the latest display event, frame pixels
  QPoint axisStart_;                    // AxisStart
  bool axisLockStarted_ = false;        // AxisLockStarted
  bool gestureOpen_ = false;            // a press on the display opened an undo gesture
  bool addingKey_ = false;              // ADD_KEY loads only the keyed values
  bool escPressPending_ = false;        // Esc's right press is posted, its release not yet
  RgbColor dialogColor_ = kColorBlack;  // what ColorDialog1 returned last (it starts there)
};
