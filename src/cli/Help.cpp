/*
 * Holds the tool's usage text, the commands, the output choices, the environment variable and
 * examples, as one raw string literal. The exit codes it states for probe and run, 0 and 1, are
 * kOk and kFailed of the shared exit codes.
 */
#include "cli/CliCommon.h"

namespace cli {

// Returns the text unchanged; nothing in it is built from the option parser, so a new command or
// choice needs its line added here by hand.
QString HelpText() {
  // The raw literal keeps the quotes, indentation and line breaks exactly as typed, so the columns
  // of the choice list line up only as they are written.
  return QStringLiteral(R"(Usage: stampwise-cli COMMAND [OPTIONS] FILE...

Commands
  probe [--thumbnails DIR] FILE...
      Adds the files to a file list as one batch, as the program's "Add Files" does, and prints one
      JSON object per name: the entry's fields (Selected, DisplayName, FullPath, DurationText,
      SizeText, ForcedFormat, VideoKbps, AudioKbps, Channels, AudioCodec, VideoCodec, Width, Height,
      Duration) or {"name", "error"} for a name that was not added. The program's report messages
      go to stderr. --thumbnails writes each entry's 100x80 thumbnail as a PNG into DIR.
      Exit 0 when every name was added (and its thumbnail written), 1 otherwise.
  info FILE
      Prints the twelve facts of the video information window as JSON, keyed by the names of its
      fields: Edit1 file name, Edit2 duration, Edit3 bit rate, edit5 file size, edit6 creation
      time, edit7 video codec, edit8 resolution, edit9 frame rate, edit10 audio codec, edit11 audio
      bit rate, edit12 sample rate, edit13 channels.
  options [CHOICES] [--project P] FILE...
      For each file that probes as a video, prints the input options, the output option string, the
      output file name and whether frames go through the watermark hook, as JSON. Nothing is written.
  run [--project P] [CHOICES] FILE...
      Watermarks every file with the project's visible layers and effects and re-encodes it as the
      choices say. Progress (clip i/n, percent, remaining time) and failure messages go to stderr;
      one JSON object per task (input, output, finished, error, and notes: what the engine changed on
      its own, e.g. a stream encoded instead of copied) goes to stdout at the end.
      Ctrl-C (or SIGTERM, SIGHUP) stops within a second: the running output is closed properly
      (unless a frame is still being drawn by then: it is left incomplete), the rest is skipped.
      Exit 0 when every task finished, 1 when any file was refused or any task failed or stopped.
  render --project P (--video FILE --at SECONDS | --size WxH) --out FRAME.png
      Paints the project's visible layers (as in the output) and its effects onto the frame of the
      video at that time, or onto a black frame of that size, and writes a PNG. Pictures are
      written whole or not at all: a failed write leaves any earlier file of that name as it was.

Output choices (CHOICES); each takes the item text exactly as the output window lists it, or its
index in that list (0 = first). Defaults are the window's at creation.
  --format ITEM          "AVI  (*.avi) Audio Video Interleaved" (0) ... "DVD  (*.vob) Video object" (11)
  --resolution ITEM      "Keep Original", "320x240 - qvga", ...
  --video-bitrate ITEM   "Keep Original", 64 ... 50000 (kbit/s)
  --vbr                  variable bit rate (the video bit rate is then not used)
  --video-encoder ITEM   "Auto" or one of the format's video encoders
  --frame-rate ITEM      "Keep Original", "10", "12", "15", "23.97", "25", "29.97", "30"
  --aspect ITEM          "Auto", "4:3", "16:9", "37:20", "47:20"
  --norm ITEM            "Auto", "PAL", "NTSC"
  --channels ITEM        "Keep Original", "Mono", "Stereo", "5.1 Channel Surround"
  --audio-bitrate ITEM   "Keep Original", 16 ... 480 (kbit/s)
  --audio-encoder ITEM   "Auto" or one of the format's audio encoders
  --sample-rate ITEM     "Keep Original", "8000", "11025", "22050", "44100", "48000"
  --volume ITEM          "Keep Original", "255", "225", "200", "180", "150", "100", "50", "0"
  --no-subtitle          leave subtitles out
  --to-folder DIR        write the outputs into DIR (the default folder is the OutputDIR setting)
  --original-folder      write each output beside its input
Choosing a format applies its rules first (encoder lists, norm, resolution list); the other
choices then apply on top, whatever their order on the command line.
--list-choices prints every list (for the chosen --format) as JSON and exits.

Project file (--project P): the JSON design saved by the program (layers, effects, output
choices). Its output section holds the same choices; choices on the command line win.

Environment
  STAMPWISE_AV_LOG=LEVEL   show the FFmpeg libraries' own messages at that level (error, warning,
                           info, verbose, debug); they are silent by default.

Examples
  stampwise-cli probe clip.mp4 --thumbnails thumbs
  stampwise-cli run --project logo.swp --format 2 --to-folder out clip1.mp4 clip2.avi
  stampwise-cli render --project logo.swp --size 1280x720 --out preview.png
)");
}

}  // namespace cli
