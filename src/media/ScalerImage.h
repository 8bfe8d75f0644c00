#pragma once

// 32-bit QImages that libswscale may write into.
//
// The scaler's vector code converts whole blocks of pixels and may write tens of bytes past the
// last pixel of a row (FFmpeg 5.1 does at widths that are not a multiple of its block, 426 and
// 318 among them, and for tiny pictures such as 8x8). A QImage of its own has tight rows that end
// at the last pixel, so the last row's spill lands beyond the allocation. The scaler is therefore
// only ever given memory laid out as the libraries lay out their own frames (av_frame_get_buffer:
// aligned, padded rows and spare rows and bytes below the last one). The QImage wrapping it is
// exactly the picture's width and height; only bytesPerLine() shows the padding.
//
// Header-only: the picture reader in src/layers uses it without linking the media engine.

#include "media/AvHandles.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <QImage>

namespace av {

// Keeps a reference to the memory of the last picture it made, so that a picture handed back to
// Prepare can be recognised as that one (the memory cannot be freed and reused meanwhile).
// Not thread-safe; one owner per scaler.
class ScalerImage {
 public:
  ScalerImage() = default;
  ScalerImage(const ScalerImage&) = delete;
  ScalerImage& operator=(const ScalerImage&) = delete;
  ~ScalerImage() { av_buffer_unref(&buf_); }

  // Makes image a width x height picture of a 32-bit format whose rows the scaler may write
  // into: image itself when it is the picture made here last, of that size and format, and no
  // other QImage shares it; otherwise a new picture (reusing the last memory when nobody holds
  // it any more). Returns false (image null) on a bad size, a format that is not 32-bit, or out
  // of memory.
  bool Prepare(QImage& image, int width, int height, QImage::Format format) {
    if (buf_ && image.width() == width && image.height() == height && image.format() == format &&
        image.isDetached() && image.constBits() == buf_->data)
      return true;
    image = QImage();
    if (width < 1 || height < 1 || QImage::toPixelFormat(format).bitsPerPixel() != 32) return false;
    if (!buf_ || av_buffer_get_ref_count(buf_) != 1 || width != width_ || height != height_) {
      av_buffer_unref(&buf_);
      if (!Allocate(width, height)) return false;
    }
    AVBufferRef* held = av_buffer_ref(buf_);
    if (!held) return false;
    image = QImage(buf_->data, width, height, linesize_, format, &ScalerImage::Release, held);
    if (image.isNull()) {
      av_buffer_unref(&held);
      return false;
    }
    return true;
  }

 private:
  static void Release(void* info) {
    auto* ref = static_cast<AVBufferRef*>(info);
    av_buffer_unref(&ref);
  }

  bool Allocate(int width, int height) {
    Frame owner = MakeFrame();
    AVFrame* frame = owner.get();
    if (!frame) return false;
    frame->format = AV_PIX_FMT_BGRA;  // four bytes a pixel; only the layout matters here
    frame->width = width;
    frame->height = height;
    // Alignment 64 covers the widest vector the libraries use.
    if (av_frame_get_buffer(frame, 64) >= 0 && frame->buf[0] && !frame->buf[1] &&
        frame->data[0] == frame->buf[0]->data) {
      buf_ = av_buffer_ref(frame->buf[0]);
      linesize_ = frame->linesize[0];
      width_ = width;
      height_ = height;
    }
    return buf_ != nullptr;
  }

  AVBufferRef* buf_ = nullptr;
  int linesize_ = 0;
  int width_ = 0, height_ = 0;
};

}  // namespace av
