/*
 * Test helpers that make, decode and inspect media files with FFmpeg and the program's encoder.
 * MakeTestClip turns a TestClipRecipe into a lavfi filter graph through TestClipGraph and encodes
 * it with TFFEncoder through RunEncoder. Audio-only recipes are instead remuxed straight from
 * lavfi, and ClipMadeOnce caches clips by name for the whole process. The other makers
 * post-process MakeTestClip's output by adding subtitles, damaging bytes or truncating.
 * DecodeVideoFrame and ProbeMedia read files back so tests can check what was written.
 * EnsureTestApp supplies the QCoreApplication that RunEncoder's event loop needs.
 */
#include "support/TestMedia.h"

#include "media/AvHandles.h"
#include "media/FFDecoder.h"
#include "media/ScalerImage.h"
#include "support/TestSupport.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>

// Creates the application only once per process and never deletes it. argc and argv are static
// because QCoreApplication keeps referring to them for its whole lifetime.
void EnsureTestApp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "stampwise-test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  (void)app;
}

// Widths 1 to 64, each paired with a height taken cyclically by w % 9: w=1 gives 3, w=9 gives 1,
// w=10 gives 3 again. The list ends with four sizes near 320 and 426 by 240, which gives 68 sizes
// in total.
std::vector<QSize> AwkwardFrameSizes() {
  std::vector<QSize> sizes;
  const int heights[] = {1, 3, 2, 5, 7, 9, 16, 17, 33};
  for (int w = 1; w <= 64; ++w) sizes.emplace_back(w, heights[w % std::size(heights)]);
  for (QSize s : {QSize(318, 240), QSize(426, 240), QSize(318, 239), QSize(426, 241)}) sizes.push_back(s);
  return sizes;
}

TestClipRecipe AnySizeClipRecipe(QSize size) {
  TestClipRecipe r;
  r.width = size.width();
  r.height = size.height();
  // 0.12 s keeps each clip to a few frames, so a whole sweep of sizes stays quick.
  r.seconds = 0.12;
  r.withAudio = false;
  r.videoSource = QStringLiteral("color=c=0x2A9D8F");  // kAnySizeClipColour
  // A colour source wants even sizes in 4:2:0; from RGB the scaler smears the odd corner.
  r.sourceFormat = QStringLiteral("yuv444p");
  // H.264 refuses odd sizes in 4:2:0; FFV1 keeps them.
  r.videoCodec = QStringLiteral("ffv1");
  // The output is still 4:2:0. The leading space matters because MakeTestClip appends this text
  // after other options.
  r.extraOptions = QStringLiteral(" -pix_fmt yuv420p");
  return r;
}

// Builds one lavfi source per enabled stream and joins them with ';'. The output labels follow the
// number of parts so far, so audio gets out1 when video is present and out0 when it is not.
QString TestClipGraph(const TestClipRecipe& s) {
  // lavfi numbers its outputs from out0 without gaps.
  QStringList parts;
  // For example, videoSource "testsrc", 320x240, fps 25 and 1 s give
  // "testsrc=size=320x240:rate=25:duration=1[out0]". A source that already carries options, such
  // as "color=c=...", is joined with ':' instead of '='. Each .arg fills the lowest remaining
  // placeholder.
  if (s.withVideo)
    parts << QStringLiteral("%1%2size=%3x%4:rate=%5:duration=%6%7[out%8]")
                 .arg(s.videoSource, s.videoSource.contains(QLatin1Char('=')) ? ":" : "=")
                 .arg(s.width)
                 .arg(s.height)
                 .arg(s.fps)
                 .arg(s.seconds)
                 .arg(s.sourceFormat.isEmpty() ? QString() : QStringLiteral(",format=") + s.sourceFormat)
                 .arg(parts.size());
  if (s.withAudio) {
    // One channel gives mono and six give 5.1; every other count, including 2, gives stereo.
    const char* layout = s.channels == 1 ? "mono" : s.channels == 6 ? "5.1" : "stereo";
    parts << QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2,aformat=channel_layouts=%3[out%4]")
                 .arg(s.sampleRate)
                 .arg(s.seconds)
                 .arg(layout)
                 .arg(parts.size());
  }
  return parts.join(';');
}

