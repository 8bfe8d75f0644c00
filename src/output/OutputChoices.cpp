/*
 * Holds the item lists shown by the output window's controls and converts the chosen indices to
 * and from a project file's JSON. The format table gives each output format its display text, its
 * own video and audio encoder lists and the norm ApplyFormat sets, while the other lists are
 * shared by all formats. itemFields ties each index member of OutputChoices to its list, so
 * ValidateChoices, ChoicesToJson and ChoicesFromJson all walk the same table. ChoicesFromJson
 * applies the format first, then the encoder lists, then the item fields, because the resolution
 * and encoder lists depend on those choices.
 */
#include "output/OutputChoices.h"

#include <QJsonValue>

#include "app/core/SettingsStore.h"

namespace {

// Lists built here have "Keep Original" at index 0, which is why BuildOutputOptions treats an
// index of 0 as keeping the input's own value.
QStringList withKeepOriginal(std::initializer_list<const char*> items) {
  QStringList list{QStringLiteral("Keep Original")};
  for (const char* item : items) list << QString::fromLatin1(item);
  return list;
}

// Lists built here have no "Keep Original", so index 0 is their first given item, usually "Auto".
QStringList plain(std::initializer_list<const char*> items) {
  QStringList list;
  for (const char* item : items) list << QString::fromLatin1(item);
  return list;
}

// A row's position in the table is its format index, which FormatItems, FormatToken, the encoder
// lists and ApplyFormat all rely on.
struct FormatRow {
  const char* item;
  QStringList video;
  QStringList audio;
  int norm;
};

const std::vector<FormatRow>& formatRows() {
  static const std::vector<FormatRow> rows = {
      {"AVI  (*.avi) Audio Video Interleaved", plain({"Auto", "DivX", "XviD", "MPEG4", "H264"}),
       plain({"Auto", "MP3"}), nmAuto},
      {"MPG (*.mpg) Moving Pictures Experts Group", plain({"Auto", "MPEG1VIDEO", "MPEG2VIDEO"}),
       plain({"Auto"}), nmNTSC},
      {"MP4  (*.mp4) Optimized for portable device", plain({"Auto", "MPEG4", "H264"}),
       plain({"Auto", "AAC", "AC3", "MP3"}), nmAuto},
      {"WMV  (*.wmv) Windows media video", plain({"Auto", "WMV1", "WMV2", "WMV3"}),
       plain({"Auto", "WMAV1", "WMAV2"}), nmAuto},
      {"MKV  (*.mkv) Matroska video", plain({"Auto", "H264", "AVC1"}), plain({"Auto", "AAC", "AC3"}), nmAuto},
      {"MOV  (*.mov) Apple QuickTime format", plain({"Auto", "MPEG4", "H264"}),
       plain({"Auto", "AAC", "AC3", "MP3"}), nmAuto},
      {"RM   (*.rm) RealMedia", plain({"Auto", "RV10", "RV20"}), plain({"Auto"}), nmAuto},
      {"3GP  (*.3gp) 3GPP file format", plain({"Auto", "H263"}), plain({"Auto"}), nmAuto},
      {"FLV  (*.flv) Flash Video", plain({"Auto", "FLV"}), plain({"Auto", "AAC", "MP3"}), nmAuto},
      {"SWF  (*.swf) ShockWave Flash", plain({"Auto", "FLV"}), plain({"Auto", "MP3"}), nmAuto},
      {"VCD  (*.mpg) Video compact disc", plain({"Auto", "MPEG1VIDEO", "MPEG2VIDEO"}), plain({"Auto", "MP2"}),
       nmNTSC},
      {"DVD  (*.vob) Video object", plain({"Auto", "MPEG1VIDEO", "MPEG2VIDEO"}),
       plain({"Auto", "AC3", "MP2", "MP3"}), nmNTSC},
  };
  return rows;
}

// formatRows()[format] is read after this check, so the check relies on ofCount being no more than
// the number of rows.
bool validFormat(int format) {
  return format >= 0 && format < ofCount;
}

bool inList(int index, const QStringList& items) {
  return index >= 0 && index < items.size();
}

}  // namespace

