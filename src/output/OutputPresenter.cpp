#include "output/OutputPresenter.h"

#include <QDir>

namespace {

int TOutputChoices::*IndexField(TOutputList list) {
  switch (list) {
    case TOutputList::Format:
      return &TOutputChoices::Format;
    case TOutputList::FrameSize:
      return &TOutputChoices::FrameSize;
    case TOutputList::VideoBitrate:
      return &TOutputChoices::VideoBitrate;
    case TOutputList::VideoEncoder:
      return &TOutputChoices::VideoEncoder;
    case TOutputList::FrameRate:
      return &TOutputChoices::FrameRate;
    case TOutputList::AspectRatio:
      return &TOutputChoices::AspectRatio;
    case TOutputList::Norm:
      return &TOutputChoices::Norm;
    case TOutputList::AudioChannels:
      return &TOutputChoices::AudioChannels;
    case TOutputList::AudioBitrate:
      return &TOutputChoices::AudioBitrate;
    case TOutputList::AudioEncoder:
      return &TOutputChoices::AudioEncoder;
    case TOutputList::SampleRate:
      return &TOutputChoices::SampleRate;
    case TOutputList::Volume:
      return &TOutputChoices::Volume;
  }
  return &TOutputChoices::Format;
}

}  // namespace

const QStringList& OutputListItems(TOutputList list, const TOutputChoices& c) {
  switch (list) {
    case TOutputList::Format:
      return FormatItems();
    case TOutputList::FrameSize:
      return FrameSizeItems(c.Format);
    case TOutputList::VideoBitrate:
      return VideoBitrateItems();
    case TOutputList::VideoEncoder:
      return VideoEncoderItems(c);
    case TOutputList::FrameRate:
      return FrameRateItems();
    case TOutputList::AspectRatio:
      return AspectRatioItems();
    case TOutputList::Norm:
      return NormItems();
    case TOutputList::AudioChannels:
      return AudioChannelItems();
    case TOutputList::AudioBitrate:
      return AudioBitrateItems();
    case TOutputList::AudioEncoder:
      return AudioEncoderItems(c);
    case TOutputList::SampleRate:
      return SampleRateItems();
    case TOutputList::Volume:
      return VolumeItems();
  }
  return FormatItems();
}

int OutputListIndex(TOutputList list, const TOutputChoices& c) {
  return c.*IndexField(list);
}

OutputPresenter::OutputPresenter(TOutputChoices& choices, TOutputView& view, SettingsStore settings)
    : choices_(choices), view_(view), settings_(std::move(settings)) {}

void OutputPresenter::FormCreate() {
  choices_.Folder = QDir::toNativeSeparators(settings_.OutputDIR());
  show();
}

void OutputPresenter::Refresh() {
  show();
}

TOutputEnabled OutputPresenter::Enabled() const {
  TOutputEnabled e;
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

void OutputPresenter::Edit1Change(const QString& folder) {
  choices_.Folder = folder;
}

QString OutputPresenter::BrowseStart() const {
  return settings_.OutputDIR();
}

void OutputPresenter::FolderChosen(const QString& folder) {
  if (folder.isEmpty()) return;
  choices_.Folder = QDir::toNativeSeparators(folder);
  settings_.SetOutputDIR(choices_.Folder);
  show();
}

void OutputPresenter::ListChange(TOutputList list, int index) {
  if (index < 0 || index >= OutputListItems(list, choices_).size()) return;
  if (list == TOutputList::Format) {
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
