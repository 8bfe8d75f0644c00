#include "media/TranscodeInternal.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <climits>
#include <cmath>
#include <cstdio>

namespace media::transcode {

PaddedLayout LayOut(AVPixelFormat format, int width, int height) {
  constexpr int kAlign = 64;
  PaddedLayout l;
  if (av_image_check_size(static_cast<unsigned>(width), static_cast<unsigned>(height), 0, nullptr) < 0 ||
      av_image_fill_linesizes(l.linesize, format, width) < 0)
    return {};
  ptrdiff_t linesizes[4];
  for (int i = 0; i < 4; ++i) {
    l.linesize[i] = FFALIGN(l.linesize[i], kAlign);
    linesizes[i] = l.linesize[i];
  }
  size_t sizes[4];
  if (av_image_fill_plane_sizes(sizes, format, FFALIGN(height, 32), linesizes) < 0) return {};
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    l.offset[i] = at;
    l.plane[i] = sizes[i] > 0;
    if (l.plane[i]) at += sizes[i] + kAlign;
  }
  l.size = at;
  return l;
}

// How the drawn bitmap goes back to the encoder's format encFmt, and what the frames given to
// the graph are tagged with. The bitmap was made with the input's matrix and range; it goes back
// with the same matrix. The range stays the input's where the graph itself would keep it (the
// same format, or a "J" format, which is the full range by name); where the graph would convert
// (a "J" input to a plain format, full-range 4:2:0 to 4:4:4) it becomes the studio range, so
// that a frame looks the same with or without drawing.
void Transcoder::chooseDrawnColour(const AVFrame* f, AVPixelFormat encFmt) {
  const VideoColour& in = v_.inColour;
  const bool rgbIn = IsRgbFormat(f->format);
  v_.graphColour = in;
  if (rgbIn) v_.graphColour.matrix = AVCOL_SPC_UNSPECIFIED;  // converted with BT.601 by default
  if (v_.graphFmt == AV_PIX_FMT_BGR0 || IsRgbFormat(v_.graphFmt)) {
    // RGB for the graph: the matrix tag tells its scaler which one to convert with.
    v_.graphColour.range = AVCOL_RANGE_JPEG;
    if (IsRgbFormat(encFmt)) v_.graphColour.matrix = AVCOL_SPC_RGB;
    return;
  }
  bool full = false;
  if (IsFullRangeFormat(v_.graphFmt))
    full = true;
  else if (in.range == AVCOL_RANGE_JPEG && !IsFullRangeFormat(f->format) && !rgbIn)
    full = v_.graphFmt == static_cast<AVPixelFormat>(f->format);
  if (full)
    v_.graphColour.range = AVCOL_RANGE_JPEG;
  else if (in.range != AVCOL_RANGE_UNSPECIFIED || rgbIn ||
           v_.graphFmt != static_cast<AVPixelFormat>(f->format))
    v_.graphColour.range = AVCOL_RANGE_MPEG;  // what the graph's scaler tags a conversion with
  v_.toYuv = YuvMatrixFor(v_.graphColour.matrix, full);
}

