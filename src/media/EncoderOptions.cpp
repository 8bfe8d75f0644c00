/*
 * Turns command-line-style option text into input and output settings and checks them against the
 * linked libraries. SplitOptionString cuts the text into words; ParseOutputOptions fills an
 * OutputSettings from them, sending each option to the video, audio or container map by looking it
 * up in the libraries' option tables, and holding a muxer's private options back until the
 * container is known. CheckOutputSettings then resolves the encoders and the container and tries
 * every value on real contexts, and parses the filter chain. ParseInputOptions does the same for
 * demuxer options, after registering the capture devices once.
 */
#include "media/EncoderOptions.h"

#include "media/AvHandles.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace media {

namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Always returns false, so callers can return it directly; error may be null.
bool Fail(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

bool ParsePositiveInt(const std::string& v, int* out) {
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 10);
  // Only a whole decimal string from 1 to 1000000 passes; trailing text, zero, negatives and
  // out-of-range values fail and leave *out untouched.
  if (v.empty() || *end != '\0' || n <= 0 || n > 1000000) return false;
  *out = static_cast<int>(n);
  return true;
}

// One option of a preset. The value is moved in as a std::string: GCC 12 at -O3 takes the
// assignment of a short literal to a map's string for an overlapping copy (a false -Wrestrict,
// GCC bug 105329).
void SetOption(OptionMap& options, const char* key, std::string value) {
  options[key] = std::move(value);
}

// The presets of "-target": the settings a player of that disc expects.
void ApplyTarget(const std::string& kind, bool pal, bool film, OutputSettings& s) {
  // PAL gives 25, film 24000/1001, anything else 30000/1001; film only matters when pal is false.
  const char* rate = pal ? "25" : film ? "24000/1001" : "30000/1001";
  av_parse_video_rate(&s.frameRate, rate);
  if (kind == "vcd") {
    s.videoCodec = "mpeg1video";
    s.audioCodec = "mp2";
    s.format = "vcd";
    s.width = 352;
    s.height = pal ? 288 : 240;
    SetOption(s.videoOptions, "g", pal ? "15" : "18");
    SetOption(s.videoOptions, "b", "1150000");
    SetOption(s.videoOptions, "maxrate", "1150000");
    SetOption(s.videoOptions, "minrate", "1150000");
    SetOption(s.videoOptions, "bufsize", "327680");
    SetOption(s.audioOptions, "b", "224000");
    s.sampleRate = 44100;
    s.channels = 2;
    SetOption(s.formatOptions, "packetsize", "2324");
    SetOption(s.formatOptions, "muxrate", "1411200");
    // The first packets must be late enough for the system clock reference of a VCD player.
    s.muxPreloadSeconds = (36000 + 3 * 1200) / 90000.0;
  } else {  // dvd
    s.videoCodec = "mpeg2video";
    s.audioCodec = "ac3";
    s.format = "dvd";
    s.width = 720;
    s.height = pal ? 576 : 480;
    s.pixelFormat = "yuv420p";
    SetOption(s.videoOptions, "g", pal ? "15" : "18");
    SetOption(s.videoOptions, "b", "6000000");
    SetOption(s.videoOptions, "maxrate", "9000000");
    SetOption(s.videoOptions, "minrate", "0");
    SetOption(s.videoOptions, "bufsize", "1835008");
    SetOption(s.formatOptions, "packetsize", "2048");
    SetOption(s.formatOptions, "muxrate", "10080000");
    SetOption(s.audioOptions, "b", "448000");
    // This branch sets no channel count, unlike the VCD one, so a value from an earlier -ac stays.
    s.sampleRate = 48000;
  }
}

// Searches only the generic codec class's options flagged for encoding, with no context needed (a
// fake-object search); options private to one encoder are not searched.
bool IsCodecOption(const std::string& name) {
  const AVClass* cls = avcodec_get_class();
  const AVOption* o =
      av_opt_find(&cls, name.c_str(), nullptr, AV_OPT_FLAG_ENCODING_PARAM, AV_OPT_SEARCH_FAKE_OBJ);
  return o != nullptr;
}

// An option every muxer has (AVFormatContext's own).
bool IsGenericFormatOption(const std::string& name) {
  const AVClass* cls = avformat_get_class();
  return av_opt_find(&cls, name.c_str(), nullptr, AV_OPT_FLAG_ENCODING_PARAM, AV_OPT_SEARCH_FAKE_OBJ) !=
         nullptr;
}

