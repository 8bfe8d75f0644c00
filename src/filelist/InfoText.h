#pragma once

// Reading the facts of a file out of the decoder's information text. Every value is found after a
// label and ends at an end mark searched only within a short span that begins with the label, so a
// missing end mark can never run a value into the following lines.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace InfoText {

// Span, counted from the first character of the label, searched for a value's end mark.
inline constexpr int kValueSpan = 51;
inline constexpr int kFileNameSpan = 256;

// The text after the first `label` up to (not including) the first character of `endMarks`, all
// within `span` characters from the label's start; without an end mark the value runs to the end
// of the span. Empty when the label is missing.
QString ValueAfter(const QString& text, const QString& label, const QString& endMarks, int span = kValueSpan);
bool HasLabel(const QString& text, const QString& label);

// The text in two parts: the file's facts, and the line that names the file. The decoder writes
// the name last, on the line that starts with "File Name: "; a name may hold any text, labels and
// line breaks included, so the facts are read only from what comes before that line and the name
// only from the line itself. A text that begins with the name line has it end at its first CR (or
// at the end of the text).
struct InfoParts {
  QString Facts;
  QString NameLine;  // from "File Name: " on; empty when the text names no file
};
InfoParts SplitInfoText(const QString& text);

// The probe's reading of the text (file list entries).
struct ProbeText {
  QString DurationTwelve;  // the 12 characters after "Duration: " ("HH:MM:SS.mmm")
  QString SizeText;        // upper-cased
  QString VideoCodec;
  QString AudioCodec;
  QString BitrateKbps;  // container bit rate without " kb/s"; empty without the label
};
ProbeText ReadProbeText(const QString& text);

// The text of a still picture's duration: such a file is not a video.
inline constexpr const char* kSingleFrameDuration = "00:00:00.040";

// Video bit rate of an entry: the stream's own rate (bit/s) replaces the container's text when it
// lies strictly between 1000 and 5,000,000.
QString VideoKbpsText(const QString& containerKbps, int64_t streamBitRate);
// Audio bit rate in kbit/s: bitRate / 1000 with up to 15 significant digits; "128" for a negative
// (unknown or missing) rate.
QString AudioKbpsText(int64_t bitRate);
// A number divided by 1000 written with up to 15 significant digits ("128", "127.999", "-0.001").
QString KiloText(int64_t value);
// Frame rate num/den in the "#.##" picture: at most two decimals, no trailing zeros, no leading
// zero before the point. Empty when den is 0 (unknown numbers such as -1/-1 are shown as they come).
QString FrameRateText(int num, int den);

}  // namespace InfoText