// The recipe is used only the first time a name is seen; later calls with the same name return the
// cached clip whatever recipe they pass. References stay valid because each clip lives behind a
// unique_ptr in a static map.
const SharedClip& ClipMadeOnce(const QString& name, const TestClipRecipe& recipe) {
  static TestDir dir;  // removed when the process ends
  static std::map<QString, std::unique_ptr<SharedClip>> clips;
  auto& clip = clips[name];
  if (!clip) {
    clip = std::make_unique<SharedClip>();
    clip->path = dir.file(name);
    clip->error = MakeTestClip(clip->path, recipe);
    // The failure is reported in the test that first asks for the clip. Later users get the
    // recorded error in clip->error instead.
    EXPECT_TRUE(clip->error.isEmpty()) << name.toStdString() << ": " << clip->error.toStdString();
    TFFDecoder decoder;
    // durationUs is set only when the decoder can load the clip; otherwise it keeps its default
    // value.
    if (decoder.LoadFile(clip->path)) clip->durationUs = decoder.GetFileStreamInfo();
  }
  return *clip;
}

// Runs one encoder task to its end inside a local event loop. The run ends when the terminate
// callback reports TaskIndex -1, or when the timer fires first.
EncoderRun RunEncoder(TFFEncoder& enc, int timeoutMs) {
  EnsureTestApp();
  EncoderRun run;
  QEventLoop loop;
  // Both callbacks capture locals by reference, which is why they are cleared before returning.
  enc.OnProgress = [&](const ProgressInfo& p) { run.progress.push_back(p); };
  enc.OnTerminate = [&](const TTerminateInfo& t) {
    run.terminates.push_back(t);
    if (t.TaskIndex == -1) loop.quit();
  };
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    run.timedOut = true;
    loop.quit();
  });
  // A failed start is recorded as a terminate with index -2, marked as an exception and carrying
  // LastError, so callers read failures the same way as in a run.
  if (!enc.StartTask(1)) {
    run.terminates.push_back({-2, false, true, enc.LastError()});
    return run;
  }
  timer.start(timeoutMs);
  loop.exec();
  // After a timeout the encoder is told to stop, so no callback fires into the locals once they
  // are gone.
  if (run.timedOut) enc.Stop(true);
  enc.OnProgress = nullptr;
  enc.OnTerminate = nullptr;
  return run;
}