// Builds the video filter graph from the first decoded frame. The encoder opens once the graph
// gives its first frame, whose colour tags it takes.
void Transcoder::initVideo(const AVFrame* f) {
  v_.graphW = f->width;
  v_.graphH = f->height;
  v_.inColour = ColourOf(f);
  AVPixelFormat encFmt = AV_PIX_FMT_NONE;
  if (!s_.pixelFormat.empty()) {
    encFmt = av_get_pix_fmt(s_.pixelFormat.c_str());
  } else if (v_.encoder->pix_fmts) {
    // The format the encoder would get without drawing: the decoder's, or the nearest one.
    encFmt = avcodec_find_best_pix_fmt_of_list(
        v_.encoder->pix_fmts,
        v_.dec->pix_fmt != AV_PIX_FMT_NONE ? v_.dec->pix_fmt : static_cast<AVPixelFormat>(f->format), 0,
        nullptr);
  }
  // A drawn frame headed for 4:2:0 is converted by our own kernel; for any other format the
  // encoder takes, libswscale converts it with the input's colour details; a format it cannot
  // write goes to the graph as RGB.
  const AVPixFmtDescriptor* encDesc = av_pix_fmt_desc_get(encFmt);
  v_.bitmapToYuv = plan_.videoHook && (encFmt == AV_PIX_FMT_YUV420P || encFmt == AV_PIX_FMT_YUVJ420P);
  v_.bitmapToEncoderFormat =
      plan_.videoHook && !v_.bitmapToYuv && encDesc &&
      !(encDesc->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM)) &&
      sws_isSupportedOutput(encFmt);
  v_.graphFmt = !plan_.videoHook                             ? static_cast<AVPixelFormat>(f->format)
                : v_.bitmapToYuv || v_.bitmapToEncoderFormat ? encFmt
                                                             : AV_PIX_FMT_BGR0;
  if (plan_.videoHook)
    chooseDrawnColour(f, encFmt);
  else
    v_.graphColour = v_.inColour;
  v_.poolLayout = LayOut(v_.graphFmt, v_.graphW, v_.graphH);
  if (v_.poolLayout.size == 0 || v_.poolLayout.size > static_cast<size_t>(INT_MAX))
    Throw(QStringLiteral("Cannot convert the frames of \"%1\"").arg(in_));
  v_.pool.reset(av_buffer_pool_init(v_.poolLayout.size, av_buffer_allocz));
  if (!v_.pool) Throw(QStringLiteral("Out of memory while encoding \"%1\"").arg(in_));

  AVRational fr = v_.ist->avg_frame_rate.num > 0 ? v_.ist->avg_frame_rate : v_.ist->r_frame_rate;
  if (fr.num <= 0 || fr.den <= 0) fr = AVRational{25, 1};
  v_.frameRate = fr;
  AVRational sar = f->sample_aspect_ratio.num ? f->sample_aspect_ratio : AVRational{0, 1};

  v_.graph.reset(avfilter_graph_alloc());
  AVFilterGraph* g = v_.graph.get();
  char args[512];
  snprintf(args, sizeof args,
           "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d:frame_rate=%d/%d", v_.graphW,
           v_.graphH, v_.graphFmt, v_.ist->time_base.num, v_.ist->time_base.den, sar.num,
           sar.den ? sar.den : 1, fr.num, fr.den);
  int ret = avfilter_graph_create_filter(&v_.src, avfilter_get_by_name("buffer"), "in", args, nullptr, g);
  if (ret < 0) Throw(QStringLiteral("Cannot set up video filtering for"), out_, ret);
  ret =
      avfilter_graph_create_filter(&v_.sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, g);
  if (ret < 0) Throw(QStringLiteral("Cannot set up video filtering for"), out_, ret);

  std::string chain = s_.videoFilters;
  auto add = [&chain](const std::string& f) { chain += (chain.empty() ? "" : ",") + f; };
  if (s_.frameRate.num > 0)
    add("fps=" + std::to_string(s_.frameRate.num) + "/" + std::to_string(s_.frameRate.den));
  if (s_.width > 0 && s_.height > 0)
    add("scale=" + std::to_string(s_.width) + ":" + std::to_string(s_.height));
  if (encFmt != AV_PIX_FMT_NONE) add(std::string("format=") + av_get_pix_fmt_name(encFmt));
  if (chain.empty()) chain = "null";
  linkChain(g, v_.src, v_.sink, chain, QStringLiteral("video filters"));
  ret = avfilter_graph_config(g, nullptr);
  if (ret < 0) Throw(QStringLiteral("Cannot set up the video filters \"%1\" for").arg(Q(chain)), out_, ret);
  v_.graphReady = true;
}

