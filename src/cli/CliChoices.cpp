#include "cli/CliChoices.h"

#include <QJsonArray>

#include <functional>
#include <vector>

#include "cli/CliJson.h"
#include "cli/ValueMatch.h"

namespace cli {

namespace {

struct ListChoice {
  const char* option;
  ChoiceList list;
  std::function<const QStringList&(const TOutputChoices&)> items;
  int TOutputChoices::*field;
};

const std::vector<ListChoice>& ListChoices() {
  static const std::vector<ListChoice> lists = {
      {"--resolution", ChoiceList::Resolution,
       [](const TOutputChoices& c) -> const QStringList& { return FrameSizeItems(c.Format); },
       &TOutputChoices::FrameSize},
      {"--video-bitrate", ChoiceList::VideoBitrate,
       [](const TOutputChoices&) -> const QStringList& { return VideoBitrateItems(); },
       &TOutputChoices::VideoBitrate},
      {"--video-encoder", ChoiceList::VideoEncoder,
       [](const TOutputChoices& c) -> const QStringList& { return VideoEncoderItems(c); },
       &TOutputChoices::VideoEncoder},
      {"--frame-rate", ChoiceList::FrameRate,
       [](const TOutputChoices&) -> const QStringList& { return FrameRateItems(); },
       &TOutputChoices::FrameRate},
      {"--aspect", ChoiceList::Aspect,
       [](const TOutputChoices&) -> const QStringList& { return AspectRatioItems(); },
       &TOutputChoices::AspectRatio},
      {"--norm", ChoiceList::Norm, [](const TOutputChoices&) -> const QStringList& { return NormItems(); },
       &TOutputChoices::Norm},
      {"--channels", ChoiceList::Channels,
       [](const TOutputChoices&) -> const QStringList& { return AudioChannelItems(); },
       &TOutputChoices::AudioChannels},
      {"--audio-bitrate", ChoiceList::AudioBitrate,
       [](const TOutputChoices&) -> const QStringList& { return AudioBitrateItems(); },
       &TOutputChoices::AudioBitrate},
      {"--audio-encoder", ChoiceList::AudioEncoder,
       [](const TOutputChoices& c) -> const QStringList& { return AudioEncoderItems(c); },
       &TOutputChoices::AudioEncoder},
      {"--sample-rate", ChoiceList::SampleRate,
       [](const TOutputChoices&) -> const QStringList& { return SampleRateItems(); },
       &TOutputChoices::SampleRate},
      {"--volume", ChoiceList::Volume,
       [](const TOutputChoices&) -> const QStringList& { return VolumeItems(); }, &TOutputChoices::Volume},
  };
  return lists;
}

// "MP4": the first word of a format's item, for messages about its lists.
QString FormatWord(int format) {
  if (format < 0 || format >= FormatItems().size()) return QStringLiteral("the first lists");
  return FormatItems()[format].section(QLatin1Char(' '), 0, 0);
}

}  // namespace

bool ResolveChoices(const TCommandLine& line, const TOutputChoices& base, TOutputChoices& out,
                    QString& error) {
  TOutputChoices c = base;
  // The format first: choosing it resets the encoder and resolution lists.
  for (const auto& [option, v] : line.Choices) {
    if (option != QLatin1String("--format")) continue;
    const TValueMatch m = MatchChoice(ChoiceList::Format, FormatItems(), v);
    if (m.Index < 0) {
      error = option + QStringLiteral(": ") + m.Error;
      return false;
    }
    ApplyFormat(c, m.Index);
    if (m.Norm >= 0) c.Norm = m.Norm;
  }
  for (const auto& [option, v] : line.Choices) {
    if (option == QLatin1String("--vbr")) {
      c.VBR = true;
    } else if (option == QLatin1String("--no-subtitle")) {
      c.Subtitle = false;
    } else if (option == QLatin1String("--original-folder")) {
      c.ToNewFolder = false;
    } else if (option == QLatin1String("--to-folder")) {
      c.ToNewFolder = true;
      c.Folder = v;
    } else {
      for (const ListChoice& l : ListChoices()) {
        if (option != QLatin1String(l.option)) continue;
        // Only 3GP has a resolution list of its own; the encoders are always the format's.
        const QString owner = l.list != ChoiceList::Resolution ? FormatWord(c.EncoderListFormat)
                              : c.Format == of3GP              ? FormatWord(c.Format)
                                                               : QString();
        const TValueMatch m = MatchChoice(l.list, l.items(c), v, owner);
        if (m.Index < 0) {
          error = option + QStringLiteral(": ") + m.Error;
          return false;
        }
        c.*(l.field) = m.Index;
      }
    }
  }
  if (!ValidateChoices(c, &error)) return false;
  out = c;
  return true;
}

QJsonObject ChoiceListsJson(const TOutputChoices& choices) {
  QJsonObject lists;
  lists[QStringLiteral("format")] = QJsonArray::fromStringList(FormatItems());
  for (const ListChoice& l : ListChoices())
    lists[QString::fromLatin1(l.option).mid(2)] = QJsonArray::fromStringList(l.items(choices));
  QJsonObject o = Record("choices");
  o[QStringLiteral("lists")] = lists;
  return o;
}

}  // namespace cli