namespace {

// Our encoder converts only inputs with video, so a clip without it is the lavfi source's raw
// PCM packets written straight into the container.
QString MakeAudioOnlyClip(const QString& path, const TestClipRecipe& recipe) {
  // Only uncompressed 16-bit PCM is accepted, because the packets are copied without re-encoding.
  if (!recipe.withAudio) return QStringLiteral("A clip needs video or audio");
  if (!recipe.audioCodec.isEmpty() && recipe.audioCodec != "pcm_s16le")
    return QStringLiteral("A clip without video holds only pcm_s16le audio");
  // Appends an s16 conversion to the audio chain. For example,
  // "sine=...,aformat=channel_layouts=stereo[out0]" becomes
  // "...channel_layouts=stereo,aformat=sample_fmts=s16[out0]", so lavfi emits s16 packets.
  const QByteArray graph =
      (TestClipGraph(recipe).replace("[out0]", ",aformat=sample_fmts=s16[out0]")).toUtf8();
  const QByteArray outName = path.toUtf8();
  const QByteArray format = recipe.format.toUtf8();
  // Registers the lavfi input device, which av_find_input_format needs in order to find it.
  avdevice_register_all();
  AVFormatContext* raw = nullptr;
  int ret = avformat_open_input(&raw, graph.constData(), av_find_input_format("lavfi"), nullptr);
  if (ret < 0) return "lavfi: " + QString::fromStdString(av::ErrorText(ret));
  av::InputContext ic(raw);
  if ((ret = avformat_find_stream_info(ic.get(), nullptr)) < 0)
    return "lavfi: " + QString::fromStdString(av::ErrorText(ret));
  // ic now owns the input, so raw is reset for use as the output context.
  raw = nullptr;
  if (avformat_alloc_output_context2(&raw, nullptr, format.isEmpty() ? nullptr : format.constData(),
                                     outName.constData()) < 0)
    return "No output format for " + path;
  av::OutputContext oc(raw);
  // Without video, lavfi's only stream is the audio at index 0.
  AVStream* in = ic->streams[0];
  AVStream* out = avformat_new_stream(oc.get(), nullptr);
  avcodec_parameters_copy(out->codecpar, in->codecpar);
  // Clearing the tag lets the output muxer choose its own tag for the copied parameters.
  out->codecpar->codec_tag = 0;
  out->time_base = in->time_base;
  QByteArray cover;
  AVStream* picture = nullptr;
  // Optional cover art is a 64x48 PNG stored as an attached-picture stream. Its single packet is
  // written before any audio packet.
  if (recipe.coverArt) {
    QImage art(64, 48, QImage::Format_RGB32);
    art.fill(qRgb(200, 120, 40));
    QBuffer buffer(&cover);
    buffer.open(QIODevice::WriteOnly);
    art.save(&buffer, "PNG");
    picture = avformat_new_stream(oc.get(), nullptr);
    picture->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    picture->codecpar->codec_id = AV_CODEC_ID_PNG;
    picture->codecpar->width = art.width();
    picture->codecpar->height = art.height();
    picture->disposition = AV_DISPOSITION_ATTACHED_PIC;
    picture->time_base = AVRational{1, 90000};
  }
  if (avio_open(&oc->pb, outName.constData(), AVIO_FLAG_WRITE) < 0) return "Cannot write " + path;
  AVDictionary* muxerOptions = nullptr;
  // Asks the muxer to write an ID3v2 tag, which holds the attached picture.
  if (recipe.coverArt) av_dict_set(&muxerOptions, "write_id3v2", "1", 0);
  ret = avformat_write_header(oc.get(), &muxerOptions);
  av_dict_free(&muxerOptions);
  if (ret < 0) return "Cannot write " + path + ": " + QString::fromStdString(av::ErrorText(ret));
  av::Packet pkt = av::MakePacket();
  if (picture) {
    if (av_new_packet(pkt.get(), static_cast<int>(cover.size())) < 0) return "Out of memory for " + path;
    memcpy(pkt->data, cover.constData(), static_cast<size_t>(cover.size()));
    pkt->stream_index = picture->index;
    pkt->flags |= AV_PKT_FLAG_KEY;
    pkt->pts = pkt->dts = 0;
    ret = av_interleaved_write_frame(oc.get(), pkt.get());
    if (ret < 0) return "Cannot write " + path + ": " + QString::fromStdString(av::ErrorText(ret));
  }
  while (av_read_frame(ic.get(), pkt.get()) >= 0) {
    // Input timestamps are rescaled to whatever time base the muxer settled on in write_header,
    // and the byte position is cleared because it referred to the input.
    av_packet_rescale_ts(pkt.get(), in->time_base, out->time_base);
    pkt->stream_index = 0;
    pkt->pos = -1;
    ret = av_interleaved_write_frame(oc.get(), pkt.get());
    av_packet_unref(pkt.get());
    if (ret < 0) return "Cannot write " + path + ": " + QString::fromStdString(av::ErrorText(ret));
  }
  if ((ret = av_write_trailer(oc.get())) < 0)
    return "Cannot finish " + path + ": " + QString::fromStdString(av::ErrorText(ret));
  return {};
}

}  // namespace

// Video recipes go through the program's own encoder with lavfi as input. The format, the codecs
// and the extra options are joined into one option string, for example " -f matroska -c:v ffv1
// -pix_fmt yuv420p".
QString MakeTestClip(const QString& path, const TestClipRecipe& recipe) {
  EnsureTestApp();
  if (!recipe.withVideo) return MakeAudioOnlyClip(path, recipe);
  TFFEncoder enc;
  if (enc.AddTask(TestClipGraph(recipe), {QString(), QStringLiteral(" -f lavfi")}) < 0)
    return enc.LastError();
  QString opts;
  if (!recipe.format.isEmpty()) opts += " -f " + recipe.format;
  if (!recipe.videoCodec.isEmpty()) opts += " -c:v " + recipe.videoCodec;
  if (!recipe.audioCodec.isEmpty()) opts += " -c:a " + recipe.audioCodec;
  opts += " " + recipe.extraOptions;
  TOutputOptions out;
  out.FileName = path;
  out.Options = opts;
  if (enc.SetOutput(0, path, out) < 0) return enc.LastError();
  EncoderRun run = RunEncoder(enc);
  if (run.timedOut) return QStringLiteral("Making %1 timed out").arg(path);
  // The first terminate reported as an exception decides the error. A run without one returns an
  // empty string.
  for (const TTerminateInfo& t : run.terminates)
    if (t.Exception) return t.ExceptionMsg;
  return {};
}

