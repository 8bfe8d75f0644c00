/*
 * Applies the output choices given on the command line over a base set and lists every choice list
 * as JSON. One static table ties each list option to its ChoiceList, a getter for its items and
 * the OutputChoices field it sets. ResolveChoices works on a copy in two passes: the format first,
 * then flags and list values, each looked up in the lists as they stand after the format. Because
 * the copy is only written back after ValidateChoices passes, a failure leaves the caller's output
 * untouched.
 */
#include "cli/CliChoices.h"

#include <QJsonArray>

#include <functional>
#include <vector>

#include "cli/CliJson.h"
#include "cli/ValueMatch.h"

namespace cli {

namespace {

// One list option: its long name, the list it is matched against, its items (some depend on the
// current format) and the field that gets the matched index.
struct ListChoice {
  const char* option;
  ChoiceList list;
  // Takes the choices because the resolution and encoder lists change with the format.
  std::function<const QStringList&(const OutputChoices&)> items;
  // A pointer to member, so one loop can set any of the integer fields.
  int OutputChoices::*field;
};

const std::vector<ListChoice>& ListChoices() {
  // Built on first use and shared by ResolveChoices and ChoiceListsJson, so both see the same
  // options in the same order.
  static const std::vector<ListChoice> lists = {
      {"--resolution", ChoiceList::Resolution,
       [](const OutputChoices& c) -> const QStringList& { return FrameSizeItems(c.Format); },
       &OutputChoices::FrameSize},
      {"--video-bitrate", ChoiceList::VideoBitrate,
       [](const OutputChoices&) -> const QStringList& { return VideoBitrateItems(); },
       &OutputChoices::VideoBitrate},
      {"--video-encoder", ChoiceList::VideoEncoder,
       [](const OutputChoices& c) -> const QStringList& { return VideoEncoderItems(c); },
       &OutputChoices::VideoEncoder},
      {"--frame-rate", ChoiceList::FrameRate,
       [](const OutputChoices&) -> const QStringList& { return FrameRateItems(); },
       &OutputChoices::FrameRate},
      {"--aspect", ChoiceList::Aspect,
       [](const OutputChoices&) -> const QStringList& { return AspectRatioItems(); },
       &OutputChoices::AspectRatio},
      {"--norm", ChoiceList::Norm, [](const OutputChoices&) -> const QStringList& { return NormItems(); },
       &OutputChoices::Norm},
      {"--channels", ChoiceList::Channels,
       [](const OutputChoices&) -> const QStringList& { return AudioChannelItems(); },
       &OutputChoices::AudioChannels},
      {"--audio-bitrate", ChoiceList::AudioBitrate,
       [](const OutputChoices&) -> const QStringList& { return AudioBitrateItems(); },
       &OutputChoices::AudioBitrate},
      {"--audio-encoder", ChoiceList::AudioEncoder,
       [](const OutputChoices& c) -> const QStringList& { return AudioEncoderItems(c); },
       &OutputChoices::AudioEncoder},
      {"--sample-rate", ChoiceList::SampleRate,
       [](const OutputChoices&) -> const QStringList& { return SampleRateItems(); },
       &OutputChoices::SampleRate},
      {"--volume", ChoiceList::Volume,
       [](const OutputChoices&) -> const QStringList& { return VolumeItems(); }, &OutputChoices::Volume},
  };
  return lists;
}

// "MP4": the first word of a format's item, for messages about its lists.
QString FormatWord(int format) {
  // Guards the index into FormatItems; out of range gives a generic phrase instead of a word.
  if (format < 0 || format >= FormatItems().size()) return QStringLiteral("the first lists");
  return FormatItems()[format].section(QLatin1Char(' '), 0, 0);
}

}  // namespace

bool ResolveChoices(const CommandLine& line, const OutputChoices& base, OutputChoices& out, QString& error) {
  // Works on a copy so that an error part-way through never leaves half-applied choices in out.
  OutputChoices c = base;
  // The format first: choosing it resets the encoder and resolution lists.
  for (const auto& [option, v] : line.Choices) {
    if (option != QLatin1String("--format")) continue;
    // Besides the format's index, the match may carry a norm, applied after ApplyFormat so that
    // ApplyFormat does not overwrite it.
    const ValueMatch m = MatchChoice(ChoiceList::Format, FormatItems(), v);
    if (m.Index < 0) {
      error = option + QStringLiteral(": ") + m.Error;
      return false;
    }
    ApplyFormat(c, m.Index);
    if (m.Norm >= 0) c.Norm = m.Norm;
  }
  // --format also reaches this loop, but it matches no table entry, so it is skipped here.
  for (const auto& [option, v] : line.Choices) {
    if (option == QLatin1String("--vbr")) {
      c.VBR = true;
    } else if (option == QLatin1String("--no-subtitle")) {
      c.Subtitle = false;
    } else if (option == QLatin1String("--original-folder")) {
      c.ToNewFolder = false;
    } else if (option == QLatin1String("--to-folder")) {
      c.ToNewFolder = true;
      // The value of --to-folder is taken as it is, without matching.
      c.Folder = v;
    } else {
      for (const ListChoice& l : ListChoices()) {
        if (option != QLatin1String(l.option)) continue;
        // Only 3GP has a resolution list of its own; the encoders are always the format's.
        const QString owner = l.list != ChoiceList::Resolution ? FormatWord(c.EncoderListFormat)
                              : c.Format == of3GP              ? FormatWord(c.Format)
                                                               : QString();
        // The items are read from c now, so a resolution or encoder value is matched against the
        // lists of the format chosen in the first pass.
        const ValueMatch m = MatchChoice(l.list, l.items(c), v, owner);
        if (m.Index < 0) {
          error = option + QStringLiteral(": ") + m.Error;
          return false;
        }
        c.*(l.field) = m.Index;
      }
    }
  }
  // Checks the combination as a whole; error is filled by ValidateChoices.
  if (!ValidateChoices(c, &error)) return false;
  out = c;
  return true;
}

QJsonObject ChoiceListsJson(const OutputChoices& choices) {
  QJsonObject lists;
  lists[QStringLiteral("format")] = QJsonArray::fromStringList(FormatItems());
  // The key drops the leading dashes: "--video-bitrate" becomes "video-bitrate". The format list
  // is not in the table, so it is added separately above.
  for (const ListChoice& l : ListChoices())
    lists[QString::fromLatin1(l.option).mid(2)] = QJsonArray::fromStringList(l.items(choices));
  QJsonObject o = Record("choices");
  o[QStringLiteral("lists")] = lists;
  return o;
}

}  // namespace cli
