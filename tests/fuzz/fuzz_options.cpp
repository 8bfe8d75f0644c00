// Option strings in FFmpeg command-line syntax, as the engine reads them for a task's input and
// output, and the strings the output option builder makes from probed facts. The first byte picks
// the path:
//   0  output options: split, parsed with and without input facts, checked against the libraries
//   1  input options: split and parsed
//   2  the builder: choices and probed facts from the input's bytes; a string it builds must read
//      back through the engine's parser
#include "fuzz/FuzzSupport.h"

#include "media/EncoderOptions.h"
#include "output/OptionBuilder.h"
#include "output/OutputChoices.h"

#include <QSet>

namespace {

const char* const kOutputNames[] = {"out.avi", "out.mp4", "out.mkv", "out.mpg", "out.flv", "out.3gp",
                                    "out.wmv", "out.mov", "out.rm",  "out.swf", "out",     "out.xyz"};

const char* const kDemuxers[] = {"", "", "lavfi", "avi", "mov", "matroska", "mpegts", "image2", "wav"};

void OutputOptions(fuzz::Bytes& in) {
  const uint8_t pick = in.Take<uint8_t>();
  const int rateNum = in.Take<int16_t>();
  const int rateDen = in.Take<int8_t>();
  const QString text = in.TakeText(4096);
  QString error;
  const auto words = media::SplitOptionString(text, &error);
  if (!words) {
    FUZZ_CHECK(!error.isEmpty(), text);
    return;
  }
  media::OutputSettings plain;
  const bool parsed = media::ParseOutputOptions(*words, nullptr, plain, &error);
  FUZZ_CHECK(parsed || !error.isEmpty(), text);
  media::InputFacts facts;
  facts.frameRate = AVRational{rateNum, rateDen};
  media::OutputSettings withFacts;
  media::ParseOutputOptions(*words, &facts, withFacts, &error);
  if (!parsed) return;
  const QString name = QString::fromLatin1(kOutputNames[pick % std::size(kOutputNames)]);
  error.clear();
  if (!media::CheckOutputSettings(plain, name, &error)) FUZZ_CHECK(!error.isEmpty(), text);
}

void InputOptions(fuzz::Bytes& in) {
  const QString text = in.TakeText(4096);
  QString error;
  const auto words = media::SplitOptionString(text, &error);
  if (!words) return;
  media::InputSettings settings;
  if (!media::ParseInputOptions(*words, settings, &error)) FUZZ_CHECK(!error.isEmpty(), text);
}

void Builder(fuzz::Bytes& in) {
  OutputChoices c;
  c.ToNewFolder = in.Take<uint8_t>() & 1;
  ApplyFormat(c, in.Take<uint8_t>() % ofCount);
  c.FrameSize = in.Take<uint8_t>() % 32;
  c.VideoBitrate = in.Take<uint8_t>() % 32;
  c.VBR = in.Take<uint8_t>() & 1;
  c.VideoEncoder = in.Take<uint8_t>() % 16;
  c.FrameRate = in.Take<uint8_t>() % 16;
  c.AspectRatio = in.Take<uint8_t>() % 8;
  c.Norm = in.Take<uint8_t>() % 3;
  c.AudioChannels = in.Take<uint8_t>() % 8;
  c.AudioBitrate = in.Take<uint8_t>() % 16;
  c.AudioEncoder = in.Take<uint8_t>() % 16;
  c.SampleRate = in.Take<uint8_t>() % 16;
  c.Volume = in.Take<uint8_t>() % 16;
  c.Subtitle = in.Take<uint8_t>() & 1;
  c.Folder = fuzz::ScratchDir() + QStringLiteral("/out");
  OutputSource s;
  s.Width = in.Take<int32_t>();
  s.Height = in.Take<int32_t>();
  s.FrameRateNum = in.Take<int32_t>();
  s.FrameRateDen = in.Take<int32_t>();
  s.Channels = in.Take<int32_t>();
  s.SampleRate = in.Take<int32_t>();
  const bool layers = in.Take<uint8_t>() & 1;
  s.VideoKbps = in.TakeText(in.Take<uint8_t>() % 16);
  s.AudioKbps = in.TakeText(in.Take<uint8_t>() % 16);
  s.VideoCodec = in.TakeText(in.Take<uint8_t>() % 24);
  s.AudioCodec = in.TakeText(in.Take<uint8_t>() % 24);
  // A forced format is always the name of a demuxer the decoder opened the file with.
  s.ForcedFormat = QLatin1String(kDemuxers[in.Take<uint8_t>() % std::size(kDemuxers)]);
  // The input's name stays inside the scratch folder: the builder asks the file system about
  // names made from it.
  s.FullPath = fuzz::ScratchDir() + QStringLiteral("/in/") + in.TakeText(64).remove(QLatin1Char('/'));
  const BuiltOptions built = BuildOutputOptions(c, s, layers, {}, OptionEnvironment::System());
  if (!built.Ok) {
    FUZZ_CHECK(!built.Error.isEmpty(), QStringLiteral("refused without a reason"));
    return;
  }
  FUZZ_CHECK(!built.OutputName.isEmpty() && built.OutputName == built.Output.FileName, built.OutputName);
  QString error;
  const auto words = media::SplitOptionString(built.Output.Options, &error);
  FUZZ_CHECK(words.has_value(), built.Output.Options + QStringLiteral(": ") + error);
  media::OutputSettings settings;
  const bool parsed = media::ParseOutputOptions(*words, nullptr, settings, &error);
  // For a picture a player can show, what the builder writes the engine must read. (A source of
  // 3000 x 1 pixels may give an aspect ratio the engine refuses, with a message naming it.)
  const bool ordinary = s.Width > 0 && s.Height > 0 && s.Width <= 8192 && s.Height <= 8192 &&
                        s.Width <= 100 * s.Height && s.Height <= 100 * s.Width;
  FUZZ_CHECK(parsed || (!ordinary && !error.isEmpty()), built.Output.Options + QStringLiteral(": ") + error);
  const auto inputWords = media::SplitOptionString(built.Input.Options, &error);
  FUZZ_CHECK(inputWords.has_value(), built.Input.Options);
  media::InputSettings input;
  media::ParseInputOptions(*inputWords, input, &error);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnsureApp();
  media::RegisterDevices();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  switch (in.Take<uint8_t>() % 3) {
    case 0:
      OutputOptions(in);
      break;
    case 1:
      InputOptions(in);
      break;
    default:
      Builder(in);
      break;
  }
  return 0;
}
