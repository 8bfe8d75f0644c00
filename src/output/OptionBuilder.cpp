#include "output/OptionBuilder.h"

#include "output/OutputNames.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

const QString kKeepOriginal = QStringLiteral("Keep Original");
const QString kAuto = QStringLiteral("Auto");
// Bounds the search for a free output name (a file system that claims every name exists).
constexpr qint64 kMaxNameNumber = 100000;

// Rounding to the nearest integer with ties to even, and halving towards zero.
qint64 roundEven(double v) {
  return qint64(std::nearbyint(v));
}
qint64 half(qint64 v) {
  return v / 2;
}

// The codec name of a probe ("aac (LC)") without the part from the first "(" on.
QString codecName(const QString& probed) {
  QString name = probed.toLower();
  const qsizetype paren = name.indexOf(QLatin1Char('('));
  if (paren >= 0) name.truncate(paren);
  return name.trimmed();
}

// A lookup that found nothing is empty and never matches; see the failure handling of D.
bool sameEncoder(const QString& a, const QString& b) {
  return !a.isEmpty() && !b.isEmpty() && a == b;
}

// The number in a probed bit-rate text; fallback when it is not a positive number or beyond any
// real bit rate (which also keeps the doubled and quadrupled rates in range).
double kbpsValue(const QString& text, double fallback) {
  constexpr double kMaxKbps = 1e8;
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  return ok && v > 0 && v <= kMaxKbps ? v : fallback;
}

struct Build {
  Build(const OutputChoices& c, const OutputSource& s, const OptionEnvironment& e) : ch(c), src(s), env(e) {}

  const OutputChoices& ch;
  const OutputSource& src;
  const OptionEnvironment& env;

  QString S, C, AC, AR, R, ASP, SZ, A, V, DV, DA, T, X;
  qint64 W = 0, H = 0;
  bool ForceSize = false, Target = false;
  qint64 GW = 0, GH = 0;

  QString inputExt;
  QString videoEncoderItem, audioEncoderItem;
  bool resolutionChosen = false;
  QString normItem;  // "PAL" or "NTSC" once a norm is known; the chosen item otherwise

  void add(const QString& option) { S += QLatin1Char(' ') + option; }

  QString D(const QString& name, StreamKind kind) const {
    return env.DefaultEncoder ? env.DefaultEncoder(name, kind) : QString();
  }

  // "6" when the audio encoder (DA for "Auto") is AC-3 or AAC, else "2".
  QString surroundChannels() const {
    const QString encoder = (audioEncoderItem == kAuto ? DA : audioEncoderItem).toLower();
    return encoder.contains(QLatin1String("ac3")) || encoder.contains(QLatin1String("aac"))
               ? QStringLiteral("6")
               : QStringLiteral("2");
  }

  bool h264Like() const {
    return videoEncoderItem == QLatin1String("H264") || videoEncoderItem == QLatin1String("AVC1") ||
           T == QLatin1String(".mkv") ||
           ((T == QLatin1String(".mp4") || T == QLatin1String(".mov")) && videoEncoderItem == kAuto);
  }

  void channels() {
    const QString item = AudioChannelItems()[ch.AudioChannels];
    if (item == kKeepOriginal) {
      if (src.Channels > 2)
        AC = surroundChannels();
      else if (src.Channels >= 1)
        AC = QString::number(src.Channels);
    } else if (item == QLatin1String("5.1 Channel Surround")) {
      AC = surroundChannels();
    } else {
      AC = item == QLatin1String("Mono") ? QStringLiteral("1") : QStringLiteral("2");
    }
  }

  void audioEncoderAndCopy() {
    if (audioEncoderItem != kAuto) {
      A = audioEncoderItem.toLower();
      DA = A;
    } else if (T == QLatin1String(".mkv")) {
      A = DA = QStringLiteral("ac3");
    }
    if (ch.AudioChannels != 0 || ch.AudioBitrate != 0 || ch.SampleRate != 0) return;
    const QString I = codecName(src.AudioCodec);
    if (I == QLatin1String("ac3") && A.isEmpty() && T == QLatin1String(".mp4")) DA = QStringLiteral("ac3");
    if (sameEncoder(I, DA) || sameEncoder(D(QStringLiteral("aaa.") + I, StreamKind::Audio), DA))
      A = QStringLiteral("copy");
    if (inputExt == T && audioEncoderItem == kAuto) A = QStringLiteral("copy");
  }

