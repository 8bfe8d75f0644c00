#pragma once

// The preview part of the main window: Display (the picture), the play, pause and stop buttons,
// the position slider (JD_Button on JD_WIDTH), the volume slider (AUDIO_JD on AUDIO_WIDTH) with
// the sound and mute buttons, and the snapshot button with its menu. The main window hosts the
// panel in its preview area; the panel holds wiring only, PreviewPresenter decides.

#include <QWidget>

#include <memory>
#include <optional>

#include "app/core/SettingsStore.h"
#include "preview/PreviewPresenter.h"

class QAction;
class QMenu;
class FileList;
class TForm15;
class TGlyphButton;
class VideoDisplay;

class PreviewPanel : public QWidget, private PreviewView {
  Q_OBJECT
 public:
  // The player's adapter and the list must outlive the panel. The panel listens to the adapter's
  // signals and gives the player its Display to draw into (the adapter's video hook paints the
  // layers and the effects into every frame); the player is stopped before the panel goes.
  PreviewPanel(PlayerController& player, const FileList& files, SettingsStore settings = {},
               QWidget* parent = nullptr);
  ~PreviewPanel() override;

  PreviewPresenter& Presenter() { return *presenter_; }
  // The main window's list-driven state of the player buttons and the picture.
  void ApplyMainState(const MainState& state);

  // Handlers, named after their controls.
  void Play_ButtonClick() { presenter_->Play_ButtonClick(); }
  void Pause_ButtonClick() { presenter_->Pause_ButtonClick(); }
  void Stop_ButtonClick() { presenter_->Stop_ButtonClick(); }
  void snap_buttonClick();
  void snot_buttonClick();

  // Where a design x (PreviewMath) is drawn inside the panel, for the two knobs.
  static int PositionX(int designLeft);
  static int VolumeX(int designLeft);

  // The controls, for the main window's wiring and the tests.
  VideoDisplay* Display = nullptr;
  TGlyphButton* Play_Button = nullptr;
  TGlyphButton* Pause_Button = nullptr;
  TGlyphButton* Stop_Button = nullptr;
  TGlyphButton* JD_Button = nullptr;
  QWidget* JD_WIDTH = nullptr;
  TGlyphButton* AUDIO_JD = nullptr;
  QWidget* AUDIO_WIDTH = nullptr;
  TGlyphButton* SOUND_button = nullptr;
  TGlyphButton* Mute_button = nullptr;
  TGlyphButton* snap_button = nullptr;
  TGlyphButton* snot_button = nullptr;
  QMenu* snap_menu = nullptr;
  QAction* JPEG1 = nullptr;
  QAction* BMP1 = nullptr;
  QAction* SelectOutputFolder1 = nullptr;
  QAction* OpenOutputFolder1 = nullptr;
  TForm15* Form15 = nullptr;

 signals:
  // A snapshot was written (its file).
  void snapshotSaved(const QString& file);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  // PreviewView
  void ShowControls(const PreviewControls& c) override;
  void ShowSnapFormat(bool jpeg) override;
  void ShowSnapTip() override;
  void ShowTips(const QString& text) override;
  QString ChooseFolder(const QString& start) override;
  void OpenFolder(const QString& folder) override;

  void connectPlayer();

  PlayerController& player_;
  std::unique_ptr<PreviewPresenter> presenter_;
  std::optional<MainState> lastMain_;  // the list-driven state applied last
};
