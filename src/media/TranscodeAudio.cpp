/*
 * Sets up and runs the audio encoding stage of a transcode. openAudioEncoder chooses the encoder's
 * sample format, rate and channel layout and opens it, retrying at lower bit rates when a high one
 * is refused, then copies its parameters to the output stream. audioPacket decodes each packet,
 * and the first decoded frame builds the filter graph with buildAudioGraph: abuffer, an optional
 * volume, aformat matching the encoder, then abuffersink. Decoded frames are shifted by the start
 * offset before they go into the graph, and drainAudio encodes what comes out. openAudioEncoder
 * must run before the first frame, because the graph reads a_.enc's format.
 */
#include "media/TranscodeInternal.h"

#include "media/CopyRules.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cstdio>
#include <cstdlib>

namespace media::transcode {

namespace {

// Without a channel count asked for, the input's layout is kept, except that one with unspecified
// order becomes the default for its count. An exact match in the codec's list wins; otherwise the
// first entry with the nearest count does, so wanting 3 channels from mono and stereo gives
// stereo.
void PickChannelLayout(const AVCodec* codec, int wanted, const AVChannelLayout& input, AVChannelLayout* out) {
  AVChannelLayout want{};
  if (wanted > 0)
    av_channel_layout_default(&want, wanted);
  else if (input.order == AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_default(&want, input.nb_channels);
  else
    av_channel_layout_copy(&want, &input);
  if (codec->ch_layouts) {
    const AVChannelLayout* best = nullptr;
    // The codec's list ends at an entry with zero channels.
    for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l) {
      if (!av_channel_layout_compare(l, &want)) {
        best = l;
        break;
      }
      // The comparison is strict, so on a tie the earlier entry is kept.
      if (!best ||
          std::abs(l->nb_channels - want.nb_channels) < std::abs(best->nb_channels - want.nb_channels))
        best = l;
    }
    if (best) {
      av_channel_layout_uninit(&want);
      av_channel_layout_copy(&want, best);
    }
  }
  *out = want;
}

}  // namespace

void Transcoder::openAudioEncoder() {
  const std::string name = EncoderName(s_.audioCodec, false);
  const AVCodec* codec = name.empty() ? nullptr : avcodec_find_encoder_by_name(name.c_str());
  if (!codec) Throw(QStringLiteral("No audio encoder for output file \"%1\"").arg(out_));
  // Warns only when the codec was left to the format (empty or "copy") and the format's usual
  // encoder cannot be found.
  if ((s_.audioCodec.empty() || s_.audioCodec == "copy") &&
      avcodec_find_encoder(av_guess_codec(oc_->oformat, nullptr, out_.toUtf8().constData(), nullptr,
                                          AVMEDIA_TYPE_AUDIO)) == nullptr)
    warn(QStringLiteral("The format's usual audio encoder is missing; audio is encoded with %1")
             .arg(codec->name));
  a_.enc.reset(avcodec_alloc_context3(codec));
  if (!a_.enc) Throw(QStringLiteral("Out of memory while setting up \"%1\"").arg(out_));
  AVCodecContext* enc = a_.enc.get();
  const AVCodecContext* dec = a_.dec.get();

  // The decoder's sample format is kept when the encoder lists it; otherwise the encoder's first
  // listed format is used.
  enc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : dec->sample_fmt;
  if (codec->sample_fmts)
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
      if (*f == dec->sample_fmt) enc->sample_fmt = *f;
  // The rate asked for (or the input's), else the nearest one the encoder and the container
  // allow; the report says when it differs.
  const int wanted = s_.sampleRate > 0 ? s_.sampleRate : dec->sample_rate;
  std::vector<int> codecRates;
  if (codec->supported_samplerates)
    for (const int* r = codec->supported_samplerates; *r; ++r) codecRates.push_back(*r);
  std::vector<int> allowed = CommonSampleRates(codecRates, MuxerSampleRates(oc_->oformat, codec->id));
  // When the encoder and the container share no rate, the encoder's own list is used.
  if (allowed.empty()) allowed = codecRates;
  const int rate = NearestSampleRate(wanted, allowed);
  if (rate != wanted)
    warn(QStringLiteral("%1 Hz audio cannot be written with %2 into %3: the nearest rate, %4 Hz, is used")
             .arg(wanted)
             .arg(codec->name, oc_->oformat->name)
             .arg(rate));
  enc->sample_rate = rate;
  PickChannelLayout(codec, s_.channels, dec->ch_layout, &enc->ch_layout);
  // One tick per sample.
  enc->time_base = AVRational{1, rate};
  // The container needs the codec's headers in extradata rather than in the stream.
  if (oc_->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av::Dictionary opts = ToDict(s_.audioOptions);
  if (!av_dict_get(opts.get(), "threads", nullptr, 0)) av_dict_set(opts.Address(), "threads", "auto", 0);
  // avcodec_open2 removes the entries it consumes from opts, so this copy keeps the full set for
  // the bit-rate lookup and the retries.
  av::Dictionary retryOpts;
  av_dict_copy(retryOpts.Address(), opts.get(), 0);
  int ret = avcodec_open2(enc, codec, opts.Address());
  // A disc preset's audio bit rate suits its own codec (AC-3 at 448k on DVD); another audio
  // encoder chosen with it may top out lower. Then the highest common rate below is used.
  int64_t asked = 0;
  if (const AVDictionaryEntry* b = av_dict_get(retryOpts.get(), "b", nullptr, 0)) {
    // A scratch context parses "b" with the codec option parser, so a value such as "448k" becomes
    // 448000.
    const av::CodecContext scratch(avcodec_alloc_context3(nullptr));
    if (scratch && av_opt_set(scratch.get(), "b", b->value, 0) >= 0) asked = scratch->bit_rate;
  }
  // Only a refusal (EINVAL) of a rate above 192 kb/s is retried, from the highest listed rate
  // below the one asked. An ask of 448000 tries 384000 first; an ask of 256000 skips 384000,
  // 320000 and 256000, then tries 224000 and 192000.
  if (ret == AVERROR(EINVAL) && asked > 192000) {
    for (int64_t rate : {384000, 320000, 256000, 224000, 192000}) {
      if (rate >= asked) continue;
      av::CodecContext again(avcodec_alloc_context3(codec));
      if (!again) Throw(QStringLiteral("Out of memory while setting up \"%1\"").arg(out_));
      again->sample_fmt = enc->sample_fmt;
      again->sample_rate = enc->sample_rate;
      PickChannelLayout(codec, s_.channels, dec->ch_layout,
                        &again->ch_layout);  // a failed open clears enc's
      again->time_base = enc->time_base;
      again->flags = enc->flags;
      av::Dictionary o;
      av_dict_copy(o.Address(), retryOpts.get(), 0);
      av_dict_set_int(o.Address(), "b", rate, 0);
      ret = avcodec_open2(again.get(), codec, o.Address());
      // Each attempt replaces a_.enc, so when every retry fails, ret holds the last error and enc
      // the last attempt's context.
      a_.enc = std::move(again);
      enc = a_.enc.get();
      if (ret >= 0) {
        warn(QStringLiteral("Audio bit rate %1 kb/s is too high for %2; %3 kb/s is used")
                 .arg(asked / 1000)
                 .arg(codec->name)
                 .arg(rate / 1000));
        break;
      }
    }
  }
  if (ret < 0) Throw(QStringLiteral("Cannot open the %1 encoder for").arg(codec->name), out_, ret);
  ret = avcodec_parameters_from_context(a_.ost->codecpar, enc);
  if (ret < 0) Throw(QStringLiteral("Cannot set up the audio stream of"), out_, ret);
  a_.ost->time_base = enc->time_base;
}

void Transcoder::buildAudioGraph(const AVFrame* f) {
  a_.graph.reset(avfilter_graph_alloc());
  AVFilterGraph* g = a_.graph.get();
  char layout[256] = {};
  AVChannelLayout inLayout{};
  // An input with unspecified order is described as the default layout for its count, so abuffer
  // gets a named layout.
  if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_default(&inLayout, f->ch_layout.nb_channels);
  else
    av_channel_layout_copy(&inLayout, &f->ch_layout);
  av_channel_layout_describe(&inLayout, layout, sizeof layout);
  av_channel_layout_uninit(&inLayout);
  char args[512];
  // The source's time base is 1/sample_rate, the same unit audioPacket rescales pts into.
  snprintf(args, sizeof args, "time_base=1/%d:sample_rate=%d:sample_fmt=%s:channel_layout=%s", f->sample_rate,
           f->sample_rate, av_get_sample_fmt_name(static_cast<AVSampleFormat>(f->format)), layout);
  int ret = avfilter_graph_create_filter(&a_.src, avfilter_get_by_name("abuffer"), "in", args, nullptr, g);
  if (ret < 0) Throw(QStringLiteral("Cannot set up audio filtering for"), out_, ret);
  ret =
      avfilter_graph_create_filter(&a_.sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, g);
  if (ret < 0) Throw(QStringLiteral("Cannot set up audio filtering for"), out_, ret);

  const AVCodecContext* enc = a_.enc.get();
  char outLayout[256] = {};
  av_channel_layout_describe(&enc->ch_layout, outLayout, sizeof outLayout);
  std::string chain;
  // Volume is in 256ths: 128 gives "volume=128/256", half loudness. A negative value or 256 adds
  // no filter.
  if (s_.volume >= 0 && s_.volume != 256) chain += "volume=" + std::to_string(s_.volume) + "/256,";
  chain += std::string("aformat=sample_fmts=") + av_get_sample_fmt_name(enc->sample_fmt) +
           ":sample_rates=" + std::to_string(enc->sample_rate) + ":channel_layouts=" + outLayout;
  linkChain(g, a_.src, a_.sink, chain, QStringLiteral("audio filters"));
  // An encoder that needs a fixed frame size gets frames of exactly frame_size samples from the
  // sink.
  if (!(enc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) && enc->frame_size > 0)
    av_buffersink_set_frame_size(a_.sink, enc->frame_size);
  ret = avfilter_graph_config(g, nullptr);
  if (ret < 0) Throw(QStringLiteral("Cannot set up audio filtering for"), out_, ret);
}

void Transcoder::audioPacket(AVPacket* pkt) {
  decodePacket(a_.dec.get(), pkt, a_.decoded.get(), a_.errorsInRow, [this](AVFrame* f) {
    // The graph is built once, from the first decoded frame's format.
    if (!a_.graph) buildAudioGraph(f);
    int64_t pts = f->best_effort_timestamp;
    if (pts != AV_NOPTS_VALUE)
      f->pts =
          av_rescale_q(pts - offsetIn(a_.ist->time_base), a_.ist->time_base, AVRational{1, f->sample_rate});
    else
      f->pts = AV_NOPTS_VALUE;
    int ret = av_buffersrc_add_frame_flags(a_.src, f, 0);
    if (ret < 0) Throw(QStringLiteral("Audio filtering failed for"), out_, ret);
    drainAudio();
  });
}

void Transcoder::drainAudio() {
  const AVRational sinkTb = av_buffersink_get_time_base(a_.sink);
  drainFilter(a_.sink, a_.filtered.get(), QStringLiteral("Audio filtering failed for"), [&](AVFrame* f) {
    // Filtered times go from the sink's time base into the encoder's before encoding.
    if (f->pts != AV_NOPTS_VALUE) f->pts = av_rescale_q(f->pts, sinkTb, a_.enc->time_base);
    encode(a_.enc.get(), a_.ost, f);
  });
}

}  // namespace media::transcode
