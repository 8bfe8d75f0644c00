#include "media/Transcoder.h"

#include "media/AvHandles.h"
#include "media/ColorConvert.h"
#include "media/CopyRules.h"
#include "media/Decoding.h"
#include "media/FileUrl.h"
#include "media/FrameScaler.h"
#include "media/OutputFile.h"
#include "media/ScalerImage.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/time.h>
}

#include <QFileInfo>

#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace media {

namespace {

// A failure inside the pipeline; becomes TranscodeResult::error.
struct TranscodeError {
  QString message;
};

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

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

// Decoding errors tolerated in a row before the task is given up (single broken packets in an
// otherwise sound file are skipped, as the command-line tool does).
constexpr int kMaxDecodeErrorsInRow = 16;

// The layout av_frame_get_buffer gives a frame, for the frames we take from our own pool: rows
// aligned to 64 bytes, each plane as tall as the height rounded up to 32 rows, 64 spare bytes
// after each plane. The scaler and the filters write past a row's last pixel into such frames
// as freely as into the libraries' own.
struct PaddedLayout {
  int linesize[4] = {};
  size_t offset[4] = {};
  bool plane[4] = {};  // a palette is a plane without a line size
  size_t size = 0;     // of the whole buffer; 0 when the format or size cannot be laid out
};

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

struct VideoPath {
  int inIndex = -1;
  AVStream* ist = nullptr;
  AVStream* ost = nullptr;
  bool copy = false;
  bool ready = false;       // encoder open (or copy set up)
  bool graphReady = false;  // filter graph built from the first decoded frame
  const AVCodec* encoder = nullptr;
  av::CodecContext dec;
  av::CodecContext enc;
  av::FilterGraph graph;
  AVFilterContext* src = nullptr;
  AVFilterContext* sink = nullptr;
  int graphW = 0, graphH = 0;
  AVPixelFormat graphFmt = AV_PIX_FMT_NONE;
  bool bitmapToYuv = false;  // the drawn bitmap goes to the graph as YUV 4:2:0, converted here
  // The drawn bitmap goes to the graph in the format the encoder takes, converted by libswscale
  // (the graph's own scaler would take BT.601 for any input); BGR0 only for formats it cannot write.
  bool bitmapToEncoderFormat = false;
  AVRational frameRate{0, 1};
  VideoColour inColour;     // the first decoded frame's
  VideoColour graphColour;  // what the frames given to the graph are tagged with
  YuvMatrix toYuv{};        // the drawn bitmap back to 4:2:0: the input's matrix and range
  FrameScaler toBitmap;     // decoded frame -> hook bitmap
  FrameScaler fromBitmap;   // drawn bitmap -> the encoder's format
  FrameScaler fixer;        // a frame whose size/format changed mid-stream -> graph input
  QImage bitmap;
  av::ScalerImage bitmapMemory;  // bitmap's padded rows, kept from frame to frame
  av::BufferPool pool;           // graph input frames (bitmap copies, fixed frames)
  PaddedLayout poolLayout;       // how a pool buffer holds a frame of the graph's input
  av::Frame decoded = av::MakeFrame();
  av::Frame staged = av::MakeFrame();
  av::Frame filtered = av::MakeFrame();
  int64_t lastEncPts = AV_NOPTS_VALUE;
  int64_t inputEnd = AV_NOPTS_VALUE;  // end of the last frame given to the graph (stream time base)
  int errorsInRow = 0;
};

struct AudioPath {
  int inIndex = -1;
  AVStream* ist = nullptr;
  AVStream* ost = nullptr;
  bool copy = false;
  av::CodecContext dec;
  av::CodecContext enc;
  av::FilterGraph graph;
  AVFilterContext* src = nullptr;
  AVFilterContext* sink = nullptr;
  av::Frame decoded = av::MakeFrame();
  av::Frame filtered = av::MakeFrame();
  int errorsInRow = 0;
};

struct SubtitlePath {
  int inIndex = -1;
  AVStream* ist = nullptr;
  AVStream* ost = nullptr;
  bool copy = false;
  av::CodecContext dec;
  av::CodecContext enc;
};

struct QueuedPacket {
  av::Packet pkt;
  AVRational tb;
};

class Transcoder {
 public:
  Transcoder(const TaskPlan& plan, const TranscodeCallbacks& cb) : plan_(plan), cb_(cb) {}