namespace {

// Largest absolute sample value in the frame, scaled to about -1..1. For example, s16 -16384 gives
// 0.5, and u8 0 gives -1. Planar frames are walked as one plane per channel of nb_samples each;
// packed frames as one plane of nb_samples × channels. Sample formats not listed count as 0.
double Peak(const AVFrame* f) {
  const auto fmt = static_cast<AVSampleFormat>(f->format);
  const bool planar = av_sample_fmt_is_planar(fmt);
  const int channels = f->ch_layout.nb_channels;
  const int planes = planar ? channels : 1;
  const int count = planar ? f->nb_samples : f->nb_samples * channels;
  double peak = 0;
  for (int pl = 0; pl < planes; ++pl) {
    const uint8_t* d = f->extended_data[pl];
    for (int i = 0; i < count; ++i) {
      double v = 0;
      switch (av_get_packed_sample_fmt(fmt)) {
        case AV_SAMPLE_FMT_FLT:
          v = reinterpret_cast<const float*>(d)[i];
          break;
        case AV_SAMPLE_FMT_DBL:
          v = reinterpret_cast<const double*>(d)[i];
          break;
        case AV_SAMPLE_FMT_S16:
          v = reinterpret_cast<const int16_t*>(d)[i] / 32768.0;
          break;
        case AV_SAMPLE_FMT_S32:
          v = reinterpret_cast<const int32_t*>(d)[i] / 2147483648.0;
          break;
        case AV_SAMPLE_FMT_U8:
          v = (d[i] - 128) / 128.0;
          break;
        default:
          break;
      }
      peak = std::max(peak, std::abs(v));
    }
  }
  return peak;
}

}  // namespace

namespace {

// The frame's matrix and range for its way into RGB, as a player reads the tags.
void UseFrameColour(SwsContext* sws, const AVFrame* f) {
  // Colour spaces not listed, BT.601 among them, keep the scaler's default matrix.
  int matrix = SWS_CS_DEFAULT;
  switch (f->colorspace) {
    case AVCOL_SPC_BT709:
      matrix = SWS_CS_ITU709;
      break;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      matrix = SWS_CS_BT2020;
      break;
    case AVCOL_SPC_SMPTE240M:
      matrix = SWS_CS_SMPTE240M;
      break;
    case AVCOL_SPC_FCC:
      matrix = SWS_CS_FCC;
      break;
    default:
      break;
  }
  int* invTable = nullptr;
  int* table = nullptr;
  int srcFull = 0, dstFull = 0, brightness = 0, contrast = 0, saturation = 0;
  // If the scaler does not report its current details, it is left unchanged.
  if (sws_getColorspaceDetails(sws, &invTable, &srcFull, &table, &dstFull, &brightness, &contrast,
                               &saturation) < 0)
    return;
  // An unspecified range keeps the scaler's own source range. JPEG range means full, anything else
  // means limited. The destination table and range are passed back unchanged.
  if (f->color_range != AVCOL_RANGE_UNSPECIFIED) srcFull = f->color_range == AVCOL_RANGE_JPEG;
  sws_setColorspaceDetails(sws, sws_getCoefficients(matrix), srcFull, table, dstFull, brightness, contrast,
                           saturation);
}

}  // namespace