// An option of this muxer's own (-movflags of mp4, -hls_time of hls, ...).
bool IsMuxerOption(const std::string& name, const AVOutputFormat* format) {
  // With no muxer, or one without a private class, every name counts as unknown.
  if (!format || !format->priv_class) return false;
  const AVClass* pc = format->priv_class;
  return av_opt_find(&pc, name.c_str(), nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

bool EncoderExists(const std::string& name) {
  return avcodec_find_encoder_by_name(name.c_str()) != nullptr;
}

}  // namespace

std::optional<QStringList> SplitOptionString(const QString& text, QString* error) {
  QStringList words;
  QString cur;
  bool inWord = false;
  bool quoted = false;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
        cur += text[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        cur += c;
      }
    } else if (c == '"') {
      quoted = true;
      inWord = true;
    } else if (c.isSpace()) {
      if (inWord) words << cur;
      cur.clear();
      inWord = false;
    } else {
      cur += c;
      inWord = true;
    }
  }
  // An unclosed quote rejects the whole text rather than returning the words read so far.
  if (quoted) {
    if (error) *error = QStringLiteral("Unterminated double quote in options \"%1\"").arg(text);
    return std::nullopt;
  }
  if (inWord) words << cur;
  return words;
}

bool ParseOutputOptions(const QStringList& words, const InputFacts* facts, OutputSettings& s, QString* error,
                        const QString& fileName) {
  // Resets s first so nothing from an earlier parse survives; after a failure s holds whatever was
  // parsed before the bad word.
  s = OutputSettings{};
  // Options no codec and no muxer has in common: read once the muxer is known (from -f wherever
  // it stands, or from the file name), as the command line does.
  std::vector<std::pair<std::string, std::string>> muxerOwn;
  for (int i = 0; i < words.size(); ++i) {
    const QString& word = words[i];
    if (word.size() < 2 || word[0] != '-')
      return Fail(error, QStringLiteral("Unexpected argument '%1' in output options").arg(word));
    const std::string name = word.mid(1).toStdString();
    // These three flags take no value; every other option consumes the next word.
    if (name == "sn") {
      s.noSubtitles = true;
      continue;
    }
    if (name == "an") {
      s.noAudio = true;
      continue;
    }
    if (name == "vn") {
      s.noVideo = true;
      continue;
    }
    if (i + 1 >= words.size())
      return Fail(error, QStringLiteral("Missing argument for option '-%1'").arg(Q(name)));
    const std::string v = words[++i].toStdString();
    auto bad = [&](const QString& why) {
      return Fail(error, QStringLiteral("Invalid value '%1' for option '-%2': %3").arg(Q(v), Q(name), why));
    };
    if (name == "f") {
      // The name is only checked against the known output formats; it is stored as written.
      if (!av_guess_format(v.c_str(), nullptr, nullptr)) return bad("no such output format");
      s.format = v;
    } else if (name == "c:v" || name == "vcodec" || name == "codec:v") {
      // "copy" is passed through unchecked; any other name must be an encoder in this build.
      if (v != "copy" && !EncoderExists(v)) return bad("no such encoder");
      s.videoCodec = v;
    } else if (name == "c:a" || name == "acodec" || name == "codec:a") {
      if (v != "copy" && !EncoderExists(v)) return bad("no such encoder");
      s.audioCodec = v;
    } else if (name == "c:s" || name == "scodec" || name == "codec:s") {
      if (v != "copy" && !EncoderExists(v)) return bad("no such encoder");
      s.subtitleCodec = v;
    } else if (name == "b:v" || name == "vb" || name == "b") {
      s.videoOptions["b"] = v;
    } else if (name == "b:a" || name == "ab") {
      s.audioOptions["b"] = v;
    } else if (name == "qscale" || name == "q" || name == "qscale:v" || name == "q:v") {
      char* end = nullptr;
      double q = std::strtod(v.c_str(), &end);
      // q must lie in 0..1000; the negated comparison also rejects NaN.
      if (v.empty() || *end != '\0' || !(q >= 0) || q > 1000) return bad("not a quality number");
      s.qscale = q;
    } else if (name == "ac") {
      if (!ParsePositiveInt(v, &s.channels) || s.channels > 64) return bad("not a channel count");
    } else if (name == "ar") {
      if (!ParsePositiveInt(v, &s.sampleRate)) return bad("not a sample rate");
    } else if (name == "r") {
      AVRational r;
      if (av_parse_video_rate(&r, v.c_str()) < 0 || r.num <= 0 || r.den <= 0) return bad("not a frame rate");
      s.frameRate = r;
    } else if (name == "s") {
      int w = 0, h = 0;
      if (av_parse_video_size(&w, &h, v.c_str()) < 0) return bad("not a frame size");
      s.width = w;
      s.height = h;
    } else if (name == "aspect") {
      // With a colon, av_parse_ratio reads the value (16:9 gives about 1.778); otherwise strtod
      // does, and trailing text resets it to 0. Anything left at 0 fails the (0, 1000] check.
      double a = 0;
      size_t colon = v.find(':');
      char* end = nullptr;
      if (colon != std::string::npos) {
        AVRational r;
        if (av_parse_ratio(&r, v.c_str(), 255, 0, nullptr) >= 0 && r.den) a = av_q2d(r);
      } else {
        a = std::strtod(v.c_str(), &end);
        if (*end != '\0') a = 0;
      }
      if (!(a > 0) || a > 1000) return bad("not an aspect ratio");
      s.aspect = a;
    } else if (name == "vf" || name == "filter:v") {
      s.videoFilters = v;
    } else if (name == "threads") {
      // One thread count goes to both encoders.
      s.videoOptions["threads"] = v;
      s.audioOptions["threads"] = v;
    } else if (name == "vol") {
      char* end = nullptr;
      long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || n < 0 || n > 65536) return bad("not a volume (256 = unchanged)");
      s.volume = static_cast<int>(n);
    } else if (name == "target") {
      std::string kind = v;
      bool pal = true, film = false;
      // Prefix handling: pal-dvd gives dvd in PAL, ntsc-vcd gives vcd in NTSC, and film-dvd gives
      // dvd with NTSC sizes at 24000/1001. Without a prefix and without an input rate, PAL is
      // assumed.
      if (kind.rfind("pal-", 0) == 0) {
        kind = kind.substr(4);
      } else if (kind.rfind("ntsc-", 0) == 0) {
        kind = kind.substr(5);
        pal = false;
      } else if (kind.rfind("film-", 0) == 0) {
        kind = kind.substr(5);
        pal = false;
        film = true;
      } else if (facts && facts->frameRate.num > 0 && facts->frameRate.den > 0) {
        // No norm given: the one whose frame rate is nearer to the input's.
        double fps = av_q2d(facts->frameRate);
        // Ties go to PAL. Example: 23.976 fps is 1.024 from 25 and 5.994 from 29.97, so PAL is
        // chosen.
        pal = std::fabs(fps - 25.0) <= std::fabs(fps - 29.97);
      }
      if (kind != "vcd" && kind != "dvd")
        return bad("known targets are vcd and dvd with pal-, ntsc- or film-");
      // The preset writes over fields set by earlier options, while options after -target replace
      // the preset's values.
      ApplyTarget(kind, pal, film, s);
    } else if (name == "tag:v" || name == "vtag") {
      // A four-character code, or a number.
      char* end = nullptr;
      // Base 0 also accepts 0x hex and leading-0 octal. A fully numeric string is read as a number
      // first, so "1234" becomes the number 1234, not a four-character code.
      unsigned long n = std::strtoul(v.c_str(), &end, 0);
      if (!v.empty() && *end == '\0') {
        s.videoTag = static_cast<unsigned>(n);
      } else if (v.size() <= 4 && !v.empty()) {
        std::string t = v;
        // Shorter codes are padded with spaces: "dx5" becomes "dx5 ".
        t.resize(4, ' ');
        s.videoTag = MKTAG(t[0], t[1], t[2], t[3]);
      } else {
        return bad("not a four-character code");
      }
    } else if (name == "vstrict" || name == "strict:v") {
      s.videoOptions["strict"] = v;
    } else if (name == "astrict" || name == "strict:a") {
      s.audioOptions["strict"] = v;
    } else if (name == "strict") {
      s.videoOptions["strict"] = v;
      s.audioOptions["strict"] = v;
    } else if (name == "pix_fmt") {
      if (av_get_pix_fmt(v.c_str()) == AV_PIX_FMT_NONE) return bad("no such pixel format");
      s.pixelFormat = v;
    } else {
      // Any other codec or muxer AVOption, with an optional :v or :a stream specifier.
      std::string base = name;
      char kind = 0;
      size_t colon = name.find(':');
      if (colon != std::string::npos) {
        std::string streamSel = name.substr(colon + 1);
        base = name.substr(0, colon);
        if (streamSel != "v" && streamSel != "a")
          return Fail(error, QStringLiteral("Unrecognized option '-%1'").arg(Q(name)));
        kind = streamSel[0];
      }
      if (IsCodecOption(base)) {
        if (kind != 'a') s.videoOptions[base] = v;
        if (kind != 'v') s.audioOptions[base] = v;
      } else if (!kind && IsGenericFormatOption(base)) {
        s.formatOptions[base] = v;
      } else if (!kind) {
        // Kept aside: whether this muxer has the option is known only once -f (given anywhere in
        // the words) or the file name has been seen.
        muxerOwn.emplace_back(base, v);
      } else {
        return Fail(error, QStringLiteral("Unrecognized option '-%1'").arg(Q(name)));
      }
    }
  }
  if (!muxerOwn.empty()) {
    const QByteArray file = fileName.toUtf8();
    // The muxer comes from -f if given, else from the file name. If neither identifies one, muxer
    // is null and every deferred option is refused.
    const AVOutputFormat* muxer = av_guess_format(s.format.empty() ? nullptr : s.format.c_str(),
                                                  file.isEmpty() ? nullptr : file.constData(), nullptr);
    for (const auto& [name, value] : muxerOwn) {
      if (!IsMuxerOption(name, muxer))
        return Fail(error, QStringLiteral("Unrecognized option '-%1'").arg(Q(name)));
      s.formatOptions[name] = value;
    }
  }
  return true;
}

