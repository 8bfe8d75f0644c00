/*
 * Opens the input, takes its best video stream (required) and an audio stream tied to it, parses
 * the output options against the input's frame rate, then creates the output file and muxer and
 * sets each stream up as a packet copy or a decode-and-encode path. openInput must run before
 * parseOutput, which reads v_.ist, and parseOutput before openOutput, which reads s_ and out_.
 * Subtitle streams each get their own path. The header is written here only when no video encoder
 * still waits for its first filtered frame; until then mux queues packets.
 */
#include "media/TranscodeInternal.h"

#include "media/Decoding.h"
#include "media/FileUrl.h"

#include <QFileInfo>

namespace media::transcode {

void Transcoder::openInput() {
  RegisterDevices();
  in_ = plan_.inputFile;
  const AVInputFormat* fmt = nullptr;
  // An empty format name leaves fmt null, so the demuxer is probed from the file.
  if (!plan_.input.format.empty()) fmt = av_find_input_format(plan_.input.format.c_str());
  av::Dictionary opts = ToDict(plan_.input.demuxerOptions);
  QByteArray name;
  QString why;
  if (!InputUrl(in_, fmt, &name, &why))
    Throw(QStringLiteral("Cannot open input file \"%1\": it is not a readable file").arg(in_));
  AVFormatContext* raw = nullptr;
  int ret = avformat_open_input(&raw, name.constData(), fmt, opts.Address());
  if (ret < 0) Throw(QStringLiteral("Cannot open input file"), in_, ret);
  // ic_ takes ownership only after a successful open; on failure avformat_open_input frees the
  // context itself.
  ic_.reset(raw);
  ret = avformat_find_stream_info(ic_.get(), nullptr);
  if (ret < 0) Throw(QStringLiteral("Cannot read the streams of"), in_, ret);
  // An unknown start counts as 0; an unknown or zero duration leaves totalUs_ at 0, which later
  // code reads as no known total.
  startUs_ = ic_->start_time == AV_NOPTS_VALUE ? 0 : ic_->start_time;
  totalUs_ = ic_->duration > 0 ? ic_->duration : 0;

  v_.inIndex = av_find_best_stream(ic_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (v_.inIndex < 0) Throw(QStringLiteral("Cannot convert \"%1\": the file has no video stream").arg(in_));
  v_.ist = ic_->streams[v_.inIndex];
  // Passing the video index as the related stream prefers audio from the same program; a negative
  // result leaves a_.ist unset and audio is skipped.
  a_.inIndex = av_find_best_stream(ic_.get(), AVMEDIA_TYPE_AUDIO, -1, v_.inIndex, nullptr, 0);
  if (a_.inIndex >= 0) a_.ist = ic_->streams[a_.inIndex];
}

void Transcoder::parseOutput() {
  InputFacts facts;
  // An avg_frame_rate with numerator 0 is unknown, so r_frame_rate is used instead.
  facts.frameRate = v_.ist->avg_frame_rate.num ? v_.ist->avg_frame_rate : v_.ist->r_frame_rate;
  QString err;
  if (!ParseOutputOptions(plan_.outputWords, &facts, s_, &err, plan_.outputFile))
    Throw(QStringLiteral("Output \"%1\": %2").arg(plan_.outputFile, err));
  out_ = plan_.outputFile;
}

av::CodecContext Transcoder::openDecoder(const AVStream* st) {
  QString error;
  av::CodecContext c = OpenDecoder(st, in_, &error);
  if (!c) Throw(error);
  return c;
}

// The output file is created only now that the task runs: exclusively (the rule's next free
// name when the planned one was taken since the run was queued) or, with replaceOutput, as a
// temporary file that replaces the name at the end. Muxers that write files of their own
// (AVFMT_NOFILE) get none.
void Transcoder::createOutputFile() {
  const QByteArray planned = out_.toUtf8();
  const AVOutputFormat* of = s_.format.empty() ? av_guess_format(nullptr, planned.constData(), nullptr)
                                               : av_guess_format(s_.format.c_str(), nullptr, nullptr);
  // Without a guessed format, or for AVFMT_NOFILE, file_ stays empty; openOutput throws later if
  // the muxer turns out to need a file.
  if (!of || (of->flags & AVFMT_NOFILE)) return;
  QString error;
  file_ = OutputFile::Create(out_, plan_.replaceOutput, plan_.outputNameRule, &error);
  if (!file_) Throw(error);
  // The created name can differ from the planned one, so out_ and everything reported afterwards
  // follow it.
  out_ = file_->Name();
  if (cb_.outputCreated) cb_.outputCreated(out_);
}

void Transcoder::openOutput() {
  QFileInfo inInfo(in_), outInfo(out_);
  // Checked only when both exist, because canonicalFilePath is empty for a missing file and two
  // missing files would compare equal.
  if (inInfo.exists() && outInfo.exists() && inInfo.canonicalFilePath() == outInfo.canonicalFilePath())
    Throw(QStringLiteral("Cannot write output file \"%1\": it is the input file").arg(out_));

  // Created only after the same-file check, so a run aimed at its own input creates nothing.
  createOutputFile();
  const QByteArray outName = FileUrl(out_);
  AVFormatContext* raw = nullptr;
  int ret = avformat_alloc_output_context2(&raw, nullptr, s_.format.empty() ? nullptr : s_.format.c_str(),
                                           outName.constData());
  if (ret < 0 || !raw)
    Throw(QStringLiteral("Cannot choose an output format for"), out_, ret < 0 ? ret : AVERROR(EINVAL));
  oc_.reset(raw);
  const AVOutputFormat* of = oc_->oformat;

  // Video.
  if (s_.noVideo) {
    // An index of -1 marks the video as unused for dispatch, finish and the progress stream.
    v_.inIndex = -1;
  } else {
    v_.copy = s_.videoCodec == "copy";
    v_.ost = avformat_new_stream(oc_.get(), nullptr);
    if (v_.copy) {
      if (plan_.videoHook)
        Throw(QStringLiteral("Output \"%1\": the video stream cannot be copied while frames are "
                             "drawn on")
                  .arg(out_));
      setupCopy(v_.ist, v_.ost);
      applyAspectToCopy();
    }
  }

  // Audio.
  if (a_.ist && !s_.noAudio) {
    a_.copy = s_.audioCodec == "copy";
    a_.ost = avformat_new_stream(oc_.get(), nullptr);
    if (a_.copy) setupCopy(a_.ist, a_.ost);
  } else {
    a_.inIndex = -1;
  }

  checkCopies(of);
  if (v_.inIndex >= 0) {
    if (v_.copy) {
      if (!s_.videoFilters.empty())
        warn(QStringLiteral("The video stream is copied; the filters \"%1\" are not applied")
                 .arg(Q(s_.videoFilters)));
      v_.ready = true;
    } else {
      const std::string name = EncoderName(s_.videoCodec, true);
      v_.encoder = name.empty() ? nullptr : avcodec_find_encoder_by_name(name.c_str());
      if (!v_.encoder) Throw(QStringLiteral("No video encoder for output file \"%1\"").arg(out_));
      // The encoder context is not opened here; openVideoEncoder opens it from the graph's first
      // output frame.
      v_.dec = openDecoder(v_.ist);
    }
  }
  // Unlike video, the audio encoder is opened at once.
  if (a_.inIndex >= 0 && !a_.copy) {
    a_.dec = openDecoder(a_.ist);
    openAudioEncoder();
  }

  // Subtitles.
  if (!s_.noSubtitles) {
    for (unsigned i = 0; i < ic_->nb_streams; ++i) {
      AVStream* st = ic_->streams[i];
      if (st->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE) continue;
      setupSubtitle(st, of);
    }
  }

  if (!(of->flags & AVFMT_NOFILE)) {
    if (!file_) Throw(QStringLiteral("Cannot open output file \"%1\": no file was created for it").arg(out_));
    oc_->pb = file_->Io();
    // The muxer writes through file_'s IO; the custom IO flag keeps libavformat from closing that
    // IO itself.
    oc_->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  // Progress follows the video output stream, else the audio one, else none (-1).
  progressStream_ = v_.inIndex >= 0 ? v_.ost->index : a_.inIndex >= 0 ? a_.ost->index : -1;
  // With video being encoded the header waits for openVideoEncoder.
  if (v_.ready || v_.inIndex < 0) writeHeader();
}

// The encoder for a stream that is not copied: the one chosen, or the format's own when none
// was (or when a copy had to give way to encoding).
std::string Transcoder::EncoderName(const std::string& chosen, bool video) const {
  // An empty choice or "copy" falls back to DefaultEncoderName for the output format and name; any
  // other name is returned unchanged.
  return chosen.empty() || chosen == "copy" ? DefaultEncoderName(s_.format, out_, video) : chosen;
}

}  // namespace media::transcode
