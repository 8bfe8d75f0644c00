#pragma once

#include <QString>

// The probed facts of one file-list entry that the output option builder needs. The file list
// fills it from its entry; the builder derives the extension and lower-cases the codec names
// itself, so the texts may be passed as the probe reported them.
struct OutputSource {
  QString FullPath;      // the input file, as added to the list
  QString ForcedFormat;  // demuxer name the file was opened with; empty = probed
  QString VideoKbps;     // video bit rate in kbit/s as text; may be empty or not a number
  QString AudioKbps;     // audio bit rate in kbit/s as text; may be empty or not a number
  int Width = 0;         // frame size of the default video stream
  int Height = 0;
  int FrameRateNum = 0;  // frame rate of the default video stream; 0/0 when unknown
  int FrameRateDen = 0;
  int Channels = 0;    // audio channels of the default audio stream; 0 (or less) = no audio
  int SampleRate = 0;  // Hz; 0 when unknown or no audio
  QString AudioCodec;  // codec short name (anything from the first "(" on is ignored)
  QString VideoCodec;
};
