/*
 * Maps a decoded frame's colour tags onto libswscale's terms and keeps one scaler context for the
 * last conversion asked for. ColourOf reads the tags and treats an untagged J format as full
 * range. ScalerColourOf turns those tags into a matrix and a 1/0/-1 range. Get compares a key of
 * sizes, formats, colours and flags with the key of its last build, and rebuilds the context and
 * its colour details only when they differ.
 */
#include "media/FrameScaler.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace media {

bool IsFullRangeFormat(int format) {
  switch (format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
      return true;
    default:
      return false;
  }
}

bool IsRgbFormat(int format) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
  return d && (d->flags & AV_PIX_FMT_FLAG_RGB);
}

VideoColour ColourOf(const AVFrame* f) {
  VideoColour c{f->colorspace, f->color_primaries, f->color_trc, f->color_range};
  // Only an unspecified range is overridden, so a J frame that is explicitly tagged studio range
  // keeps that tag.
  if (c.range == AVCOL_RANGE_UNSPECIFIED && IsFullRangeFormat(f->format)) c.range = AVCOL_RANGE_JPEG;
  return c;
}

void SetColour(AVFrame* f, const VideoColour& c) {
  f->colorspace = c.matrix;
  f->color_primaries = c.primaries;
  f->color_trc = c.transfer;
  f->color_range = c.range;
}

ScalerColour ScalerColourOf(const VideoColour& c) {
  // Unspecified becomes -1 so that Get keeps the library's own range; JPEG gives 1 and any other
  // tag gives 0.
  return {SwsMatrixOf(c.matrix), c.range == AVCOL_RANGE_UNSPECIFIED ? -1 : c.range == AVCOL_RANGE_JPEG};
}

SwsContext* FrameScaler::Get(int srcW, int srcH, AVPixelFormat srcFmt, const ScalerColour& srcColour,
                             int dstW, int dstH, AVPixelFormat dstFmt, const ScalerColour& dstColour,
                             int flags) {
  const Key key{srcW, srcH, srcFmt, srcColour, dstW, dstH, dstFmt, dstColour, flags};
  // A null context never matches, so a failed build is tried again on the next call.
  if (ctx_ && key == key_) return ctx_.get();
  ctx_.reset(sws_getContext(srcW, srcH, srcFmt, dstW, dstH, dstFmt, flags, nullptr, nullptr, nullptr));
  if (!ctx_) return nullptr;
  int* invTable = nullptr;
  int* table = nullptr;
  int srcFull = 0, dstFull = 0, brightness = 0, contrast = 0, saturation = 0;
  // The details are read first so that brightness, contrast and saturation keep the library's
  // values, and a side whose range is -1 keeps the range the library chose.
  if (sws_getColorspaceDetails(ctx_.get(), &invTable, &srcFull, &table, &dstFull, &brightness, &contrast,
                               &saturation) >= 0) {
    if (srcColour.fullRange >= 0) srcFull = srcColour.fullRange;
    if (dstColour.fullRange >= 0) dstFull = dstColour.fullRange;
    sws_setColorspaceDetails(ctx_.get(), sws_getCoefficients(srcColour.matrix), srcFull,
                             sws_getCoefficients(dstColour.matrix), dstFull, brightness, contrast,
                             saturation);
  }
  // The key is stored only after a successful build, so a match at the top means ctx_ was built
  // for these very arguments.
  key_ = key;
  return ctx_.get();
}

}  // namespace media