  void videoBitrate() {
    const qint64 B = qint64(kbpsValue(src.VideoKbps, 1000));
    auto kbps = [](qint64 v) { return QStringLiteral("-b:v %1k").arg(v); };
    if (ch.VBR) {
      add(QStringLiteral("-qscale 6 "));
    } else if (ch.VideoBitrate != 0) {
      add(QStringLiteral("-b:v ") + VideoBitrateItems()[ch.VideoBitrate] + QLatin1Char('k'));
    } else if (const QString vc = src.VideoCodec.toLower();
               vc.contains(QLatin1String("h264")) || vc.contains(QLatin1String("avc"))) {
      const bool autoLike = videoEncoderItem == kAuto || videoEncoderItem == QLatin1String("H264") ||
                            videoEncoderItem == QLatin1String("AVC1");
      const bool notOld =
          T != QLatin1String(".mpg") && T != QLatin1String(".wmv") && T != QLatin1String(".avi");
      const bool same =
          (autoLike && notOld) || (T == QLatin1String(".avi") && videoEncoderItem == QLatin1String("H264"));
      add(kbps(same ? B : 2 * B));
    } else if (inputExt != QLatin1String(".rm") && inputExt != QLatin1String(".rmvb")) {
      add(kbps(h264Like() ? B / 2 : B));
    } else {
      add(kbps(h264Like() ? 2 * B : 4 * B));
    }
  }

  void audioBitrate() {
    if (T == QLatin1String(".3gp")) return;
    QString rate;
    if (ch.AudioBitrate != 0) {
      rate = AudioBitrateItems()[ch.AudioBitrate];
    } else {
      const double v = std::clamp(kbpsValue(src.AudioKbps, 192), 64.0, 192.0);
      rate = QString::number(v, 'g', 15);
    }
    add(QStringLiteral("-b:a ") + rate + QLatin1Char('k'));
  }

  void videoEncoderAndCopy(bool layerFlag) {
    if (videoEncoderItem != kAuto) {
      V = videoEncoderItem.toLower();
      DV = V;
    }
    if (layerFlag || ch.VideoBitrate != 0 || ch.FrameRate != 0) return;
    if (resolutionChosen && (W != src.Width || H != src.Height)) return;
    const QString J = codecName(src.VideoCodec);
    if (sameEncoder(J, DV) || sameEncoder(D(QStringLiteral("aaa.") + J, StreamKind::Video), DV))
      V = QStringLiteral("copy");
    if (inputExt == T && videoEncoderItem == kAuto) V = QStringLiteral("copy");
  }

  // Target frame and "-target" name of a norm ("PAL"/"NTSC") and disc kind ("vcd"/"dvd").
  void setTarget(const QString& norm, const QString& disc) {
    const bool pal = norm == QLatin1String("PAL");
    const bool dvd = disc == QLatin1String("dvd");
    GW = dvd ? 720 : 352;
    GH = pal ? (dvd ? 576 : 288) : (dvd ? 480 : 240);
    add(QStringLiteral("-target ") + (pal ? QStringLiteral("pal-") : QStringLiteral("ntsc-")) + disc);
  }

  // Norm "Auto" of a disc format follows the input: 25 frames per second is PAL, anything else
  // NTSC.
  QString discNorm() const {
    if (normItem != kAuto) return normItem;
    const double fps = src.FrameRateDen > 0 ? double(src.FrameRateNum) / src.FrameRateDen : 0;
    return std::abs(fps - 25.0) < 0.01 ? QStringLiteral("PAL") : QStringLiteral("NTSC");
  }

