/*
 * Sets up each subtitle input stream as a copy when the output format accepts its codec, or, for
 * text subtitles, as a conversion to the first text encoder the format takes, trying the format's
 * default codec first and then a fixed list; any other stream is left out with a warning.
 * subtitlePacket then copies packets of copied paths, or decodes, retimes to microseconds and
 * re-encodes each subtitle before passing it to mux. Paths live in subs_, which dispatch searches
 * by input index.
 */
#include "media/TranscodeInternal.h"

#include "media/Decoding.h"

#include <cstring>

namespace media::transcode {

void Transcoder::setupSubtitle(AVStream* ist, const AVOutputFormat* of) {
  const AVCodecID id = ist->codecpar->codec_id;
  const AVCodecDescriptor* desc = avcodec_descriptor_get(id);
  // The query gives 1 for accepted, 0 for refused and a negative value for unknown; unknown counts
  // as accepted only for the format's default subtitle codec.
  const int q = avformat_query_codec(of, id, FF_COMPLIANCE_NORMAL);
  auto path = std::make_unique<SubtitlePath>();
  path->inIndex = ist->index;
  path->ist = ist;
  if (q == 1 || (q < 0 && of->subtitle_codec == id)) {
    path->ost = avformat_new_stream(oc_.get(), nullptr);
    path->copy = true;
    setupCopy(ist, path->ost);
    subs_.push_back(std::move(path));
    return;
  }
  const bool text = desc && (desc->props & AV_CODEC_PROP_TEXT_SUB);
  if (text) {
    std::vector<AVCodecID> candidates;
    // The default codec can appear again in the list; a repeat is only tried twice.
    if (of->subtitle_codec != AV_CODEC_ID_NONE) candidates.push_back(of->subtitle_codec);
    for (AVCodecID c : {AV_CODEC_ID_MOV_TEXT, AV_CODEC_ID_SUBRIP, AV_CODEC_ID_ASS, AV_CODEC_ID_WEBVTT})
      candidates.push_back(c);
    for (AVCodecID c : candidates) {
      const AVCodecDescriptor* cd = avcodec_descriptor_get(c);
      const AVCodec* encoder = avcodec_find_encoder(c);
      if (!encoder || !cd || !(cd->props & AV_CODEC_PROP_TEXT_SUB)) continue;
      if (avformat_query_codec(of, c, FF_COMPLIANCE_NORMAL) != 1 && of->subtitle_codec != c) continue;
      QString error;
      path->dec = OpenDecoder(ist, in_, &error);
      // A decoder or encoder that fails to open ends the search, so the stream falls through to
      // the warning below instead of trying the next candidate.
      if (!path->dec) break;
      path->enc.reset(avcodec_alloc_context3(encoder));
      AVCodecContext* enc = path->enc.get();
      if (!enc) break;
      // Microseconds, matching the pts that subtitlePacket sets.
      enc->time_base = AV_TIME_BASE_Q;
      if (path->dec->subtitle_header_size > 0) {
        // One extra zeroed byte keeps the copied header NUL-terminated.
        enc->subtitle_header = static_cast<uint8_t*>(av_mallocz(path->dec->subtitle_header_size + 1));
        memcpy(enc->subtitle_header, path->dec->subtitle_header, path->dec->subtitle_header_size);
        enc->subtitle_header_size = path->dec->subtitle_header_size;
      }
      if (of->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
      if (avcodec_open2(enc, encoder, nullptr) < 0) break;
      path->ost = avformat_new_stream(oc_.get(), nullptr);
      avcodec_parameters_from_context(path->ost->codecpar, enc);
      path->ost->time_base = enc->time_base;
      warn(QStringLiteral("Subtitle stream #%1 (%2) is converted to %3 for %4")
               .arg(ist->index)
               .arg(avcodec_get_name(id), encoder->name, of->name));
      subs_.push_back(std::move(path));
      return;
    }
  }
  warn(QStringLiteral("Subtitle stream #%1 (%2) cannot be written to %3 and is left out")
           .arg(ist->index)
           .arg(avcodec_get_name(id), of->name));
}

void Transcoder::subtitlePacket(SubtitlePath& sp, AVPacket* pkt) {
  if (sp.copy) {
    copyPacket(pkt, sp.ist, sp.ost);
    return;
  }
  AVSubtitle sub{};
  int got = 0;
  int ret = avcodec_decode_subtitle2(sp.dec.get(), &sub, &got, pkt);
  // A decode error or an incomplete subtitle drops the packet without a warning.
  if (ret < 0 || !got) return;
  if (pkt->pts != AV_NOPTS_VALUE)
    sub.pts = av_rescale_q(pkt->pts - offsetIn(sp.ist->time_base), sp.ist->time_base, AV_TIME_BASE_Q);
  // The display start is folded into pts and the end made relative: pts 90000 in 1/90000 gives
  // 1000000 us; a start of 500 ms adds 500000, giving 1500000, and an end of 3000 ms becomes 2500.
  sub.pts += av_rescale_q(sub.start_display_time, AVRational{1, 1000}, AV_TIME_BASE_Q);
  sub.end_display_time -= sub.start_display_time;
  sub.start_display_time = 0;
  std::vector<uint8_t> buf(1 << 20);
  // The encoder writes into a 1 MiB buffer; a result of 0 or less writes no packet.
  int size = avcodec_encode_subtitle(sp.enc.get(), buf.data(), static_cast<int>(buf.size()), &sub);
  if (size > 0) {
    av::Packet out = av::MakePacket();
    if (av_new_packet(out.get(), size) == 0) {
      memcpy(out->data, buf.data(), size);
      out->pts = out->dts = sub.pts;
      out->duration = av_rescale_q(sub.end_display_time, AVRational{1, 1000}, AV_TIME_BASE_Q);
      out->stream_index = sp.ost->index;
      mux(out.get(), AV_TIME_BASE_Q);
    }
  }
  avsubtitle_free(&sub);
}

}  // namespace media::transcode
