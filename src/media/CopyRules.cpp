/*
 * Answers whether streams asked to be copied fit the chosen container and which audio rates it
 * allows. MuxerSampleRates gives a container's own rate list, CommonSampleRates intersects such
 * lists (an empty list meaning any rate), and NearestSampleRate picks a rate from the result.
 * MuxerTakesCodec asks the library's codec table, while MuxerTakesStreams lets the muxer itself
 * judge the streams by writing a header into memory.
 */
#include "media/CopyRules.h"

#include "media/AvHandles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace media {

std::vector<int> MuxerSampleRates(const AVOutputFormat* format, AVCodecID codec) {
  if (!format || !format->name) return {};
  const char* name = format->name;
  if (std::strcmp(name, "flv") == 0) {
    // AAC and Speex carry their own rate; every other codec has a two-bit rate code.
    if (codec == AV_CODEC_ID_AAC || codec == AV_CODEC_ID_SPEEX) return {};
    if (codec == AV_CODEC_ID_MP3) return {11025, 22050, 44100};
    return {5512, 11025, 22050, 44100};
  }
  if (std::strcmp(name, "swf") == 0 || std::strcmp(name, "avm2") == 0) return {11025, 22050, 44100};
  return {};
}

int NearestSampleRate(int wanted, const std::vector<int>& allowed) {
  if (allowed.empty()) return wanted;
  int best = allowed.front();
  for (int r : allowed) {
    const int d = std::abs(r - wanted), bd = std::abs(best - wanted);
    // Ties go to the higher rate: wanted 33075 with allowed {22050, 44100} is 11025 from both, so
    // 44100 wins; a rate in the list has distance 0 and is kept.
    if (d < bd || (d == bd && r > best)) best = r;
  }
  return best;
}

std::vector<int> CommonSampleRates(const std::vector<int>& a, const std::vector<int>& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  std::vector<int> both;
  // The result keeps a's order and holds only rates found in both lists.
  for (int r : a)
    if (std::find(b.begin(), b.end(), r) != b.end()) both.push_back(r);
  return both;
}

bool MuxerTakesCodec(const AVOutputFormat* format, AVCodecID codec) {
  return avformat_query_codec(format, codec, FF_COMPLIANCE_NORMAL) != 0;
}

namespace {
// Installed as io_open, so a muxer that tries to open any further file fails its header with
// EPERM.
int RefuseOtherFiles(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}
}  // namespace

bool MuxerTakesStreams(const AVOutputFormat* format, const std::vector<const AVStream*>& streams,
                       const AVDictionary* options) {
  if (!format || (format->flags & AVFMT_NOFILE) || streams.empty()) return true;
  AVFormatContext* raw = nullptr;
  // Failing to set up the trial counts as taking the streams, so only the header itself can make
  // the answer false.
  if (avformat_alloc_output_context2(&raw, format, nullptr, nullptr) < 0 || !raw) return true;
  // Memory for the header, closed below; the context must not close it itself.
  raw->flags |= AVFMT_FLAG_CUSTOM_IO;
  av::OutputContext oc(raw);
  oc->io_open = RefuseOtherFiles;
  for (const AVStream* in : streams) {
    AVStream* st = avformat_new_stream(oc.get(), nullptr);
    if (!st || avcodec_parameters_copy(st->codecpar, in->codecpar) < 0) return true;
    // Cleared so the muxer chooses its own tag instead of judging the tag of the input's
    // container.
    st->codecpar->codec_tag = 0;
    st->time_base = in->time_base;
    st->avg_frame_rate = in->avg_frame_rate;
    st->r_frame_rate = in->r_frame_rate;
    st->sample_aspect_ratio = in->sample_aspect_ratio;
  }
  if (avio_open_dyn_buf(&oc->pb) < 0) return true;
  AVDictionary* opts = nullptr;
  av_dict_copy(&opts, options, 0);
  const int ret = avformat_write_header(oc.get(), &opts);
  av_dict_free(&opts);
  uint8_t* buffer = nullptr;
  // The header bytes are thrown away; only the return code of avformat_write_header matters.
  avio_close_dyn_buf(oc->pb, &buffer);
  av_free(buffer);
  // Cleared so the deleter finds no pb to close.
  oc->pb = nullptr;
  return ret >= 0;
}

}  // namespace media
