#pragma once

// Inside one transcoding task (RunTranscode), shared by its stages as FFmpeg's transcode example
// reads: the set-up (TranscodeSetup.cpp), the video stage (TranscodeVideo.cpp), the audio stage
// (TranscodeAudio.cpp), subtitles (TranscodeSubtitles.cpp) and stream copy (TranscodeCopy.cpp).
// Transcoder.cpp runs them: it reads and dispatches the packets, encodes, muxes and finishes.
// Private to those files.

#include "media/AvHandles.h"
#include "media/ColorConvert.h"
#include "media/EncoderOptions.h"
#include "media/FrameScaler.h"
#include "media/OutputFile.h"
#include "media/ScalerImage.h"
#include "media/Transcoder.h"

extern "C" {
#include <libavfilter/buffersink.h>
}

#include <QImage>
#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace media::transcode {

// A failure inside the pipeline; becomes TranscodeResult::error.
struct TranscodeError {
  QString message;
};

inline QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// "<what> \"<file>\": <the library's reason>".
[[noreturn]] void Throw(const QString& what, const QString& file, int err);
[[noreturn]] void Throw(const QString& text);

av::Dictionary ToDict(const OptionMap& m);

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

PaddedLayout LayOut(AVPixelFormat format, int width, int height);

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

  TranscodeResult run();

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

  // ---- set-up (TranscodeSetup.cpp) ----
  void openInput();
  void parseOutput();
  av::CodecContext openDecoder(const AVStream* st);
  void createOutputFile();
  void openOutput();
  std::string EncoderName(const std::string& chosen, bool video) const;

  // ---- stream copy (TranscodeCopy.cpp) ----
  void applyAspectToCopy();
  void checkCopies(const AVOutputFormat* of);
  void setupCopy(AVStream* ist, AVStream* ost);
  void copyPacket(AVPacket* pkt, AVStream* ist, AVStream* ost);

  // ---- subtitles (TranscodeSubtitles.cpp) ----
  void setupSubtitle(AVStream* ist, const AVOutputFormat* of);
  void subtitlePacket(SubtitlePath& sp, AVPacket* pkt);

  // ---- audio (TranscodeAudio.cpp) ----
  void openAudioEncoder();
  void buildAudioGraph(const AVFrame* f);
  void audioPacket(AVPacket* pkt);
  void drainAudio();

  // ---- video (TranscodeVideo.cpp) ----
  void chooseDrawnColour(const AVFrame* f, AVPixelFormat encFmt);
  void initVideo(const AVFrame* f);
  void openVideoEncoder(const AVFrame* first);
  void videoPacket(AVPacket* pkt);
  AVFrame* stagedFrame();
  void videoFrame(AVFrame* f);
  void drainVideo();

  // ---- running the stages (Transcoder.cpp) ----
  // Sends pkt (null: the end of the stream) to the decoder dec and hands each frame it gives back
  // to onFrame in f, until the decoder wants the next packet or has ended; f is empty again after
  // each. A packet or frame the decoder fails on is skipped, up to kMaxDecodeErrorsInRow in a row.
  template <class OnFrame>
  void decodePacket(AVCodecContext* dec, AVPacket* pkt, AVFrame* f, int& errorsInRow, OnFrame&& onFrame) {
    int ret = avcodec_send_packet(dec, pkt);
    if (ret < 0 && ret != AVERROR_EOF) {
      decodeError(errorsInRow, ret);
      return;
    }
    while (true) {
      ret = avcodec_receive_frame(dec, f);
      if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) break;
      if (ret < 0) {
        decodeError(errorsInRow, ret);
        break;
      }
      errorsInRow = 0;
      onFrame(f);
      av_frame_unref(f);
    }
  }
  // Hands each frame the graph's sink holds to onFrame in f (times in the sink's time base), until
  // the graph wants more input or has ended; f is empty again after each. A failing graph throws
  // "<failure> \"<output>\": <reason>".
  template <class OnFrame>
  void drainFilter(AVFilterContext* sink, AVFrame* f, const QString& failure, OnFrame&& onFrame) {
    while (true) {
      int ret = av_buffersink_get_frame(sink, f);
      if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) break;
      if (ret < 0) Throw(failure, out_, ret);
      onFrame(f);
      av_frame_unref(f);
    }
  }
  void linkChain(AVFilterGraph* g, AVFilterContext* src, AVFilterContext* sink, const std::string& chain,
                 const QString& what);
  void writeHeader();
  void mux(AVPacket* pkt, AVRational tb);
  void decodeError(int& errorsInRow, int err);
  void encode(AVCodecContext* enc, AVStream* ost, const AVFrame* f);
  void reportProgress(bool force);
  void loop();
  void dispatch(AVPacket* pkt);
  void finish();
  void discardOutput();
};

}  // namespace media::transcode
