#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The choices of the output window: every control's item index (into the list the control shows
// at that moment), the folder and the check boxes. Default-constructed it is the window as
// created, except for Folder (DefaultOutputChoices() fills it from OutputDIR).

// Format indices (ComboBox_format).
enum OutputFormat : int {
  ofAVI = 0,
  ofMPG,
  ofMP4,
  ofWMV,
  ofMKV,
  ofMOV,
  ofRM,
  of3GP,
  ofFLV,
  ofSWF,
  ofVCD,
  ofDVD,
  ofCount
};

// Norm indices.
enum OutputNorm : int { nmAuto = 0, nmPAL = 1, nmNTSC = 2 };

struct OutputChoices {
  bool ToNewFolder = true;  // RadioButton2 "To New Folder"; false = RadioButton1
  QString Folder;           // Edit1
  int Format = ofAVI;       // ComboBox_format
  int FrameSize = 0;        // cboFrameSize, into FrameSizeItems(Format)
  int VideoBitrate = 0;     // VideoBitrate
  bool VBR = false;         // VBR_CHECK
  // Which format's row the two encoder lists come from; -1 = the lists the window is created
  // with, before any format change.
  int EncoderListFormat = -1;
  int VideoEncoder = 0;   // Video_Encoder, into VideoEncoderItems(*this)
  int FrameRate = 0;      // grpFrameRate
  int AspectRatio = 0;    // grpAspectRatio
  int Norm = nmAuto;      // Norm
  int AudioChannels = 0;  // grpAudioChannels
  int AudioBitrate = 0;   // AudioBitrate
  int AudioEncoder = 0;   // Audio_Encoder, into AudioEncoderItems(*this)
  int SampleRate = 0;     // Audio_SampleRate
  int Volume = 0;         // AudioVolume
  bool Subtitle = true;   // text_check

  bool operator==(const OutputChoices&) const = default;
};

// The window's choices at creation, with Folder read from the OutputDIR setting.
OutputChoices DefaultOutputChoices();

// A format change: the full resolution list with "Keep Original" (or, for 3GP, its own list with
// "176x144 - qcif"), both encoder lists of the format's row at "Auto", Norm as the row says.
// Nothing else changes. An index outside the format list is ignored.
void ApplyFormat(OutputChoices& choices, int format);

// Whether the resolution list is enabled for the format (not for VCD and DVD).
bool FrameSizeEnabled(int format);

// The item lists, texts exactly as the controls show them.
const QStringList& FormatItems();
const QStringList& FrameSizeItems(int format);  // 3GP has its own four sizes
const QStringList& VideoBitrateItems();
const QStringList& FrameRateItems();
const QStringList& AspectRatioItems();
const QStringList& NormItems();
const QStringList& AudioChannelItems();
const QStringList& AudioBitrateItems();
const QStringList& SampleRateItems();
const QStringList& VolumeItems();
const QStringList& VideoEncoderItems(const OutputChoices& choices);
const QStringList& AudioEncoderItems(const OutputChoices& choices);
// A format's row of encoders; format -1 gives the lists at window creation.
const QStringList& VideoEncoderItemsOf(int format);
const QStringList& AudioEncoderItemsOf(int format);

// The output token of a format: "." + the lower-cased first word of its item text (".avi").
QString FormatToken(int format);

// Index of an item given as its exact text or as its decimal index; -1 when neither.
int FindItem(const QStringList& items, const QString& textOrIndex);

// Every index inside its list (the lists as the choices say). Otherwise false with a message
// naming the control.
bool ValidateChoices(const OutputChoices& choices, QString* error);

// The project file's "output" section: item texts, so a file stays readable when lists change.
QJsonObject ChoicesToJson(const OutputChoices& choices);
// Keys that are missing keep the values of base; items may be given as text or index. False
// with a message (and *choices untouched) when a value is not an item of its list.
// The check boxes take true/false or 1/0. Unknown keys add a text to *warnings that begins with
// their JSON path (path + "." + key).
bool ChoicesFromJson(const QJsonObject& json, const OutputChoices& base, OutputChoices* choices,
                     QString* error, QStringList* warnings = nullptr,
                     const QString& path = QStringLiteral("$.output"));
