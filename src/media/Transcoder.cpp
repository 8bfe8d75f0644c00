#include "media/Transcoder.h"

#include "media/TranscodeInternal.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/time.h>
}

#include <algorithm>

namespace media {

namespace transcode {

[[noreturn]] void Throw(const QString& what, const QString& file, int err) {
  throw TranscodeError{QStringLiteral("%1 \"%2\": %3").arg(what, file, Q(av::ErrorText(err)))};
}
[[noreturn]] void Throw(const QString& text) {
  throw TranscodeError{text};
}

av::Dictionary ToDict(const OptionMap& m) {
  av::Dictionary d;
  for (const auto& [k, v] : m) av_dict_set(d.Address(), k.c_str(), v.c_str(), 0);
  return d;
}

TranscodeResult Transcoder::run() {
  TranscodeResult r;
  try {
    openInput();
    parseOutput();
    openOutput();
    loop();
    finish();
    r.ok = true;
    r.stopped = stopped_;
    r.endedEarlyUs = endedEarlyUs_;
    r.endedEarly = endedEarly_;
    r.outputFile = out_;
  } catch (const TranscodeError& e) {
    r.error = e.message;
    discardOutput();
  }
  return r;
}

void Transcoder::linkChain(AVFilterGraph* g, AVFilterContext* src, AVFilterContext* sink,
                           const std::string& chain, const QString& what) {
  // The chain's open ends: its input is fed by src, its output feeds sink.
  av::FilterInOut outputs(avfilter_inout_alloc());
  av::FilterInOut inputs(avfilter_inout_alloc());
  if (!outputs || !inputs) Throw(QStringLiteral("Out of memory while setting up \"%1\"").arg(out_));
  outputs->name = av_strdup("in");
  outputs->filter_ctx = src;
  outputs->pad_idx = 0;
  outputs->next = nullptr;
  inputs->name = av_strdup("out");
  inputs->filter_ctx = sink;
  inputs->pad_idx = 0;
  inputs->next = nullptr;
  // The parser takes the lists and hands back what it left unlinked.
  AVFilterInOut* in = inputs.release();
  AVFilterInOut* outs = outputs.release();
  int ret = avfilter_graph_parse_ptr(g, chain.c_str(), &in, &outs, nullptr);
  inputs.reset(in);
  outputs.reset(outs);
  if (ret < 0) Throw(QStringLiteral("Cannot set up the %1 \"%2\" for").arg(what, Q(chain)), out_, ret);
}

void Transcoder::writeHeader() {
  av::Dictionary opts = ToDict(s_.formatOptions);
  if (s_.muxPreloadSeconds > 0)
    av_dict_set_int(opts.Address(), "preload", static_cast<int64_t>(s_.muxPreloadSeconds * AV_TIME_BASE), 0);
  oc_->max_delay = static_cast<int>(0.7 * AV_TIME_BASE);
  int ret = avformat_write_header(oc_.get(), opts.Address());
  if (ret < 0) Throw(QStringLiteral("Cannot write the header of"), out_, ret);
  headerWritten_ = true;
  while (!queue_.empty()) {
    QueuedPacket& q = queue_.front();
    mux(q.pkt.get(), q.tb);
    queue_.pop_front();
  }
}

// pkt->stream_index is the output stream; its times are in tb.
void Transcoder::mux(AVPacket* pkt, AVRational tb) {
  if (!headerWritten_) {
    QueuedPacket q{av::Packet(av_packet_clone(pkt)), tb};
    if (!q.pkt) Throw(QStringLiteral("Out of memory while writing \"%1\"").arg(out_));
    queue_.push_back(std::move(q));
    av_packet_unref(pkt);
    return;
  }
  const AVRational otb = oc_->streams[pkt->stream_index]->time_base;
  av_packet_rescale_ts(pkt, tb, otb);
  pkt->pos = -1;
  const int stream = pkt->stream_index;
  const int64_t at = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
  const int64_t endUs = at == AV_NOPTS_VALUE
                            ? AV_NOPTS_VALUE
                            : av_rescale_q(at + std::max<int64_t>(pkt->duration, 0), otb, AV_TIME_BASE_Q);
  int ret = av_interleaved_write_frame(oc_.get(), pkt);
  if (ret < 0) Throw(QStringLiteral("Cannot write to output file"), out_, ret);
  if (endUs != AV_NOPTS_VALUE) {
    writtenEndUs_ = std::max(writtenEndUs_, endUs);
    if (stream == progressStream_) {
      positionUs_ = std::max(positionUs_, totalUs_ > 0 ? std::min(endUs, totalUs_) : endUs);
      reportProgress(false);
    }
  }
}

void Transcoder::decodeError(int& errorsInRow, int err) {
  if (++errorsInRow > kMaxDecodeErrorsInRow) Throw(QStringLiteral("Decoding failed in"), in_, err);
}

void Transcoder::encode(AVCodecContext* enc, AVStream* ost, const AVFrame* f) {
  int ret = avcodec_send_frame(enc, f);
  if (ret < 0 && ret != AVERROR_EOF) Throw(QStringLiteral("Encoding failed for"), out_, ret);
  AVPacket* p = encPkt_.get();
  while (true) {
    ret = avcodec_receive_packet(enc, p);
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) break;
    if (ret < 0) Throw(QStringLiteral("Encoding failed for"), out_, ret);
    // Encoders that leave a picture's duration out: one frame of the output's rate.
    if (p->duration <= 0 && enc->codec_type == AVMEDIA_TYPE_VIDEO && enc->framerate.num > 0)
      p->duration = av_rescale_q(1, av_inv_q(enc->framerate), enc->time_base);
    p->stream_index = ost->index;
    mux(p, enc->time_base);
    av_packet_unref(p);
  }
}

// At most every 100 ms while the position moves; every 250 ms while the encoders fill up
// without a packet coming out, so that a listener still hears from the running task.
void Transcoder::reportProgress(bool force) {
  auto now = std::chrono::steady_clock::now();
  if (!cb_.progress) return;
  if (!force && now - lastReport_ < std::chrono::milliseconds(positionUs_ == reportedUs_ ? 250 : 100)) return;
  lastReport_ = now;
  reportedUs_ = positionUs_;
  cb_.progress(positionUs_, totalUs_);
}

void Transcoder::loop() {
  AVPacket* pkt = pkt_.get();
  while (true) {
    if (cb_.waitWhilePaused) cb_.waitWhilePaused();
    if (cb_.stopRequested && cb_.stopRequested()) {
      stopped_ = true;
      break;
    }
    int ret = av_read_frame(ic_.get(), pkt);
    if (ret == AVERROR_EOF || (ret < 0 && avio_feof(ic_->pb ? ic_->pb : nullptr))) {
      readToEnd_ = true;
      break;
    }
    if (ret == AVERROR(EAGAIN)) {
      av_usleep(10000);
      continue;
    }
    if (ret < 0) {
      // A file damaged part-way: what was converted so far is kept, as at an early end.
      if (!headerWritten_ || writtenEndUs_ <= 0) Throw(QStringLiteral("Cannot read input file"), in_, ret);
      readError_ = Q(av::ErrorText(ret));
      readToEnd_ = true;
      break;
    }
    AVStream* ist = ic_->streams[pkt->stream_index];
    int64_t t = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (t != AV_NOPTS_VALUE) {
      const int64_t endUs = av_rescale_q(t - offsetIn(ist->time_base) + std::max<int64_t>(pkt->duration, 0),
                                         ist->time_base, AV_TIME_BASE_Q);
      readUs_ = std::max(readUs_, endUs);
    }
    dispatch(pkt);
    av_packet_unref(pkt);
    reportProgress(false);
  }
}

void Transcoder::dispatch(AVPacket* pkt) {
  const int idx = pkt->stream_index;
  if (idx == v_.inIndex) {
    if (v_.copy)
      copyPacket(pkt, v_.ist, v_.ost);
    else
      videoPacket(pkt);
  } else if (idx == a_.inIndex) {
    if (a_.copy)
      copyPacket(pkt, a_.ist, a_.ost);
    else
      audioPacket(pkt);
  } else {
    for (auto& sp : subs_)
      if (sp->inIndex == idx) subtitlePacket(*sp, pkt);
  }
}

void Transcoder::finish() {
  // Flush in order: decoders, filters, encoders. After a stop the frames still inside the
  // decoders are dropped: each would go through the drawing hook, and the stop must not wait
  // for them.
  if (v_.inIndex >= 0 && !v_.copy) {
    if (!stopped_) videoPacket(nullptr);
    if (v_.graphReady) {
      // Closing at the end of the last frame (not its start) lets a frame rate change fill
      // the whole duration.
      int ret = v_.inputEnd != AV_NOPTS_VALUE ? av_buffersrc_close(v_.src, v_.inputEnd, 0)
                                              : av_buffersrc_add_frame_flags(v_.src, nullptr, 0);
      if (ret < 0) Throw(QStringLiteral("Video filtering failed for"), out_, ret);
      drainVideo();
      if (!v_.ready) openVideoEncoder(nullptr);  // the graph let no frame through
      encode(v_.enc.get(), v_.ost, nullptr);
    }
  }
  if (a_.inIndex >= 0 && !a_.copy) {
    if (!stopped_) audioPacket(nullptr);
    if (a_.graph) {
      int ret = av_buffersrc_add_frame_flags(a_.src, nullptr, 0);
      if (ret < 0) Throw(QStringLiteral("Audio filtering failed for"), out_, ret);
      drainAudio();
    }
    encode(a_.enc.get(), a_.ost, nullptr);
  }
  if (!headerWritten_)
    Throw(QStringLiteral("Cannot decode \"%1\": not one video frame could be decoded").arg(in_));
  int ret = av_write_trailer(oc_.get());
  if (ret < 0) Throw(QStringLiteral("Cannot finish output file"), out_, ret);
  if (file_) {
    oc_->pb = nullptr;
    QString error;
    if (!file_->Commit(&error)) Throw(error);
  }
  // A file that ends well before its announced duration has been cut off (or could not be read
  // on): the output, finished properly, holds what came before, and the task says where it
  // ended.
  if (readToEnd_ && !stopped_) {
    const int64_t missing = totalUs_ > 0 ? totalUs_ - readUs_ : 0;
    if (!readError_.isEmpty() || (missing > 500000 && missing > totalUs_ / 20)) {
      endedEarlyUs_ = totalUs_ > 0 ? std::min(writtenEndUs_, totalUs_) : writtenEndUs_;
      QString why = QStringLiteral("Input file \"%1\" ends early: it was converted up to %2 s")
                        .arg(in_)
                        .arg(endedEarlyUs_ / 1e6, 0, 'f', 2);
      if (totalUs_ > 0) why += QStringLiteral(" of %1 s").arg(totalUs_ / 1e6, 0, 'f', 2);
      if (!readError_.isEmpty()) why += QStringLiteral(" (%1)").arg(readError_);
      endedEarly_ = why + QStringLiteral("; the output file holds that part");
      warn(endedEarly_);
      positionUs_ = endedEarlyUs_;
      reportProgress(true);
      return;
    }
  }
  if (totalUs_ <= 0 || stopped_) totalUs_ = std::max<int64_t>(totalUs_, positionUs_);
  positionUs_ = stopped_ ? positionUs_ : totalUs_;
  reportProgress(true);
}

void Transcoder::discardOutput() {
  // Only what this task created goes; a file someone else put at the name since stays.
  if (oc_) oc_->pb = nullptr;
  if (file_) file_->Discard();
}

}  // namespace transcode

TranscodeResult RunTranscode(const TaskPlan& plan, const TranscodeCallbacks& callbacks) {
  transcode::Transcoder t(plan, callbacks);
  return t.run();
}

}  // namespace media