const QStringList& FormatItems() {
  static const QStringList items = [] {
    QStringList list;
    for (const auto& row : formatRows()) list << QString::fromLatin1(row.item);
    return list;
  }();
  return items;
}

// BuildOutputOptions reads a size from the item text up to the space, split at the 'x', so
// "1280x720 - hd720" gives 1280 by 720. The 3GP list has no "Keep Original", so its index 0 is
// already a size.
const QStringList& FrameSizeItems(int format) {
  static const QStringList full = withKeepOriginal(
      {"128x96 - sqcif",     "160x120 - qqvga",    "176x144 - qcif",      "320x200 - cga",
       "320x240 - qvga",     "352x288 - cif",      "640x350 - ega",       "640x480 - vga",
       "704x576 - 4cif",     "720x480 - NTSC",     "720x576 - PAL/SECAM", "800x600 - svga",
       "852x480 - hd480",    "1024x768 - xga",     "1280x720 - hd720",    "1280x1024 - sxga",
       "1366x768 - wxga",    "1600x1024 - wsxga",  "1600x1200 - uxga",    "1920x1080 - hd1080",
       "1920x1200 - wuxga",  "2048x1536 - qxga",   "2560x1600 - woxga",   "2560x2048 - qsxga",
       "3200x2048 - wqsxga", "3840x2400 - wquxga", "5120x4096 - hsxga",   "6400x4096 - whsxga",
       "7680x4800 - whuxga"});
  static const QStringList threeGp =
      plain({"128x96 - sqcif", "176x144 - qcif", "352x288 - cif", "704x576 - 4cif"});
  return format == of3GP ? threeGp : full;
}

// The items are kilobits per second; the builder appends the "k".
const QStringList& VideoBitrateItems() {
  static const QStringList items =
      withKeepOriginal({"64",    "128",   "256",   "384",   "512",   "640",   "768",   "900",   "1200",
                        "1500",  "2000",  "2500",  "3000",  "4000",  "6000",  "8000",  "10000", "12000",
                        "15000", "20000", "25000", "30000", "35000", "40000", "45000", "50000"});
  return items;
}

const QStringList& FrameRateItems() {
  static const QStringList items = withKeepOriginal({"10", "12", "15", "23.97", "25", "29.97", "30"});
  return items;
}

// Index 0 ("Auto") adds no "-aspect"; any other item is passed on as its text, for example "16:9".
const QStringList& AspectRatioItems() {
  static const QStringList items = plain({"Auto", "4:3", "16:9", "37:20", "47:20"});
  return items;
}

// "Auto" is resolved per input by the builder: 25 frames per second is PAL, anything else NTSC.
const QStringList& NormItems() {
  static const QStringList items = plain({"Auto", "PAL", "NTSC"});
  return items;
}

const QStringList& AudioChannelItems() {
  static const QStringList items = withKeepOriginal({"Mono", "Stereo", "5.1 Channel Surround"});
  return items;
}

const QStringList& AudioBitrateItems() {
  static const QStringList items = withKeepOriginal(
      {"16", "32", "64", "80", "96", "128", "160", "192", "256", "320", "360", "400", "480"});
  return items;
}

const QStringList& SampleRateItems() {
  static const QStringList items = withKeepOriginal({"8000", "11025", "22050", "44100", "48000"});
  return items;
}

// The builder turns "0" into "-an", which drops the audio, and passes any other item to "-vol".
const QStringList& VolumeItems() {
  static const QStringList items = withKeepOriginal({"255", "225", "200", "180", "150", "100", "50", "0"});
  return items;
}

