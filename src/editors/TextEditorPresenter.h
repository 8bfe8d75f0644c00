#pragma once

// TextEditorPresenter: the text watermark editor without its window. Adds to the shared
// machinery the text box, the Add button, the tile controls, the nine placement buttons, the
// scrolling controls, automatic size and the style dialog (whose presenter it owns, since the
// dialog edits the layer selected here and keeps its values between openings).

#include "editors/EditorPresenter.h"
#include "editors/TextStylePresenter.h"

#include <QStringList>

class TTextLayer;

// The text editor's own controls.
struct TextControls {
  QStringList Lines{QStringLiteral("NEW TEXT WATERMARK")};  // Memo1
  int TileMode = 0;                                         // TITLE_box: 0 "General", 1 "Tile"
  int TileKnob = kTileKnobFirst;                            // TITLE_JD
  QString TileLabel = QStringLiteral("0");                  // Label9
  bool Scrolling = false;                                   // CheckBox14
  double ScrollLength = 200;                                // bsSkinSpinEdit1
  int ScrollDir = 0;                                        // SCROLL_HVBox: 0 "Horizontal", 1 "Vertical"
  double ScrollSpeed = 50;                                  // bsSkinSpinEdit2
  bool ScrollLoop = false;                                  // CheckBox3
  bool FadeEnd = false;                                     // checkbox1
  bool FadeStart = false;                                   // checkbox2
  bool AutoSize = false;                                    // AutoSizeCheck
  bool operator==(const TextControls&) const = default;
};

// What only the text editor's window shows; the shared controls are its EditorView.
class TextEditorView {
 public:
  virtual ~TextEditorView() = default;
  virtual void ShowTextControls(const TextControls& controls) = 0;
  // The once-per-installation notice about scrolling text (a modal message).
  virtual void ShowScrollNotice() = 0;
  // Shows the style dialog modally and returns when it is closed.
  virtual void OpenStyleDialog() = 0;
};

class TextEditorPresenter : public EditorPresenter {
  Q_OBJECT

 public:
  // settingsPath: the Setup.ini that remembers the scrolling notice (empty: the program's own).
  TextEditorPresenter(EditorState& state, LayerEdits& edits, TFFDecoder& decoder,
                      const QString& settingsPath = {}, QObject* parent = nullptr);

  void SetTextView(TextEditorView* view) { textView_ = view; }
  TextStylePresenter& Style() { return style_; }
  const TextControls& Text() const { return text_; }
  // The text layer being edited, or null.
  TTextLayer* EditedText() const;

  void ADD_TEXT_BUTTONClick();
  // The text box now holds lines (an empty box holds none).
  void Memo1Change(const QStringList& lines);
  void Font_ButtonClick();
  void TITLE_boxChange(int index);
  void TITLE_JDMouseDown(QPoint screen);
  void TITLE_JDMouseMove(QPoint screen);
  void TITLE_JDMouseUp();
  // Placement button 0..8, row by row from the top left.
  void PlacementClick(int button);
  void CheckBox14Click(bool checked);  // Enable Scrolling
  void bsSkinSpinEdit1Change(double length);
  void SCROLL_HVBoxChange(int index);
  void bsSkinSpinEdit2Change(double speed);
  void CheckBox3Click(bool checked);  // loop
  void CheckBox1Click(bool checked);  // fade at the end
  void CheckBox2Click(bool checked);  // fade at the start
  void AutoSizeCheckClick(bool checked);

  // Used by the style dialog: a change applied to the edited text layer, and the text box
  // shown with new lines (as when the user typed them).
  void EditText(const QString& label, const std::function<void(TTextLayer&)>& change);
  void SetMemoLines(const QStringList& lines);

 protected:
  void LoadLayerIntoControls(TLayer& layer) override;

 private:
  // The common pattern of the value handlers: nothing while loading or without a text layer;
  // otherwise the change, then a redraw.
  void ValueChange(EditTag tag, const QString& label, const std::function<void(TTextLayer&)>& change);
  void ShowText();

  TextEditorView* textView_ = nullptr;
  TextStylePresenter style_;
  TextControls text_;
  QString settingsPath_;
};