  void formatRules() {
    if (T == QLatin1String(".flv") || T == QLatin1String(".swf")) {
      if (AR != QLatin1String("11025") && AR != QLatin1String("22050") && AR != QLatin1String("44100"))
        AR = QStringLiteral("44100");
    } else if (T == QLatin1String(".mp4") || (T == QLatin1String(".mov") && audioEncoderItem == kAuto)) {
      if (A != QLatin1String("copy"))
        A = env.EncoderExists && env.EncoderExists(QStringLiteral("libfaac")) ? QStringLiteral("libfaac")
                                                                              : QStringLiteral("aac");
    } else if (T == QLatin1String(".rm")) {
      V = QStringLiteral("rv20");
      X = QStringLiteral("_rv20.rm");
    } else if (T == QLatin1String(".wmv")) {
      V = QStringLiteral("wmv2");
      if (A != QLatin1String("copy")) A = QStringLiteral("wmav2");
    } else if (T == QLatin1String(".mkv")) {
      V = QStringLiteral("libx264");
    } else if (T == QLatin1String(".3gp")) {
      AC = QStringLiteral("1");
      AR = QStringLiteral("8000");
      add(QStringLiteral("-b:a 12.2k"));
      // The format's own audio codec (AMR) may have no encoder in this FFmpeg; AAC is the other
      // audio codec 3GPP players take.
      if (A.isEmpty() && DA.isEmpty()) A = QStringLiteral("aac");
    } else if (T == QLatin1String(".vcd") || T == QLatin1String(".dvd")) {
      Target = ForceSize = true;
      normItem = discNorm();
      setTarget(normItem, T.mid(1));
      W = GW;
      H = GH;
    } else if (T == QLatin1String(".mpg") &&
               (normItem == QLatin1String("PAL") || normItem == QLatin1String("NTSC"))) {
      Target = true;
      const bool big = src.Width > 352 || src.Height > 288;
      setTarget(normItem, big ? QStringLiteral("dvd") : QStringLiteral("vcd"));
      if (!resolutionChosen) {
        ForceSize = true;
        W = src.Width;
        H = src.Height;
        Target = false;
      }
    }
  }

  // The pad that gives the input the proportions of W x H, in input pixels, so that the scale
  // after it keeps the picture undistorted. With a target frame W x H is that frame (VCD, DVD)
  // or the chosen size (MPG with a norm); the pad is placed before the scale because FFmpeg
  // cannot pad a frame to a size smaller than itself.
  void sizePadAspect() {
    if (H <= 0 || W <= 0) return;
    const double Q = double(W) / double(H);
    ASP = QString::number(Q, 'g', 15);
    const qint64 IW = src.Width, IH = src.Height;
    if (IW <= 0 || IH <= 0) return;  // no picture size known: scale only
    const double P = double(IW) / double(IH);
    auto sides = [&] {
      const qint64 E = 2 * half(half(roundEven(Q * IH) - IW));
      return std::array<qint64, 5>{E, IW + 2 * E, IH, E, 0};
    };
    auto topBottom = [&] {
      const qint64 E = 2 * half(half(roundEven(IW / Q) - IH));
      return std::array<qint64, 5>{E, IW, IH + 2 * E, 0, E};
    };
    std::array<qint64, 5> pad;
    if (IW > IH)
      pad = roundEven(W / P) > H ? sides() : topBottom();
    else
      pad = roundEven(H * P) > W ? topBottom() : sides();
    if (pad[0] > 0)
      C = QStringLiteral("pad=%1:%2:%3:%4:black").arg(pad[1]).arg(pad[2]).arg(pad[3]).arg(pad[4]);
  }

  // Folder (or the input's own folder) and the input's name without its extension.
  QString outputBase(QString* error) const {
    const QFileInfo input(src.FullPath);
    const QString stem = input.completeBaseName();
    if (!ch.ToNewFolder) return input.path() + QLatin1Char('/') + stem;
    QString folder = ch.Folder.trimmed();
    if (folder.isEmpty()) {
      *error = QStringLiteral("No output folder is set");
      return {};
    }
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder + stem;
  }