  TranscodeResult run() {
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

 private:
  const TaskPlan& plan_;
  const TranscodeCallbacks& cb_;
  QString in_;
  QString out_;
  av::InputContext ic_;
  std::unique_ptr<OutputFile> file_;  // declared before oc_: the muxer writes into it to the end
  av::OutputContext oc_;
  OutputSettings s_;
  VideoPath v_;
  AudioPath a_;
  std::vector<std::unique_ptr<SubtitlePath>> subs_;
  bool headerWritten_ = false;
  std::deque<QueuedPacket> queue_;
  av::Packet pkt_ = av::MakePacket();
  av::Packet encPkt_ = av::MakePacket();
  int64_t startUs_ = 0;
  int64_t totalUs_ = 0;
  // Progress is what the output holds: the end of the main stream's packets handed to the muxer
  // (the video's, the sound's without video). What was read runs ahead of it by everything the
  // decoders, filters and encoders still hold.
  int progressStream_ = -1;
  int64_t positionUs_ = 0;
  int64_t writtenEndUs_ = 0;  // end of the last packet written, any stream
  int64_t readUs_ = 0;        // end of the last packet read, any stream
  int64_t reportedUs_ = -1;
  std::chrono::steady_clock::time_point lastReport_{};
  bool stopped_ = false;
  bool readToEnd_ = false;
  QString readError_;          // why reading stopped before the end of the file, if it did
  int64_t endedEarlyUs_ = -1;  // the input ended early: the time the output reaches
  QString endedEarly_;
  std::map<int, int64_t> nextCopyDts_;  // input stream -> decoding time of its next copied packet

  void warn(const QString& text) {
    if (cb_.warning) cb_.warning(text);
  }

  int64_t offsetIn(AVRational tb) const { return av_rescale_q(startUs_, AV_TIME_BASE_Q, tb); }

  // ---- set-up -------------------------------------------------------------------------------

  void openInput() {
    RegisterDevices();
    in_ = plan_.inputFile;
    const AVInputFormat* fmt = nullptr;
    if (!plan_.input.format.empty()) fmt = av_find_input_format(plan_.input.format.c_str());
    av::Dictionary opts = ToDict(plan_.input.demuxerOptions);
    QByteArray name;
    QString why;
    if (!InputUrl(in_, fmt, &name, &why))
      Throw(QStringLiteral("Cannot open input file \"%1\": it is not a readable file").arg(in_));
    AVFormatContext* raw = nullptr;
    int ret = avformat_open_input(&raw, name.constData(), fmt, opts.Address());
    if (ret < 0) Throw(QStringLiteral("Cannot open input file"), in_, ret);
    ic_.reset(raw);
    ret = avformat_find_stream_info(ic_.get(), nullptr);
    if (ret < 0) Throw(QStringLiteral("Cannot read the streams of"), in_, ret);
    startUs_ = ic_->start_time == AV_NOPTS_VALUE ? 0 : ic_->start_time;
    totalUs_ = ic_->duration > 0 ? ic_->duration : 0;

    v_.inIndex = av_find_best_stream(ic_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (v_.inIndex < 0) Throw(QStringLiteral("Cannot convert \"%1\": the file has no video stream").arg(in_));
    v_.ist = ic_->streams[v_.inIndex];
    a_.inIndex = av_find_best_stream(ic_.get(), AVMEDIA_TYPE_AUDIO, -1, v_.inIndex, nullptr, 0);
    if (a_.inIndex >= 0) a_.ist = ic_->streams[a_.inIndex];
  }

  void parseOutput() {
    InputFacts facts;
    facts.frameRate = v_.ist->avg_frame_rate.num ? v_.ist->avg_frame_rate : v_.ist->r_frame_rate;
    QString err;
    if (!ParseOutputOptions(plan_.outputWords, &facts, s_, &err, plan_.outputFile))
      Throw(QStringLiteral("Output \"%1\": %2").arg(plan_.outputFile, err));
    out_ = plan_.outputFile;
  }

  av::CodecContext openDecoder(const AVStream* st) {
    QString error;
    av::CodecContext c = OpenDecoder(st, in_, &error);
    if (!c) Throw(error);
    return c;
  }

  // The output file is created only now that the task runs: exclusively (the rule's next free
  // name when the planned one was taken since the run was queued) or, with replaceOutput, as a
  // temporary file that replaces the name at the end. Muxers that write files of their own
  // (AVFMT_NOFILE) get none.
  void createOutputFile() {
    const QByteArray planned = out_.toUtf8();
    const AVOutputFormat* of = s_.format.empty() ? av_guess_format(nullptr, planned.constData(), nullptr)
                                                 : av_guess_format(s_.format.c_str(), nullptr, nullptr);
    if (!of || (of->flags & AVFMT_NOFILE)) return;
    QString error;
    file_ = OutputFile::Create(out_, plan_.replaceOutput, plan_.outputNameRule, &error);
    if (!file_) Throw(error);
    out_ = file_->Name();
    if (cb_.outputCreated) cb_.outputCreated(out_);
  }

  void openOutput() {
    QFileInfo inInfo(in_), outInfo(out_);
    if (inInfo.exists() && outInfo.exists() && inInfo.canonicalFilePath() == outInfo.canonicalFilePath())
      Throw(QStringLiteral("Cannot write output file \"%1\": it is the input file").arg(out_));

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
        v_.dec = openDecoder(v_.ist);
      }
    }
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
      if (!file_)
        Throw(QStringLiteral("Cannot open output file \"%1\": no file was created for it").arg(out_));
      oc_->pb = file_->Io();
      oc_->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    progressStream_ = v_.inIndex >= 0 ? v_.ost->index : a_.inIndex >= 0 ? a_.ost->index : -1;
    if (v_.ready || v_.inIndex < 0) writeHeader();
  }

