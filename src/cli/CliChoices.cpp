#include "cli/CliChoices.h"

#include <QJsonArray>

#include <cmath>
#include <functional>

namespace cli {

namespace {

const QStringList kValueChoices = {"--format",        "--resolution",    "--video-bitrate", "--video-encoder",
                                   "--frame-rate",    "--aspect",        "--norm",          "--channels",
                                   "--audio-bitrate", "--audio-encoder", "--sample-rate",   "--volume",
                                   "--to-folder"};
const QStringList kFlagChoices = {"--vbr", "--no-subtitle", "--original-folder"};

struct ListChoice {
  const char* option;
  std::function<const QStringList&(const TOutputChoices&)> items;
  int TOutputChoices::*field;
};

const std::vector<ListChoice>& ListChoices() {
  static const std::vector<ListChoice> lists = {
      {"--resolution", [](const TOutputChoices& c) -> const QStringList& { return FrameSizeItems(c.Format); },
       &TOutputChoices::FrameSize},
      {"--video-bitrate", [](const TOutputChoices&) -> const QStringList& { return VideoBitrateItems(); },
       &TOutputChoices::VideoBitrate},
      {"--video-encoder", [](const TOutputChoices& c) -> const QStringList& { return VideoEncoderItems(c); },
       &TOutputChoices::VideoEncoder},
      {"--frame-rate", [](const TOutputChoices&) -> const QStringList& { return FrameRateItems(); },
       &TOutputChoices::FrameRate},
      {"--aspect", [](const TOutputChoices&) -> const QStringList& { return AspectRatioItems(); },
       &TOutputChoices::AspectRatio},
      {"--norm", [](const TOutputChoices&) -> const QStringList& { return NormItems(); },
       &TOutputChoices::Norm},
      {"--channels", [](const TOutputChoices&) -> const QStringList& { return AudioChannelItems(); },
       &TOutputChoices::AudioChannels},
      {"--audio-bitrate", [](const TOutputChoices&) -> const QStringList& { return AudioBitrateItems(); },
       &TOutputChoices::AudioBitrate},
      {"--audio-encoder", [](const TOutputChoices& c) -> const QStringList& { return AudioEncoderItems(c); },
       &TOutputChoices::AudioEncoder},
      {"--sample-rate", [](const TOutputChoices&) -> const QStringList& { return SampleRateItems(); },
       &TOutputChoices::SampleRate},
      {"--volume", [](const TOutputChoices&) -> const QStringList& { return VolumeItems(); },
       &TOutputChoices::Volume},
  };
  return lists;
}

QString Quoted(const QStringList& items) {
  QStringList q;
  for (const QString& s : items) q << QLatin1Char('"') + s + QLatin1Char('"');
  return q.join(QStringLiteral(", "));
}

}  // namespace

bool ParseCommandLine(const QStringList& args, bool allowRender, TCommandLine& out, QString& error) {
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    const auto value = [&](QString& into) {
      if (i + 1 >= args.size()) {
        error = a + QStringLiteral(" needs a value");
        return false;
      }
      into = args[++i];
      return true;
    };
    if (a == QLatin1String("--project")) {
      if (!value(out.Project)) return false;
    } else if (a == QLatin1String("--list-choices")) {
      out.ListChoices = true;
    } else if (kValueChoices.contains(a)) {
      QString v;
      if (!value(v)) return false;
      out.Choices.emplace_back(a, v);
    } else if (kFlagChoices.contains(a)) {
      out.Choices.emplace_back(a, QString());
    } else if (allowRender && a == QLatin1String("--video")) {
      if (!value(out.Video)) return false;
    } else if (allowRender && a == QLatin1String("--out")) {
      if (!value(out.Out)) return false;
    } else if (allowRender && a == QLatin1String("--size")) {
      if (!value(out.Size)) return false;
    } else if (allowRender && a == QLatin1String("--at")) {
      QString v;
      if (!value(v)) return false;
      bool ok = false;
      out.AtSeconds = v.toDouble(&ok);
      // "nan" and "inf" read as numbers; neither is a time.
      if (!ok || !std::isfinite(out.AtSeconds) || out.AtSeconds < 0 || out.AtSeconds > 1e7) {
        error = QStringLiteral("--at needs a time in seconds (0 or more), not '%1'").arg(v);
        return false;
      }
      out.HaveAt = true;
    } else if (a == QLatin1String("--")) {
      for (++i; i < args.size(); ++i) out.Files << args[i];
    } else if (a.startsWith(QLatin1String("--"))) {
      error = QStringLiteral("unknown option '%1'").arg(a);
      return false;
    } else {
      out.Files << a;
    }
  }
  return true;
}

bool ResolveChoices(const TCommandLine& line, const TOutputChoices& base, TOutputChoices& out,
                    QString& error) {
  TOutputChoices c = base;
  // The format first: choosing it resets the encoder and resolution lists.
  for (const auto& [option, v] : line.Choices) {
    if (option != QLatin1String("--format")) continue;
    const int f = FindItem(FormatItems(), v);
    if (f < 0) {
      error = QStringLiteral("--format: '%1' is not one of %2").arg(v, Quoted(FormatItems()));
      return false;
    }
    ApplyFormat(c, f);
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
        const QStringList& items = l.items(c);
        const int index = FindItem(items, v);
        if (index < 0) {
          error = QStringLiteral("%1: '%2' is not one of %3").arg(option, v, Quoted(items));
          return false;
        }
        c.*(l.field) = index;
      }
    }
  }
  if (!ValidateChoices(c, &error)) return false;
  out = c;
  return true;
}

QJsonObject ChoiceListsJson(const TOutputChoices& choices) {
  QJsonObject o;
  o[QStringLiteral("--format")] = QJsonArray::fromStringList(FormatItems());
  for (const ListChoice& l : ListChoices())
    o[QString::fromLatin1(l.option)] = QJsonArray::fromStringList(l.items(choices));
  return o;
}

}  // namespace cli