  QString outputName(const QString& base, const QSet<QString>& taken, QString* error) const {
    QSet<QString> cleanTaken;
    for (const QString& name : taken) cleanTaken.insert(QDir::cleanPath(name));
    auto used = [&](const QString& name) {
      return cleanTaken.contains(QDir::cleanPath(name)) || (env.FileExists && env.FileExists(name));
    };
    for (qint64 n = 0;; ++n) {
      const QString name = OutputNameCandidate(base, X, n);
      if (name.isEmpty()) {
        *error = QStringLiteral("No free output name for %1").arg(src.FullPath);
        return {};
      }
      if (!used(name)) return name;
    }
  }
};

}  // namespace

QString FFmpegDefaultEncoder(const QString& name, StreamKind kind) {
  const QByteArray file = name.toUtf8();
  const AVOutputFormat* format = av_guess_format(nullptr, file.constData(), nullptr);
  if (!format) return {};
  const AVMediaType type = kind == StreamKind::Video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
  const AVCodecID id = av_guess_codec(format, nullptr, file.constData(), nullptr, type);
  if (id == AV_CODEC_ID_NONE) return {};
  const AVCodec* encoder = avcodec_find_encoder(id);
  return encoder ? QString::fromLatin1(encoder->name) : QString();
}

QString OutputNameCandidate(const QString& base, const QString& suffix, int64_t n) {
  if (n < 0 || n > kMaxNameNumber) return {};
  return n == 0 ? base + QStringLiteral("_(new)") + suffix
                : base + QStringLiteral("_(new_%1)").arg(n) + suffix;
}

OptionEnvironment OptionEnvironment::System() {
  OptionEnvironment env;
  env.EncoderExists = [](const QString& name) {
    return avcodec_find_encoder_by_name(name.toLatin1().constData()) != nullptr;
  };
  env.FileExists = &OutputNames::OnDisk;
  env.DefaultEncoder = &FFmpegDefaultEncoder;
  env.ProcessorCount = int(std::max(1u, std::thread::hardware_concurrency()));
  return env;
}