// Returns the encoder the container names for this file, else the first encoder on the fixed list
// that the container accepts, else an empty name.
std::string DefaultEncoderName(const std::string& formatName, const QString& fileName, bool video) {
  const QByteArray file = fileName.toUtf8();
  const AVOutputFormat* of =
      av_guess_format(formatName.empty() ? nullptr : formatName.c_str(), file.constData(), nullptr);
  if (!of) return {};
  const AVMediaType type = video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
  AVCodecID id = av_guess_codec(of, nullptr, file.constData(), nullptr, type);
  if (id != AV_CODEC_ID_NONE) {
    if (const AVCodec* c = avcodec_find_encoder(id)) return c->name;
  }
  // The format's own choice has no encoder in this build (3GP's AMR, for one).
  static const char* const kVideo[] = {"libx264", "mpeg4", "mpeg2video", "mpeg1video", "h263", nullptr};
  static const char* const kAudio[] = {"aac", "libmp3lame", "ac3", "mp2", nullptr};
  for (const char* const* name = video ? kVideo : kAudio; *name; ++name) {
    const AVCodec* c = avcodec_find_encoder_by_name(*name);
    // Only a definite yes (1) counts here; unlike MuxerTakesCodec, an undetermined answer does not
    // qualify.
    if (c && avformat_query_codec(of, c->id, FF_COMPLIANCE_NORMAL) == 1) return c->name;
  }
  return {};
}