// The encoder, from what the graph delivers: its size, format and rate, and the colour tags of
// its first frame (first == nullptr when the graph gave none: those of what went into it).
void Transcoder::openVideoEncoder(const AVFrame* first) {
  v_.enc.reset(avcodec_alloc_context3(v_.encoder));
  if (!v_.enc) Throw(QStringLiteral("Out of memory while setting up \"%1\"").arg(out_));
  AVCodecContext* enc = v_.enc.get();
  enc->width = av_buffersink_get_w(v_.sink);
  enc->height = av_buffersink_get_h(v_.sink);
  enc->pix_fmt = static_cast<AVPixelFormat>(av_buffersink_get_format(v_.sink));
  AVRational outRate = s_.frameRate.num > 0 ? s_.frameRate : av_buffersink_get_frame_rate(v_.sink);
  if (outRate.num <= 0 || outRate.den <= 0) outRate = v_.frameRate;
  if (v_.encoder->supported_framerates) {
    int idx = av_find_nearest_q_idx(outRate, v_.encoder->supported_framerates);
    outRate = v_.encoder->supported_framerates[idx];
  }
  v_.frameRate = outRate;
  enc->framerate = outRate;
  enc->time_base = av_inv_q(outRate);
  AVRational outSar = av_buffersink_get_sample_aspect_ratio(v_.sink);
  if (s_.aspect > 0) outSar = av_d2q(s_.aspect * enc->height / enc->width, 255);
  enc->sample_aspect_ratio = outSar;
  // The input's colour goes on; a matrix tag belongs to YCbCr pictures only, and the range
  // of RGB ones goes without saying.
  VideoColour colour = first ? ColourOf(first) : v_.graphColour;
  if (IsRgbFormat(enc->pix_fmt)) {
    colour.matrix = colour.matrix == AVCOL_SPC_RGB ? AVCOL_SPC_RGB : AVCOL_SPC_UNSPECIFIED;
    colour.range = AVCOL_RANGE_UNSPECIFIED;
  } else if (colour.matrix == AVCOL_SPC_RGB) {
    colour.matrix = AVCOL_SPC_UNSPECIFIED;
  }
  enc->colorspace = colour.matrix;
  enc->color_primaries = colour.primaries;
  enc->color_trc = colour.transfer;
  enc->color_range = colour.range;
  if (s_.qscale) {
    enc->flags |= AV_CODEC_FLAG_QSCALE;
    enc->global_quality = static_cast<int>(std::lrint(FF_QP2LAMBDA * *s_.qscale));
  }
  if (oc_->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av::Dictionary opts = ToDict(s_.videoOptions);
  if (!av_dict_get(opts.get(), "threads", nullptr, 0)) av_dict_set(opts.Address(), "threads", "auto", 0);
  int ret = avcodec_open2(enc, v_.encoder, opts.Address());
  if (ret < 0) Throw(QStringLiteral("Cannot open the %1 encoder for").arg(v_.encoder->name), out_, ret);
  ret = avcodec_parameters_from_context(v_.ost->codecpar, enc);
  if (ret < 0) Throw(QStringLiteral("Cannot set up the video stream of"), out_, ret);
  if (s_.videoTag) v_.ost->codecpar->codec_tag = s_.videoTag;
  v_.ost->time_base = enc->time_base;
  v_.ost->avg_frame_rate = outRate;
  v_.ost->r_frame_rate = outRate;
  v_.ost->sample_aspect_ratio = outSar;
  v_.ready = true;
  writeHeader();
}

void Transcoder::videoPacket(AVPacket* pkt) {
  decodePacket(v_.dec.get(), pkt, v_.decoded.get(), v_.errorsInRow, [this](AVFrame* f) { videoFrame(f); });
}

AVFrame* Transcoder::stagedFrame() {
  AVFrame* s = v_.staged.get();
  av_frame_unref(s);
  s->buf[0] = av_buffer_pool_get(v_.pool.get());
  if (!s->buf[0]) Throw(QStringLiteral("Out of memory while encoding \"%1\"").arg(in_));
  s->format = v_.graphFmt;
  s->width = v_.graphW;
  s->height = v_.graphH;
  for (int i = 0; i < 4; ++i) {
    s->linesize[i] = v_.poolLayout.linesize[i];
    s->data[i] = v_.poolLayout.plane[i] ? s->buf[0]->data + v_.poolLayout.offset[i] : nullptr;
  }
  return s;
}

void Transcoder::videoFrame(AVFrame* f) {
  int64_t pts = f->best_effort_timestamp;
  if (pts != AV_NOPTS_VALUE) pts -= offsetIn(v_.ist->time_base);
  f->pts = pts;
  if (!v_.graphReady) initVideo(f);
  if (pts != AV_NOPTS_VALUE) {
    int64_t dur = f->pkt_duration;
    if (dur <= 0 && v_.ist->avg_frame_rate.num > 0)
      dur = av_rescale_q(1, av_inv_q(v_.ist->avg_frame_rate), v_.ist->time_base);
    v_.inputEnd = pts + std::max<int64_t>(dur, 0);
  }
  AVFrame* in = f;
  int flags = AV_BUFFERSRC_FLAG_KEEP_REF;
  if (plan_.videoHook) {
    // Into RGB with the frame's own matrix and range.
    SwsContext* toBitmap =
        v_.toBitmap.Get(f->width, f->height, static_cast<AVPixelFormat>(f->format),
                        ScalerColourOf(ColourOf(f)), v_.graphW, v_.graphH, AV_PIX_FMT_BGR0, {}, SWS_BILINEAR);
    if (!toBitmap) Throw(QStringLiteral("Cannot convert the frames of \"%1\"").arg(in_));
    // The same memory every frame unless the hook kept or replaced the picture.
    if (!v_.bitmapMemory.Prepare(v_.bitmap, v_.graphW, v_.graphH, QImage::Format_RGB32))
      Throw(QStringLiteral("Out of memory for the frame bitmap of \"%1\"").arg(in_));
    uint8_t* dst[4] = {v_.bitmap.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {static_cast<int>(v_.bitmap.bytesPerLine()), 0, 0, 0};
    sws_scale(toBitmap, f->data, f->linesize, 0, f->height, dst, dstStride);
    const int64_t ptsUs = pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(pts, v_.ist->time_base, AV_TIME_BASE_Q);
    if (cb_.videoHook) cb_.videoHook(v_.bitmap, ptsUs);
    if (v_.bitmap.format() != QImage::Format_RGB32 && v_.bitmap.format() != QImage::Format_ARGB32)
      v_.bitmap = v_.bitmap.convertToFormat(QImage::Format_RGB32);
    if (v_.bitmap.width() != v_.graphW || v_.bitmap.height() != v_.graphH)
      Throw(QStringLiteral("The frame bitmap of \"%1\" was resized while drawing").arg(in_));
    in = stagedFrame();
    if (v_.bitmapToYuv) {
      Bgr0ToYuv420p(v_.bitmap.constBits(), static_cast<int>(v_.bitmap.bytesPerLine()), v_.graphW, v_.graphH,
                    in->data, in->linesize, v_.toYuv);
    } else if (v_.bitmapToEncoderFormat) {
      SwsContext* fromBitmap =
          v_.fromBitmap.Get(v_.graphW, v_.graphH, AV_PIX_FMT_BGR0, {}, v_.graphW, v_.graphH, v_.graphFmt,
                            ScalerColourOf(v_.graphColour), SWS_BILINEAR);
      if (!fromBitmap) Throw(QStringLiteral("Cannot convert the frames of \"%1\"").arg(in_));
      const uint8_t* src[4] = {v_.bitmap.constBits(), nullptr, nullptr, nullptr};
      const int srcStride[4] = {static_cast<int>(v_.bitmap.bytesPerLine()), 0, 0, 0};
      sws_scale(fromBitmap, src, srcStride, 0, v_.graphH, in->data, in->linesize);
    } else {
      av_image_copy_plane(in->data[0], in->linesize[0], v_.bitmap.constBits(), v_.bitmap.bytesPerLine(),
                          v_.graphW * 4, v_.graphH);
    }
    SetColour(in, v_.graphColour);
    in->pts = pts;
    in->sample_aspect_ratio = f->sample_aspect_ratio;
    flags = 0;
  } else if (f->width != v_.graphW || f->height != v_.graphH || f->format != v_.graphFmt) {
    // The stream changed its frame size or format: keep the graph, convert the frame.
    SwsContext* fixer =
        v_.fixer.Get(f->width, f->height, static_cast<AVPixelFormat>(f->format), ScalerColourOf(ColourOf(f)),
                     v_.graphW, v_.graphH, v_.graphFmt, ScalerColourOf(v_.graphColour), SWS_BICUBIC);
    if (!fixer) Throw(QStringLiteral("Cannot convert the frames of \"%1\"").arg(in_));
    in = stagedFrame();
    sws_scale(fixer, f->data, f->linesize, 0, f->height, in->data, in->linesize);
    SetColour(in, v_.graphColour);
    in->pts = pts;
    in->sample_aspect_ratio = f->sample_aspect_ratio;
    flags = 0;
  }
  int ret = av_buffersrc_add_frame_flags(v_.src, in, flags);
  if (ret < 0) Throw(QStringLiteral("Video filtering failed for"), out_, ret);
  drainVideo();
}

void Transcoder::drainVideo() {
  const AVRational sinkTb = av_buffersink_get_time_base(v_.sink);
  drainFilter(v_.sink, v_.filtered.get(), QStringLiteral("Video filtering failed for"), [&](AVFrame* f) {
    if (!v_.ready) openVideoEncoder(f);
    if (f->pts != AV_NOPTS_VALUE) {
      f->pts = av_rescale_q(f->pts, sinkTb, v_.enc->time_base);
      // Two frames on one tick of the output rate: the later one is dropped.
      if (v_.lastEncPts != AV_NOPTS_VALUE && f->pts <= v_.lastEncPts) return;
      v_.lastEncPts = f->pts;
    }
    f->pict_type = AV_PICTURE_TYPE_NONE;
    encode(v_.enc.get(), v_.ost, f);
  });
}

}  // namespace media::transcode