// Any EncoderListFormat outside the table, including -1, gives the fixed list used at creation.
const QStringList& VideoEncoderItemsOf(int format) {
  static const QStringList atCreation = plain({"Auto", "DivX", "XviD", "H264", "MPEG4"});
  return validFormat(format) ? formatRows()[format].video : atCreation;
}

const QStringList& AudioEncoderItemsOf(int format) {
  static const QStringList atCreation = plain({"Auto", "AAC", "AC3", "FLAC", "MP3"});
  return validFormat(format) ? formatRows()[format].audio : atCreation;
}

const QStringList& VideoEncoderItems(const OutputChoices& choices) {
  return VideoEncoderItemsOf(choices.EncoderListFormat);
}

const QStringList& AudioEncoderItems(const OutputChoices& choices) {
  return AudioEncoderItemsOf(choices.EncoderListFormat);
}

// The token is the item's first word, lowercased and prefixed with a dot, for example ".avi". For
// VCD and DVD it is ".vcd" and ".dvd", which the builder later replaces with an
// "_<norm>_<disc>.mpg" suffix. An invalid index gives an empty text.
QString FormatToken(int format) {
  if (!validFormat(format)) return {};
  const QString item = FormatItems()[format];
  return QLatin1Char('.') + item.left(item.indexOf(QLatin1Char(' '))).toLower();
}

// Only the folder comes from the stored settings; every other field keeps its member default.
OutputChoices DefaultOutputChoices() {
  OutputChoices choices;
  choices.Folder = SettingsStore().OutputDIR();
  return choices;
}

// The encoder indices go back to 0 ("Auto") because each format has its own encoder lists and an
// old index could point past them or at a different encoder. An invalid format leaves the choices
// untouched.
void ApplyFormat(OutputChoices& choices, int format) {
  if (!validFormat(format)) return;
  choices.Format = format;
  choices.FrameSize = format == of3GP ? 1 : 0;  // 3GP starts at "176x144 - qcif"
  choices.EncoderListFormat = format;
  choices.VideoEncoder = 0;
  choices.AudioEncoder = 0;
  choices.Norm = formatRows()[format].norm;
}

// VCD and DVD get their frame size from "-target", so their resolution list is disabled and the
// builder treats it as "Keep Original".
bool FrameSizeEnabled(int format) {
  return format != ofVCD && format != ofDVD;
}

// A match on the text wins over a match on the index. In FrameRateItems, "25" finds the item "25"
// at index 5, while "3" matches no text and is read as index 3, which is "15". Anything else gives
// -1.
int FindItem(const QStringList& items, const QString& textOrIndex) {
  const int byText = int(items.indexOf(textOrIndex));
  if (byText >= 0) return byText;
  bool isNumber = false;
  const int index = textOrIndex.trimmed().toInt(&isNumber, 10);
  return isNumber && inList(index, items) ? index : -1;
}