// Checks settings without opening any file: it resolves the container, then the encoder of each
// kept stream that is not copied, and sets every option on a fresh context, so a wrong name or
// value fails here with the library's reason.
bool CheckOutputSettings(const OutputSettings& s, const QString& fileName, QString* error) {
  const QByteArray file = fileName.toUtf8();
  const AVOutputFormat* of =
      av_guess_format(s.format.empty() ? nullptr : s.format.c_str(), file.constData(), nullptr);
  if (!of)
    return Fail(error, QStringLiteral("Unable to find a suitable output format for \"%1\"").arg(fileName));

  auto checkCodec = [&](bool video) {
    const std::string& chosen = video ? s.videoCodec : s.audioCodec;
    if (chosen == "copy") return true;
    // An empty codec means the container's default encoder, as DefaultEncoderName picks it.
    const std::string name = chosen.empty() ? DefaultEncoderName(s.format, fileName, video) : chosen;
    const char* kind = video ? "video" : "audio";
    if (name.empty())
      return Fail(
          error, QStringLiteral("No %1 encoder is available for the output format '%2'").arg(kind, of->name));
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec) return Fail(error, QStringLiteral("Unknown %1 encoder '%2'").arg(kind, Q(name)));
    av::CodecContext ctx(avcodec_alloc_context3(codec));
    if (!ctx) return Fail(error, QStringLiteral("Out of memory"));
    for (const auto& [key, value] : video ? s.videoOptions : s.audioOptions) {
      // Setting a value on a real context also rejects values the parse step never looked at, such
      // as values out of range.
      int ret = av_opt_set(ctx.get(), key.c_str(), value.c_str(), AV_OPT_SEARCH_CHILDREN);
      if (ret < 0)
        return Fail(error, QStringLiteral("Invalid value '%1' for option '-%2:%3' of encoder '%4': %5")
                               .arg(Q(value), Q(key), video ? "v" : "a", Q(name), Q(av::ErrorText(ret))));
    }
    return true;
  };
  if (!s.noVideo && !checkCodec(true)) return false;
  if (!s.noAudio && !checkCodec(false)) return false;

  // Container options are tried only when there are any, on a context that has opened nothing.
  if (!s.formatOptions.empty()) {
    AVFormatContext* raw = nullptr;
    int ret = avformat_alloc_output_context2(&raw, of, nullptr, file.constData());
    if (ret < 0)
      return Fail(error,
                  QStringLiteral("Cannot set up the output \"%1\": %2").arg(fileName, Q(av::ErrorText(ret))));
    av::OutputContext oc(raw);  // nothing opened yet, only freed
    for (const auto& [key, value] : s.formatOptions) {
      ret = av_opt_set(oc.get(), key.c_str(), value.c_str(), AV_OPT_SEARCH_CHILDREN);
      if (ret < 0)
        return Fail(error, QStringLiteral("Invalid value '%1' for option '-%2' of format '%3': %4")
                               .arg(Q(value), Q(key), of->name, Q(av::ErrorText(ret))));
    }
  }

  if (!s.videoFilters.empty() && !s.noVideo) {
    av::FilterGraph graph(avfilter_graph_alloc());
    AVFilterInOut* rawIns = nullptr;
    AVFilterInOut* rawOuts = nullptr;
    int ret = avfilter_graph_parse2(graph.get(), s.videoFilters.c_str(), &rawIns, &rawOuts);
    // Both lists are wrapped before any check, so they are freed on every return path.
    const av::FilterInOut ins(rawIns), outs(rawOuts);
    // The chain is parsed into a throwaway graph and must leave exactly one open input and one
    // open output.
    const bool simple = ret >= 0 && ins && !ins->next && outs && !outs->next;
    if (ret < 0)
      return Fail(error, QStringLiteral("Invalid value '%1' for option '-vf': %2")
                             .arg(Q(s.videoFilters), Q(av::ErrorText(ret))));
    if (!simple)
      return Fail(error, QStringLiteral("Invalid value '%1' for option '-vf': the chain must have "
                                        "one input and one output")
                             .arg(Q(s.videoFilters)));
  }
  return true;
}

