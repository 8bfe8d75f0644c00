#pragma once

#include <QString>

namespace media {

// The FFmpeg libraries print notes of their own on stderr (encoder statistics, stream warnings,
// every damaged packet). The program reports what matters in its own words, so by default they
// are silent. name is one of "quiet", "panic", "fatal", "error", "warning", "info", "verbose",
// "debug", "trace"; empty means the default, "quiet". An unknown name sets the default and
// gives false. The level is process-wide: call it once at start-up.
bool SetLibraryLogLevel(const QString& name);

}  // namespace media
