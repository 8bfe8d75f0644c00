// probe FILE|FOLDER... and info FILE.

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include <cmath>

#include "app/core/PictureFile.h"
#include "app/session/AppSession.h"
#include "cli/CliCommon.h"
#include "cli/CliInputs.h"
#include "cli/CliJson.h"
#include "filelist/FileList.h"
#include "filelist/InfoText.h"
#include "filelist/VideoInfo.h"
#include "media/FFDecoder.h"

namespace cli {

int Probe(const CommandLine& line) {
  const QString& thumbDir = line.Thumbnails;
  // The thumbnail folder is made before any probe, so a folder that cannot be made stops the
  // command before it prints anything on stdout.
  if (!thumbDir.isEmpty() && !QDir().mkpath(thumbDir)) {
    PrintNote(QStringLiteral("cannot create the thumbnail folder '%1'").arg(thumbDir));
    return kFailed;
  }
  AppSession session;
  FileListView silent;  // the list's message boxes stay in the program
  session.SetFileListView(&silent);
  QStringList notes;
  // Folder notes go to stderr before the first record is printed.
  const std::vector<GivenInput> inputs = AddInputs(session, line.Files, &notes);
  for (const QString& n : notes) PrintNote(n);
  bool allAdded = true, allWritten = true;
  for (const GivenInput& in : inputs) {
    // A refused name gives both a note on stderr and a "refused" record on stdout, and makes the
    // exit code kFailed.
    if (in.Entry < 0) {
      QJsonObject o = Record("refused");
      o[QStringLiteral("file")] = in.Name;
      o[QStringLiteral("reason")] = in.Reason;
      PrintNote(in.Name + QStringLiteral(": ") + in.Reason);
      PrintJson(o);
      allAdded = false;
      continue;
    }
    const TList_item& it = session.Files().Item(in.Entry);
    QJsonObject o = VideoRecord(it);
    // A thumbnail is written only when asked for and when the entry has one; an entry without a
    // thumbnail counts as neither written nor failed.
    if (!thumbDir.isEmpty() && !it.Thumbnail.isNull()) {
      // The 1-based entry number prefixes the name, so inputs with the same base name in different
      // folders get different files: entry 3 being /a/clip.mp4 gives "3_clip.png".
      const QString file = QDir(thumbDir).filePath(
          QStringLiteral("%1_%2.png").arg(in.Entry + 1).arg(QFileInfo(it.FullPath).completeBaseName()));
      QString why;
      if (PictureFile::Save(it.Thumbnail, file, "PNG", &why)) {
        o[QStringLiteral("thumbnail")] = file;
      } else {
        PrintNote(QStringLiteral("cannot write the thumbnail %1: %2").arg(file, why));
        allWritten = false;
      }
    }
    PrintJson(o);
  }
  // Exit 0 needs every name added and every requested thumbnail written.
  return allAdded && allWritten ? kOk : kFailed;
}

int Info(const CommandLine& line) {
  // Expects at least one name; only the first one is read.
  const QString& path = line.Files.first();
  TFFDecoder decoder;
  if (QFileInfo(path).isDir()) {
    PrintNote(path + QStringLiteral(": a folder, not a video"));
    return kFailed;
  }
  // A name that is not a file, or one the decoder refuses, gets the same reasons as probe;
  // RefusalReason reopens it with this decoder and closes it.
  if (!QFileInfo(path).isFile() || !decoder.LoadFile(path)) {
    PrintNote(path + QStringLiteral(": ") + RefusalReason(decoder, path));
    return kFailed;
  }
  TFFDecoder::VideoStreamInfo video;
  TFFDecoder::AudioStreamInfo audio;
  // Every fact is read while the file is open; CloseFile comes after the last call that needs it.
  const bool hasVideo = decoder.GetVideoStreamInfo(video);
  const bool hasAudio = decoder.GetAudioStreamInfo(audio);
  const InfoText::ProbeText text = InfoText::ReadProbeText(decoder.FileInfoText());
  const int64_t duration = decoder.GetFileStreamInfo();
  decoder.CloseFile();

  QJsonObject o = Record("info");
  o[QStringLiteral("file")] = path;
  o[QStringLiteral("name")] = QFileInfo(path).fileName();
  // A duration of zero or less becomes null.
  o[QStringLiteral("duration")] = duration > 0 ? QJsonValue(Seconds(duration)) : QJsonValue::Null;
  o[QStringLiteral("bitrate")] = NumberFromText(text.BitrateKbps);
  o[QStringLiteral("size")] = static_cast<double>(QFileInfo(path).size());
  const QDateTime created = FileCreationTime(path);
  o[QStringLiteral("created")] = created.isValid() ? QJsonValue(IsoTime(created)) : QJsonValue::Null;
  if (hasVideo) {
    QJsonObject v;
    v[QStringLiteral("codec")] = text.VideoCodec;
    v[QStringLiteral("width")] = video.Width;
    v[QStringLiteral("height")] = video.Height;
    v[QStringLiteral("frameRate")] = FrameRate(video.FrameRateNum, video.FrameRateDen);
    v[QStringLiteral("bitrate")] =
        video.BitRate > 0 ? QJsonValue(std::round(video.BitRate / 100.0) / 10.0) : QJsonValue::Null;
    o[QStringLiteral("video")] = v;
  } else {
    o[QStringLiteral("video")] = QJsonValue::Null;
  }
  if (hasAudio) {
    QJsonObject a;
    a[QStringLiteral("codec")] = text.AudioCodec;
    a[QStringLiteral("bitrate")] =
        audio.BitRate > 0 ? QJsonValue(std::round(audio.BitRate / 100.0) / 10.0) : QJsonValue::Null;
    a[QStringLiteral("sampleRate")] = audio.SampleRate > 0 ? QJsonValue(audio.SampleRate) : QJsonValue::Null;
    a[QStringLiteral("channels")] = audio.Channels > 0 ? QJsonValue(audio.Channels) : QJsonValue::Null;
    o[QStringLiteral("audio")] = a;
  } else {
    o[QStringLiteral("audio")] = QJsonValue::Null;
  }
  PrintJson(o);
  return kOk;
}

}  // namespace cli
