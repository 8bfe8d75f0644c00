#include "support/TestMedia.h"

#include "media/AvHandles.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

void EnsureTestApp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "stampwise-test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  (void)app;
}

QString TestClipGraph(const TestClipSpec& s) {
  QString g = QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4[out0]")
                  .arg(s.width)
                  .arg(s.height)
                  .arg(s.fps)
                  .arg(s.seconds);
  if (s.withAudio) {
    const char* layout = s.channels == 1 ? "mono" : s.channels == 6 ? "5.1" : "stereo";
    g += QStringLiteral(";sine=frequency=440:sample_rate=%1:duration=%2,aformat=channel_layouts=%3[out1]")
             .arg(s.sampleRate)
             .arg(s.seconds)
             .arg(layout);
  }
  return g;
}

EncoderRun RunEncoder(TFFEncoder& enc, int timeoutMs) {
  EnsureTestApp();
  EncoderRun run;
  QEventLoop loop;
  enc.OnProgress = [&](const TProgressInfo& p) { run.progress.push_back(p); };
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
  if (!enc.StartTask(1)) {
    run.terminates.push_back({-2, false, true, enc.LastError()});
    return run;
  }
  timer.start(timeoutMs);
  loop.exec();
  if (run.timedOut) enc.Stop(true);
  enc.OnProgress = nullptr;
  enc.OnTerminate = nullptr;
  return run;
}

QString MakeTestClip(const QString& path, const TestClipSpec& spec) {
  EnsureTestApp();
  TFFEncoder enc;
  if (enc.AddTask(TestClipGraph(spec), {QString(), QStringLiteral(" -f lavfi")}) < 0) return enc.LastError();
  QString opts;
  if (!spec.format.isEmpty()) opts += " -f " + spec.format;
  if (!spec.videoCodec.isEmpty()) opts += " -c:v " + spec.videoCodec;
  if (!spec.audioCodec.isEmpty()) opts += " -c:a " + spec.audioCodec;
  opts += " " + spec.extraOptions;
  TOutputOptions out;
  out.FileName = path;
  out.Options = opts;
  if (enc.SetOutput(0, path, out) < 0) return enc.LastError();
  EncoderRun run = RunEncoder(enc);
  if (run.timedOut) return QStringLiteral("Making %1 timed out").arg(path);
  for (const TTerminateInfo& t : run.terminates)
    if (t.Exception) return t.ExceptionMsg;
  return {};
}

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
  p.durationSec = ic->duration > 0 ? ic->duration / double(AV_TIME_BASE) : 0;
  const int vi = av_find_best_stream(ic.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int ai = av_find_best_stream(ic.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  av::CodecContext vdec, adec;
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
        double dur = frame->pkt_duration > 0 ? frame->pkt_duration * av_q2d(st->time_base)
                                         : (st->avg_frame_rate.num ? 1 / av_q2d(st->avg_frame_rate) : 0);
        if (firstV) p.videoStartSec = t;
        firstV = false;
        p.videoEndSec = std::max(p.videoEndSec, t + dur);
        ++p.videoFrames;
      } else {
        if (firstA) p.audioStartSec = t;
        firstA = false;
        p.audioEndSec = std::max(p.audioEndSec, t + frame->nb_samples / double(frame->sample_rate));
      }
      av_frame_unref(frame.get());
    }
  };
  while (av_read_frame(ic.get(), pkt.get()) >= 0) {
    const int idx = pkt->stream_index;
    AVCodecContext* dec = idx == vi ? vdec.get() : idx == ai ? adec.get() : nullptr;
    if (dec && avcodec_send_packet(dec, pkt.get()) >= 0) drain(dec, idx);
    av_packet_unref(pkt.get());
  }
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
