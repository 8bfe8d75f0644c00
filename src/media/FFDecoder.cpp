#include "media/FFDecoder.h"

#include "media/AvHandles.h"
#include "media/ColorConvert.h"
#include "media/Decoding.h"
#include "media/FileUrl.h"
#include "media/FrameScaler.h"
#include "media/ScalerImage.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <QFileInfo>

#include <algorithm>
#include <cinttypes>
#include <mutex>

namespace {

constexpr AVRational kMicros{1, 1000000};

void RegisterDevicesOnce() {
  static std::once_flag once;
  std::call_once(once, [] { avdevice_register_all(); });
}

QString SizeText(int64_t bytes) {
  if (bytes < 0) bytes = 0;
  const double kb = bytes / 1024.0;
  if (kb < 1024.0) return QString::asprintf("%.2f KB", kb);
  const double mb = kb / 1024.0;
  if (mb < 1024.0) return QString::asprintf("%.2f MB", mb);
  return QString::asprintf("%.2f GB", mb / 1024.0);
}

QString DurationText(int64_t us) {
  if (us < 0) us = 0;
  const int64_t totalMs = us / 1000;
  const int64_t ms = totalMs % 1000;
  const int64_t secs = totalMs / 1000;
  return QString::asprintf("%.2d:%.2d:%.2d.%.3d", int(secs / 3600), int((secs / 60) % 60), int(secs % 60),
                           int(ms));
}

// The stream's bit rate from its parameters or, for containers that keep it only as a tag
// (Matroska's "BPS"), from the tag; -1 when unknown.
int64_t StreamBitRate(const AVStream* st) {
  if (st->codecpar->bit_rate > 0) return st->codecpar->bit_rate;
  if (const AVDictionaryEntry* e = av_dict_get(st->metadata, "BPS", nullptr, 0)) {
    bool ok = false;
    const qint64 v = QString::fromUtf8(e->value).toLongLong(&ok);
    if (ok && v > 0) return v;
  }
  return -1;
}

// The default video stream, leaving out cover art: a music file's attached picture is one
// still frame, not a video (and cannot be re-encoded as one). -1 when there is none.
int BestVideoStream(AVFormatContext* fc) {
  const int best = av_find_best_stream(fc, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (best < 0 || !(fc->streams[best]->disposition & AV_DISPOSITION_ATTACHED_PIC)) return best;
  for (unsigned i = 0; i < fc->nb_streams; ++i) {
    const AVStream* st = fc->streams[i];
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
      return static_cast<int>(i);
  }
  return -1;
}

QString CodecName(const AVCodecParameters* par) {
  const char* name = avcodec_get_name(par->codec_id);
  return QString::fromUtf8(name && *name ? name : "none");
}

}  // namespace

struct TFFDecoder::Impl {
  av::InputContext fmt;
  QString fileName;
  QString forcedFormat;
  QString lastError;
  int videoIndex = -1;   // default video stream
  int audioIndex = -1;   // default audio stream
  int activeIndex = -1;  // stream the codec below decodes
  av::CodecContext codec;
  av::Packet packet = av::MakePacket();
  av::Frame frame = av::MakeFrame();  // the last delivered frame
  av::Frame scratch = av::MakeFrame();
  bool haveFrame = false;
  int64_t frameTimeUs = -1;
  bool demuxEof = false;        // no more packets
  bool decoderDrained = false;  // the flush packet has been sent
  bool eof = false;
  int64_t seekTargetUs = -1;     // frames before this are skipped after a Seek
  media::FrameScaler toBitmap;   // decoded frame -> CopyToBitmap's picture
  av::ScalerImage bitmapMemory;  // what CopyToBitmap hands out
  media::FrameScaler toScaled;   // decoded frame -> the scaled CopyToBitmap's picture
  av::ScalerImage scaledMemory;  // what the scaled CopyToBitmap hands out

