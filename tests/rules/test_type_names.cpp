// The T prefix belongs to the design's names alone: a type declared under src/ whose name is T
// followed by a capital is one the program's design names (a window, a record, an engine, the
// picture button), kept verbatim. Types of our own take no prefix (see "Names and rules" in
// ARCHITECTURE.md).

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

namespace {

// The type names the design gives. Only these keep their T.
const char* const kDesignTypeNames[] = {
    // engines
    "TFFDecoder", "TFFEncoder", "TFFPlayer",
    // the engines' records
    "TInputOptions", "TOutputOptions", "TPlayState", "TTerminateInfo",
    // the file list's record
    "TList_item",
    // layers, their state/key records and their points
    "TLayer", "TTextLayer", "TImageLayer", "TSignLayer", "TMyTEXT_LAYER", "TMyIMAGE_LAYER", "TMySign_LAYER",
    "TArrayOfFixedPoint",
    // the bitmap, the old film's scratch line, the picture button
    "TFastBMP", "TOLDLine", "TGlyphButton",
    // windows
    "TABOUT_Form", "TADD_IMAGE_FORM", "TADD_SIGN_FORM", "TADD_TEXT_Form", "TForm15", "TINFO_form",
    "TLOGO_FLASH", "TTEXT_setup_Form", "TUpdata_form"};

QSet<QString> DesignTypeNames() {
  QSet<QString> names;
  for (const char* name : kDesignTypeNames) names.insert(QString::fromLatin1(name));
  return names;
}

bool IsIdentifierChar(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// True when the ' at i separates digits of a number (1'000, 0xFF'FF), not a character literal.
bool DigitSeparator(const QString& text, qsizetype i) {
  qsizetype start = i;
  while (start > 0 && IsIdentifierChar(text[start - 1])) --start;
  return start < i && text[start].isDigit() && i + 1 < text.size() && IsIdentifierChar(text[i + 1]);
}

// The text with comments, string and character literals blanked out (line breaks kept), so that
// only code is read.
QString CodeOnly(const QString& text) {
  QString out = text;
  const qsizetype n = text.size();
  auto blank = [&](qsizetype from, qsizetype to) {
    for (qsizetype k = from; k < to && k < n; ++k)
      if (out[k] != QLatin1Char('\n')) out[k] = QLatin1Char(' ');
  };
  qsizetype i = 0;
  while (i < n) {
    const QChar c = text[i];
    const QChar next = i + 1 < n ? text[i + 1] : QChar();
    if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
      qsizetype end = text.indexOf(QLatin1Char('\n'), i);
      if (end < 0) end = n;
      blank(i, end);
      i = end;
    } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
      qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
      end = end < 0 ? n : end + 2;
      blank(i, end);
      i = end;
    } else if (c == QLatin1Char('"') && i > 0 && text[i - 1] == QLatin1Char('R') &&
               (i < 2 || !IsIdentifierChar(text[i - 2]) || text[i - 2] == QLatin1Char('u') ||
                text[i - 2] == QLatin1Char('U') || text[i - 2] == QLatin1Char('L') ||
                text[i - 2] == QLatin1Char('8'))) {
      // Raw string: R"delim( ... )delim"
      const qsizetype open = text.indexOf(QLatin1Char('('), i);
      if (open < 0) break;
      const QString close = QLatin1Char(')') + text.mid(i + 1, open - i - 1) + QLatin1Char('"');
      qsizetype end = text.indexOf(close, open);
      end = end < 0 ? n : end + close.size();
      blank(i, end);
      i = end;
    } else if (c == QLatin1Char('"') || (c == QLatin1Char('\'') && !DigitSeparator(text, i))) {
      // A string or character literal.
      qsizetype k = i + 1;
      while (k < n && text[k] != c && text[k] != QLatin1Char('\n')) k += text[k] == QLatin1Char('\\') ? 2 : 1;
      blank(i, k + 1);
      i = k + 1;
    } else {
      ++i;
    }
  }
  return out;
}

// The names of the types the code declares or names in a declaration: class, struct, union and
// enum heads (forward declarations and template parameters included), using aliases and typedefs.
QStringList DeclaredTypeNames(const QString& text) {
  static const QRegularExpression kHead(
      QStringLiteral(R"(\b(?:class|struct|union|enum(?:\s+(?:class|struct))?)\s+)"
                     R"((?:alignas\s*\([^)]*\)\s*|\[\[[^\]]*\]\]\s*)*)"
                     R"(([A-Za-z_]\w*))"));
  static const QRegularExpression kAlias(QStringLiteral(R"(\busing\s+([A-Za-z_]\w*)\s*=)"));
  static const QRegularExpression kTypedef(
      QStringLiteral(R"(\btypedef\b(?:[^;{}]|\{[^{}]*\})*?\b([A-Za-z_]\w*)\s*;)"));
  const QString code = CodeOnly(text);
  QStringList names;
  for (const QRegularExpression* re : {&kHead, &kAlias, &kTypedef}) {
    for (auto it = re->globalMatch(code); it.hasNext();) names << it.next().captured(1);
  }
  return names;
}

