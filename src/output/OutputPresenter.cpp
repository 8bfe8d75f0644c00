/*
 * Maps each OutputList to the items it shows and to the OutputChoices field that holds its index,
 * and drives the settings half of the output window. Most handlers write into the shared choices
 * and then push the whole state to the view, together with the enabled flags that Enabled derives.
 * A format pick goes through ApplyFormat, so its dependent lists reset together; any other list
 * writes its index through a member pointer.
 */
#include "output/OutputPresenter.h"

#include <QDir>

namespace {

// Returns a member pointer, so ListChange and OutputListIndex handle all twelve lists with one
// path. The last return only covers values outside the enum.
int OutputChoices::*IndexField(OutputList list) {
  switch (list) {
    case OutputList::Format:
      return &OutputChoices::Format;
    case OutputList::FrameSize:
      return &OutputChoices::FrameSize;
    case OutputList::VideoBitrate:
      return &OutputChoices::VideoBitrate;
    case OutputList::VideoEncoder:
      return &OutputChoices::VideoEncoder;
    case OutputList::FrameRate:
      return &OutputChoices::FrameRate;
    case OutputList::AspectRatio:
      return &OutputChoices::AspectRatio;
    case OutputList::Norm:
      return &OutputChoices::Norm;
    case OutputList::AudioChannels:
      return &OutputChoices::AudioChannels;
    case OutputList::AudioBitrate:
      return &OutputChoices::AudioBitrate;
    case OutputList::AudioEncoder:
      return &OutputChoices::AudioEncoder;
    case OutputList::SampleRate:
      return &OutputChoices::SampleRate;
    case OutputList::Volume:
      return &OutputChoices::Volume;
  }
  return &OutputChoices::Format;
}

}  // namespace

// Frame size and both encoder lists depend on the current choices (the format and the encoder
// row); the other lists are fixed.
const QStringList& OutputListItems(OutputList list, const OutputChoices& c) {
  switch (list) {
    case OutputList::Format:
      return FormatItems();
    case OutputList::FrameSize:
      return FrameSizeItems(c.Format);
    case OutputList::VideoBitrate:
      return VideoBitrateItems();
    case OutputList::VideoEncoder:
      return VideoEncoderItems(c);
    case OutputList::FrameRate:
      return FrameRateItems();
    case OutputList::AspectRatio:
      return AspectRatioItems();
    case OutputList::Norm:
      return NormItems();
    case OutputList::AudioChannels:
      return AudioChannelItems();
    case OutputList::AudioBitrate:
      return AudioBitrateItems();
    case OutputList::AudioEncoder:
      return AudioEncoderItems(c);
    case OutputList::SampleRate:
      return SampleRateItems();
    case OutputList::Volume:
      return VolumeItems();
  }
  return FormatItems();
}

int OutputListIndex(OutputList list, const OutputChoices& c) {
  return c.*IndexField(list);
}

OutputPresenter::OutputPresenter(OutputChoices& choices, OutputView& view, SettingsStore settings)
    : choices_(choices), view_(view), settings_(std::move(settings)) {}

void OutputPresenter::FormCreate() {
  choices_.Folder = QDir::toNativeSeparators(settings_.OutputDIR());
  show();
}

void OutputPresenter::Refresh() {
  show();
}

// Every flag is off while settings are disabled. With VBR checked, VideoBitrate stays disabled
// even after the run ends.
OutputEnabled OutputPresenter::Enabled() const {
  OutputEnabled e;
  e.Destination = settingsEnabled_;
  e.Folder = settingsEnabled_ && choices_.ToNewFolder;
  e.Format = settingsEnabled_;
  e.FrameSize = settingsEnabled_ && FrameSizeEnabled(choices_.Format);
  e.VideoBitrate = settingsEnabled_ && !choices_.VBR;
  e.Parameters = settingsEnabled_;
  return e;
}

void OutputPresenter::show() {
  view_.ShowChoices(choices_, Enabled());
}

void OutputPresenter::SetSettingsEnabled(bool enabled) {
  settingsEnabled_ = enabled;
  show();
}

void OutputPresenter::RadioButton1Click() {
  choices_.ToNewFolder = false;
  show();
}

void OutputPresenter::RadioButton2Click() {
  choices_.ToNewFolder = true;
  show();
}

// Does not call show(), so the view is not refreshed on each keystroke. OutputDIR is left alone,
// unlike in FolderChosen.
void OutputPresenter::Edit1Change(const QString& folder) {
  choices_.Folder = folder;
}

QString OutputPresenter::BrowseStart() const {
  return settings_.OutputDIR();
}

void OutputPresenter::FolderChosen(const QString& folder) {
  // An empty result leaves both the folder and OutputDIR as they were.
  if (folder.isEmpty()) return;
  choices_.Folder = QDir::toNativeSeparators(folder);
  settings_.SetOutputDIR(choices_.Folder);
  show();
}

void OutputPresenter::ListChange(OutputList list, int index) {
  // Indices outside the list that the current choices give are dropped, so no field ever holds an
  // index past its list.
  if (index < 0 || index >= OutputListItems(list, choices_).size()) return;
  if (list == OutputList::Format) {
    // Picking the same format again must not run ApplyFormat, which would reset the resolution and
    // encoders to their defaults.
    if (index == choices_.Format) return;  // not a change
    ApplyFormat(choices_, index);
  } else {
    choices_.*IndexField(list) = index;
  }
  show();
}

void OutputPresenter::VBR_CHECKClick(bool checked) {
  choices_.VBR = checked;
  show();
}

void OutputPresenter::text_checkClick(bool checked) {
  choices_.Subtitle = checked;
  show();
}
