#pragma once

// TADD_SIGN_FORM, "Shape": the shape editor window. It holds the shared editor controls and the
// shape editor's own (the four kind buttons with their style controls, the line colour and width,
// Add) and forwards every event to its presenter, the display's included. It sees every key
// first (Esc ends a drawing instead of closing the window).

#include "editors/ShapeEditorPresenter.h"

#include "app/ui/widgets/SkinnedDialog.h"

#include <functional>
#include <optional>

class ColorSwatch;
class EditorControls;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class TGlyphButton;

class TADD_SIGN_FORM : public SkinnedDialog, public ShapeEditorView {
  Q_OBJECT

 public:
  // The presenter outlives the window.
  explicit TADD_SIGN_FORM(ShapeEditorPresenter& presenter, QWidget* parent = nullptr);
  ~TADD_SIGN_FORM() override;

  ShapeEditorPresenter& Presenter() { return presenter_; }
  EditorControls* Controls() const { return controls_; }

  QRadioButton* line_radio;
  QCheckBox* line_arrow;
  QSpinBox* line_arrow_size;
  QCheckBox* line_close;
  QCheckBox* line_fill;
  ColorSwatch* line_color;
  QRadioButton* BZ_RADIO;
  QCheckBox* curve_arrow;
  QSpinBox* curve_arrow_size;
  QRadioButton* R_RADIO;
  QCheckBox* R_FILL;
  ColorSwatch* R_FILLCOLOR;
  QRadioButton* CIR_RADIO;
  QCheckBox* CIR_FILL;
  ColorSwatch* CIR_FILLCOLOR;
  ColorSwatch* DRAW_COLOR;
  QSpinBox* LINE_WIDTH;
  TGlyphButton* ADD_Sign_BUTTON;
  QLabel* Label8;
  TGlyphButton* CloseButton;
  // ColorDialog1: the colour the user confirms, starting at a colour; nothing on Cancel. Tests
  // replace it.
  std::function<std::optional<RgbColor>(RgbColor start)> ColorDialog1;

  // --- ShapeEditorView
  void ShowShapeControls(const ShapeControls& controls) override;
  void SetSignCursor(SignCursor cursor) override;
  void ConfinePointer(bool on) override;
  void FocusDisplay() override;
  void ShowDrawingHint(const QStringList& lines) override;
  std::optional<RgbColor> ChooseColor(RgbColor start) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildShapeSide();

  ShapeEditorPresenter& presenter_;
  EditorControls* controls_;
  QButtonGroup* kinds_;
  bool keyPreview_ = false;
};