void RegisterDevices() {
  static std::once_flag once;
  // avdevice_register_all runs only once per process, however many threads call this.
  std::call_once(once, [] { avdevice_register_all(); });
}

// Every input option takes a value. A name is accepted if it is a generic demuxer option, or a
// private option of the -f format; that -f must appear before the option, because the format is
// looked up as each option is read.
bool ParseInputOptions(const QStringList& words, InputSettings& out, QString* error) {
  // Registering first makes device input formats findable by av_find_input_format.
  RegisterDevices();
  out = InputSettings{};
  for (int i = 0; i < words.size(); ++i) {
    const QString& word = words[i];
    if (word.size() < 2 || word[0] != '-')
      return Fail(error, QStringLiteral("Unexpected argument '%1' in input options").arg(word));
    const std::string name = word.mid(1).toStdString();
    if (i + 1 >= words.size())
      return Fail(error, QStringLiteral("Missing argument for option '-%1'").arg(Q(name)));
    const std::string v = words[++i].toStdString();
    if (name == "f") {
      if (!av_find_input_format(v.c_str()))
        return Fail(error,
                    QStringLiteral("Invalid value '%1' for option '-f': no such input format").arg(Q(v)));
      out.format = v;
      continue;
    }
    const AVClass* cls = avformat_get_class();
    bool known = av_opt_find(&cls, name.c_str(), nullptr, AV_OPT_FLAG_DECODING_PARAM,
                             AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
    if (!known && !out.format.empty()) {
      const AVInputFormat* f = av_find_input_format(out.format.c_str());
      if (f && f->priv_class) {
        const AVClass* pc = f->priv_class;
        known = av_opt_find(&pc, name.c_str(), nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
      }
    }
    if (!known) return Fail(error, QStringLiteral("Unrecognized option '-%1'").arg(Q(name)));
    // Only the name has been checked; the value is stored as given.
    out.demuxerOptions[name] = v;
  }
  return true;
}

}  // namespace media