// Returns frame frameIndex, counted from 0 in decoder output order on the best video stream, as an
// RGB32 image. A null image means the file could not be opened or decoded, or has fewer frames
// than that.
QImage DecodeVideoFrame(const QString& path, int frameIndex) {
  AVFormatContext* raw = nullptr;
  const QByteArray name = path.toUtf8();
  if (avformat_open_input(&raw, name.constData(), nullptr, nullptr) < 0) return {};
  av::InputContext ic(raw);
  if (avformat_find_stream_info(ic.get(), nullptr) < 0) return {};
  const int vi = av_find_best_stream(ic.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (vi < 0) return {};
  const AVCodec* c = avcodec_find_decoder(ic->streams[vi]->codecpar->codec_id);
  if (!c) return {};
  av::CodecContext dec(avcodec_alloc_context3(c));
  avcodec_parameters_to_context(dec.get(), ic->streams[vi]->codecpar);
  if (avcodec_open2(dec.get(), c, nullptr) < 0) return {};
  av::Packet pkt = av::MakePacket();
  av::Frame f = av::MakeFrame();
  int seen = 0;
  QImage result;
  auto take = [&]() {
    // Stops taking frames once the image exists, but still unrefs each received frame.
    while (result.isNull() && avcodec_receive_frame(dec.get(), f.get()) >= 0) {
      if (seen++ == frameIndex) {
        // Padded rows for the scaler, then a plain copy for the caller.
        av::ScalerImage memory;
        memory.Prepare(result, f->width, f->height, QImage::Format_RGB32);
        av::Sws sws(sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                   f->height, AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr));
        UseFrameColour(sws.get(), f.get());
        uint8_t* dst[4] = {result.bits(), nullptr, nullptr, nullptr};
        int stride[4] = {static_cast<int>(result.bytesPerLine()), 0, 0, 0};
        sws_scale(sws.get(), f->data, f->linesize, 0, f->height, dst, stride);
        // Detaches from the padded buffer so the caller gets a plain image of its own.
        result = result.copy();
      }
      av_frame_unref(f.get());
    }
  };
  while (result.isNull() && av_read_frame(ic.get(), pkt.get()) >= 0) {
    if (pkt->stream_index == vi && avcodec_send_packet(dec.get(), pkt.get()) >= 0) take();
    av_packet_unref(pkt.get());
  }
  // Flushes the decoder when frames it still held back may contain the one asked for.
  if (result.isNull()) {
    avcodec_send_packet(dec.get(), nullptr);
    take();
  }
  return result;
}

QString MakeClipWithSubtitles(const QString& path, const TestClipRecipe& recipe, const QStringList& lines) {
  const QString tmp = path + ".plain.mkv";
  TestClipRecipe plain = recipe;
  // libx264 is used when the recipe names no video codec.
  plain.videoCodec = plain.videoCodec.isEmpty() ? QStringLiteral("libx264") : plain.videoCodec;
  if (QString err = MakeTestClip(tmp, plain); !err.isEmpty()) return err;
  AVFormatContext* raw = nullptr;
  const QByteArray inName = tmp.toUtf8();
  const QByteArray outName = path.toUtf8();
  if (avformat_open_input(&raw, inName.constData(), nullptr, nullptr) < 0) return "cannot reopen " + tmp;
  av::InputContext ic(raw);
  avformat_find_stream_info(ic.get(), nullptr);
  raw = nullptr;
  if (avformat_alloc_output_context2(&raw, nullptr, "matroska", outName.constData()) < 0)
    return "no matroska";
  av::OutputContext oc(raw);
  // Copies every stream of the plain clip unchanged, one to one, so packet stream indexes stay
  // valid in the output.
  for (unsigned i = 0; i < ic->nb_streams; ++i) {
    AVStream* o = avformat_new_stream(oc.get(), nullptr);
    avcodec_parameters_copy(o->codecpar, ic->streams[i]->codecpar);
    o->codecpar->codec_tag = 0;
    o->time_base = ic->streams[i]->time_base;
  }
  AVStream* sub = avformat_new_stream(oc.get(), nullptr);
  sub->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
  sub->codecpar->codec_id = AV_CODEC_ID_SUBRIP;
  // Millisecond time base: line i is shown from i seconds for 0.8 s, so two lines sit at 0 and
  // 1000 ms.
  sub->time_base = AVRational{1, 1000};
  if (avio_open(&oc->pb, outName.constData(), AVIO_FLAG_WRITE) < 0) return "cannot write " + path;
  if (avformat_write_header(oc.get(), nullptr) < 0) return "cannot write header of " + path;
  av::Packet pkt = av::MakePacket();
  for (int i = 0; i < lines.size(); ++i) {
    const QByteArray text = lines[i].toUtf8();
    av::Packet sp = av::MakePacket();
    av_new_packet(sp.get(), text.size());
    memcpy(sp->data, text.constData(), text.size());
    sp->pts = sp->dts = i * 1000;
    sp->duration = 800;
    sp->stream_index = sub->index;
    // Subtitle packets are queued before the media; the interleaving writer orders all packets by
    // timestamp.
    av_interleaved_write_frame(oc.get(), sp.get());
  }
  while (av_read_frame(ic.get(), pkt.get()) >= 0) {
    AVStream* o = oc->streams[pkt->stream_index];
    av_packet_rescale_ts(pkt.get(), ic->streams[pkt->stream_index]->time_base, o->time_base);
    pkt->pos = -1;
    av_interleaved_write_frame(oc.get(), pkt.get());
  }
  av_write_trailer(oc.get());
  // Closes the input before the temporary file is removed.
  ic.reset();
  QFile::remove(tmp);
  return {};
}