BuiltOptions BuildOutputOptions(const OutputChoices& choices, const OutputSource& source, bool layerFlag,
                                const QSet<QString>& takenNames, const OptionEnvironment& env) {
  BuiltOptions result;
  if (!ValidateChoices(choices, &result.Error)) return result;
  if (source.FullPath.isEmpty()) {
    result.Error = QStringLiteral("The input has no file name");
    return result;
  }

  Build b(choices, source, env);
  const QString suffix = QFileInfo(source.FullPath).suffix();
  b.inputExt = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toLower();
  b.videoEncoderItem = VideoEncoderItems(choices)[choices.VideoEncoder];
  b.audioEncoderItem = AudioEncoderItems(choices)[choices.AudioEncoder];
  b.normItem = NormItems()[choices.Norm];
  // A disabled resolution list counts as "Keep Original"; for 3GP every item is a size.
  const QString sizeItem =
      FrameSizeEnabled(choices.Format) ? FrameSizeItems(choices.Format)[choices.FrameSize] : kKeepOriginal;
  b.resolutionChosen = sizeItem != kKeepOriginal;

  b.T = b.X = FormatToken(choices.Format);  // 1
  b.DV = b.D(b.T, StreamKind::Video);
  b.DA = b.D(b.T, StreamKind::Audio);
  b.channels();                                                               // 2
  b.audioEncoderAndCopy();                                                    // 3, 4
  if (choices.SampleRate != 0) b.AR = SampleRateItems()[choices.SampleRate];  // 5
  if (choices.Volume != 0) {                                                  // 6
    const QString volume = VolumeItems()[choices.Volume];
    b.add(volume == QLatin1String("0") ? QStringLiteral("-an") : QStringLiteral("-vol ") + volume);
  }
  if (b.resolutionChosen) {  // 7
    b.SZ = sizeItem.left(sizeItem.indexOf(QLatin1Char(' ')));
    const qsizetype x = b.SZ.indexOf(QLatin1Char('x'));
    b.W = b.SZ.left(x).toLongLong();
    b.H = b.SZ.mid(x + 1).toLongLong();
  }
  if (choices.FrameRate != 0) b.R = FrameRateItems()[choices.FrameRate];  // 8
  if (choices.AspectRatio != 0) b.ASP = AspectRatioItems()[choices.AspectRatio];
  b.videoBitrate();                                           // 9
  b.audioBitrate();                                           // 10
  b.videoEncoderAndCopy(layerFlag);                           // 11, 12, 13
  b.formatRules();                                            // 14
  if (!b.AC.isEmpty()) b.add(QStringLiteral("-ac ") + b.AC);  // 15
  if (!b.AR.isEmpty()) b.add(QStringLiteral("-ar ") + b.AR);
  if (!b.R.isEmpty()) b.add(QStringLiteral("-r ") + b.R);
  if (b.A == QLatin1String("mp3")) b.A = QStringLiteral("libmp3lame");  // 16
  if (!b.A.isEmpty()) b.add(QStringLiteral("-c:a ") + b.A);
  if (b.A == QLatin1String("aac")) b.add(QStringLiteral("-astrict experimental"));
  if (b.V == QLatin1String("xvid")) b.V = QStringLiteral("libxvid");  // 17
  if (b.V == QLatin1String("x264") || b.V == QLatin1String("h264")) b.V = QStringLiteral("libx264");
  if (b.V == QLatin1String("divx")) {
    b.add(QStringLiteral("-c:v mpeg4 -tag:v DIVX -vstrict unofficial"));
    if (b.R.isEmpty()) b.add(QStringLiteral("-r 15000/1001"));
    b.V.clear();
  }
  if (!b.V.isEmpty()) b.add(QStringLiteral("-c:v ") + b.V);
  if (b.T == QLatin1String(".vcd") || b.T == QLatin1String(".dvd"))  // 18
    b.X = QLatin1Char('_') + b.normItem.toLower() + QLatin1Char('_') + b.T.mid(1) + QStringLiteral(".mpg");
  if (b.resolutionChosen || b.ForceSize) {  // 19
    b.sizePadAspect();
    if (b.W > 0 && b.H > 0) b.SZ = QStringLiteral("%1x%2").arg(b.W).arg(b.H);
  }
  if (!b.ASP.isEmpty()) b.add(QStringLiteral("-aspect ") + b.ASP);  // 20
  if (!b.SZ.isEmpty()) {                                            // 21
    if (!b.C.isEmpty()) b.C += QLatin1Char(',');
    b.C += QStringLiteral("scale=") + QString(b.SZ).replace(QLatin1Char('x'), QLatin1Char(':'));
  }
  // A copied stream is never decoded, so no filter can apply to it (and FFmpeg refuses the
  // pair); the size already matches when the video is copied.
  if (b.V == QLatin1String("copy")) b.C.clear();
  const QString base = b.outputBase(&result.Error);  // 22
  if (base.isEmpty()) return result;
  result.OutputName = b.outputName(base, takenNames, &result.Error);
  if (result.OutputName.isEmpty()) return result;
  if (!b.C.isEmpty()) b.add(QStringLiteral("-vf \"") + b.C + QLatin1Char('"'));  // 23
  if (b.V == QLatin1String("libx264") && env.ProcessorCount > 1)                 // 24
    b.add(QStringLiteral("-threads %1").arg(env.ProcessorCount));
  if (!choices.Subtitle) b.add(QStringLiteral("-sn"));  // 25

  result.Ok = true;
  result.Filters = b.C;
  result.Input.FileName = source.FullPath;
  if (!source.ForcedFormat.isEmpty()) result.Input.Options = QStringLiteral(" -f ") + source.ForcedFormat;
  result.Output.FileName = result.OutputName;
  result.Output.Options = b.S;
  result.Output.VideoInputHook = layerFlag;
  result.Output.HookBitsPixel = 32;
  // Should the name be taken by the time the task starts, the task takes the rule's first free one.
  result.Output.NameRule = [base, suffix = b.X](int64_t n) { return OutputNameCandidate(base, suffix, n); };
  return result;
}
