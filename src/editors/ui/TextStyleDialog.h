#pragma once

// TTEXT_setup_Form, "Font": the text style dialog. Every control reports to the style presenter,
// which changes the text editor's selected layer at once; OK keeps the changes, Cancel (also
// Esc and the window's close box) puts back what the dialog found when it opened.

#include "editors/TextStylePresenter.h"
#include "editors/ui/ColorSwatch.h"

#include "app/ui/widgets/SkinnedDialog.h"

#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class TGlyphButton;
class QToolButton;

class TextStyleDialog : public SkinnedDialog, public TextStyleView {
  Q_OBJECT

 public:
  TextStyleDialog(TextStylePresenter& presenter, QWidget* parent = nullptr);
  ~TextStyleDialog() override;

  QToolButton* checkbox16;  // Bold
  QToolButton* CheckBox9;   // Italic
  QToolButton* SpeedButton5;
  QToolButton* SpeedButton6;
  QToolButton* SpeedButton7;
  TGlyphButton* SpeedButton8;
  TGlyphButton* SpeedButton1;
  TGlyphButton* SpeedButton2;
  QComboBox* font_list1;
  QComboBox* fontsizeBox;
  ColorSwatch* Shape12;
  QDoubleSpinBox* bsSkinSpinEdit1;
  QDoubleSpinBox* LabeledEdit1;
  QDoubleSpinBox* Scale_w;
  QDoubleSpinBox* Scale_h;
  QCheckBox* CheckBox14;
  QDoubleSpinBox* edit2;
  ColorSwatch* Shape43;
  QCheckBox* TEXTStroke;
  QDoubleSpinBox* bsSkinSpinEdit2;
  QCheckBox* CheckBox2;
  ColorSwatch* Shape1;
  QCheckBox* TEXT3D;
  QDoubleSpinBox* circle_box1;
  QDoubleSpinBox* circle_box2;
  QDoubleSpinBox* circle_box3;
  QDoubleSpinBox* circle_box4;
  TGlyphButton* ADD_TEXT_BUTTON;  // OK
  TGlyphButton* CancelButton;

  // --- TextStyleView
  void ShowStyleControls(const TextStyleControls& controls) override;
  std::optional<RgbColor> ChooseColor(RgbColor current) override;
  void CloseDialog() override;

  // The colour picker the dialog uses; tests replace it.
  std::function<std::optional<RgbColor>(RgbColor)> ColorPicker;

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TextStylePresenter& presenter_;
  bool closing_ = false;
};
