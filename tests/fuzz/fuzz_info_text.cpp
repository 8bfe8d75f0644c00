// The decoder's information text, read into a file list entry and the video information fields.
// It carries the file's name (any text a user or a download gave it) and what the libraries read
// from the file's own bytes (codec names and tags). The first bytes are the stream facts the
// decoder would report beside the text. Two texts are read: the input as it is, and the input laid
// out as the decoder writes it (fact lines, then the name line last) with a name taken from the
// input. Every value ends within its span after its label; a name never changes another field;
// the bit rate the entry keeps reaches the output option builder.
#include "fuzz/FuzzSupport.h"

#include "filelist/InfoText.h"
#include "filelist/VideoInfo.h"
#include "output/OptionBuilder.h"

#include <QDateTime>

namespace {

void CheckValue(const QString& text, const QString& label, const QString& marks, int span) {
  const QString v = InfoText::ValueAfter(text, label, marks, span);
  FUZZ_CHECK(v.size() <= std::max<qsizetype>(0, span - label.size()), label + QStringLiteral(" -> ") + v);
  for (const QChar c : v) FUZZ_CHECK(!marks.contains(c), label + QStringLiteral(" -> ") + v);
  if (!v.isEmpty()) FUZZ_CHECK(text.contains(label + v), label + QStringLiteral(" -> ") + v);
}

void CheckSameFacts(const InfoText::ProbeText& a, const InfoText::ProbeText& b, const QString& name) {
  FUZZ_CHECK(a.DurationTwelve == b.DurationTwelve && a.SizeText == b.SizeText &&
                 a.VideoCodec == b.VideoCodec && a.AudioCodec == b.AudioCodec &&
                 a.BitrateKbps == b.BitrateKbps,
             QStringLiteral("the name changed a fact: ") + name);
}

// The input's text as the decoder lays it out: its lines, then the name line. A name must change
// no field but the name.
void CheckNameStaysInItsField(QString facts, const QString& name, const TFFDecoder::VideoStreamInfo& video,
                              const TFFDecoder::AudioStreamInfo& audio) {
  const QString label = QStringLiteral("File Name: ");
  // The decoder's own lines never hold the name's label (codec names and numbers only).
  while (facts.contains(label)) facts.replace(label, QStringLiteral("File-Name: "));
  // It always writes the duration and size lines before the name.
  if (facts.isEmpty()) facts = QStringLiteral("Duration: 00:00:01.000, start: 0.000000\rFile Size: 1 KB");
  if (!facts.endsWith(QLatin1Char('\r'))) facts += QLatin1Char('\r');
  const QString text = facts + label + name + QLatin1Char('\r');
  const QString plain = facts + label + QStringLiteral("clip.mp4\r");

  const InfoText::InfoParts parts = InfoText::SplitInfoText(text);
  FUZZ_CHECK(parts.Facts == facts && parts.NameLine == label + name + QLatin1Char('\r'), name);
  CheckSameFacts(InfoText::ReadProbeText(text), InfoText::ReadProbeText(plain), name);

  const QDateTime none;
  VideoInfoFields named = VideoInfoFromText(text, video, audio, none);
  VideoInfoFields other = VideoInfoFromText(plain, video, audio, none);
  FUZZ_CHECK(name.contains(named.Edit1), named.Edit1);
  FUZZ_CHECK(!named.Edit1.contains(QLatin1Char('\r')) && !named.Edit1.contains(QLatin1Char(',')),
             named.Edit1);
  named.Edit1.clear();
  other.Edit1.clear();
  const auto a = named.Named();
  const auto b = other.Named();
  for (size_t i = 0; i < a.size(); ++i)
    FUZZ_CHECK(a[i].second == b[i].second,
               QLatin1String(a[i].first) + QStringLiteral(" changed by the name ") + name);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnsureApp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  TFFDecoder::VideoStreamInfo video;
  video.Width = in.Take<int32_t>();
  video.Height = in.Take<int32_t>();
  video.BitRate = in.Take<int64_t>();
  video.FrameRateNum = in.Take<int32_t>();
  video.FrameRateDen = in.Take<int32_t>();
  TFFDecoder::AudioStreamInfo audio;
  audio.BitRate = in.Take<int64_t>();
  audio.Channels = in.Take<int32_t>();
  audio.SampleRate = in.Take<int32_t>();
  const QDateTime created = QDateTime::fromSecsSinceEpoch(in.Take<int64_t>() % (int64_t{1} << 40));
  const QString name = in.TakeText(in.Take<uint8_t>());
  const QString text = in.TakeText(in.Left());
  CheckNameStaysInItsField(text, name, video, audio);

  const InfoText::ProbeText probe = InfoText::ReadProbeText(text);
  FUZZ_CHECK(probe.DurationTwelve.size() <= 12, probe.DurationTwelve);
  const VideoInfoFields fields = VideoInfoFromText(text, video, audio, created);
  (void)fields.Named();
  const QString commaOrCr = QStringLiteral(",\r");
  CheckValue(text, QStringLiteral("File Name: "), commaOrCr, InfoText::kFileNameSpan);
  CheckValue(text, QStringLiteral("Duration: "), commaOrCr, InfoText::kValueSpan);
  CheckValue(text, QStringLiteral("bitrate: "), QStringLiteral("\r"), InfoText::kValueSpan);
  CheckValue(text, QStringLiteral("Video: "), QStringLiteral(","), InfoText::kValueSpan);
  (void)InfoText::FrameRateText(video.FrameRateNum, video.FrameRateDen);
  (void)InfoText::AudioKbpsText(audio.BitRate);

  // The entry the file list would make, through the option builder for one format.
  OutputSource source;
  source.FullPath = fuzz::ScratchDir() + QStringLiteral("/in/clip.mp4");
  source.VideoKbps = InfoText::VideoKbpsText(probe.BitrateKbps, video.BitRate);
  source.AudioKbps = InfoText::AudioKbpsText(audio.BitRate);
  source.VideoCodec = probe.VideoCodec;
  source.AudioCodec = probe.AudioCodec;
  source.Width = video.Width;
  source.Height = video.Height;
  source.FrameRateNum = std::max(0, video.FrameRateNum);
  source.FrameRateDen = std::max(0, video.FrameRateDen);
  source.Channels = audio.Channels;
  source.SampleRate = std::max(0, audio.SampleRate);
  OutputChoices choices;
  choices.Folder = fuzz::ScratchDir() + QStringLiteral("/out");
  ApplyFormat(choices, static_cast<int>(static_cast<uint32_t>(video.Width) % ofCount));
  const BuiltOptions built = BuildOutputOptions(choices, source, false, {}, OptionEnvironment::System());
  FUZZ_CHECK(built.Ok || !built.Error.isEmpty(), QStringLiteral("refused without a reason"));
  return 0;
}