// Makes an MJPEG video-only clip, then damages bytes in the middle half of the file while keeping
// its length. For example, in a 1000-byte file, bytes 250 to 749 are affected.
QString MakeClipBrokenMidway(const QString& path, TestClipRecipe recipe) {
  recipe.videoCodec = QStringLiteral("mjpeg");
  recipe.withAudio = false;
  // yuvj420p is the full-range pixel format the mjpeg encoder takes.
  recipe.extraOptions += QStringLiteral(" -pix_fmt yuvj420p");
  if (QString err = MakeTestClip(path, recipe); !err.isEmpty()) return err;
  QFile f(path);
  if (!f.open(QIODevice::ReadWrite)) return QStringLiteral("Cannot change ") + path;
  QByteArray data = f.readAll();
  // Each 0xFF byte in that range is zeroed. In JPEG data this byte starts a marker.
  for (qsizetype i = data.size() / 4; i < data.size() * 3 / 4; ++i)
    if (data[i] == char(0xFF)) data[i] = 0x00;
  f.seek(0);
  if (f.write(data) != data.size()) return QStringLiteral("Cannot change ") + path;
  return {};
}

bool CutFile(const QString& from, const QString& path, double fraction) {
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = in.readAll();
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // The kept length is truncated toward zero: 1001 bytes at 0.5 keep 500. The result is true only
  // when all of those bytes were written.
  const qsizetype n = static_cast<qsizetype>(static_cast<double>(bytes.size()) * fraction);
  return out.write(bytes.left(n)) == n;
}