  // The encoder for a stream that is not copied: the one chosen, or the format's own when none
  // was (or when a copy had to give way to encoding).
  std::string EncoderName(const std::string& chosen, bool video) const {
    return chosen.empty() || chosen == "copy" ? DefaultEncoderName(s_.format, out_, video) : chosen;
  }

  // -aspect with a copied video stream: the display aspect goes into the stream's parameters and
  // the container, the pictures stay as they are (what the ffmpeg program does).
  void applyAspectToCopy() {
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
  void checkCopies(const AVOutputFormat* of) {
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
        toEncoding(
            false,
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

  void setupCopy(AVStream* ist, AVStream* ost) {
    int ret = avcodec_parameters_copy(ost->codecpar, ist->codecpar);
    if (ret < 0) Throw(QStringLiteral("Cannot copy stream parameters to"), out_, ret);
    ost->codecpar->codec_tag = 0;
    ost->time_base = ist->time_base;
    ost->avg_frame_rate = ist->avg_frame_rate;
    ost->r_frame_rate = ist->r_frame_rate;
    ost->sample_aspect_ratio = ist->sample_aspect_ratio;
  }

  void setupSubtitle(AVStream* ist, const AVOutputFormat* of) {
    const AVCodecID id = ist->codecpar->codec_id;
    const AVCodecDescriptor* desc = avcodec_descriptor_get(id);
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
        if (!path->dec) break;
        path->enc.reset(avcodec_alloc_context3(encoder));
        AVCodecContext* enc = path->enc.get();
        if (!enc) break;
        enc->time_base = AV_TIME_BASE_Q;
        if (path->dec->subtitle_header_size > 0) {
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

  static void PickChannelLayout(const AVCodec* codec, int wanted, const AVChannelLayout& input,
                                AVChannelLayout* out) {
    AVChannelLayout want{};
    if (wanted > 0)
      av_channel_layout_default(&want, wanted);
    else if (input.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(&want, input.nb_channels);
    else
      av_channel_layout_copy(&want, &input);
    if (codec->ch_layouts) {
      const AVChannelLayout* best = nullptr;
      for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l) {
        if (!av_channel_layout_compare(l, &want)) {
          best = l;
          break;
        }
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

  void openAudioEncoder() {
    const std::string name = EncoderName(s_.audioCodec, false);
    const AVCodec* codec = name.empty() ? nullptr : avcodec_find_encoder_by_name(name.c_str());
    if (!codec) Throw(QStringLiteral("No audio encoder for output file \"%1\"").arg(out_));
    if ((s_.audioCodec.empty() || s_.audioCodec == "copy") &&
        avcodec_find_encoder(av_guess_codec(oc_->oformat, nullptr, out_.toUtf8().constData(), nullptr,
                                            AVMEDIA_TYPE_AUDIO)) == nullptr)
      warn(QStringLiteral("The format's usual audio encoder is missing; audio is encoded with %1")
               .arg(codec->name));
    a_.enc.reset(avcodec_alloc_context3(codec));
    if (!a_.enc) Throw(QStringLiteral("Out of memory while setting up \"%1\"").arg(out_));
    AVCodecContext* enc = a_.enc.get();
    const AVCodecContext* dec = a_.dec.get();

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
    if (allowed.empty()) allowed = codecRates;
    const int rate = NearestSampleRate(wanted, allowed);
    if (rate != wanted)
      warn(QStringLiteral("%1 Hz audio cannot be written with %2 into %3: the nearest rate, %4 Hz, is used")
               .arg(wanted)
               .arg(codec->name, oc_->oformat->name)
               .arg(rate));
    enc->sample_rate = rate;
    PickChannelLayout(codec, s_.channels, dec->ch_layout, &enc->ch_layout);
    enc->time_base = AVRational{1, rate};
    if (oc_->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av::Dictionary opts = ToDict(s_.audioOptions);
    if (!av_dict_get(opts.get(), "threads", nullptr, 0)) av_dict_set(opts.Address(), "threads", "auto", 0);
    av::Dictionary retryOpts;
    av_dict_copy(retryOpts.Address(), opts.get(), 0);
    int ret = avcodec_open2(enc, codec, opts.Address());
    // A disc preset's audio bit rate suits its own codec (AC-3 at 448k on DVD); another audio
    // encoder chosen with it may top out lower. Then the highest common rate below is used.
    int64_t asked = 0;
    if (const AVDictionaryEntry* b = av_dict_get(retryOpts.get(), "b", nullptr, 0)) {
      const av::CodecContext scratch(avcodec_alloc_context3(nullptr));
      if (scratch && av_opt_set(scratch.get(), "b", b->value, 0) >= 0) asked = scratch->bit_rate;
    }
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

  void buildAudioGraph(const AVFrame* f) {
    a_.graph.reset(avfilter_graph_alloc());
    AVFilterGraph* g = a_.graph.get();
    char layout[256] = {};
    AVChannelLayout inLayout{};
    if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(&inLayout, f->ch_layout.nb_channels);
    else
      av_channel_layout_copy(&inLayout, &f->ch_layout);
    av_channel_layout_describe(&inLayout, layout, sizeof layout);
    av_channel_layout_uninit(&inLayout);
    char args[512];
    snprintf(args, sizeof args, "time_base=1/%d:sample_rate=%d:sample_fmt=%s:channel_layout=%s",
             f->sample_rate, f->sample_rate, av_get_sample_fmt_name(static_cast<AVSampleFormat>(f->format)),
             layout);
    int ret = avfilter_graph_create_filter(&a_.src, avfilter_get_by_name("abuffer"), "in", args, nullptr, g);
    if (ret < 0) Throw(QStringLiteral("Cannot set up audio filtering for"), out_, ret);
    ret = avfilter_graph_create_filter(&a_.sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
                                       g);
    if (ret < 0) Throw(QStringLiteral("Cannot set up audio filtering for"), out_, ret);

    const AVCodecContext* enc = a_.enc.get();
    char outLayout[256] = {};
    av_channel_layout_describe(&enc->ch_layout, outLayout, sizeof outLayout);
    std::string chain;
    if (s_.volume >= 0 && s_.volume != 256) chain += "volume=" + std::to_string(s_.volume) + "/256,";
    chain += std::string("aformat=sample_fmts=") + av_get_sample_fmt_name(enc->sample_fmt) +
             ":sample_rates=" + std::to_string(enc->sample_rate) + ":channel_layouts=" + outLayout;
    linkChain(g, a_.src, a_.sink, chain, QStringLiteral("audio filters"));
    if (!(enc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) && enc->frame_size > 0)
      av_buffersink_set_frame_size(a_.sink, enc->frame_size);
    ret = avfilter_graph_config(g, nullptr);
    if (ret < 0) Throw(QStringLiteral("Cannot set up audio filtering for"), out_, ret);
  }

  void linkChain(AVFilterGraph* g, AVFilterContext* src, AVFilterContext* sink, const std::string& chain,
                 const QString& what) {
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

  // How the drawn bitmap goes back to the encoder's format encFmt, and what the frames given to
  // the graph are tagged with. The bitmap was made with the input's matrix and range; it goes back
  // with the same matrix. The range stays the input's where the graph itself would keep it (the
  // same format, or a "J" format, which is the full range by name); where the graph would convert
  // (a "J" input to a plain format, full-range 4:2:0 to 4:4:4) it becomes the studio range, so
  // that a frame looks the same with or without drawing.
  void chooseDrawnColour(const AVFrame* f, AVPixelFormat encFmt) {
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
  void initVideo(const AVFrame* f) {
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
    ret = avfilter_graph_create_filter(&v_.sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                       g);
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
  void openVideoEncoder(const AVFrame* first) {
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

  void writeHeader() {
    av::Dictionary opts = ToDict(s_.formatOptions);
    if (s_.muxPreloadSeconds > 0)
      av_dict_set_int(opts.Address(), "preload", static_cast<int64_t>(s_.muxPreloadSeconds * AV_TIME_BASE),
                      0);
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

  // ---- running -----------------------------------------------------------------------------

  // pkt->stream_index is the output stream; its times are in tb.
  void mux(AVPacket* pkt, AVRational tb) {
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

  // Packets of an elementary stream (raw H.264 and the like) carry no times: they get them from
  // the stream's frame rate (or the packet's duration), one after the other from 0, presented in
  // the order they come, as the ffmpeg program gives them. A packet with a presentation time only
  // is left to the muxer, which works out its decoding time from the stream's delay.
  void copyPacket(AVPacket* pkt, AVStream* ist, AVStream* ost) {
    const int64_t off = offsetIn(ist->time_base);
    if (pkt->pts != AV_NOPTS_VALUE) pkt->pts -= off;
    if (pkt->dts != AV_NOPTS_VALUE) pkt->dts -= off;
    int64_t& next = nextCopyDts_.try_emplace(ist->index, AV_NOPTS_VALUE).first->second;
    if (pkt->dts == AV_NOPTS_VALUE && pkt->pts == AV_NOPTS_VALUE)
      pkt->dts = next == AV_NOPTS_VALUE ? 0 : next;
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

  void decodeError(int& errorsInRow, int err) {
    if (++errorsInRow > kMaxDecodeErrorsInRow) Throw(QStringLiteral("Decoding failed in"), in_, err);
  }

  void videoPacket(AVPacket* pkt) {
    int ret = avcodec_send_packet(v_.dec.get(), pkt);
    if (ret < 0 && ret != AVERROR_EOF) {
      decodeError(v_.errorsInRow, ret);
      return;
    }
    AVFrame* f = v_.decoded.get();
    while (true) {
      ret = avcodec_receive_frame(v_.dec.get(), f);
      if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) break;
      if (ret < 0) {
        decodeError(v_.errorsInRow, ret);
        break;
      }
      v_.errorsInRow = 0;
      videoFrame(f);
      av_frame_unref(f);
    }
  }

  AVFrame* stagedFrame() {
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

  void videoFrame(AVFrame* f) {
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
      SwsContext* toBitmap = v_.toBitmap.Get(f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                             ScalerColourOf(ColourOf(f)), v_.graphW, v_.graphH,
                                             AV_PIX_FMT_BGR0, {}, SWS_BILINEAR);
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
      SwsContext* fixer = v_.fixer.Get(f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                       ScalerColourOf(ColourOf(f)), v_.graphW, v_.graphH, v_.graphFmt,
                                       ScalerColourOf(v_.graphColour), SWS_BICUBIC);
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

  void drainVideo() {
    AVFrame* f = v_.filtered.get();
    const AVRational sinkTb = av_buffersink_get_time_base(v_.sink);
    while (true) {
      int ret = av_buffersink_get_frame(v_.sink, f);
      if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) break;
      if (ret < 0) Throw(QStringLiteral("Video filtering failed for"), out_, ret);
      if (!v_.ready) openVideoEncoder(f);
      if (f->pts != AV_NOPTS_VALUE) {
        f->pts = av_rescale_q(f->pts, sinkTb, v_.enc->time_base);
        // Two frames on one tick of the output rate: the later one is dropped.
        if (v_.lastEncPts != AV_NOPTS_VALUE && f->pts <= v_.lastEncPts) {
          av_frame_unref(f);
          continue;
        }
        v_.lastEncPts = f->pts;
      }
      f->pict_type = AV_PICTURE_TYPE_NONE;
      encode(v_.enc.get(), v_.ost, f);
      av_frame_unref(f);
    }
  }

  void encode(AVCodecContext* enc, AVStream* ost, const AVFrame* f) {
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

  void audioPacket(AVPacket* pkt) {
    int ret = avcodec_send_packet(a_.dec.get(), pkt);
    if (ret < 0 && ret != AVERROR_EOF) {
      decodeError(a_.errorsInRow, ret);
      return;
    }
    AVFrame* f = a_.decoded.get();
    while (true) {
      ret = avcodec_receive_frame(a_.dec.get(), f);
      if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) break;
      if (ret < 0) {
        decodeError(a_.errorsInRow, ret);
        break;
      }
      a_.errorsInRow = 0;
      if (!a_.graph) buildAudioGraph(f);
      int64_t pts = f->best_effort_timestamp;
      if (pts != AV_NOPTS_VALUE)
        f->pts =
            av_rescale_q(pts - offsetIn(a_.ist->time_base), a_.ist->time_base, AVRational{1, f->sample_rate});
      else
        f->pts = AV_NOPTS_VALUE;
      ret = av_buffersrc_add_frame_flags(a_.src, f, 0);
      if (ret < 0) Throw(QStringLiteral("Audio filtering failed for"), out_, ret);
      drainAudio();
    }
  }

  void drainAudio() {
    AVFrame* f = a_.filtered.get();
    const AVRational sinkTb = av_buffersink_get_time_base(a_.sink);
    while (true) {
      int ret = av_buffersink_get_frame(a_.sink, f);
      if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) break;
      if (ret < 0) Throw(QStringLiteral("Audio filtering failed for"), out_, ret);
      if (f->pts != AV_NOPTS_VALUE) f->pts = av_rescale_q(f->pts, sinkTb, a_.enc->time_base);
      encode(a_.enc.get(), a_.ost, f);
      av_frame_unref(f);
    }
  }

  void subtitlePacket(SubtitlePath& sp, AVPacket* pkt) {
    if (sp.copy) {
      copyPacket(pkt, sp.ist, sp.ost);
      return;
    }
    AVSubtitle sub{};
    int got = 0;
    int ret = avcodec_decode_subtitle2(sp.dec.get(), &sub, &got, pkt);
    if (ret < 0 || !got) return;
    if (pkt->pts != AV_NOPTS_VALUE)
      sub.pts = av_rescale_q(pkt->pts - offsetIn(sp.ist->time_base), sp.ist->time_base, AV_TIME_BASE_Q);
    sub.pts += av_rescale_q(sub.start_display_time, AVRational{1, 1000}, AV_TIME_BASE_Q);
    sub.end_display_time -= sub.start_display_time;
    sub.start_display_time = 0;
    std::vector<uint8_t> buf(1 << 20);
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

  // At most every 100 ms while the position moves; every 250 ms while the encoders fill up
  // without a packet coming out, so that a listener still hears from the running task.
  void reportProgress(bool force) {
    auto now = std::chrono::steady_clock::now();
    if (!cb_.progress) return;
    if (!force && now - lastReport_ < std::chrono::milliseconds(positionUs_ == reportedUs_ ? 250 : 100))
      return;
    lastReport_ = now;
    reportedUs_ = positionUs_;
    cb_.progress(positionUs_, totalUs_);
  }

  void loop() {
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

  void dispatch(AVPacket* pkt) {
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

  void finish() {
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

  void discardOutput() {
    // Only what this task created goes; a file someone else put at the name since stays.
    if (oc_) oc_->pb = nullptr;
    if (file_) file_->Discard();
  }
};

}  // namespace

TranscodeResult RunTranscode(const TaskPlan& plan, const TranscodeCallbacks& callbacks) {
  Transcoder t(plan, callbacks);
  return t.run();
}

}  // namespace media
