/*
 * Sets FFmpeg's process-wide log level from a name, which is matched after trimming and
 * lower-casing.
 */
#include "media/LibraryLog.h"

extern "C" {
#include <libavutil/log.h>
}

#include <utility>

namespace media {

bool SetLibraryLogLevel(const QString& name) {
  static const std::pair<const char*, int> kLevels[] = {
      {"quiet", AV_LOG_QUIET},     {"panic", AV_LOG_PANIC},     {"fatal", AV_LOG_FATAL},
      {"error", AV_LOG_ERROR},     {"warning", AV_LOG_WARNING}, {"info", AV_LOG_INFO},
      {"verbose", AV_LOG_VERBOSE}, {"debug", AV_LOG_DEBUG},     {"trace", AV_LOG_TRACE}};
  const QString wanted = name.trimmed().toLower();
  for (const auto& [text, level] : kLevels) {
    if (wanted == QLatin1String(text)) {
      av_log_set_level(level);
      return true;
    }
  }
  // An empty name and an unknown name both end here at quiet, but only the empty one counts as
  // success: " Warning " matches warning, while "loud" gives quiet and false.
  av_log_set_level(AV_LOG_QUIET);
  return wanted.isEmpty();
}

}  // namespace media