// Reads container and stream facts, and with decode also decodes every packet of the best video
// and audio streams to measure their extent, frame count, colour tags and audio peak. On an open
// or probe failure, only error is filled in.
MediaProbe ProbeMedia(const QString& path, bool decode) {
  MediaProbe p;
  AVFormatContext* raw = nullptr;
  const QByteArray name = path.toUtf8();
  int ret = avformat_open_input(&raw, name.constData(), nullptr, nullptr);
  if (ret < 0) {
    p.error = QString::fromStdString(av::ErrorText(ret));
    return p;
  }
  av::InputContext ic(raw);
  ret = avformat_find_stream_info(ic.get(), nullptr);
  if (ret < 0) {
    p.error = QString::fromStdString(av::ErrorText(ret));
    return p;
  }
  p.formatName = ic->iformat->name;
  // 0 when the container reports no duration.
  p.durationSec = ic->duration > 0 ? ic->duration / double(AV_TIME_BASE) : 0;
  const int vi = av_find_best_stream(ic.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int ai = av_find_best_stream(ic.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  av::CodecContext vdec, adec;
  // Returns an opened decoder, or null when no decoder exists or opening fails. In that case that
  // stream's decoded statistics keep their defaults.
  auto open = [&](int idx) -> AVCodecContext* {
    AVStream* st = ic->streams[idx];
    const AVCodec* c = avcodec_find_decoder(st->codecpar->codec_id);
    if (!c) return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(c);
    avcodec_parameters_to_context(ctx, st->codecpar);
    ctx->pkt_timebase = st->time_base;
    if (avcodec_open2(ctx, c, nullptr) < 0) {
      avcodec_free_context(&ctx);
      return nullptr;
    }
    return ctx;
  };
  if (vi >= 0) {
    AVCodecParameters* par = ic->streams[vi]->codecpar;
    p.videoCodec = avcodec_get_name(par->codec_id);
    p.width = par->width;
    p.height = par->height;
    p.videoTag = par->codec_tag;
    AVRational sar = av_guess_sample_aspect_ratio(ic.get(), ic->streams[vi], nullptr);
    // 0 when no sample aspect ratio is known.
    p.sampleAspect = sar.num && sar.den ? av_q2d(sar) : 0;
    if (decode) vdec.reset(open(vi));
  }
  if (ai >= 0) {
    AVCodecParameters* par = ic->streams[ai]->codecpar;
    p.audioCodec = avcodec_get_name(par->codec_id);
    p.channels = par->ch_layout.nb_channels;
    p.sampleRate = par->sample_rate;
    if (decode) adec.reset(open(ai));
  }
  for (unsigned i = 0; i < ic->nb_streams; ++i)
    if (ic->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE)
      p.subtitleCodecs << avcodec_get_name(ic->streams[i]->codecpar->codec_id);
  if (!decode) return p;

  // Decoded times are measured from the container's start time, so a file that starts at 1.4 s
  // reports a first frame near 0.
  const double startSec = ic->start_time != AV_NOPTS_VALUE ? ic->start_time / double(AV_TIME_BASE) : 0;
  bool firstV = true, firstA = true;
  av::Packet pkt = av::MakePacket();
  av::Frame frame = av::MakeFrame();
  auto drain = [&](AVCodecContext* dec, int idx) {
    AVStream* st = ic->streams[idx];
    while (avcodec_receive_frame(dec, frame.get()) >= 0) {
      int64_t ts = frame->best_effort_timestamp;
      double t = ts == AV_NOPTS_VALUE ? 0 : ts * av_q2d(st->time_base) - startSec;
      if (idx == vi) {
        // A frame's duration comes from its packet duration or, failing that, from the average
        // rate: at 25 fps each frame lasts 0.04 s, so a last frame at 0.96 s gives an end of 1.0.
        double dur = frame->pkt_duration > 0 ? frame->pkt_duration * av_q2d(st->time_base)
                                             : (st->avg_frame_rate.num ? 1 / av_q2d(st->avg_frame_rate) : 0);
        if (firstV) {
          p.videoStartSec = t;
          // Colour tags are taken from the first decoded video frame only.
          p.colour = QStringList{
              av_color_space_name(frame->colorspace), av_color_primaries_name(frame->color_primaries),
              av_color_transfer_name(frame->color_trc), av_color_range_name(frame->color_range)};
        }
        firstV = false;
        p.videoEndSec = std::max(p.videoEndSec, t + dur);
        ++p.videoFrames;
      } else {
        if (firstA) p.audioStartSec = t;
        firstA = false;
        // At 44100 Hz, a 1024-sample frame adds about 0.0232 s past its timestamp.
        p.audioEndSec = std::max(p.audioEndSec, t + frame->nb_samples / double(frame->sample_rate));
        p.audioPeak = std::max(p.audioPeak, Peak(frame.get()));
      }
      av_frame_unref(frame.get());
    }
  };
  while (av_read_frame(ic.get(), pkt.get()) >= 0) {
    const int idx = pkt->stream_index;
    // Packets of other streams, or of a stream whose decoder did not open, are skipped.
    AVCodecContext* dec = idx == vi ? vdec.get() : idx == ai ? adec.get() : nullptr;
    if (dec && avcodec_send_packet(dec, pkt.get()) >= 0) drain(dec, idx);
    av_packet_unref(pkt.get());
  }
  // Flushing hands back frames the decoders still hold, so the end times and counts include them.
  if (vdec) {
    avcodec_send_packet(vdec.get(), nullptr);
    drain(vdec.get(), vi);
  }
  if (adec) {
    avcodec_send_packet(adec.get(), nullptr);
    drain(adec.get(), ai);
  }
  return p;
}
