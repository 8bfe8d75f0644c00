#pragma once

// AppSession: the program's working set in one place. It owns the file list, the layer list, the
// output choices, the three engines with their adapters and the batch run, and it is the way to
// the effect settings (which stay process-wide, where ApplyEffects reads them). The main window
// and stampwise-cli prepare and start a run through this one object; its output names are tested
// by the one name-taken test (OutputNames), and each task creates its file exclusively when it
// starts.
//
// Main thread only. Windows hold wiring; what a button does to the lists, the design or a run is a
// call here. Engine events reach any number of listeners as the signals of Encoder() and Player().

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "batch/BatchRun.h"
#include "batch/EncoderController.h"
#include "batch/RunSource.h"
#include "editors/EditorState.h"
#include "editors/LayerEdits.h"
#include "effects/EffectSettings.h"
#include "filelist/FileList.h"
#include "layers/LayerList.h"
#include "media/FFDecoder.h"
#include "media/FFEncoder.h"
#include "media/FFPlayer.h"
#include "output/OptionBuilder.h"
#include "output/OutputChoices.h"
#include "preview/PlayerController.h"

class OutputNames;

class AppSession : public RunSource {
 public:
  // An empty file list and layer list, the output window's choices as created (the folder from
  // OutputDIR), idle engines. The effect settings are left as they are.
  AppSession();
  // In the order of the main window's shutdown: the encoder is stopped (waiting) and detached, then
  // the player, then the file list is freed and every layer disposed.
  ~AppSession() override;
  AppSession(const AppSession&) = delete;
  AppSession& operator=(const AppSession&) = delete;

  // ---- What the session owns ----------------------------------------------------------------
  // The main decoder: the file list probes with it and the editors borrow it for their previews.
  TFFDecoder& Decoder() { return decoder_; }
  FileList& Files() { return files_; }
  const FileList& Files() const { return files_; }
  // Painted by the preview and by a run without a lock: change it only while both are idle (an
  // editor stops the player with Player().StopAndWait() before it opens).
  LayerList& Layers() { return layers_; }
  const LayerList& Layers() const { return layers_; }
  // What the three editors share (scale, selected layer, the closing flag) and the one way they
  // change the layer list, with its undo history. Opening a project or starting a new one clears
  // the history (its steps point at the layers that go).
  EditorState& SharedEditorState() { return editorState_; }
  LayerEdits& Edits() { return layerEdits_; }
  const OutputChoices& Choices() const { return choices_; }
  // The output window edits the choices in place.
  OutputChoices& Choices() { return choices_; }
  void SetChoices(const OutputChoices& choices) { choices_ = choices; }
  // The effect settings as a value (a copy of the process-wide ones) and back.
  EffectSettings Effects() const { return EffectSettings::Current(); }
  void SetEffects(const EffectSettings& effects) { effects.MakeCurrent(); }
  // The engines' adapters: their signals carry the engines' events on the main thread.
  EncoderController& Encoder() { return encoderController_; }
  PlayerController& Player() { return playerController_; }
  BatchRun& Run() override { return run_; }
  RunEngine& Engine() override { return encoderController_; }
  int EntryCount() const override { return files_.Count(); }

  // ---- Who shows it ---------------------------------------------------------------------------
  // The file list's view. The session stops the preview where the list says the player stops
  // (files added, another entry selected, an entry removed, the list cleared), then tells view.
  void SetFileListView(FileListView* view) { listView_.target = view; }
  // The run's view (the output window, the command-line progress line); may be null.
  void SetRunView(BatchView* view) { run_.SetView(view); }

  // ---- The design -----------------------------------------------------------------------------
  // A new design: no layers, every effect 0, the output window's choices as created, no undo
  // history.
  void NewProject();
  // Reads a project file: layers, effect settings and output choices (missing output keys take
  // the window's defaults). All or nothing: on failure the message is in *error and nothing has
  // changed. On success the editors' undo history is dropped. Missing pictures (their layers keep the default
  // picture), unknown keys and values that had to be clamped are reported in *warnings.
  bool LoadProject(const QString& path, QString* error, QStringList* warnings = nullptr);
  // Writes the design (layers, effect settings, output choices) atomically.
  bool SaveProject(const QString& path, QString* error) const;
  // The design as compact JSON without what painting writes into the layers (DesignJson): equal
  // for two moments exactly when saving would keep the same design. The unsaved mark compares it.
  QByteArray DesignFingerprint() const;

  // ---- A run ----------------------------------------------------------------------------------
  // False when a run would change nothing but the format: no layer and every effect 0. The main
  // window then asks "No any changes, ..." before it opens the output window.
  bool HasChanges() const override;
  // Whether the run paints frames: any visible layer or any effect (the layer flag).
  bool LayerFlag() const;
  // The options every entry would be queued with, in list order, output names made unique against
  // the disk, the inputs and each other exactly as a run makes them. Nothing is written.
  std::vector<BuiltOptions> PlanOutputs() const;

  // Before the output window opens: stops the preview (waiting, so that no frame is painted by the
  // player once the encoder paints), rewinds the film texture clip, sets the worker's priority
  // from ThreadMode and opens the run for the list's entries.
  void PrepareRun() override;
  // The output window's run button: a paused run resumes; otherwise QueueRun, then the start.
  RunStart StartRun() override;
  // The run button up to the start: the folder check, then one task per entry with its options
  // and its output name (unique against the disk, the inputs and the entries before it). The
  // names are only planned here; each task creates its file when it starts. Nothing runs until
  // Run().Start().
  RunStart QueueRun();

  // Outputs replace what is at their names (OutputCreation::Replace, each once its task has
  // succeeded) instead of taking the next free name; an input of the run and a name given to an
  // earlier entry are still never used. Off by default, as in the program.
  void SetOverwrite(bool overwrite) { overwrite_ = overwrite; }
  bool Overwrite() const { return overwrite_; }

  // The after-done choice 0..5; 2 ("Open Destination Folder") at every start.
  int AfterDone() const override { return afterDone_; }
  void SetAfterDone(int choice);

 private:
  // Forwards the file list's events after stopping the preview where the list asks for it.
  struct ListView : FileListView {
    PlayerController* player = nullptr;
    FileListView* target = nullptr;
    void FileListChanged() override;
    void ShowTips(const QString& text) override;
    void EntriesAvailable() override;
    void SelectionChanged(int index) override;
    void ListEmptied(bool byClear) override;
    void Beep() override;
  };

  BuiltOptions buildEntry(int index, OutputNames& names, bool layerFlag) const;
  QStringList inputs() const;

  // Destroyed in reverse order: the run, the encoder's adapter (stops and detaches the encoder),
  // the player's adapter (likewise), the engines, the file list, the undo history, the layers.
  TFFDecoder decoder_;
  ListView listView_;
  LayerList layers_;
  // Holds layers a step took out of the list; goes before the list (the steps dispose them).
  LayerEdits layerEdits_{layers_};
  EditorState editorState_;
  FileList files_;
  OutputChoices choices_;
  TFFEncoder encoder_;
  TFFPlayer player_;
  PlayerController playerController_;
  EncoderController encoderController_;
  BatchRun run_;
  int afterDone_ = 2;
  bool overwrite_ = false;
};
