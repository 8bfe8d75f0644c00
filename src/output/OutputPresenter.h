#pragma once

// The settings half of the output window ("Output Process"): the destination, the format and
// the video and audio parameters. Every change goes into the choices at once; a format change
// brings the format's restrictions (ApplyFormat); the view is told which lists to show and which
// controls are enabled. The choices belong to the caller and must outlive the presenter.
// Main thread only.

#include <QString>

#include "app/core/SettingsStore.h"
#include "output/OutputChoices.h"

// Which of the settings controls are enabled.
struct OutputEnabled {
  bool Destination = true;   // RadioButton1, RadioButton2
  bool Folder = true;        // Edit1, openfolderbutton: "To New Folder" checked
  bool Format = true;        // ComboBox_format
  bool FrameSize = true;     // cboFrameSize: not for VCD and DVD
  bool VideoBitrate = true;  // VideoBitrate: not while VBR is checked
  bool Parameters = true;    // every other list and check box
  bool operator==(const OutputEnabled&) const = default;
};

class OutputView {
 public:
  virtual ~OutputView() = default;
  // The choices to show (the item lists follow from them) and the enabled controls.
  virtual void ShowChoices(const OutputChoices& /*choices*/, const OutputEnabled& /*enabled*/) {}
};

// The item controls of the window, in the order they are laid out.
enum class OutputList {
  Format,
  FrameSize,
  VideoBitrate,
  VideoEncoder,
  FrameRate,
  AspectRatio,
  Norm,
  AudioChannels,
  AudioBitrate,
  AudioEncoder,
  SampleRate,
  Volume
};

// The items a list shows for the choices.
const QStringList& OutputListItems(OutputList list, const OutputChoices& choices);
// The chosen index of a list.
int OutputListIndex(OutputList list, const OutputChoices& choices);

class OutputPresenter {
 public:
  OutputPresenter(OutputChoices& choices, OutputView& view, SettingsStore settings = {});

  // Window creation: the folder from OutputDIR.
  void FormCreate();
  // Shows the choices as they are now (after someone else changed them, e.g. a project opened).
  void Refresh();
  // A run is queued (false) or over (true).
  void SetSettingsEnabled(bool enabled);
  bool SettingsEnabled() const { return settingsEnabled_; }
  OutputEnabled Enabled() const;
  const OutputChoices& Choices() const { return choices_; }

  void RadioButton1Click();  // "Original Folder(s)"
  void RadioButton2Click();  // "To New Folder"
  void Edit1Change(const QString& folder);
  // Where the folder browser opens.
  QString BrowseStart() const;
  // The browser's OK: the folder goes into Edit1 and OutputDIR.
  void FolderChosen(const QString& folder);
  // A list's choice changed; ComboBox_format brings the format's restrictions.
  void ListChange(OutputList list, int index);
  void VBR_CHECKClick(bool checked);
  void text_checkClick(bool checked);

 private:
  void show();

  OutputChoices& choices_;
  OutputView& view_;
  SettingsStore settings_;
  bool settingsEnabled_ = true;
};
