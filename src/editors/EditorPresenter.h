#pragma once

// EditorPresenter: what the three watermark editors share, without a window. It owns the
// editing logic of the time line (ruler, play-head, keys and the key buttons), the seek slider,
// preview playback, the frame redraw and activation, and of the layer panel, the frame display
// (picking and dragging), the position boxes and the opacity and rotation sliders. A window
// forwards its events to the handlers below (named after the design's controls) and shows
// what the presenter tells its EditorView.
//
// Every change to a layer, a key or the layer order goes through LayerEdits, so it can be
// undone. Main thread only; the decoder is the session's and is driven only from here while
// the editor is open.

#include "editors/EditorState.h"
#include "editors/EditorView.h"
#include "editors/LayerAccess.h"
#include "editors/LayerEdits.h"
#include "editors/LayerRowsModel.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QTimer>

#include <functional>

class TFFDecoder;

class EditorPresenter : public QObject {
  Q_OBJECT

 public:
  // kind: the layers this editor edits. state, edits and decoder outlive the presenter.
  EditorPresenter(EditorKind kind, EditorState& state, LayerEdits& edits, TFFDecoder& decoder,
                  QObject* parent = nullptr);
  ~EditorPresenter() override;

  void SetView(EditorView* view) { view_ = view; }
  // The input the editor opens at activation (the file list's selected entry).
  void SetInput(const QString& fileName, int64_t durationUs);

  EditorKind Kind() const { return kind_; }
  EditorState& State() { return state_; }
  const EditorState& State() const { return state_; }
  LayerEdits& Edits() { return edits_; }
  LayerList& Layers() const { return edits_.Layers(); }
  LayerRowsModel* RowsModel() { return &rows_; }
  // The layer at SelLayer when it is of this editor's kind, else null.
  TLayer* EditedLayer() const;
  const KeyedControls& Controls() const { return controls_; }
  const TimeLinePicture& TimeLine() const { return timeLine_; }
  TimeLineCursor Cursor() const { return cursor_; }
  bool DisplayCursorMove() const { return displayMove_; }
  bool FreezeOthers() const { return freeze_; }
  bool Playing() const { return playTimer_.isActive(); }
  // The window is open on an input (activation succeeded and it has not closed since).
  bool IsOpen() const { return open_; }
  int PlayIntervalMs() const { return playTimer_.interval(); }
  int SeekKnob() const { return seekKnob_; }
  // The frame as decoded, without layers.
  const QImage& DecodedFrame() const { return decoded_; }
  // Where the editor stands now (for the undo history).
  EditPlace Place() const;
  // Drawing time of the current editing time, us.
  int64_t DrawTimeUs() const;

  // --- activation, redraw, playback, seek slider
  void FormActivate();
  virtual void FormClose();
  void RedrawDisplay();
  void Play_ButtonClick();
  void Pause_ButtonClick();
  void Stop_ButtonClick();
  // Index into "30 fps/s", "25 fps/s", "24 fps/s", "15 fps/s", "8 fps/s", "4 fps/s".
  void speed_boxChange(int index);
  void PLAY_TimerTimer();
  void Timer1Timer();
  void Timer2Timer();
  // Screen coordinates of the pointer.
  void JD_ButtonMouseDown(QPoint screen);
  void JD_ButtonMouseMove(QPoint screen);
  void JD_ButtonMouseUp();

  // --- time line and keys
  void TimeLinePaint();
  // Time line coordinates.
  void TimeLineMouseDown(int x, int y, bool shift);
  void TimeLineMouseMove(int x, int y);
  void TimeLineMouseUp();
  virtual void ADD_KEYClick();
  void DEL_KEYClick();
  void NEXT_KEYClick();
  void PRV_KEYClick();
  void Min_BUTTONClick();
  void SEC_buttonClick();

  // --- layer panel
  // The user made row the current one (mouse or keys).
  void layer_listSelect(int row);
  // A press in the panel at x (panel coordinates) on row, yInRow pixels below the row's top.
  void layer_listMouseDown(int row, int x, int yInRow);
  void SpeedButton2Click();  // Delete
  void SpeedButton3Click();  // Move up
  void SpeedButton4Click();  // Move down
  void lock_1Click();        // Freeze others on
  void lock_2Click();        // Freeze others off

