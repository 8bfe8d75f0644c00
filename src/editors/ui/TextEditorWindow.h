#pragma once

// TADD_TEXT_Form, "Text Watermark": the text editor window. It holds the shared editor controls
// and the text editor's own (text box, Add, style button, tile, placement, scrolling, automatic
// size) and forwards every event to its presenter. The style dialog is created with it.

#include "editors/TextEditorPresenter.h"

#include "app/ui/widgets/SkinnedDialog.h"

class EditorControls;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;
class TGlyphButton;
class TextStyleDialog;
class ValueSlider;

class TextEditorWindow : public SkinnedDialog, public TextEditorView {
  Q_OBJECT

 public:
  // The presenter outlives the window.
  explicit TextEditorWindow(TextEditorPresenter& presenter, QWidget* parent = nullptr);
  ~TextEditorWindow() override;

  TextEditorPresenter& Presenter() { return presenter_; }
  EditorControls* Controls() const { return controls_; }
  TextStyleDialog* StyleDialog() const { return style_; }

  QPlainTextEdit* Memo1;
  TGlyphButton* ADD_TEXT_BUTTON;
  QLabel* Label8;
  TGlyphButton* Font_Button;
  QComboBox* TITLE_box;
  ValueSlider* TITLE_JD;
  QLabel* Label9;
  TGlyphButton* Placement[9];
  QCheckBox* CheckBox14;
  QSpinBox* bsSkinSpinEdit1;
  QComboBox* SCROLL_HVBox;
  QSpinBox* bsSkinSpinEdit2;
  QCheckBox* CheckBox3;
  QCheckBox* checkbox1;
  QCheckBox* checkbox2;
  QCheckBox* AutoSizeCheck;
  TGlyphButton* CloseButton;

  // --- TextEditorView
  void ShowTextControls(const TextControls& controls) override;
  void ShowScrollNotice() override;
  void OpenStyleDialog() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildTextSide();
  void Memo1Changed();

  TextEditorPresenter& presenter_;
  EditorControls* controls_;
  TextStyleDialog* style_;
};
