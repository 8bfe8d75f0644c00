/*
 * Fills the twelve text fields of the information window from the decoder's information text, the
 * stream facts and the file's time stamp. ReadVideoInfo opens the file, gathers those inputs,
 * passes them to VideoInfoFromText and closes the file again. VideoInfoFromText is pure and reads
 * facts only from the text before the file name line. Named pairs each field with its control name
 * in window order.
 */
#include "filelist/VideoInfo.h"

#include <QFileInfo>

#include "filelist/InfoText.h"

using InfoText::ValueAfter;

std::array<std::pair<const char*, QString>, 12> VideoInfoFields::Named() const {
  return {{{"Edit1", Edit1},
           {"Edit2", Edit2},
           {"Edit3", Edit3},
           {"edit5", edit5},
           {"edit6", edit6},
           {"edit7", edit7},
           {"edit8", edit8},
           {"edit9", edit9},
           {"edit10", edit10},
           {"edit11", edit11},
           {"edit12", edit12},
           {"edit13", edit13}}};
}

namespace {
// Values here end at a comma or a CR, so a value stops at the end of its line even when no comma
// follows.
const QString kCommaOrCr = QStringLiteral(",\r");
const QString kComma = QStringLiteral(",");

QString FirstWord(const QString& s) {
  const qsizetype blank = s.indexOf(QLatin1Char(' '));
  return blank < 0 ? s : s.left(blank);
}
QString EmptyIfNegative(const QString& s) {
  return s.contains(QLatin1Char('-')) ? QString() : s;
}
}  // namespace

VideoInfoFields VideoInfoFromText(const QString& infoText, const TFFDecoder::VideoStreamInfo& video,
                                  const TFFDecoder::AudioStreamInfo& audio, const QDateTime& created) {
  VideoInfoFields f;
  const InfoText::InfoParts parts = InfoText::SplitInfoText(infoText);
  const QString& facts = parts.Facts;
  // A 256-character span lets long names through where the usual 51 would cut them.
  QString name =
      ValueAfter(parts.NameLine, QStringLiteral("File Name: "), kCommaOrCr, InfoText::kFileNameSpan);
  // Both separators count; with neither, the index is -1 and mid(0) keeps the whole name.
  const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
  f.Edit1 = name.mid(slash + 1);
  f.Edit2 = ValueAfter(facts, QStringLiteral("Duration: "), kCommaOrCr);
  // The same rule as InfoText::VideoKbpsText, but the stream rate gets " kbps" and the fallback is
  // the container value as written.
  if (video.BitRate > 1000 && video.BitRate < 5000000)
    f.Edit3 = QString::number(video.BitRate / 1000) + QStringLiteral(" kbps");
  else
    f.Edit3 = ValueAfter(facts, QStringLiteral("bitrate: "), kCommaOrCr);
  f.edit5 = ValueAfter(facts, QStringLiteral("File Size: "), kCommaOrCr);
  // An invalid time leaves edit6 empty.
  if (created.isValid()) f.edit6 = created.toLocalTime().toString(QStringLiteral("yyyy-MM-dd,HH:mm:ss"));
  f.edit7 = FirstWord(ValueAfter(facts, QStringLiteral("Video: "), kComma));
  f.edit8 = QStringLiteral("%1 X %2 pixels").arg(video.Width).arg(video.Height);
  // " fps" is appended even when the frame rate text is empty.
  f.edit9 = InfoText::FrameRateText(video.FrameRateNum, video.FrameRateDen) + QStringLiteral(" fps");
  f.edit10 = FirstWord(ValueAfter(facts, QStringLiteral("Audio: "), kComma));
  // A negative rate gives text with '-', for example -1 gives "-0.001", so unknown audio leaves
  // edit11 empty and without a unit.
  f.edit11 = EmptyIfNegative(InfoText::KiloText(audio.BitRate));
  if (!f.edit11.isEmpty()) f.edit11 += QStringLiteral(" kbps");
  f.edit12 = EmptyIfNegative(QString::number(audio.SampleRate));
  if (!f.edit12.isEmpty()) f.edit12 += QStringLiteral(" Hz");
  // Channels -1 (no audio) becomes empty.
  f.edit13 = EmptyIfNegative(QString::number(audio.Channels));
  return f;
}

QDateTime FileCreationTime(const QString& path) {
  const QFileInfo fi(path);
  QDateTime t = fi.birthTime();
  // Falls back to the last status change where the file system records no birth time.
  if (!t.isValid()) t = fi.metadataChangeTime();
  return t;
}

std::optional<VideoInfoFields> ReadVideoInfo(TFFDecoder& decoder, const QString& path) {
  // The decoder is closed even when opening fails.
  if (!decoder.LoadFile(path)) {
    decoder.CloseFile();
    return std::nullopt;
  }
  TFFDecoder::VideoStreamInfo video;
  TFFDecoder::AudioStreamInfo audio;
  decoder.GetVideoStreamInfo(video);
  decoder.GetAudioStreamInfo(audio);
  // Unlike ProbeFile, nothing is decoded before the text and stream facts are read.
  VideoInfoFields f = VideoInfoFromText(decoder.FileInfoText(), video, audio, FileCreationTime(path));
  decoder.CloseFile();
  return f;
}