// The declared names that break the rule: T and a capital, and not the design's.
QStringList PrefixedOwnNames(const QStringList& declared, const QSet<QString>& design) {
  static const QRegularExpression kPrefixed(QStringLiteral("^T[A-Z]"));
  QStringList found;
  for (const QString& name : declared)
    if (kPrefixed.match(name).hasMatch() && !design.contains(name) && !found.contains(name)) found << name;
  return found;
}

QString ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

TEST(TypeNames, DeclarationsAreFoundOutsideCommentsAndLiterals) {
  struct Case {
    const char* text;
    QStringList declared;
  };
  const Case cases[] = {
      {"class TWindow : public QWidget {\n", {"TWindow"}},
      {"struct TRect {\n  int Left;\n};\n", {"TRect"}},
      {"enum class TStart { Started };\nenum TNorm : int { nmAuto };\n", {"TStart", "TNorm"}},
      {"enum struct  TKind\n{ A };\n", {"TKind"}},
      {"union TBits { int i; };\n", {"TBits"}},
      {"class TForward;\nstruct TFFDecoder::Impl {};\n", {"TForward", "TFFDecoder"}},
      {"class alignas(8) TPacked {};\n", {"TPacked"}},
      {"struct [[nodiscard]] TResult {};\n", {"TResult"}},
      {"using TAlias = int32_t;\nusing namespace std;\nusing Base::Base;\n", {"TAlias"}},
      {"typedef std::vector<int> TList;\ntypedef struct { int a; } TPlain;\n", {"TList", "TPlain"}},
      {"template <class TItem, typename T>\nclass Box {};\n", {"TItem", "Box"}},
      {"  class  TLayer {\n  struct TInner {\n    int Shown;\n  };\n", {"TLayer", "TInner"}},
      {"// class TOld\n/* struct TGone {\n}; */ int x;\n", {}},
      {"auto s = \"class TQuoted\"; auto r = R\"x(struct TRaw)x\"; char c = 'c';\n", {}},
      {"auto s = u8R\"(enum TRawU8)\"; int big = 1'000'000; struct TAfter {};\n", {"TAfter"}},
      {"wchar_t w = L'x'; char16_t u = u'}'; int h = 0xFF'FF; class TNext;\n", {"TNext"}},
      {"QString t = QStringLiteral(\"a \\\" class TEscaped\"); class TReal;\n", {"TReal"}},
      {"int classify(int structure); auto enumerate = 0; int TValue = 1;\n", {}},
  };
  for (const Case& c : cases) {
    QStringList expected;
    for (const QString& name : c.declared) expected << name;
    EXPECT_EQ(DeclaredTypeNames(QString::fromUtf8(c.text)), expected) << c.text;
  }

  const QSet<QString> design = DesignTypeNames();
  EXPECT_EQ(PrefixedOwnNames({"TFFEncoder", "THelper", "TLayer", "Helper", "THelper", "Text", "T", "TItem",
                              "TList_item", "Teffect_form", "TEXT"},
                             design),
            (QStringList{"THelper", "TItem", "TEXT"}));
}

TEST(TypeNames, OnlyTheDesignsTypesCarryTheTPrefix) {
  const QSet<QString> design = DesignTypeNames();
  const QDir src(QStringLiteral(SW_SOURCE_DIR "/src"));
  int checked = 0;
  QSet<QString> designSeen;
  QStringList offenders;
  QDirIterator it(src.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.c")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    ++checked;
    const QStringList declared = DeclaredTypeNames(ReadAll(path));
    for (const QString& name : declared)
      if (design.contains(name)) designSeen.insert(name);
    for (const QString& name : PrefixedOwnNames(declared, design))
      offenders << QStringLiteral("src/%1 declares %2").arg(src.relativeFilePath(path), name);
  }
  EXPECT_GT(checked, 100);
  // The scan reads the real declarations: the engines and the layer base are among them.
  for (const char* name : {"TFFDecoder", "TFFEncoder", "TFFPlayer", "TLayer", "TList_item", "TGlyphButton"})
    EXPECT_TRUE(designSeen.contains(QLatin1String(name))) << name;
  EXPECT_TRUE(offenders.isEmpty()) << "types of our own take no T prefix:\n"
                                   << offenders.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
