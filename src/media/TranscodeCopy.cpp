#include "media/TranscodeInternal.h"

#include "media/CopyRules.h"

#include <algorithm>

namespace media::transcode {

// -aspect with a copied video stream: the display aspect goes into the stream's parameters and
// the container, the pictures stay as they are (what the ffmpeg program does).
void Transcoder::applyAspectToCopy() {
  AVCodecParameters* par = v_.ost->codecpar;
  if (!(s_.aspect > 0) || par->width <= 0 || par->height <= 0) return;
  AVRational sar = av_mul_q(av_d2q(s_.aspect, 255), AVRational{par->height, par->width});
  av_reduce(&sar.num, &sar.den, sar.num, sar.den, 65535);
  par->sample_aspect_ratio = sar;
  v_.ost->sample_aspect_ratio = sar;
}

// A stream asked to be copied is encoded instead when the copy would drop a choice (the
// volume) or break a rule of the container: a codec it does not take, a sample rate it does
// not allow, or a header it refuses. The task's report says which and why.
void Transcoder::checkCopies(const AVOutputFormat* of) {
  auto toEncoding = [&](bool video, const QString& why) {
    const QString kind = video ? QStringLiteral("video") : QStringLiteral("audio");
    const std::string name = EncoderName(video ? s_.videoCodec : s_.audioCodec, video);
    warn(QStringLiteral("The %1 stream is encoded with %2 instead of copied: %3")
             .arg(kind, name.empty() ? QStringLiteral("the format's encoder") : Q(name), why));
    (video ? v_.copy : a_.copy) = false;
  };
  if (v_.copy) {
    const AVCodecID id = v_.ist->codecpar->codec_id;
    if (!MuxerTakesCodec(of, id))
      toEncoding(true, QStringLiteral("%1 does not take %2 video").arg(of->name, avcodec_get_name(id)));
  }
  if (a_.copy) {
    const AVCodecParameters* par = a_.ist->codecpar;
    const std::vector<int> rates = MuxerSampleRates(of, par->codec_id);
    if (s_.volume >= 0 && s_.volume != 256) {
      toEncoding(false, QStringLiteral("the volume is changed"));
    } else if (!MuxerTakesCodec(of, par->codec_id)) {
      toEncoding(false,
                 QStringLiteral("%1 does not take %2 audio").arg(of->name, avcodec_get_name(par->codec_id)));
    } else if (!rates.empty() && std::find(rates.begin(), rates.end(), par->sample_rate) == rates.end()) {
      toEncoding(false, QStringLiteral("%1 does not allow %2 Hz %3 audio")
                            .arg(of->name)
                            .arg(par->sample_rate)
                            .arg(avcodec_get_name(par->codec_id)));
    }
  }
  // What is still copied goes through the container's own check, together and, when that
  // fails, one by one: only a stream the container refuses on its own is encoded.
  std::vector<const AVStream*> copied;
  if (v_.copy) copied.push_back(v_.ost);
  if (a_.copy) copied.push_back(a_.ost);
  if (copied.empty()) return;
  const av::Dictionary opts = ToDict(s_.formatOptions);
  if (!MuxerTakesStreams(of, copied, opts.get())) {
    const QString why = QStringLiteral("%1 refuses the copied stream's parameters").arg(of->name);
    if (copied.size() == 1) {
      toEncoding(v_.copy, why);
    } else {
      const bool videoRefused = !MuxerTakesStreams(of, {v_.ost}, opts.get());
      const bool audioRefused = !MuxerTakesStreams(of, {a_.ost}, opts.get());
      if (videoRefused) toEncoding(true, why);
      if (audioRefused) toEncoding(false, why);
    }
  }
}

void Transcoder::setupCopy(AVStream* ist, AVStream* ost) {
  int ret = avcodec_parameters_copy(ost->codecpar, ist->codecpar);
  if (ret < 0) Throw(QStringLiteral("Cannot copy stream parameters to"), out_, ret);
  ost->codecpar->codec_tag = 0;
  ost->time_base = ist->time_base;
  ost->avg_frame_rate = ist->avg_frame_rate;
  ost->r_frame_rate = ist->r_frame_rate;
  ost->sample_aspect_ratio = ist->sample_aspect_ratio;
}

// Packets of an elementary stream (raw H.264 and the like) carry no times: they get them from
// the stream's frame rate (or the packet's duration), one after the other from 0, presented in
// the order they come, as the ffmpeg program gives them. A packet with a presentation time only
// is left to the muxer, which works out its decoding time from the stream's delay.
void Transcoder::copyPacket(AVPacket* pkt, AVStream* ist, AVStream* ost) {
  const int64_t off = offsetIn(ist->time_base);
  if (pkt->pts != AV_NOPTS_VALUE) pkt->pts -= off;
  if (pkt->dts != AV_NOPTS_VALUE) pkt->dts -= off;
  int64_t& next = nextCopyDts_.try_emplace(ist->index, AV_NOPTS_VALUE).first->second;
  if (pkt->dts == AV_NOPTS_VALUE && pkt->pts == AV_NOPTS_VALUE) pkt->dts = next == AV_NOPTS_VALUE ? 0 : next;
  if (pkt->pts == AV_NOPTS_VALUE) pkt->pts = pkt->dts;
  int64_t duration = pkt->duration;
  if (duration <= 0 && ist->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
    const AVRational rate = ist->avg_frame_rate.num > 0 ? ist->avg_frame_rate : ist->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) duration = av_rescale_q(1, av_inv_q(rate), ist->time_base);
  } else if (duration <= 0 && ist->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
    const int samples = av_get_audio_frame_duration2(ist->codecpar, pkt->size);
    if (samples > 0 && ist->codecpar->sample_rate > 0)
      duration = av_rescale_q(samples, AVRational{1, ist->codecpar->sample_rate}, ist->time_base);
  }
  const int64_t at = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
  if (at != AV_NOPTS_VALUE) next = at + std::max<int64_t>(duration, 1);
  pkt->stream_index = ost->index;
  mux(pkt, ist->time_base);
}

}  // namespace media::transcode
