#pragma once

// The windows of the preview and the run, hung on the main window: the player panel in its
// preview area (also the list's "Preview"), and the output window "Output Process" behind
// RUN_Button, "Start Watermarking" and "Convert to...", with the run's part of the tray ("Pause",
// "Exit", the progress pictures), "back" to the tray and the close guard of a run in progress.
// Made once after the main window; the windows are the main window's children and go with it.

#include <QObject>

class AppSession;
class PreviewPanel;
class RunTray;
class MainWindow;
class OutputWindow;

class RunWindows : public QObject {
  Q_OBJECT
 public:
  // form and session must outlive this object (the form is its parent).
  RunWindows(MainWindow& form, AppSession& session);

  PreviewPanel* Preview() const { return preview_; }
  OutputWindow* Output() const { return output_; }
  RunTray* Tray() const { return tray_; }

 private:
  PreviewPanel* preview_ = nullptr;
  OutputWindow* output_ = nullptr;
  RunTray* tray_ = nullptr;
};