  // --- frame display (points in frame pixels)
  void TEXT_DISPLAYMouseDown(QPointF frame);
  void TEXT_DISPLAYMouseMove(QPointF frame, bool shift);
  void TEXT_DISPLAYMouseUp();

  // --- value controls
  void text_xChange(double x, double y);
  void Opacity_JDMouseDown(QPoint screen);
  void Opacity_JDMouseMove(QPoint screen);
  void Opacity_JDMouseUp();
  void Rotate_JDMouseDown(QPoint screen);
  void Rotate_JDMouseMove(QPoint screen);
  void Rotate_JDMouseUp();
  void ROTATE_XChange(int turns);

  // --- undo
  void Undo();
  void Redo();

  // Selects row (the panel follows) and, for a layer of this kind, loads it into the controls.
  void SelectRow(int row);

 protected:
  // Fills the controls from the layer's state; editors add their own controls.
  virtual void LoadLayerIntoControls(TLayer& layer);
  // Fills the keyed controls from key `key` of the layer (the state block for -1).
  virtual void LoadKeyIntoControls(TLayer& layer, int key);
  // Activation puts the editor's own value sliders at their rest places (LoadingControls is set).
  virtual void RestOwnControls() {}
  // The panel's rows are drawn anew (a row was selected): before the selected row's layer is
  // loaded into the controls.
  virtual void LayerRowsDrawn() {}
  // Applies a change to a layer through the undo history.
  void Edit(TLayer* layer, EditTag tag, const QString& label, const std::function<void(TLayer&)>& change);
  // Writes keyed values into the edited layer's state and, when the play-head stands on a key,
  // into that key too.
  void EditKeyed(KeyedField field, const KeyedValues& values, EditTag tag, const QString& label);
  // The position boxes show x and y (without writing them back).
  void ShowPositionBoxes(double x, double y);
  EditorView* View() const { return view_; }
  int FrameWidth() const { return state_.FrameBitmap.width(); }
  int FrameHeight() const { return state_.FrameBitmap.height(); }

 private:
  void SeekAndShow();
  // Seeks and decodes, stepping back from the end when nothing decodes there. False when no
  // frame at all could be decoded.
  bool SeekAndDecode(int64_t targetUs);
  // Takes the decoder's frame as the current decoded frame.
  void TakeDecodedFrame();
  void ScrollToPlayhead();
  void SetPlayheadFromPosition(int64_t positionUs);
  void SetPlayheadFromX(int x);
  void ShowSeekKnob(int left);
  void StopTimer(bool showPlay);
  bool Pickable(int index) const;
  int LayerAt(QPointF frame) const;
  void ShowControls();
  void OnRestored(TLayer* layer, const EditPlace& place);
  int TimeLineWidth() const;
  std::vector<int> MarkerPixels(const TLayer& layer) const;
  // Key identity for drags: the key object being moved.
  int DraggedKeyIndex() const;

  EditorKind kind_;
  EditorState& state_;
  LayerEdits& edits_;
  TFFDecoder& decoder_;
  EditorView* view_ = nullptr;
  LayerRowsModel rows_;
  QString fileName_;
  int64_t inputDurationUs_ = 0;

  QTimer playTimer_;  // PLAY_Timer
  QTimer timer1_;     // restores the Play button after Stop
  QTimer timer2_;     // reports an open failure

  QImage decoded_;  // the decoded frame; every redraw starts from a copy of it
  TimeLinePicture timeLine_;
  TimeLineCursor cursor_ = TimeLineCursor::Default;
  KeyedControls controls_;
  int seekKnob_ = kSeekKnobRest;
  bool freeze_ = false;
  bool displayMove_ = false;
  QPoint axisStart_;
  bool axisLockStarted_ = false;
  const void* draggedKey_ = nullptr;  // the key record a time line drag moves
  bool restoring_ = false;
  bool open_ = false;  // between a successful activation and FormClose
};
