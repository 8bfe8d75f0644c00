#pragma once

// What decides whether a stream asked to be copied can be copied into the chosen container, and
// the sample rates a container allows. A stream that breaks a rule is re-encoded instead of
// being written into a file that fails or that players read wrongly.

extern "C" {
#include <libavformat/avformat.h>
}

#include <vector>

namespace media {

// The sample rates the container allows for the codec where it has a rule of its own beyond the
// codec's (FLV and SWF store the rate as one of a few codes); empty when it has none.
std::vector<int> MuxerSampleRates(const AVOutputFormat* format, AVCodecID codec);

// The allowed rate nearest to wanted (the higher of two equally near); wanted itself when
// allowed is empty or holds it.
int NearestSampleRate(int wanted, const std::vector<int>& allowed);

// Intersection of two lists of allowed rates, where an empty list allows everything.
std::vector<int> CommonSampleRates(const std::vector<int>& a, const std::vector<int>& b);

// False when the container refuses the codec outright (avformat_query_codec says no).
bool MuxerTakesCodec(const AVOutputFormat* format, AVCodecID codec);

// Writes a header with these streams' parameters into memory and says whether the muxer took
// them: many containers check their rules only there. The muxer may open no other file. Muxers
// that write files of their own (AVFMT_NOFILE) cannot be tried and count as taking anything.
// options are the muxer's own (-movflags ...).
bool MuxerTakesStreams(const AVOutputFormat* format, const std::vector<const AVStream*>& streams,
                       const AVDictionary* options);

}  // namespace media
