/*
 * Checks at start-up that each FFmpeg library's runtime major version equals the one compiled in
 * and that SDL audio can be started, and reports the first failure as text.
 */
#include "media/LibraryCheck.h"

#include "media/SdlAudio.h"

#include <SDL.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// Each *_version() packs the major version above bit 16 (major<<16 | minor<<8 | micro), so the
// shift leaves the major; 0x3C1F64 gives 60.
std::vector<LibraryVersion> MediaLibraryVersions() {
  // The player needs the demuxer, decoders, scaler and resampler; the encoder adds the filters,
  // the encoders and the devices.
  return {
      {"libavutil", LIBAVUTIL_VERSION_MAJOR, avutil_version() >> 16},
      {"libavformat", LIBAVFORMAT_VERSION_MAJOR, avformat_version() >> 16},
      {"libavcodec", LIBAVCODEC_VERSION_MAJOR, avcodec_version() >> 16},
      {"libswscale", LIBSWSCALE_VERSION_MAJOR, swscale_version() >> 16},
      {"libswresample", LIBSWRESAMPLE_VERSION_MAJOR, swresample_version() >> 16},
      {"libavfilter", LIBAVFILTER_VERSION_MAJOR, avfilter_version() >> 16},
      {"libavdevice", LIBAVDEVICE_VERSION_MAJOR, avdevice_version() >> 16},
  };
}

QString FirstMismatch(const std::vector<LibraryVersion>& versions) {
  for (const LibraryVersion& v : versions)
    if (v.BuiltMajor != v.RuntimeMajor)
      return QStringLiteral("%1: built against major version %2, found %3")
          .arg(QLatin1String(v.Name))
          .arg(v.BuiltMajor)
          .arg(v.RuntimeMajor);
  return {};
}

bool CheckMediaLibraries(QString* failure) {
  const QString mismatch = FirstMismatch(MediaLibraryVersions());
  if (!mismatch.isEmpty()) {
    if (failure) *failure = mismatch;
    return false;
  }
  // SDL audio is started only to prove that it works and is shut down again before returning true;
  // on failure SDL's own error text is passed on.
  if (!InitSdlAudio()) {
    if (failure) *failure = QStringLiteral("SDL audio: ") + QString::fromUtf8(SDL_GetError());
    return false;
  }
  QuitSdlAudio();
  return true;
}
