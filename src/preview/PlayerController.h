#pragma once

// TFFPlayer's one adapter: the only code of the program that assigns the player's OnFileOpen,
// OnPosition, OnState and OnVideoHook. The player delivers the first three on the main thread;
// the controller re-emits them as signals, so the main window, its sliders and the editors can
// all listen. On the player's video thread it paints the layer list and the effects into every
// frame before it is shown. It also carries the preview's rules for play, pause and stop.
//
// Main thread only (the video hook excepted). The layer list is painted without a lock: stop the
// player (StopAndWait) before an editor, the effect dialog or a batch run changes what it paints.

#include <QObject>

#include <cstdint>

#include "media/FFPlayer.h"

class LayerList;
class VideoSink;
struct TList_item;

// Paints every visible layer (final, at the frame's time) and then the effects, unless an
// ApplyEffects call is already under way elsewhere: that frame is shown without the effects.
void PaintPreviewFrame(LayerList& layers, QImage& frame, int64_t timeUs);

class PlayerController : public QObject {
  Q_OBJECT

 public:
  // The player and the layers must outlive the controller; layers may be null (nothing painted).
  PlayerController(TFFPlayer& player, LayerList* layers, QObject* parent = nullptr);
  // Stops the player (waiting) and detaches its events.
  ~PlayerController() override;

  TFFPlayer& Player() { return player_; }

  // The play button: the same entry, still open, resumes; any other entry stops what plays
  // (waiting), opens the entry into sink with the picture fitted to the window and the entry's
  // own aspect ratio. Then the volume and the hook depth are set. False (player's LastError)
  // when the file cannot be played; nothing happens without an entry.
  bool Play(const TList_item* entry, VideoSink* sink);
  void Pause() { player_.Pause(); }
  void Resume() { player_.Resume(); }
  // The stop button and everything that stops the preview (adding files, another selection,
  // removal, a run): returns at once; psStop follows.
  void Stop() { player_.Stop(false); }
  // Before an editor, the effect dialog or a run opens: returns once no frame is being painted.
  void StopAndWait() { player_.Stop(true); }
  bool Seek(int64_t timeUs) { return player_.Seek(timeUs); }

  // The volume slider's value, 0 (silent) to 240; applied now and at every Play.
  void SetVolume(int volume);
  int Volume() const { return volume_; }
  void SetMute(bool mute) { player_.SetMute(mute); }

  // The open file's duration from its fileOpened signal; 0 before one and after psStop.
  int64_t DurationUs() const { return durationUs_; }

 signals:
  void fileOpened(qint64 durationUs);
  void positionChanged(qint64 timeUs);
  void stateChanged(TPlayState state);

 private:
  TFFPlayer& player_;
  LayerList* layers_;
  int volume_ = 240;
  int64_t durationUs_ = 0;
};
