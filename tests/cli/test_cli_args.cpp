// The command line in process: the parser, the forgiving values and the progress texts, as tables
// of what a user types against what the tool makes of it.

#include <gtest/gtest.h>

#include <QStringList>

#include "cli/CliArgs.h"
#include "cli/CliChoices.h"
#include "cli/RunProgress.h"
#include "cli/ValueMatch.h"
#include "layers/TimeValue.h"
#include "output/OutputChoices.h"

namespace {

using namespace cli;

// The parse in one line, so that a table can say what it expects.
QString Describe(const CommandLine& l) {
  // Command::None has no name, so an empty CommandName is shown as "-"; this is why a top-level
  // "--help" is described as "- help".
  QStringList parts = {CommandName(l.Cmd).isEmpty() ? QStringLiteral("-") : CommandName(l.Cmd)};
  if (l.Help) parts << QStringLiteral("help");
  if (l.Version) parts << QStringLiteral("version");
  if (!l.Project.isEmpty()) parts << QStringLiteral("project=") + l.Project;
  // A choice with an empty value is a flag such as --vbr and is shown bare. Any other choice is
  // shown as option=value, so "--format mp4" and "--format=mp4" give the same text.
  for (const auto& [option, value] : l.Choices)
    parts << (value.isEmpty() ? option : option + QLatin1Char('=') + value);
  if (l.Overwrite) parts << QStringLiteral("overwrite");
  if (l.Quiet) parts << QStringLiteral("quiet");
  // Only a non-Auto mode is shown, and as the enum's integer. "--progress=json" is expected as
  // "progress=3", so the table depends on where json sits in ProgressMode.
  if (l.Progress != ProgressMode::Auto)
    parts << QStringLiteral("progress=%1").arg(static_cast<int>(l.Progress));
  if (l.ListChoices) parts << QStringLiteral("list");
  if (!l.Thumbnails.isEmpty()) parts << QStringLiteral("thumbs=") + l.Thumbnails;
  if (!l.Video.isEmpty()) parts << QStringLiteral("video=") + l.Video;
  // The time is shown whenever HaveAt is set, so "--at 0" still shows as "at=0". AtUs is in
  // microseconds: "--at 1.5" gives at=1500000.
  if (l.HaveAt) parts << QStringLiteral("at=%1").arg(l.AtUs);
  if (!l.Size.isEmpty()) parts << QStringLiteral("size=") + l.Size;
  if (!l.Out.isEmpty()) parts << QStringLiteral("out=") + l.Out;
  if (!l.Files.isEmpty()) parts << QStringLiteral("[") + l.Files.join(QLatin1Char(',')) + QLatin1Char(']');
  return parts.join(QLatin1Char(' '));
}

// The table runs every parse through one ParseArguments call. Some cases pin down rules. A short
// option may carry its value attached ("-fmp4"). Options may follow files. "--" ends option
// parsing, so "-odd-name.mp4" is a file. A repeated option keeps the last value (--format=1 then
// --format=4 gives 4). Help wins over a later unknown option ("render -h --bogus"). Times are
// converted to microseconds: "00:01:02.500" is 62.5 s, so 62500000. "250ms" gives 250000.
TEST(CliArgs, ParsesWhatUsersTypeAndRefusesMistakesByName) {
  struct Case {
    QStringList args;
    const char* parsed;  // Describe() of the result, or nullptr for a usage error
    const char* says;    // part of the usage error
  } cases[] = {
      // Both value forms, short forms, options after the files.
      {{"run", "--format=2", "a.mp4"}, "run --format=2 [a.mp4]", ""},
      {{"run", "--format", "mp4", "a.mp4"}, "run --format=mp4 [a.mp4]", ""},
      {{"run", "-f", "2", "a.mp4"}, "run --format=2 [a.mp4]", ""},
      {{"run", "-fmp4", "a.mp4"}, "run --format=mp4 [a.mp4]", ""},
      {{"run", "a.mp4", "-o", "out", "b.mp4"}, "run --to-folder=out [a.mp4,b.mp4]", ""},
      {{"run", "-y", "-q", "--progress=json", "a.mp4"}, "run overwrite quiet progress=3 [a.mp4]", ""},
      {{"run", "--vbr", "--no-subtitle", "--original-folder", "a.mp4"},
       "run --vbr --no-subtitle --original-folder [a.mp4]",
       ""},
      {{"run", "--", "-odd-name.mp4"}, "run [-odd-name.mp4]", ""},
      {{"run", "--format=1", "--format=4", "a.mp4"}, "run --format=4 [a.mp4]", ""},
      {{"options", "--list-choices", "-f", "3gp"}, "options --format=3gp list", ""},
      {{"probe", "--thumbnails", "t", "a.mp4", "b.mp4"}, "probe thumbs=t [a.mp4,b.mp4]", ""},
      {{"render", "-p", "x.swp", "--size", "64x48", "-o", "f.jpg"},
       "render project=x.swp size=64x48 out=f.jpg",
       ""},
      {{"render", "-i", "a.mp4", "--at", "1.5", "-o", "f.png"},
       "render video=a.mp4 at=1500000 out=f.png",
       ""},
      {{"render", "-i", "a.mp4", "--at=00:01:02.500", "-o", "f.png"},
       "render video=a.mp4 at=62500000 out=f.png",
       ""},
      {{"render", "-i", "a.mp4", "--at", "250ms", "-o", "f.png"},
       "render video=a.mp4 at=250000 out=f.png",
       ""},
      // Help and version, per command and at the top.
      {{"--help"}, "- help", ""},
      {{"-h"}, "- help", ""},
      {{"help", "run"}, "run help", ""},
      {{"run", "--help"}, "run help", ""},
      {{"render", "-h", "--bogus"}, "render help", ""},
      {{"--version"}, "- version", ""},
      {{"probe", "--version"}, "probe version", ""},
      // Mistakes, each named.
      {{}, nullptr, "no command given"},
      {{"frobnicate"}, nullptr, "unknown command 'frobnicate'"},
      {{"rnu", "a.mp4"}, nullptr, "did you mean 'run'?"},
      {{"-f", "2", "run"}, nullptr, "the command comes first"},
      {{"run", "--formt", "mp4", "a.mp4"}, nullptr, "unknown option '--formt'; did you mean '--format'?"},
      {{"run", "-x", "a.mp4"}, nullptr, "unknown option '-x'"},
      {{"run", "--thumbnails", "t", "a.mp4"},
       nullptr,
       "'--thumbnails' is not an option of run (it belongs to probe)"},
      {{"run", "-format", "mp4", "a.mp4"}, nullptr, "long options take two dashes ('--format')"},
      {{"run", "a.mp4", "--format"}, nullptr, "'--format' needs a value"},
      {{"run", "--vbr=yes", "a.mp4"}, nullptr, "'--vbr' takes no value"},
      {{"run", "-o", "out", "--original-folder", "a.mp4"}, nullptr, "exclude each other"},
      {{"run", "--progress=jsno", "a.mp4"}, nullptr, "did you mean 'json'?"},
      {{"run"}, nullptr, "no input files given"},
      {{"options", "-f", "2"}, nullptr, "no input files given"},
      {{"probe"}, nullptr, "probe needs at least one file"},
      {{"info"}, nullptr, "info needs exactly one file"},
      {{"info", "a.mp4", "b.mp4"}, nullptr, "info needs exactly one file"},
      {{"render", "--size", "10x10"}, nullptr, "render needs --out"},
      {{"render", "--size", "10x10", "-o", "x.png", "extra"}, nullptr, "unexpected argument 'extra'"},
      {{"render", "-i", "a.mp4", "-o", "x.png"}, nullptr, "--video needs --at"},
      {{"render", "-i", "a.mp4", "--size", "8x8", "-o", "x.png"}, nullptr, "either --video"},
      {{"render", "-i", "a.mp4", "--at", "-3", "-o", "x.png"}, nullptr, "--at needs a time"},
      {{"render", "-i", "a.mp4", "--at", "nan", "-o", "x.png"}, nullptr, "--at needs a time"},
      {{"render", "-i", "a.mp4", "--at", "inf", "-o", "x.png"}, nullptr, "--at needs a time"},
      {{"render", "-i", "a.mp4", "--at", "1:75", "-o", "x.png"}, nullptr, "--at needs a time"},
  };
  // The cases run in order under one test. A failed ASSERT_TRUE returns from the whole test, so
  // later cases are then not checked.
  for (const Case& c : cases) {
    // Each failure is labelled with the argument list that caused it, because one test covers all
    // cases.
    SCOPED_TRACE(c.args.join(' ').toStdString());
    CommandLine line;
    QString error;
    const bool ok = ParseArguments(c.args, line, &error);
    if (c.parsed) {
      // The error text is printed so a wrongly refused line shows its own message.
      ASSERT_TRUE(ok) << error.toStdString();
      EXPECT_EQ(Describe(line), QString::fromLatin1(c.parsed));
      // A successful parse must leave the error string untouched, not merely return true.
      EXPECT_TRUE(error.isEmpty());
    } else {
      // On refusal, the partly filled CommandLine is printed to show how far the parse got.
      EXPECT_FALSE(ok) << Describe(line).toStdString();
      // Only a fragment of the message is compared, so "says" may be any part of it. For example,
      // "did you mean 'run'?" is checked for the typo "rnu".
      EXPECT_TRUE(error.contains(QString::fromLatin1(c.says))) << error.toStdString();
    }
  }
}

// Every short form lands on its long option.
TEST(CliArgs, ShortFormsAreTheirLongOptions) {
  CommandLine line;
  QString error;
  // Every short option from -p to -q is given once in a single run line. In run, -o lands on
  // --to-folder and is stored among the choices. In render, the same -o fills Out instead, as the
  // earlier table shows.
  ASSERT_TRUE(ParseArguments(
      {"run", "-p", "x.stampwise", "-f", "mkv", "-s", "720p", "-b", "2M",  "-e", "libx264", "-r",
       "25",  "-B", "128k",        "-E", "aac", "-R", "48k",  "-o", "out", "-y", "-q",      "a.mp4"},
      line, &error))
      << error.toStdString();
  // The project comes first, then the choices, then overwrite and quiet. Describe fixes this
  // order, not the order typed.
  EXPECT_EQ(
      Describe(line),
      "run project=x.stampwise --format=mkv --resolution=720p --video-bitrate=2M --video-encoder=libx264 "
      "--frame-rate=25 --audio-bitrate=128k --audio-encoder=aac --sample-rate=48k --to-folder=out overwrite "
      "quiet [a.mp4]");
}

TEST(CliArgs, EveryCommandHasItsOwnHelp) {
  struct Case {
    Command command;
    QStringList mentions;
  } cases[] = {
      {Command::None, {"probe", "info", "options", "run", "render", "--version", "Exit status"}},
      {Command::Probe, {"--thumbnails", "FOLDER"}},
      {Command::Info, {"info FILE"}},
      {Command::Options, {"--format", "--resolution", "--list-choices", "-o, --to-folder", "--overwrite"}},
      {Command::Run,
       {"-p, --project",
        "-f, --format",
        "-s, --resolution",
        "-b, --video-bitrate",
        "--vbr",
        "-e, --video-encoder",
        "-r, --frame-rate",
        "--aspect",
        "--norm",
        "--channels",
        "-B, --audio-bitrate",
        "-E, --audio-encoder",
        "-R, --sample-rate",
        "--volume",
        "--no-subtitle",
        "-o, --to-folder",
        "--original-folder",
        "-y, --overwrite",
        "-q, --quiet",
        "--progress",
        "130",
        "only re-encoded"}},
      {Command::Render, {"-i, --video", "--at", "--size", "-o, --out", ".jpg"}},
  };
  for (const Case& c : cases) {
    // Each command's help is built separately. Command::None gives the top-level text that lists
    // every command and the exit statuses.
    const QString help = HelpText(c.command);
    for (const QString& m : c.mentions)
      EXPECT_TRUE(help.contains(m)) << CommandName(c.command).toStdString() << ": " << m.toStdString();
    // Options of other commands stay out of a command's help.
    if (c.command == Command::Render) {
      // Render's help must not mention --format, because render has no output format options.
      EXPECT_FALSE(help.contains("--format"));
    }
    if (c.command == Command::Probe) {
      // Probe's help must not mention --project, which belongs to run and render.
      EXPECT_FALSE(help.contains("--project"));
    }
    // No help line may be longer than 100 characters. The check runs for every command's text, not
    // just the one case listed.
    for (const QString& line : help.split('\n')) EXPECT_LE(line.size(), 100) << line.toStdString();
  }
  // The version line must start with the program name and a major number of 0 or 1. The rest of
  // the text is left free.
  EXPECT_TRUE(VersionText().startsWith("stampwise-cli 0.") || VersionText().startsWith("stampwise-cli 1."))
      << VersionText().toStdString();
}

// A value as typed against the item it must land on (or the error it must give).
TEST(CliValues, ForgivingValuesLandOnTheirItems) {
  OutputChoices mp4;
  // Each format is applied to its own OutputChoices. The encoder lists are built from a whole
  // OutputChoices, so each format needs its own.
  ApplyFormat(mp4, ofMP4);
  OutputChoices mpg;
  ApplyFormat(mpg, ofMPG);
  OutputChoices mkv;
  ApplyFormat(mkv, ofMKV);
  OutputChoices avi;
  ApplyFormat(avi, ofAVI);
  // Each case gives a list, its items, what the user typed, and the expected item or error. norm
  // stays -1 unless the typed value also implies a TV norm, as "pal-dvd" and "NTSC-VCD" do.
  struct Case {
    ChoiceList list;
    QStringList items;
    const char* value;
    const char* item;  // expected item text; nullptr when refused
    const char* says;  // part of the error
    int norm = -1;
  } cases[] = {
      // Exact labels and indexes as before.
      {ChoiceList::Format, FormatItems(), "MP4  (*.mp4) Optimized for portable device",
       "MP4  (*.mp4) Optimized for portable device", ""},
      {ChoiceList::Format, FormatItems(), "2", "MP4  (*.mp4) Optimized for portable device", ""},
      {ChoiceList::Format, FormatItems(), "mp4", "MP4  (*.mp4) Optimized for portable device", ""},
      {ChoiceList::Format, FormatItems(), "MP4", "MP4  (*.mp4) Optimized for portable device", ""},
      {ChoiceList::Format, FormatItems(), ".mkv", "MKV  (*.mkv) Matroska video", ""},
      {ChoiceList::Format, FormatItems(), "Matroska", "MKV  (*.mkv) Matroska video", ""},
      {ChoiceList::Format, FormatItems(), "vob", "DVD  (*.vob) Video object", ""},
      {ChoiceList::Format, FormatItems(), "pal-dvd", "DVD  (*.vob) Video object", "", nmPAL},
      {ChoiceList::Format, FormatItems(), "NTSC-VCD", "VCD  (*.mpg) Video compact disc", "", nmNTSC},
      {ChoiceList::Format, FormatItems(), "mpeg", "MPG (*.mpg) Moving Pictures Experts Group", ""},
      {ChoiceList::Format, FormatItems(), "3gp", "3GP  (*.3gp) 3GPP file format", ""},
      {ChoiceList::Format, FormatItems(), "mp5", nullptr, "did you mean 'mp4'?"},
      {ChoiceList::Format, FormatItems(), "webm", nullptr, "is not an output format (one of: avi, mpg, mp4"},
      {ChoiceList::Format, FormatItems(), "12", nullptr, "not an output format"},
      {ChoiceList::Resolution, FrameSizeItems(ofMP4), "1280x720", "1280x720 - hd720", ""},
      {ChoiceList::Resolution, FrameSizeItems(ofMP4), "1280X720", "1280x720 - hd720", ""},
      {ChoiceList::Resolution, FrameSizeItems(ofMP4), "720p", "1280x720 - hd720", ""},
      {ChoiceList::Resolution, FrameSizeItems(ofMP4), "hd1080", "1920x1080 - hd1080", ""},
      {ChoiceList::Resolution, FrameSizeItems(ofMP4), "PAL", "720x576 - PAL/SECAM", ""},
      {ChoiceList::Resolution, FrameSizeItems(ofMP4), "keep", "Keep Original", ""},
      {ChoiceList::Resolution, FrameSizeItems(ofMP4), "15", "1280x720 - hd720", ""},
      {ChoiceList::Resolution, FrameSizeItems(ofMP4), "1920x1088", nullptr, "did you mean '1920x1080'?"},
      {ChoiceList::Resolution, FrameSizeItems(of3GP), "176x144", "176x144 - qcif", ""},
      {ChoiceList::Resolution, FrameSizeItems(of3GP), "1280x720", nullptr, "did you mean '704x576'?"},
      {ChoiceList::VideoBitrate, VideoBitrateItems(), "2000", "2000", ""},
      {ChoiceList::VideoBitrate, VideoBitrateItems(), "2000k", "2000", ""},
      {ChoiceList::VideoBitrate, VideoBitrateItems(), "2M", "2000", ""},
      {ChoiceList::VideoBitrate, VideoBitrateItems(), "2.5m", "2500", ""},
      {ChoiceList::VideoBitrate, VideoBitrateItems(), "1500kbps", "1500", ""},
      {ChoiceList::VideoBitrate, VideoBitrateItems(), "2000000", "2000", ""},
      {ChoiceList::VideoBitrate, VideoBitrateItems(), "10", "1500", ""},  // an index, as before
      {ChoiceList::VideoBitrate, VideoBitrateItems(), "2200k", nullptr, "did you mean '2000k'?"},
      {ChoiceList::VideoBitrate, VideoBitrateItems(), "77", nullptr, "did you mean '64k'?"},
      {ChoiceList::VideoBitrate, VideoBitrateItems(), "fast", nullptr, "not a video bit rate"},
      {ChoiceList::AudioBitrate, AudioBitrateItems(), "128k", "128", ""},
      {ChoiceList::AudioBitrate, AudioBitrateItems(), "192000", "192", ""},
      {ChoiceList::AudioBitrate, AudioBitrateItems(), "ORIGINAL", "Keep Original", ""},
      {ChoiceList::VideoEncoder, VideoEncoderItems(mp4), "libx264", "H264", ""},
      {ChoiceList::VideoEncoder, VideoEncoderItems(mp4), "h264", "H264", ""},
      {ChoiceList::VideoEncoder, VideoEncoderItems(mp4), "mpeg4", "MPEG4", ""},
      {ChoiceList::VideoEncoder, VideoEncoderItems(avi), "libxvid", "XviD", ""},
      {ChoiceList::VideoEncoder, VideoEncoderItems(mkv), "avc1", "AVC1", ""},
      {ChoiceList::VideoEncoder, VideoEncoderItems(mpg), "mpeg2video", "MPEG2VIDEO", ""},
      {ChoiceList::VideoEncoder, VideoEncoderItems(mp4), "libx246", nullptr, "did you mean 'libx264'?"},
      {ChoiceList::VideoEncoder, VideoEncoderItems(mpg), "libx264", nullptr,
       "'libx264' (h264) is not offered for"},
      {ChoiceList::AudioEncoder, AudioEncoderItems(mp4), "libmp3lame", "MP3", ""},
      {ChoiceList::AudioEncoder, AudioEncoderItems(mp4), "AAC", "AAC", ""},
      {ChoiceList::AudioEncoder, AudioEncoderItems(mkv), "mp3", nullptr, "is not offered for"},
      {ChoiceList::FrameRate, FrameRateItems(), "25", "25", ""},
      {ChoiceList::FrameRate, FrameRateItems(), "30000/1001", "29.97", ""},
      {ChoiceList::FrameRate, FrameRateItems(), "23.976", "23.97", ""},
      {ChoiceList::FrameRate, FrameRateItems(), "ntsc", "29.97", ""},
      {ChoiceList::FrameRate, FrameRateItems(), "24", nullptr, "did you mean '23.97'?"},
      {ChoiceList::Aspect, AspectRatioItems(), "16:9", "16:9", ""},
      {ChoiceList::Aspect, AspectRatioItems(), "16/9", "16:9", ""},
      {ChoiceList::Aspect, AspectRatioItems(), "1.85", "37:20", ""},
      {ChoiceList::Aspect, AspectRatioItems(), "AUTO", "Auto", ""},
      {ChoiceList::Aspect, AspectRatioItems(), "2.39", nullptr, "did you mean '47:20'?"},
      {ChoiceList::Norm, NormItems(), "pal", "PAL", ""},
      {ChoiceList::Norm, NormItems(), "secam", nullptr, "not a norm"},
      {ChoiceList::Channels, AudioChannelItems(), "stereo", "Stereo", ""},
      {ChoiceList::Channels, AudioChannelItems(), "1", "Mono", ""},
      {ChoiceList::Channels, AudioChannelItems(), "6", "5.1 Channel Surround", ""},
      {ChoiceList::Channels, AudioChannelItems(), "5.1", "5.1 Channel Surround", ""},
      {ChoiceList::Channels, AudioChannelItems(), "steroe", nullptr, "did you mean 'stereo'?"},
      {ChoiceList::SampleRate, SampleRateItems(), "44100", "44100", ""},
      {ChoiceList::SampleRate, SampleRateItems(), "44.1k", "44100", ""},
      {ChoiceList::SampleRate, SampleRateItems(), "48kHz", "48000", ""},
      {ChoiceList::SampleRate, SampleRateItems(), "32000", nullptr, "did you mean '22050'?"},
      {ChoiceList::Volume, VolumeItems(), "mute", "0", ""},
      {ChoiceList::Volume, VolumeItems(), "0", "0", ""},
      {ChoiceList::Volume, VolumeItems(), "200", "200", ""},
      {ChoiceList::Volume, VolumeItems(), "loud", nullptr, "not a volume"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Every case passes the same final argument, "MPG". Refusals are therefore checked only up to
    // "is not offered for", never for the format named after it.
    const ValueMatch m = MatchChoice(c.list, c.items, QString::fromLatin1(c.value), QStringLiteral("MPG"));
    if (c.item) {
      // A non-negative Index means a match. The ASSERT stops the test before a negative Index
      // could be used to index items.
      ASSERT_GE(m.Index, 0) << m.Error.toStdString();
      // The match is checked by item text, not by index. A value can be an index ("2" is MP4, "10"
      // is bit rate 1500) or a converted unit ("2M" and "2000000" are both item "2000", since the
      // items are in kbit/s).
      EXPECT_EQ(c.items[m.Index], QString::fromLatin1(c.item));
      // The matched norm must equal the case's norm. A value implying no norm must leave it at -1.
      EXPECT_EQ(m.Norm, c.norm);
    } else {
      // QStringList::value gives an empty string for an out-of-range index. The message therefore
      // shows a wrongly matched item only when a valid Index came back.
      EXPECT_LT(m.Index, 0) << c.items.value(m.Index).toStdString();
      // The error must contain the expected part. For example, "1.85" would have matched 37:20
      // (1.85 = 37/20), but "2.39" is not in the list and gets a suggestion instead.
      EXPECT_TRUE(m.Error.contains(QString::fromLatin1(c.says))) << m.Error.toStdString();
    }
  }
}

// The whole command line over the window's defaults: the format first, its lists after.
TEST(CliValues, ChoicesResolveOverTheFormatsLists) {
  // A negative format marks a case where resolving must fail. The other fields are then ignored.
  struct Case {
    QStringList args;
    int format;
    QString resolution, videoEncoder, audioEncoder, norm;
    const char* says;
  } cases[] = {
      {{"run", "-E", "aac", "-e", "libx264", "-f", "mp4", "a"},
       ofMP4,
       "Keep Original",
       "H264",
       "AAC",
       "Auto",
       ""},
      {{"run", "-f", "pal-dvd", "a"}, ofDVD, "Keep Original", "Auto", "Auto", "PAL", ""},
      {{"run", "-f", "pal-dvd", "--norm", "ntsc", "a"}, ofDVD, "Keep Original", "Auto", "Auto", "NTSC", ""},
      {{"run", "-f", "3gp", "a"}, of3GP, "176x144 - qcif", "Auto", "Auto", "Auto", ""},
      {{"run", "-f", "3gp", "-s", "cif", "a"}, of3GP, "352x288 - cif", "Auto", "Auto", "Auto", ""},
      {{"run", "-f", "mpg", "-e", "libx264", "a"},
       -1,
       "",
       "",
       "",
       "",
       "--video-encoder: 'libx264' (h264) is not offered for MPG"},
      {{"run", "-f", "mp4", "-s", "1280x721", "a"},
       -1,
       "",
       "",
       "",
       "",
       "--resolution: '1280x721' is not a resolution"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    CommandLine line;
    QString error;
    // Each line must parse first, so a failure here is one of resolving, not of parsing.
    ASSERT_TRUE(ParseArguments(c.args, line, &error)) << error.toStdString();
    OutputChoices out;
    // Choices are resolved over a default OutputChoices. The format is settled first, then
    // resolution and encoders are matched against that format's lists. This is why "-E aac -e
    // libx264" typed before "-f mp4" still resolves to MP4's H264 and AAC.
    const bool ok = ResolveChoices(line, OutputChoices{}, out, error);
    if (c.format < 0) {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(error.contains(QString::fromLatin1(c.says))) << error.toStdString();
      continue;
    }
    ASSERT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(out.Format, c.format);
    // FrameSize, VideoEncoder and AudioEncoder are indexes into lists that depend on the resolved
    // format. They must be read back through the same list functions. 3GP's default ends up
    // "176x144 - qcif" rather than "Keep Original".
    EXPECT_EQ(FrameSizeItems(out.Format)[out.FrameSize], c.resolution);
    EXPECT_EQ(VideoEncoderItems(out)[out.VideoEncoder], c.videoEncoder);
    EXPECT_EQ(AudioEncoderItems(out)[out.AudioEncoder], c.audioEncoder);
    // "pal-dvd" sets the PAL norm, but an explicit "--norm ntsc" on the same line wins.
    EXPECT_EQ(NormItems()[out.Norm], c.norm);
  }
}

TEST(CliValues, TimesAsPeopleWriteThem) {
  struct Case {
    const char* text;
    TimeUnit bare;
    int64_t us;  // -1: refused
  } cases[] = {
      {"1.5", TimeUnit::Seconds, 1500000},
      {"1.5", TimeUnit::Microseconds, 2},
      {"1500000", TimeUnit::Microseconds, 1500000},
      {"1.5s", TimeUnit::Microseconds, 1500000},
      {"250ms", TimeUnit::Seconds, 250000},
      {"40000us", TimeUnit::Seconds, 40000},
      {"2min", TimeUnit::Seconds, 120000000},
      {"00:01:02.500", TimeUnit::Seconds, 62500000},
      {"1:02.5", TimeUnit::Seconds, 62500000},
      {"01:00:00", TimeUnit::Seconds, 3600000000LL},
      {" 3 s ", TimeUnit::Seconds, 3000000},
      {".5", TimeUnit::Seconds, 500000},
      {"1:60", TimeUnit::Seconds, -1},
      {"abc", TimeUnit::Seconds, -1},
      {"1.5 parsecs", TimeUnit::Seconds, -1},
      {"nan", TimeUnit::Seconds, -1},
      {"1e30", TimeUnit::Seconds, -1},
      {"", TimeUnit::Seconds, -1},
  };
  for (const Case& c : cases) {
    // A refused text gives an empty optional, not a sentinel value.
    const std::optional<int64_t> us = ParseTimeUs(QString::fromLatin1(c.text), c.bare);
    // The table uses -1 to mean refused. Negative times are therefore checked separately below.
    if (c.us < 0)
      EXPECT_FALSE(us.has_value()) << c.text;
    else
      EXPECT_EQ(us.value_or(-1), c.us) << c.text;
  }
  // ParseTimeUs itself accepts a negative time. Refusing "--at -3" is left to the command-line
  // parser.
  EXPECT_EQ(ParseTimeUs(QStringLiteral("-1.5s"), TimeUnit::Seconds).value_or(0), -1500000);
}

TEST(CliProgressText, TheTerminalLineFitsEveryWidth) {
  ProgressFigures f;
  f.Task = 12;
  f.Tasks = 120;
  f.Name = QStringLiteral("a_rather_long_holiday_video_name_from_the_camera.mp4");
  f.Percent = 43.7;
  f.RunPercent = 10;
  f.Fps = 187.4;
  f.Speed = 7.49;
  f.LeftUs = 754000000;
  // At width 200 nothing is shortened. 43.7 percent shows as 43%, so it is truncated, not rounded.
  // 187.4 fps shows as 187. LeftUs of 754000000 is 754 s, which is 00:12:34.
  const QString wide = TerminalLine(f, 200);
  EXPECT_EQ(
      wide,
      "[12/120]  a_rather_long_holiday_video_name_from_the_camera.mp4  43%  187 fps  7.49x  00:12:34 left");
  // Every width from 1 to 200 is tried. The line must never be longer than the width and never
  // contain a newline. From width 20 up, the percentage must survive.
  for (int width = 1; width <= 200; ++width) {
    const QString line = TerminalLine(f, width);
    EXPECT_LE(line.size(), width) << width << ": " << line.toStdString();
    if (width >= 20) {
      EXPECT_TRUE(line.contains("43%")) << width << ": " << line.toStdString();
    }
    EXPECT_FALSE(line.contains('\n'));
  }
  // Narrower, the name gets shorter before anything goes; then the speed, the frame rate.
  const QString mid = TerminalLine(f, 70);
  // The name is shortened with "...", while fps, speed and time left are all still present at
  // width 70.
  EXPECT_TRUE(mid.contains("...")) << mid.toStdString();
  EXPECT_TRUE(mid.contains("fps") && mid.contains("7.49x") && mid.contains("left")) << mid.toStdString();
  const QString narrow = TerminalLine(f, 40);
  EXPECT_TRUE(narrow.contains("left")) << narrow.toStdString();
  // At width 40, the speed has been dropped while the time left remains.
  EXPECT_FALSE(narrow.contains("7.49x")) << narrow.toStdString();

  // Only task, task count and name are set. The figures left at their defaults show as "--%" and
  // "--:--:--", and fps and speed are left out entirely.
  ProgressFigures unknown;
  unknown.Task = 1;
  unknown.Tasks = 1;
  unknown.Name = QStringLiteral("x.mp4");
  EXPECT_EQ(TerminalLine(unknown, 80), "[1/1]  x.mp4  --%  --:--:-- left");
  // LogLine has no width limit. It puts the figures in parentheses after a colon instead of
  // spacing them out.
  EXPECT_EQ(
      LogLine(f),
      "[12/120] a_rather_long_holiday_video_name_from_the_camera.mp4: 43% (187 fps, 7.49x, 00:12:34 left)");
}

TEST(CliProgressText, ALogGetsALineEachTenth) {
  struct Case {
    double percent;
    int tenth;
  } cases[] = {{-1, 0}, {0, 0}, {9.99, 0}, {10, 1}, {55, 5}, {99.9, 9}, {100, 10}, {250, 10}};
  // Tenth clamps to 0..10. -1 gives 0, 9.99 gives 0, 99.9 gives 9, and 250 gives 10. A log line is
  // then written each time this value changes.
  for (const Case& c : cases) EXPECT_EQ(Tenth(c.percent), c.tenth) << c.percent;
}

TEST(CliValues, ClosestWordsAreSuggestedOnlyWhenClose) {
  const QStringList words = {"format", "resolution", "video-bitrate", "overwrite"};
  // "fromat" swaps two letters and still finds "format".
  EXPECT_EQ(ClosestWord("fromat", words), "format");
  EXPECT_EQ(ClosestWord("overwirte", words), "overwrite");
  // A word too far from every candidate gives an empty suggestion, as does an empty word.
  EXPECT_EQ(ClosestWord("xyz", words), "");
  EXPECT_EQ(ClosestWord("", words), "");
  // A swap of two neighbouring letters counts as one edit here. Plain insert/delete/replace
  // counting would give 2 for "abc" against "acb".
  EXPECT_EQ(EditDistance("abc", "acb"), 1);
  EXPECT_EQ(EditDistance("kitten", "sitting"), 3);
}

}  // namespace
