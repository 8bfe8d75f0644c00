/*
 * Resolves a value typed on the command line to an item of one of the program's choice lists, and
 * explains the failure when nothing matches. MatchChoice tries, in order, the exact item text, an
 * item index, the folded text, aliases built per list by Aliases, and numbers read with their
 * units and compared by NumericItem or by width and height; the first hit wins. On failure it
 * names the list through Noun. It then suggests the nearest numeric item or, failing that, the
 * closest word by edit distance through ClosestWord, and lists the short forms when there is no
 * suggestion.
 */
#include "cli/ValueMatch.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "output/OutputChoices.h"

namespace cli {

namespace {

// Every comparison of typed text against items or aliases is made on folded text, so blanks around
// the value and letter case never matter.
QString Fold(const QString& s) {
  return s.trimmed().toLower();
}

// One extra spelling for an item: Index is the item it selects, Norm a norm it selects as well, -1
// when none; only format aliases set a norm.
struct Alias {
  QString Text;  // folded
  int Index;
  int Norm = -1;
};

bool IsKeepOriginal(const QString& item) {
  return item == QLatin1String("Keep Original");
}

// "keep", "original", ... for the list's "Keep Original" item.
void AddKeepAliases(const QStringList& items, std::vector<Alias>& out) {
  // An item counts only when it is exactly "Keep Original" as written, and then gets all seven
  // spellings.
  for (int i = 0; i < items.size(); ++i) {
    if (!IsKeepOriginal(items[i])) continue;
    for (const char* a :
         {"keep", "original", "keep-original", "keep_original", "keeporiginal", "source", "same"})
      out.push_back({QString::fromLatin1(a), i});
  }
}

// The first item whose folded text equals folded, or -1 when there is none.
int IndexOfFolded(const QStringList& items, const QString& folded) {
  for (int i = 0; i < items.size(); ++i)
    if (Fold(items[i]) == folded) return i;
  return -1;
}

// ---------------------------------------------------------------- formats

struct FormatAlias {
  const char* text;
  // Used directly as the item's index in the format list, so the items are expected in the order
  // of these values.
  int format;
  int norm;
};
// Several names lead to one format; the names with a norm select the norm too, so "pal-dvd" gives
// ofDVD together with nmPAL.
constexpr FormatAlias kFormatAliases[] = {
    {"avi", ofAVI, -1},      {"mpg", ofMPG, -1},        {"mpeg", ofMPG, -1},         {"mp4", ofMP4, -1},
    {"m4v", ofMP4, -1},      {"wmv", ofWMV, -1},        {"asf", ofWMV, -1},          {"mkv", ofMKV, -1},
    {"matroska", ofMKV, -1}, {"mov", ofMOV, -1},        {"quicktime", ofMOV, -1},    {"qt", ofMOV, -1},
    {"rm", ofRM, -1},        {"realmedia", ofRM, -1},   {"3gp", of3GP, -1},          {"3gpp", of3GP, -1},
    {"flv", ofFLV, -1},      {"flash", ofFLV, -1},      {"swf", ofSWF, -1},          {"shockwave", ofSWF, -1},
    {"vcd", ofVCD, -1},      {"pal-vcd", ofVCD, nmPAL}, {"ntsc-vcd", ofVCD, nmNTSC}, {"dvd", ofDVD, -1},
    {"vob", ofDVD, -1},      {"pal-dvd", ofDVD, nmPAL}, {"ntsc-dvd", ofDVD, nmNTSC},
};

// ---------------------------------------------------------------- encoders

// FFmpeg encoder and codec names to the window's item (folded).
struct EncoderAlias {
  const char* ffmpeg;
  const char* item;
};
// The left name is an encoder or codec name as typed; the right is the folded text of the list
// item it stands for. Aliases turns rows into aliases, and EncoderItem reads them for the error
// text.
constexpr EncoderAlias kVideoEncoderAliases[] = {
    {"libx264", "h264"},     {"libx264rgb", "h264"}, {"x264", "h264"},    {"avc", "h264"},
    {"h.264", "h264"},       {"libxvid", "xvid"},    {"mpeg-4", "mpeg4"}, {"mpeg1", "mpeg1video"},
    {"mpeg2", "mpeg2video"}, {"flv1", "flv"},        {"h263p", "h263"},   {"h.263", "h263"},
    {"msmpeg4v3", "divx"},
};
constexpr EncoderAlias kAudioEncoderAliases[] = {
    {"libfdk_aac", "aac"}, {"libfaac", "aac"},  {"ac3_fixed", "ac3"}, {"libmp3lame", "mp3"},
    {"lame", "mp3"},       {"libshine", "mp3"}, {"mp2fixed", "mp2"},  {"libtwolame", "mp2"},
    {"wma", "wmav2"},      {"wmav2", "wmav2"},  {"wmav1", "wmav1"},
};

// The item an encoder name stands for, folded; empty when the name is not one we know.
QString EncoderItem(ChoiceList list, const QString& folded) {
  if (list == ChoiceList::VideoEncoder) {
    for (const EncoderAlias& a : kVideoEncoderAliases)
      if (folded == QLatin1String(a.ffmpeg)) return QString::fromLatin1(a.item);
    // A name that already is an item text is returned as typed, so the error can name an encoder
    // even when the current list does not offer it.
    for (const char* item : {"divx", "xvid", "h264", "mpeg4", "mpeg1video", "mpeg2video", "wmv1", "wmv2",
                             "wmv3", "avc1", "rv10", "rv20", "h263", "flv"})
      if (folded == QLatin1String(item)) return folded;
  } else {
    for (const EncoderAlias& a : kAudioEncoderAliases)
      if (folded == QLatin1String(a.ffmpeg)) return QString::fromLatin1(a.item);
    for (const char* item : {"aac", "ac3", "flac", "mp3", "mp2", "wmav1", "wmav2"})
      if (folded == QLatin1String(item)) return folded;
  }
  return {};
}

// ---------------------------------------------------------------- numbers

std::optional<double> Number(const QString& text) {
  bool ok = false;
  const double d = text.toDouble(&ok);
  // Text that does not parse, infinities, NaN and negative values are all refused, so every unit
  // conversion below works on a finite value of at least zero.
  if (!ok || !std::isfinite(d) || d < 0) return std::nullopt;
  return d;
}

// A number with an optional unit: (value, unit folded).
std::optional<std::pair<double, QString>> NumberWithUnit(const QString& folded) {
  // At least one digit after an optional point, then an optional unit of lowercase letters and
  // slashes: "2.5mbps" gives (2.5, "mbps") and ".5" is accepted, but "5." is not.
  static const QRegularExpression re(QStringLiteral("^([0-9]*\\.?[0-9]+)\\s*([a-z/]*)$"));
  const QRegularExpressionMatch m = re.match(folded);
  if (!m.hasMatch()) return std::nullopt;
  const std::optional<double> d = Number(m.captured(1));
  if (!d) return std::nullopt;
  return std::make_pair(*d, m.captured(2));
}

// kbit/s from "2000", "2000k", "2M", "2.5mbps", "128000" (bare values above bareBitsFrom are bit/s).
std::optional<double> Kbps(const QString& folded, double bareBitsFrom) {
  const auto v = NumberWithUnit(folded);
  if (!v) return std::nullopt;
  const auto& [n, unit] = *v;
  static const QStringList kilo = {"k", "kb", "kbps", "kbit", "kbit/s", "kb/s", "kbits"};
  static const QStringList mega = {"m", "mb", "mbps", "mbit", "mbit/s", "mb/s", "mbits"};
  static const QStringList bits = {"b", "bps", "bit/s", "bits"};
  // A bare number is taken as kbit/s unless it is above bareBitsFrom: with 1000, "128" stays 128
  // and "128000" becomes 128. A unit outside the three lists is refused.
  if (unit.isEmpty()) return n > bareBitsFrom ? n / 1000 : n;
  if (kilo.contains(unit)) return n;
  if (mega.contains(unit)) return n * 1000;
  if (bits.contains(unit)) return n / 1000;
  return std::nullopt;
}

// Hz from "44100", "44.1k", "48khz", "48" (bare values below 1000 are kHz).
std::optional<double> Hertz(const QString& folded) {
  const auto v = NumberWithUnit(folded);
  if (!v) return std::nullopt;
  const auto& [n, unit] = *v;
  // "48" becomes 48000 and "44100" stays as it is; "44.1k" gives 44100. Any other unit is refused.
  if (unit.isEmpty()) return n < 1000 ? n * 1000 : n;
  if (unit == QLatin1String("hz")) return n;
  if (unit == QLatin1String("k") || unit == QLatin1String("khz")) return n * 1000;
  return std::nullopt;
}

// A ratio "a/b", "a:b" or a plain number.
std::optional<double> Ratio(const QString& folded) {
  for (const QChar sep : {QLatin1Char('/'), QLatin1Char(':')}) {
    const int at = int(folded.indexOf(sep));
    // A separator in the first place is not a ratio and is skipped. Once a separator is found, a
    // side that does not parse or a zero divisor fails at once, without trying the other
    // separator; "16:9" gives about 1.778.
    if (at <= 0) continue;
    const auto a = Number(folded.left(at));
    const auto b = Number(folded.mid(at + 1));
    if (!a || !b || *b == 0) return std::nullopt;
    return *a / *b;
  }
  return Number(folded);
}

// The index of the numeric item equal to value within tolerance, or -1; nearest gets the closest.
int NumericItem(const QStringList& items, double value, double tolerance, int* nearest,
                const std::function<double(const QString&)>& itemValue) {
  // Items whose value is NaN are skipped; among the rest, the first within tolerance is returned
  // at once. Otherwise nearest gets the closest item, the earlier one on ties, or -1 when no item
  // has a number.
  int best = -1;
  double bestDiff = 0;
  for (int i = 0; i < items.size(); ++i) {
    const double iv = itemValue(items[i]);
    if (std::isnan(iv)) continue;
    const double diff = std::abs(iv - value);
    if (diff <= tolerance) return i;
    if (best < 0 || diff < bestDiff) {
      best = i;
      bestDiff = diff;
    }
  }
  if (nearest) *nearest = best;
  return -1;
}

double LabelNumber(const QString& item) {
  bool ok = false;
  const double d = item.toDouble(&ok);
  // NaN marks a label that is no number, which NumericItem then skips.
  return ok ? d : std::nan("");
}

// The frame rates the labels stand for ("23.97" is 24000/1001).
double FrameRateOf(const QString& item) {
  // Using the exact fractions lets a typed "24000/1001" (about 23.976) match the label "23.97"
  // within the 0.001 tolerance.
  if (item == QLatin1String("23.97")) return 24000.0 / 1001;
  if (item == QLatin1String("29.97")) return 30000.0 / 1001;
  return LabelNumber(item);
}

double AspectOf(const QString& item) {
  const auto r = Ratio(item);
  // Aspect labels are read as ratios, so a label "16:9" stands for about 1.778; a label that is no
  // ratio gives NaN.
  return r ? *r : std::nan("");
}

std::optional<std::pair<int, int>> Size(const QString& folded) {
  // Anchored only at the start, so an item that begins with its size and goes on with more text
  // still yields the size. Each side takes up to five digits, and the sign between them may be x,
  // * or the multiplication sign.
  static const QRegularExpression re(QStringLiteral("^(\\d{1,5})\\s*[x*\u00d7]\\s*(\\d{1,5})"));
  const QRegularExpressionMatch m = re.match(folded);
  if (!m.hasMatch()) return std::nullopt;
  return std::make_pair(m.captured(1).toInt(), m.captured(2).toInt());
}

// ---------------------------------------------------------------- aliases per list

std::vector<Alias> Aliases(ChoiceList list, const QStringList& items) {
  std::vector<Alias> out;
  // Keep aliases are pushed first, so in MatchChoice they win over any later alias with the same
  // text.
  AddKeepAliases(items, out);
  switch (list) {
    case ChoiceList::Format:
      for (const FormatAlias& a : kFormatAliases)
        if (a.format < items.size()) out.push_back({QString::fromLatin1(a.text), a.format, a.norm});
      break;
    case ChoiceList::Resolution:
      for (int i = 0; i < items.size(); ++i) {
        const QString item = Fold(items[i]);
        // For an item folded as "A - B", the aliases are A, B and each slash-separated part of B.
        // Items without " - " get none here.
        const int dash = int(item.indexOf(QLatin1String(" - ")));
        if (dash < 0) continue;
        out.push_back({item.left(dash), i});
        const QString name = item.mid(dash + 3);
        out.push_back({name, i});
        for (const QString& part : name.split(QLatin1Char('/'))) out.push_back({part, i});
      }
      // Each named size becomes an alias of every item whose text starts with that size followed
      // by a blank.
      for (const auto& [p, size] : {std::pair{"480p", "852x480"}, std::pair{"720p", "1280x720"},
                                    std::pair{"1080p", "1920x1080"}, std::pair{"2k", "2048x1536"}}) {
        for (int i = 0; i < items.size(); ++i)
          if (items[i].startsWith(QLatin1String(size) + QLatin1Char(' ')))
            out.push_back({QString::fromLatin1(p), i});
      }
      break;
    case ChoiceList::FrameRate:
      for (const auto& [name, label] : {std::pair{"ntsc", "29.97"}, std::pair{"pal", "25"},
                                        std::pair{"film", "23.97"}, std::pair{"ntsc-film", "23.97"},
                                        std::pair{"24000/1001", "23.97"}, std::pair{"30000/1001", "29.97"}}) {
        // Only labels present in the list get aliases; "film", "ntsc-film" and "24000/1001" all
        // lead to "23.97".
        const int i = int(items.indexOf(QLatin1String(label)));
        if (i >= 0) out.push_back({QString::fromLatin1(name), i});
      }
      break;
    case ChoiceList::Channels:
      for (const auto& [name, label] :
           {std::pair{"1", "Mono"}, std::pair{"2", "Stereo"}, std::pair{"6", "5.1 Channel Surround"},
            std::pair{"5.1", "5.1 Channel Surround"}, std::pair{"surround", "5.1 Channel Surround"},
            std::pair{"5.1ch", "5.1 Channel Surround"}, std::pair{"5.1(side)", "5.1 Channel Surround"}}) {
        const int i = int(items.indexOf(QLatin1String(label)));
        if (i >= 0) out.push_back({QString::fromLatin1(name), i});
      }
      break;
    case ChoiceList::Volume: {
      // The mute words are added only when the list has an item "0".
      const int mute = int(items.indexOf(QStringLiteral("0")));
      if (mute >= 0)
        for (const char* a : {"mute", "muted", "off", "silent", "silence"})
          out.push_back({QString::fromLatin1(a), mute});
      break;
    }
    case ChoiceList::VideoEncoder:
    case ChoiceList::AudioEncoder:
      for (int i = 0; i < items.size(); ++i) {
        const QString item = Fold(items[i]);
        // An item whose folded text is a table's right name gets every left name of that row as an
        // alias; for example, "libx264" becomes an alias of an item folded to "h264".
        const std::span<const EncoderAlias> table = list == ChoiceList::VideoEncoder
                                                        ? std::span<const EncoderAlias>(kVideoEncoderAliases)
                                                        : std::span<const EncoderAlias>(kAudioEncoderAliases);
        for (const EncoderAlias& a : table)
          if (item == QLatin1String(a.item)) out.push_back({QString::fromLatin1(a.ffmpeg), i});
      }
      break;
    default:
      break;
  }
  return out;
}

QString Noun(ChoiceList list, const QString& owner) {
  switch (list) {
    case ChoiceList::Format:
      return QStringLiteral("an output format");
    case ChoiceList::Resolution:
      // owner, when given, names what the resolution or encoder belongs to, as in "a resolution
      // of" followed by the owner.
      return QStringLiteral("a resolution") + (owner.isEmpty() ? QString() : QStringLiteral(" of ") + owner);
    case ChoiceList::VideoBitrate:
      return QStringLiteral("a video bit rate");
    case ChoiceList::VideoEncoder:
      return QStringLiteral("a video encoder") +
             (owner.isEmpty() ? QString() : QStringLiteral(" of ") + owner);
    case ChoiceList::FrameRate:
      return QStringLiteral("a frame rate");
    case ChoiceList::Aspect:
      return QStringLiteral("an aspect ratio");
    case ChoiceList::Norm:
      return QStringLiteral("a norm");
    case ChoiceList::Channels:
      return QStringLiteral("a channel layout");
    case ChoiceList::AudioBitrate:
      return QStringLiteral("an audio bit rate");
    case ChoiceList::AudioEncoder:
      return QStringLiteral("an audio encoder") +
             (owner.isEmpty() ? QString() : QStringLiteral(" of ") + owner);
    case ChoiceList::SampleRate:
      return QStringLiteral("a sample rate");
    case ChoiceList::Volume:
      break;
  }
  // Volume, and any list value not handled above, fall through to "a volume".
  return QStringLiteral("a volume");
}

// How an item is written in the short forms (and in suggestions).
QString ShortForm(ChoiceList list, const QString& item) {
  // The keep item is written "keep" in every list, before any list-specific form.
  if (IsKeepOriginal(item)) return QStringLiteral("keep");
  switch (list) {
    case ChoiceList::Resolution:
      // The text before the first blank, so a resolution item is written as its size alone.
      return item.left(item.indexOf(QLatin1Char(' ')));
    case ChoiceList::VideoBitrate:
    case ChoiceList::AudioBitrate:
      return item + QLatin1Char('k');
    case ChoiceList::Channels:
      return item == QLatin1String("5.1 Channel Surround") ? QStringLiteral("5.1") : Fold(item);
    case ChoiceList::Volume:
      return item == QLatin1String("0") ? QStringLiteral("mute") : item;
    default:
      return Fold(item);
  }
}

}  // namespace

// Counts insertions, deletions, replacements and swaps of two neighbouring characters, one step
// each: "mp4" to "m4p" is 1 where plain replacements would need 2. d[i][j] holds the distance
// between the first i characters of a and the first j of b, so memory grows with the product of
// the lengths.
int EditDistance(const QString& a, const QString& b) {
  const int n = int(a.size()), m = int(b.size());
  std::vector<std::vector<int>> d(size_t(n + 1), std::vector<int>(size_t(m + 1)));
  for (int i = 0; i <= n; ++i) d[size_t(i)][0] = i;
  for (int j = 0; j <= m; ++j) d[0][size_t(j)] = j;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= m; ++j) {
      const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      int v = std::min({d[size_t(i - 1)][size_t(j)] + 1, d[size_t(i)][size_t(j - 1)] + 1,
                        d[size_t(i - 1)][size_t(j - 1)] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        v = std::min(v, d[size_t(i - 2)][size_t(j - 2)] + 1);
      d[size_t(i)][size_t(j)] = v;
    }
  }
  return d[size_t(n)][size_t(m)];
}

QString ClosestWord(const QString& typed, const QStringList& vocabulary) {
  const QString t = Fold(typed);
  if (t.isEmpty()) return {};
  // The distance allowed grows with the typed length: one for up to 4 characters, two for up to 8,
  // three beyond that.
  const int allowed = t.size() <= 4 ? 1 : t.size() <= 8 ? 2 : 3;
  // Between words as close, the one whose characters are of the same kind where they differ
  // ("mp5" is nearer "mp4" than "mpg").
  const auto kindsAlike = [&](const QString& w) {
    int alike = 0;
    for (int i = 0; i < std::min(t.size(), w.size()); ++i)
      alike += t[i].isDigit() == w[i].isDigit() && t[i].isLetter() == w[i].isLetter();
    return alike;
  };
  QString best;
  int bestDistance = allowed + 1, bestAlike = -1;
  for (const QString& word : vocabulary) {
    const QString w = Fold(word);
    const int d = EditDistance(t, w);
    const int alike = kindsAlike(w);
    // Comparisons are strict, so among words equally near and equally alike the earliest in the
    // vocabulary stays; the word is returned as given, not folded.
    if (d < bestDistance || (d == bestDistance && alike > bestAlike)) {
      best = word;
      bestDistance = d;
      bestAlike = alike;
    }
  }
  return bestDistance <= allowed ? best : QString();
}

QString ShortForms(ChoiceList list, const QStringList& items) {
  QStringList forms;
  // Formats list one name per format, then the four names with a norm at the end; other lists give
  // the short form of each item.
  if (list == ChoiceList::Format) {
    for (const FormatAlias& a : kFormatAliases) {
      const QString t = QString::fromLatin1(a.text);
      // One name per format, then the ones with a norm.
      if (a.norm >= 0 || t == QLatin1String("mpeg") || t == QLatin1String("m4v") ||
          t == QLatin1String("asf") || t == QLatin1String("matroska") || t == QLatin1String("quicktime") ||
          t == QLatin1String("qt") || t == QLatin1String("realmedia") || t == QLatin1String("3gpp") ||
          t == QLatin1String("flash") || t == QLatin1String("shockwave") || t == QLatin1String("vob"))
        continue;
      forms << t;
    }
    forms << QStringLiteral("pal-vcd") << QStringLiteral("ntsc-vcd") << QStringLiteral("pal-dvd")
          << QStringLiteral("ntsc-dvd");
  } else {
    for (const QString& item : items) forms << ShortForm(list, item);
  }
  return forms.join(QStringLiteral(", "));
}

ValueMatch MatchChoice(ChoiceList list, const QStringList& items, const QString& value,
                       const QString& owner) {
  ValueMatch m;
  // The window's own texts and indexes first, exactly as before.
  m.Index = int(items.indexOf(value));
  if (m.Index >= 0) return m;
  bool isIndex = false;
  // A whole number in range selects by position. Exact text was tried first, so a label that is
  // itself a number wins over the index with that number.
  const int index = value.trimmed().toInt(&isIndex, 10);
  if (isIndex && index >= 0 && index < items.size()) {
    m.Index = index;
    return m;
  }
  QString v = Fold(value);
  // A leading dot is dropped for formats, so ".mp4" and "mp4" select the same item.
  if (list == ChoiceList::Format && v.startsWith(QLatin1Char('.'))) v.remove(0, 1);
  m.Index = IndexOfFolded(items, v);
  if (m.Index >= 0) return m;
  const std::vector<Alias> aliases = Aliases(list, items);
  for (const Alias& a : aliases) {
    // The first alias with the same text wins; a format alias also brings its norm into m.Norm.
    if (a.Text == v) {
      m.Index = a.Index;
      m.Norm = a.Norm;
      return m;
    }
  }

  // Numbers in their units; nearest is what to suggest when no item is equal.
  int nearest = -1;
  switch (list) {
    case ChoiceList::VideoBitrate:
    case ChoiceList::AudioBitrate:
      // Bare numbers above 50000 for video or above 1000 for audio are read as bit/s, so "2000" is
      // 2000 kbit/s for video and "128000" is 128 kbit/s for audio.
      if (const auto k = Kbps(v, list == ChoiceList::VideoBitrate ? 50000 : 1000))
        m.Index = NumericItem(items, *k, 1e-6, &nearest, LabelNumber);
      break;
    case ChoiceList::SampleRate:
      if (const auto hz = Hertz(v)) m.Index = NumericItem(items, *hz, 0.5, &nearest, LabelNumber);
      break;
    case ChoiceList::FrameRate:
      if (const auto r = Ratio(v)) {
        m.Index = NumericItem(items, *r, 0.001, &nearest, FrameRateOf);
        // A second pass compares against each label's own number with a tighter tolerance; it
        // leaves nearest as the first pass set it.
        if (m.Index < 0) m.Index = NumericItem(items, *r, 0.0005, nullptr, LabelNumber);
      }
      break;
    case ChoiceList::Aspect:
      if (const auto r = Ratio(v)) m.Index = NumericItem(items, *r, 0.01, &nearest, AspectOf);
      break;
    case ChoiceList::Resolution:
      if (const auto size = Size(v)) {
        int bestDiff = -1;
        for (int i = 0; i < items.size(); ++i) {
          const auto s = Size(Fold(items[i]));
          if (!s) continue;
          // Distance is the sum of the width and height differences: 1280x720 against 1280x768
          // gives 48.
          const int diff = std::abs(s->first - size->first) + std::abs(s->second - size->second);
          if (diff == 0) {
            m.Index = i;
            break;
          }
          if (bestDiff < 0 || diff < bestDiff) {
            bestDiff = diff;
            nearest = i;
          }
        }
      }
      break;
    default:
      break;
  }
  if (m.Index >= 0) return m;

  const QString noun = Noun(list, owner);
  m.Error = QStringLiteral("'%1' is not %2").arg(value, noun);
  QString suggestion;
  if (nearest >= 0) {
    // A numeric near miss is suggested in its short form, as the user would type it.
    suggestion = ShortForm(list, items[nearest]);
  } else {
    QStringList vocabulary;
    // The vocabulary holds each item's short form and folded text plus every alias, so a misspelt
    // alias can still be suggested.
    for (const QString& item : items) vocabulary << ShortForm(list, item) << Fold(item);
    for (const Alias& a : aliases) vocabulary << a.Text;
    suggestion = ClosestWord(v, vocabulary);
  }
  // With no suggestion, an encoder name that is known but not in this list gets a plainer error
  // saying it is not offered, naming the item it stands for.
  if ((list == ChoiceList::VideoEncoder || list == ChoiceList::AudioEncoder) && suggestion.isEmpty()) {
    const QString item = EncoderItem(list, v);
    if (!item.isEmpty())
      m.Error = QStringLiteral("'%1' (%2) is not offered for %3")
                    .arg(value, item, owner.isEmpty() ? QStringLiteral("this format") : owner);
  }
  // Either the suggestion is appended or, when there is none, the whole list of short forms.
  if (!suggestion.isEmpty())
    m.Error += QStringLiteral("; did you mean '%1'?").arg(suggestion);
  else
    m.Error += QStringLiteral(" (one of: %1)").arg(ShortForms(list, items));
  return m;
}

}  // namespace cli
