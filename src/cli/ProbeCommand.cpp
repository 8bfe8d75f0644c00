// probe FILE... and info FILE.

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include "app/core/PictureFile.h"
#include "app/session/AppSession.h"
#include "cli/CliCommon.h"
#include "filelist/FileList.h"
#include "filelist/FileProbe.h"
#include "filelist/VideoInfo.h"
#include "media/FFDecoder.h"

namespace cli {

namespace {
QJsonObject ItemJson(const TList_item& it) {
  QJsonObject o;
  o[QStringLiteral("Selected")] = it.Selected;
  o[QStringLiteral("DisplayName")] = it.DisplayName;
  o[QStringLiteral("FullPath")] = it.FullPath;
  o[QStringLiteral("DurationText")] = it.DurationText;
  o[QStringLiteral("SizeText")] = it.SizeText;
  o[QStringLiteral("ForcedFormat")] = it.ForcedFormat;
  o[QStringLiteral("VideoKbps")] = it.VideoKbps;
  o[QStringLiteral("AudioKbps")] = it.AudioKbps;
  o[QStringLiteral("Channels")] = it.Channels;
  o[QStringLiteral("AudioCodec")] = it.AudioCodec;
  o[QStringLiteral("VideoCodec")] = it.VideoCodec;
  o[QStringLiteral("Width")] = it.Width;
  o[QStringLiteral("Height")] = it.Height;
  o[QStringLiteral("Duration")] = static_cast<qint64>(it.Duration);
  return o;
}

// Prints the list's messages on stderr as they are shown.
struct StderrView : TFileListView {
  void ShowTips(const QString& text) override { PrintMessage(text); }
};
}  // namespace

int Probe(const QStringList& args) {
  QStringList names;
  QString thumbDir;
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--thumbnails")) {
      if (++i >= args.size()) return UsageError(QStringLiteral("--thumbnails needs a folder"));
      thumbDir = args[i];
    } else if (args[i].startsWith(QLatin1String("--"))) {
      return UsageError(QStringLiteral("unknown option '%1' for probe").arg(args[i]));
    } else {
      names << args[i];
    }
  }
  if (names.isEmpty()) return UsageError(QStringLiteral("probe needs at least one file"));
  if (!thumbDir.isEmpty() && !QDir().mkpath(thumbDir))
    return UsageError(QStringLiteral("cannot create the thumbnail folder '%1'").arg(thumbDir));

  AppSession session;
  StderrView view;
  session.SetFileListView(&view);
  TFileList& list = session.Files();
  // Names are added as one batch, but each name gets its own line: its entry or why it is missing.
  const int before = list.Count();
  list.AddFiles(names);
  QStringList seen;
  bool allAdded = true, allWritten = true;
  for (const QString& name : names) {
    QJsonObject o;
    int index = -1;
    for (int i = before; i < list.Count(); ++i)
      if (list.Item(i).FullPath == name) index = i;
    if (seen.contains(name) && index >= 0) {
      o[QStringLiteral("name")] = name;
      o[QStringLiteral("error")] = QStringLiteral("duplicate");
      allAdded = false;
    } else if (index < 0) {
      o[QStringLiteral("name")] = name;
      o[QStringLiteral("error")] = QStringLiteral("not recognised");
      allAdded = false;
    } else {
      const TList_item& it = list.Item(index);
      o = ItemJson(it);
      if (!thumbDir.isEmpty() && !it.Thumbnail.isNull()) {
        const QString file = QDir(thumbDir).filePath(
            QStringLiteral("%1_%2.png").arg(index + 1).arg(QFileInfo(name).completeBaseName()));
        QString why;
        if (PictureFile::Save(it.Thumbnail, file, "PNG", &why)) {
          o[QStringLiteral("Thumbnail")] = file;
        } else {
          PrintMessage(QStringLiteral("cannot write the thumbnail %1: %2").arg(file, why));
          allWritten = false;
        }
      }
    }
    seen << name;
    PrintJson(o);
  }
  return allAdded && allWritten ? kOk : kFailed;
}

int Info(const QStringList& args) {
  if (args.size() != 1 || args[0].startsWith(QLatin1String("--")))
    return UsageError(QStringLiteral("info needs exactly one file"));
  TFFDecoder decoder;
  const std::optional<TVideoInfoFields> f = ReadVideoInfo(decoder, args[0]);
  if (!f) {
    PrintMessage(QStringLiteral("%1: cannot be opened: %2").arg(args[0], decoder.LastError()));
    return kFailed;
  }
  QJsonObject o;
  for (const auto& [name, value] : f->Named()) o[QString::fromLatin1(name)] = value;
  PrintJson(o);
  return kOk;
}

}  // namespace cli
