#pragma once

// Decoded frames through libswscale with their own colour: a frame's matrix and range tags, the
// range a "J" pixel format carries by its name, and one scaler context per conversion that keeps
// its colour details from frame to frame. The decoder's bitmap copy, the player and the run's
// drawing hook all turn frames into RGB here, so that the three read a frame alike.

#include "media/AvHandles.h"
#include "media/ColorConvert.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace media {

// The full-range YUV formats named with a "J" (MJPEG's).
bool IsFullRangeFormat(int format);
bool IsRgbFormat(int format);

// A frame's colour tags; a "J" format is the full range whether tagged or not.
VideoColour ColourOf(const AVFrame* f);
void SetColour(AVFrame* f, const VideoColour& c);

// How libswscale reads or writes one side of a conversion: its matrix (SWS_CS_*) and range (1
// full, 0 studio, -1 what the library takes for the format when nothing is said).
struct ScalerColour {
  int matrix = SWS_CS_DEFAULT;
  int fullRange = -1;
  bool operator==(const ScalerColour&) const = default;
};

ScalerColour ScalerColourOf(const VideoColour& c);

// A libswscale context for one conversion with its colour details, made again only when a size,
// a format or the colour changes (setting the details rebuilds the scaler's tables: too slow for
// every frame). Not thread-safe; one owner per conversion.
class FrameScaler {
 public:
  FrameScaler() = default;
  FrameScaler(const FrameScaler&) = delete;
  FrameScaler& operator=(const FrameScaler&) = delete;

  // The context for the conversion; null when the library cannot make one.
  SwsContext* Get(int srcW, int srcH, AVPixelFormat srcFmt, const ScalerColour& srcColour, int dstW, int dstH,
                  AVPixelFormat dstFmt, const ScalerColour& dstColour, int flags);

  // The context that turns frame f, read with its own colour, into a picture of the same size
  // in the 32-bit RGB format dstFmt.
  SwsContext* ToRgb(const AVFrame* f, AVPixelFormat dstFmt, int flags) {
    return Get(f->width, f->height, static_cast<AVPixelFormat>(f->format), ScalerColourOf(ColourOf(f)),
               f->width, f->height, dstFmt, {}, flags);
  }

 private:
  struct Key {
    int srcW, srcH;
    AVPixelFormat srcFmt;
    ScalerColour srcColour;
    int dstW, dstH;
    AVPixelFormat dstFmt;
    ScalerColour dstColour;
    int flags;
    bool operator==(const Key&) const = default;
  };
  av::Sws ctx_;
  Key key_{};
};

}  // namespace media
