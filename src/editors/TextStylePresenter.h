#pragma once

// TextStylePresenter: the text style dialog without its window. Every change applies to the
// text layer selected in the text editor at once and redraws the editor's display; OK keeps
// the changes, Cancel puts back what the dialog found when it opened. The control values live
// as long as the program: they show the selected text layer's style (the text editor loads
// them) or the user's latest choices, and a new text layer takes its colour, font, size, line
// spacing and stroke colour from them.
//
// One opening of the dialog is one undo step (a gesture of the layer edits); a Cancel that
// restores everything leaves none.

#include "layers/Layer.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class TextEditorPresenter;
class TTextLayer;

// The dialog's controls.
struct TextStyleControls {
  bool Bold = false;                           // checkbox16
  bool Italic = false;                         // CheckBox9
  int Align = 0;                               // 0 left, 1 centre, 2 right: SpeedButton5, 6, 7
  QString FontName = QStringLiteral("Arial");  // font_list1
  QString SizeText = QStringLiteral("18");     // fontsizeBox
  RgbColor TextColor = kColorRed;              // Shape12
  double CharSpacing = 0;                      // bsSkinSpinEdit1, 0..10000
  double LineSpacing = 10;                     // LabeledEdit1, -10000..10000
  double ScaleW = 100;                         // Scale_w, 1..500
  double ScaleH = 100;                         // Scale_h
  bool Shadow = false;                         // CheckBox14
  double ShadowOffset = 2;                     // edit2
  RgbColor ShadowColor = kColorBlack;          // Shape43
  bool Stroke = false;                         // TEXTStroke
  double StrokeWidth = 1;                      // bsSkinSpinEdit2, 1..10000
  bool StrokeFill = false;                     // CheckBox2
  RgbColor StrokeColor = kColorYellow;         // Shape1
  bool ArcText = false;                        // TEXT3D
  double ArcRadiusX = 100;                     // circle_box1
  double ArcRadiusY = 100;                     // circle_box2
  double ArcStartBox = 0;                      // circle_box3: ArcStart = 180 - value
  double ArcEndBox = 359;                      // circle_box4: ArcEnd = 180 - value
  bool operator==(const TextStyleControls&) const = default;
};

// The font size a size text gives: the text as an integer, `otherwise` when it is not one.
int FontSizeOf(const QString& sizeText, int otherwise);

class TextStyleView {
 public:
  virtual ~TextStyleView() = default;
  virtual void ShowStyleControls(const TextStyleControls& controls) = 0;
  // The colour picker; nothing when the user cancels it.
  virtual std::optional<RgbColor> ChooseColor(RgbColor current) = 0;
  virtual void CloseDialog() = 0;
};

class TextStylePresenter : public QObject {
  Q_OBJECT

 public:
  explicit TextStylePresenter(TextEditorPresenter& editor, QObject* parent = nullptr);

  void SetView(TextStyleView* view) { view_ = view; }
  const TextStyleControls& Controls() const { return controls_; }
  // Shows a text layer's style values (the text editor does this when it selects one).
  void LoadFromLayer(const TTextLayer& layer);

  void FormActivate();
  void FormClose();
  void checkbox16Click(bool down);  // Bold
  void CheckBox9Click(bool down);   // Italic
  void SpeedButton5Click();         // left
  void SpeedButton6Click();         // centre
  void SpeedButton7Click();         // right
  void SpeedButton8Click();         // (c)
  void SpeedButton1Click();         // (R)
  void SpeedButton2Click();         // TM
  void font_list1Change(const QString& fontName);
  void fontsizeBoxChange(const QString& sizeText);
  void Shape12MouseUp(bool rightButton);  // text colour
  // LineSpacing and CharSpacing from their boxes.
  void LabeledEdit1Change(double lineSpacing, double charSpacing);
  void Scale_wChange(double value);
  void Scale_hChange(double value);
  void CheckBox14Click(bool checked);  // Shadow
  void edit2Change(double offset);
  void Shape43MouseUp(bool rightButton);  // shadow colour
  void TEXTStrokeClick(bool checked);
  void bsSkinSpinEdit2Change(double width);
  void CheckBox2Click(bool checked);     // fill outlined letters
  void Shape1MouseUp(bool rightButton);  // stroke colour
  void TEXT3DClick(bool checked);
  // All four arc boxes.
  void circle_box1Change(double radiusX, double radiusY, double startBox, double endBox);
  void ADD_TEXT_BUTTONClick();  // OK
  void CancelClick();

  bool IsOpen() const { return open_; }

 private:
  enum class Refresh { Redraw, Size };
  // The live change: nothing while loading or without a text layer; otherwise the layer takes
  // the change and the display follows.
  void Apply(Refresh refresh, const std::function<void(TTextLayer&)>& change);
  void AppendSymbol(const QString& symbol);
  void Align(int which);
  void Show();
  // Writes every value of the controls into the layer.
  void WriteAll(TTextLayer& layer) const;

  TextEditorPresenter& editor_;
  TextStyleView* view_ = nullptr;
  TextStyleControls controls_;
  // Taken when the dialog opens.
  TextStyleControls snapshotControls_;
  QStringList snapshotLines_;
  double snapshotFontRatio_ = 0, snapshotSpacingRatio_ = 0;
  bool open_ = false;
};