namespace {

// One item control of the window, for validation and the project file.
struct ItemField {
  // Key used in the project file.
  const char* key;
  // Name used in error messages.
  const char* label;
  // The member of OutputChoices that holds this control's index.
  int OutputChoices::*index;
  // The list depends on the choices: the resolution list on Format, and the encoder lists on
  // EncoderListFormat.
  const QStringList& (*items)(const OutputChoices&);
};

const std::vector<ItemField>& itemFields() {
  static const std::vector<ItemField> fields = {
      {"frameSize", "Resolution", &OutputChoices::FrameSize,
       [](const OutputChoices& c) -> const QStringList& { return FrameSizeItems(c.Format); }},
      {"videoBitrate", "Video bit rate", &OutputChoices::VideoBitrate,
       [](const OutputChoices&) -> const QStringList& { return VideoBitrateItems(); }},
      {"videoEncoder", "Video encoder", &OutputChoices::VideoEncoder, &VideoEncoderItems},
      {"frameRate", "Frame rate", &OutputChoices::FrameRate,
       [](const OutputChoices&) -> const QStringList& { return FrameRateItems(); }},
      {"aspectRatio", "Aspect ratio", &OutputChoices::AspectRatio,
       [](const OutputChoices&) -> const QStringList& { return AspectRatioItems(); }},
      {"norm", "Norm", &OutputChoices::Norm,
       [](const OutputChoices&) -> const QStringList& { return NormItems(); }},
      {"audioChannels", "Channels", &OutputChoices::AudioChannels,
       [](const OutputChoices&) -> const QStringList& { return AudioChannelItems(); }},
      {"audioBitrate", "Audio bit rate", &OutputChoices::AudioBitrate,
       [](const OutputChoices&) -> const QStringList& { return AudioBitrateItems(); }},
      {"audioEncoder", "Audio encoder", &OutputChoices::AudioEncoder, &AudioEncoderItems},
      {"sampleRate", "Sample rate", &OutputChoices::SampleRate,
       [](const OutputChoices&) -> const QStringList& { return SampleRateItems(); }},
      {"volume", "Volume", &OutputChoices::Volume,
       [](const OutputChoices&) -> const QStringList& { return VolumeItems(); }},
  };
  return fields;
}

// JSON text for EncoderListFormat -1, meaning the fixed creation-time encoder lists.
const QString kCreationLists = QStringLiteral("creation");

}  // namespace

// Format is checked first because FrameSizeItems depends on it. An EncoderListFormat of -1 is
// allowed. The first index outside its list stops the check, and its message goes to error when
// error is given.
bool ValidateChoices(const OutputChoices& choices, QString* error) {
  auto fail = [&](const QString& message) {
    if (error) *error = message;
    return false;
  };
  if (!validFormat(choices.Format))
    return fail(QStringLiteral("Output format index %1 is not in the list").arg(choices.Format));
  if (choices.EncoderListFormat < -1 || choices.EncoderListFormat >= ofCount)
    return fail(QStringLiteral("Encoder list of format %1 does not exist").arg(choices.EncoderListFormat));
  for (const ItemField& field : itemFields()) {
    const int index = choices.*field.index;
    if (!inList(index, field.items(choices)))
      return fail(
          QStringLiteral("%1 index %2 is not in the list").arg(QLatin1String(field.label)).arg(index));
  }
  return true;
}

// Items are stored by text rather than index. An index outside its list is written as null, and
// ChoicesFromJson rejects a null because itemOf accepts only texts and whole numbers.
QJsonObject ChoicesToJson(const OutputChoices& choices) {
  QJsonObject json;
  json[QStringLiteral("toNewFolder")] = choices.ToNewFolder;
  json[QStringLiteral("folder")] = choices.Folder;
  json[QStringLiteral("format")] =
      validFormat(choices.Format) ? QJsonValue(FormatItems()[choices.Format]) : QJsonValue();
  json[QStringLiteral("vbr")] = choices.VBR;
  json[QStringLiteral("subtitle")] = choices.Subtitle;
  json[QStringLiteral("encoderLists")] = validFormat(choices.EncoderListFormat)
                                             ? QJsonValue(FormatItems()[choices.EncoderListFormat])
                                             : QJsonValue(kCreationLists);
  for (const ItemField& field : itemFields()) {
    const QStringList& items = field.items(choices);
    const int index = choices.*field.index;
    json[QLatin1String(field.key)] = inList(index, items) ? QJsonValue(items[index]) : QJsonValue();
  }
  return json;
}

namespace {

// Text or index of one JSON value in a list; -1 when it is neither.
int itemOf(const QJsonValue& value, const QStringList& items) {
  // A whole number must survive the round trip through int: 2.0 gives index 2, while 2.5 truncates
  // to 2, does not compare equal to 2.5, and gives -1.
  if (value.isString()) return FindItem(items, value.toString());
  if (value.isDouble()) {
    const double d = value.toDouble();
    const int index = int(d);
    return double(index) == d && inList(index, items) ? index : -1;
  }
  return -1;
}

}  // namespace

