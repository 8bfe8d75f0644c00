#pragma once

// The controls every editor window has, wired to its presenter: the frame display, the time
// line in its scroll box, the seek slider with the position and duration labels, the playback
// buttons and speed box, the scale switch, the key buttons, the layer panel, the position
// boxes, the opacity and rotation knobs with their labels and the turns box, and Undo/Redo
// (buttons and Ctrl+Z, Ctrl+Shift+Z). This object is the presenter's EditorView; a window
// places the widgets it exposes and adds its own.

#include "editors/EditorPresenter.h"

#include <QObject>

class FrameDisplay;
class LayerPanel;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QBoxLayout;
class QLayout;
class QLabel;
class QScrollArea;
class QSpinBox;
class TGlyphButton;
class QWidget;
class TimeLineWidget;
class ValueSlider;

class EditorControls : public QObject, public EditorView {
  Q_OBJECT

 public:
  // window: the editor window the widgets belong to. displayName: TEXT_DISPLAY, IMAGE_DISPLAY
  // or SIGN_DISPLAY.
  EditorControls(EditorPresenter& presenter, QWidget* window, const QString& displayName);

  EditorPresenter& Presenter() { return presenter_; }
  // The two rows under the display every editor window shows: the seek slider with the position
  // and duration, playback and speed; the scale switch, the key buttons and Undo/Redo.
  QWidget* BuildTimeRows(QWidget* parent);
  // Lays the editor window out: the display, the editor's own side and what stands right of it
  // (the layer panel, or a layout holding it) in a row, the time rows and the time line under them,
  // the Shift hint and the Close button (which closes the window) at the bottom. Returns the button.
  TGlyphButton* LayOutWindow(QWidget* side, QWidget* right);
  TGlyphButton* LayOutWindow(QWidget* side, QLayout* right);
  // The keyed values with their captions: the position boxes, the opacity and rotation knobs with
  // their numbers, the turns box.
  QGridLayout* BuildKeyedValues(QWidget* parent);

  // --- the widgets, for the window's layout
  FrameDisplay* Display;
  TimeLineWidget* TimeLine;
  QScrollArea* ScrollBox1;
  ValueSlider* JD_Button;
  QLabel* Label10;  // position
  QLabel* Label13;  // "/"
  QLabel* Label12;  // duration
  TGlyphButton* Play_Button;
  TGlyphButton* Pause_Button;
  TGlyphButton* Stop_Button;
  QComboBox* speed_box;
  QLabel* SpeedLabel;
  TGlyphButton* Min_BUTTON;
  TGlyphButton* SEC_button;
  QLabel* MinLabel;
  QLabel* SecLabel;
  TGlyphButton* ADD_KEY;
  TGlyphButton* DEL_KEY;
  TGlyphButton* PRV_KEY;
  TGlyphButton* NEXT_KEY;
  QLabel* Label19;  // the Shift hint
  LayerPanel* Panel;
  QDoubleSpinBox* PosX;  // text_x / IMAGE_x
  QDoubleSpinBox* PosY;  // text_y / IMAGE_y
  ValueSlider* Opacity_JD;
  QLabel* Label5;
  ValueSlider* Rotate_JD;
  QLabel* Label6;
  QSpinBox* ROTATE_X;
  TGlyphButton* UndoButton;
  TGlyphButton* RedoButton;

  // --- EditorView
  void ShowFrame(const QImage& frame) override;
  void ShowTimeLine(const TimeLinePicture& picture) override;
  int TimeLineScroll() const override;
  int TimeLineViewWidth() const override;
  void SetTimeLineScroll(int position) override;
  void SetTimeLineCursor(TimeLineCursor cursor) override;
  void SetKeyButtons(const KeyButtons& buttons) override;
  void SetPlaying(bool playing) override;
  void SetSeekKnob(int left) override;
  void SetPositionText(const QString& text) override;
  void SetDurationText(const QString& text) override;
  void SetScale(TimeScale scale) override;
  void ShowLayerPanel(bool shown) override;
  void SelectLayerRow(int row) override;
  void FocusLayerPanel() override;
  void SetFreezeOthers(bool on) override;
  void SetDisplayCursor(bool move) override;
  void ShowKeyedControls(const KeyedControls& controls) override;
  void ShowOpenError() override;
  void CloseWindow() override;

 private:
  void UpdateUndoButtons();
  TGlyphButton* LayOutWindow(QLayout* top);

  EditorPresenter& presenter_;
  QWidget* window_;
};