  // The last frame into bitmap at size through scaler, in memory's picture.
  bool CopyFrame(QImage& bitmap, QSize size, media::FrameScaler& scaler, av::ScalerImage& memory, int flags) {
    if (!haveFrame) return false;
    AVFrame* f = frame.get();
    if (f->width <= 0 || f->height <= 0 || size.isEmpty()) return false;
    // Into RGB with the frame's own matrix and range.
    SwsContext* sws = scaler.Get(f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                 media::ScalerColourOf(media::ColourOf(f)), size.width(), size.height(),
                                 AV_PIX_FMT_RGB32, {}, flags);
    if (!sws) {
      lastError = QStringLiteral("%1: cannot convert %2 pictures")
                      .arg(fileName, QString::fromUtf8(av_get_pix_fmt_name(AVPixelFormat(f->format))));
      return false;
    }
    if (!memory.Prepare(bitmap, size.width(), size.height(), QImage::Format_RGB32)) {
      lastError = QStringLiteral("%1: out of memory for a %2x%3 picture")
                      .arg(fileName)
                      .arg(size.width())
                      .arg(size.height());
      return false;
    }
    uint8_t* dst[4] = {bitmap.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(bitmap.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, f->data, f->linesize, 0, f->height, dst, dstStride);
    return true;
  }

  int64_t StartUs() const { return fmt && fmt->start_time != AV_NOPTS_VALUE ? fmt->start_time : 0; }

  int64_t FrameDurationUs(const AVStream* st) const {
    AVRational r = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    if (r.num <= 0 || r.den <= 0) return 40000;
    return av_rescale_q(1, av_inv_q(r), kMicros);
  }

  bool OpenCodec(int index) {
    codec.reset();
    activeIndex = -1;
    codec = media::OpenDecoder(fmt->streams[index], fileName, &lastError);
    if (!codec) return false;
    activeIndex = index;
    return true;
  }

  // Whether the packet's picture comes more than a few frames before the target of the last Seek
  // (false without one). The last few before the target are decoded all the same, so that a target
  // past the last frame still finds the last frame.
  bool FarBeforeSeekTarget(const AVPacket* p) const {
    if (seekTargetUs < 0 || p->pts == AV_NOPTS_VALUE) return false;
    const AVStream* st = fmt->streams[activeIndex];
    constexpr int kDecodeAllFrames = 4;
    return av_rescale_q(p->pts, st->time_base, kMicros) - StartUs() +
               kDecodeAllFrames * FrameDurationUs(st) <=
           seekTargetUs;
  }

  // One decoded frame of the active stream into `scratch`; false at the end or on a hard error.
  bool NextFrame() {
    for (;;) {
      int err = avcodec_receive_frame(codec.get(), scratch.get());
      if (err >= 0) return true;
      if (err == AVERROR_EOF) return false;
      if (err != AVERROR(EAGAIN)) {
        lastError = QStringLiteral("%1: decoding failed: %2")
                        .arg(fileName, QString::fromStdString(av::ErrorText(err)));
        return false;
      }
      if (decoderDrained) return false;
      if (demuxEof) {
        avcodec_send_packet(codec.get(), nullptr);
        decoderDrained = true;
        continue;
      }
      err = av_read_frame(fmt.get(), packet.get());
      if (err < 0) {
        // A read error mid-way ends the file like EOF: what was decoded stays usable.
        if (err != AVERROR_EOF)
          lastError = QStringLiteral("%1: %2").arg(fileName, QString::fromStdString(av::ErrorText(err)));
        demuxEof = true;
        continue;
      }
      if (packet->stream_index == activeIndex) {
        // On the way to a Seek's target, a picture well before the target that no other picture
        // refers to would never be shown: the decoder leaves it out.
        codec->skip_frame = FarBeforeSeekTarget(packet.get()) ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        err = avcodec_send_packet(codec.get(), packet.get());
        // A corrupt packet is skipped; the decoder resynchronises on the next one.
        (void)err;
      }
      av_packet_unref(packet.get());
    }
  }

  void ResetDecodeState() {
    demuxEof = false;
    decoderDrained = false;
    eof = false;
    if (codec) avcodec_flush_buffers(codec.get());
  }
};

TFFDecoder::TFFDecoder() : d_(std::make_unique<Impl>()) {}
TFFDecoder::~TFFDecoder() = default;

bool TFFDecoder::LoadFile(const QString& fileName, const QString& formatName) {
  CloseFile();
  RegisterDevicesOnce();
  d_->fileName = fileName;
  d_->forcedFormat = formatName;
  d_->lastError.clear();

  const AVInputFormat* inFmt = nullptr;
  if (!formatName.isEmpty()) {
    inFmt = av_find_input_format(formatName.toUtf8().constData());
    if (!inFmt) {
      d_->lastError = QStringLiteral("%1: unknown input format \"%2\"").arg(fileName, formatName);
      return false;
    }
  }
  QByteArray url;
  if (!media::InputUrl(fileName, inFmt, &url, &d_->lastError)) return false;

  AVFormatContext* raw = nullptr;
  int err = avformat_open_input(&raw, url.constData(), inFmt, nullptr);
  if (err < 0) {
    d_->lastError = QStringLiteral("%1: %2").arg(fileName, QString::fromStdString(av::ErrorText(err)));
    return false;
  }
  d_->fmt.reset(raw);
  err = avformat_find_stream_info(raw, nullptr);
  if (err < 0) {
    d_->lastError = QStringLiteral("%1: %2").arg(fileName, QString::fromStdString(av::ErrorText(err)));
    CloseFile();
    return false;
  }
  d_->videoIndex = BestVideoStream(raw);
  d_->audioIndex = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (d_->videoIndex < 0) d_->videoIndex = -1;
  if (d_->audioIndex < 0) d_->audioIndex = -1;
  if (d_->videoIndex < 0) {
    d_->lastError = QStringLiteral("%1: no video stream").arg(fileName);
    CloseFile();
    return false;
  }
  const AVCodecParameters* par = raw->streams[d_->videoIndex]->codecpar;
  if (par->width <= 0 || par->height <= 0 || !d_->OpenCodec(d_->videoIndex)) {
    if (d_->lastError.isEmpty())
      d_->lastError = QStringLiteral("%1: the video stream has no picture size").arg(fileName);
    const QString keep = d_->lastError;
    CloseFile();
    d_->lastError = keep;
    return false;
  }
  return true;
}

QString TFFDecoder::ForcedFormat() const {
  return d_->forcedFormat;
}

bool TFFDecoder::Decode(int stream) {
  if (!d_->fmt) return false;
  const int index = stream < 0 ? d_->videoIndex : stream;
  if (index < 0 || index >= int(d_->fmt->nb_streams) ||
      d_->fmt->streams[index]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
    return false;
  if (index != d_->activeIndex) {
    if (!d_->OpenCodec(index)) return false;
    d_->ResetDecodeState();
  }
  if (d_->eof) return false;
  const AVStream* st = d_->fmt->streams[index];
  const int64_t frameDur = d_->FrameDurationUs(st);
  bool held = false;  // a frame before the seek target is kept in `frame` in case nothing follows
  for (;;) {
    if (!d_->NextFrame()) {
      d_->eof = true;
      if (held) {
        d_->seekTargetUs = -1;
        return true;
      }
      return false;
    }
    const int64_t t = media::FrameTimeUs(d_->scratch.get(), st, d_->StartUs());
    av_frame_unref(d_->frame.get());
    av_frame_move_ref(d_->frame.get(), d_->scratch.get());
    d_->haveFrame = true;
    d_->frameTimeUs = t;
    // After a Seek, skip frames whose display time ends before the target.
    if (d_->seekTargetUs >= 0 && t >= 0 && t + frameDur <= d_->seekTargetUs) {
      held = true;
      continue;
    }
    d_->seekTargetUs = -1;
    return true;
  }
}

bool TFFDecoder::Seek(int64_t timeUs) {
  if (!d_->fmt) return false;
  timeUs = std::max<int64_t>(timeUs, 0);
  const int64_t ts = timeUs + d_->StartUs();
  int err = avformat_seek_file(d_->fmt.get(), -1, INT64_MIN, ts, ts, 0);
  if (err < 0) err = av_seek_frame(d_->fmt.get(), -1, ts, AVSEEK_FLAG_BACKWARD);
  if (err < 0) {
    // Unseekable inputs (filter graphs, pipes): reopen and decode forward to the target.
    const QString name = d_->fileName, format = d_->forcedFormat;
    const int active = d_->activeIndex;
    if (!LoadFile(name, format)) return false;
    if (active >= 0 && active != d_->activeIndex && !d_->OpenCodec(active)) return false;
  } else {
    d_->ResetDecodeState();
  }
  d_->haveFrame = false;
  d_->frameTimeUs = -1;
  av_frame_unref(d_->frame.get());
  d_->seekTargetUs = timeUs;
  return true;
}

bool TFFDecoder::CopyToBitmap(QImage& bitmap) {
  const AVFrame* f = d_->frame.get();
  return d_->CopyFrame(bitmap, QSize(f->width, f->height), d_->toBitmap, d_->bitmapMemory, SWS_BICUBIC);
}

bool TFFDecoder::CopyToBitmap(QImage& bitmap, QSize size) {
  return d_->CopyFrame(bitmap, size, d_->toScaled, d_->scaledMemory, SWS_AREA);
}

QSize TFFDecoder::FrameSize() const {
  const AVFrame* f = d_->frame.get();
  return d_->haveFrame && f->width > 0 && f->height > 0 ? QSize(f->width, f->height) : QSize();
}

int64_t TFFDecoder::FrameTime() const {
  return d_->haveFrame ? d_->frameTimeUs : -1;
}

bool TFFDecoder::EndOfFile() const {
  return d_->eof;
}

QString TFFDecoder::FileInfoText() const {
  if (!d_->fmt) return {};
  const AVFormatContext* fc = d_->fmt.get();
  QString text;
  QString line = QStringLiteral("Duration: ") + DurationText(GetFileStreamInfo());
  line += QString::asprintf(", start: %.6f", d_->StartUs() / 1e6);
  if (fc->bit_rate > 0) line += QStringLiteral(", bitrate: %1 kb/s").arg(fc->bit_rate / 1000);
  text += line + '\r';
  int64_t size = -1;
  if (fc->pb) size = avio_size(fc->pb);
  if (size < 0) size = QFileInfo(d_->fileName).size();
  text += QStringLiteral("File Size: ") + SizeText(size) + '\r';
  for (unsigned i = 0; i < fc->nb_streams; ++i) {
    const AVStream* st = fc->streams[i];
    const AVCodecParameters* par = st->codecpar;
    const char* profile = avcodec_profile_name(par->codec_id, par->profile);
    QString s = QStringLiteral("Stream #0:%1: ").arg(i);
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
      s += QStringLiteral("Video: ") + CodecName(par);
      if (profile) s += QStringLiteral(" (%1)").arg(QString::fromUtf8(profile));
      if (const char* pix = av_get_pix_fmt_name(AVPixelFormat(par->format))) s += QStringLiteral(", ") + pix;
      s += QStringLiteral(", %1x%2").arg(par->width).arg(par->height);
      const AVRational r = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
      if (r.num > 0 && r.den > 0) s += QString::asprintf(", %.2f fps", av_q2d(r));
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
      s += QStringLiteral("Audio: ") + CodecName(par);
      if (profile) s += QStringLiteral(" (%1)").arg(QString::fromUtf8(profile));
      s += QStringLiteral(", %1 Hz, %2 channels").arg(par->sample_rate).arg(par->ch_layout.nb_channels);
    } else {
      const char* type = av_get_media_type_string(par->codec_type);
      s += QStringLiteral("%1: ").arg(QString::fromUtf8(type ? type : "Data")) + CodecName(par);
    }
    const int64_t br = StreamBitRate(st);
    if (br > 0) s += QStringLiteral(", %1 kb/s").arg(br / 1000);
    text += s + QStringLiteral(",\r");
  }
  // The name goes last so that label-like text in a file name cannot shadow the labels above.
  text += QStringLiteral("File Name: ") + d_->fileName + '\r';
  return text;
}

int64_t TFFDecoder::GetFileStreamInfo() const {
  if (!d_->fmt) return 0;
  if (d_->fmt->duration != AV_NOPTS_VALUE && d_->fmt->duration > 0) return d_->fmt->duration;
  // A single picture read by an image demuxer has no duration of its own: it lasts one frame,
  // which is what tells a still picture apart from a video.
  const QString demuxer = QString::fromUtf8(d_->fmt->iformat->name);
  if (d_->videoIndex >= 0 && (demuxer == QLatin1String("image2") || demuxer.endsWith(QLatin1String("_pipe"))))
    return d_->FrameDurationUs(d_->fmt->streams[d_->videoIndex]);
  return 0;
}

bool TFFDecoder::GetVideoStreamInfo(VideoStreamInfo& info) const {
  info = {};
  if (!d_->fmt || d_->videoIndex < 0) return false;
  const AVStream* st = d_->fmt->streams[d_->videoIndex];
  info.Width = st->codecpar->width;
  info.Height = st->codecpar->height;
  info.BitRate = StreamBitRate(st);
  const AVRational r = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
  if (r.num > 0 && r.den > 0) {
    info.FrameRateNum = r.num;
    info.FrameRateDen = r.den;
  }
  return true;
}

bool TFFDecoder::GetAudioStreamInfo(AudioStreamInfo& info) const {
  info = {};
  if (!d_->fmt || d_->audioIndex < 0) return false;
  const AVStream* st = d_->fmt->streams[d_->audioIndex];
  info.BitRate = StreamBitRate(st);
  info.Channels = st->codecpar->ch_layout.nb_channels;
  info.SampleRate = st->codecpar->sample_rate;
  return true;
}

void TFFDecoder::CloseFile() {
  d_->codec.reset();
  d_->fmt.reset();
  av_frame_unref(d_->frame.get());
  av_frame_unref(d_->scratch.get());
  av_packet_unref(d_->packet.get());
  d_->videoIndex = d_->audioIndex = d_->activeIndex = -1;
  d_->haveFrame = false;
  d_->frameTimeUs = -1;
  d_->demuxEof = d_->decoderDrained = d_->eof = false;
  d_->seekTargetUs = -1;
}

bool TFFDecoder::IsOpen() const {
  return bool(d_->fmt);
}
QString TFFDecoder::FileName() const {
  return d_->fmt ? d_->fileName : QString();
}
QString TFFDecoder::LastError() const {
  return d_->lastError;
}