// Starts from base, so keys missing from the object keep base's values. *choices is written only
// on success, and path prefixes each warning.
bool ChoicesFromJson(const QJsonObject& json, const OutputChoices& base, OutputChoices* choices,
                     QString* error, QStringList* warnings, const QString& path) {
  OutputChoices c = base;
  auto fail = [&](const QString& message) {
    if (error) *error = message;
    return false;
  };
  auto readBool = [&](const char* key, bool* target) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isUndefined()) return true;
    // The numbers 0 and 1 are also accepted as false and true.
    if (v.isDouble() && (v.toDouble() == 0 || v.toDouble() == 1)) {
      *target = v.toDouble() == 1;
      return true;
    }
    if (!v.isBool()) return fail(QStringLiteral("\"%1\" must be true or false").arg(key));
    *target = v.toBool();
    return true;
  };
  if (!readBool("toNewFolder", &c.ToNewFolder) || !readBool("vbr", &c.VBR) ||
      !readBool("subtitle", &c.Subtitle))
    return false;
  if (json.contains(QStringLiteral("folder"))) {
    const QJsonValue v = json.value(QStringLiteral("folder"));
    if (!v.isString()) return fail(QStringLiteral("\"folder\" must be a text"));
    c.Folder = v.toString();
  }
  if (json.contains(QStringLiteral("format"))) {
    const int format = itemOf(json.value(QStringLiteral("format")), FormatItems());
    if (format < 0)
      return fail(QStringLiteral("\"format\" is not an output format: %1")
                      .arg(json.value(QStringLiteral("format")).toVariant().toString()));
    // Only a changed format resets the size, encoders and norm, so a file that repeats base's
    // format keeps base's choices. The item keys read afterwards can still override what
    // ApplyFormat set.
    if (format != c.Format) ApplyFormat(c, format);  // the window's restrictions come with it
  }
  if (json.contains(QStringLiteral("encoderLists"))) {
    const QJsonValue v = json.value(QStringLiteral("encoderLists"));
    const int format = itemOf(v, FormatItems());
    // The text "creation" is tested before the format lookup result is used, so it maps to -1.
    if (v.toString() == kCreationLists)
      c.EncoderListFormat = -1;
    else if (format >= 0)
      c.EncoderListFormat = format;
    else
      return fail(QStringLiteral("\"encoderLists\" is neither \"creation\" nor an output format"));
    // An encoder index that still fits the newly chosen list is kept; otherwise it falls back to
    // "Auto".
    if (!inList(c.VideoEncoder, VideoEncoderItems(c))) c.VideoEncoder = 0;
    if (!inList(c.AudioEncoder, AudioEncoderItems(c))) c.AudioEncoder = 0;
  }
  for (const ItemField& field : itemFields()) {
    const QJsonValue v = json.value(QLatin1String(field.key));
    if (v.isUndefined()) continue;
    // Items resolve against c as it now stands, so a 3GP size text is found in the 3GP list once
    // the format key has been applied.
    const int index = itemOf(v, field.items(c));
    if (index < 0)
      return fail(QStringLiteral("%1 \"%2\" is not in the list")
                      .arg(QLatin1String(field.label), v.toVariant().toString()));
    c.*field.index = index;
  }
  QString invalid;
  // Also catches indices inherited from base that the new format or encoder lists no longer
  // contain.
  if (!ValidateChoices(c, &invalid)) return fail(invalid);
  // Unknown keys do not fail the read; they are only reported.
  if (warnings) {
    QStringList known = {"toNewFolder", "folder", "format", "vbr", "subtitle", "encoderLists"};
    for (const ItemField& field : itemFields()) known << QLatin1String(field.key);
    for (auto it = json.begin(); it != json.end(); ++it)
      if (!known.contains(it.key()))
        warnings->append(QStringLiteral("%1.%2: unknown key, ignored").arg(path, it.key()));
  }
  *choices = c;
  return true;
}
