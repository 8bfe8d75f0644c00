/*
 * Lists the collection as named drawing callbacks and writes it to disk. Each Add function appends
 * CollectionPicture entries whose lambdas capture copies of what they need, so nothing is drawn
 * until WriteCollection calls still() or frames(). WriteCollection creates every category folder,
 * then draws and saves each entry under root/category/fileName and records every path it meant to
 * write. Afterwards it deletes any other file in those folders. Failures are gathered as text
 * lines, and the font gaps from ArtKit::MissingText are read last, once all drawing has run.
 */
#include "Collection.h"

#include "ArtKit.h"
#include "Stamps.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace {

const QColor kStampRed(196, 22, 42);
const QColor kStampBlue(28, 78, 160);
const QColor kStampGreen(36, 122, 52);
const QColor kStampPurple(106, 27, 154);
const QColor kStampTeal(0, 121, 107);
const QColor kStampBlack(45, 45, 45);
const QColor kStampOrange(222, 88, 0);

// Lower-cases the words and turns only spaces into hyphens, e.g. "DO NOT COPY" becomes
// "do-not-copy"; other characters pass through unchanged.
QString Slug(const QString& words) {
  return words.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

// Leaves frames empty, so Animated() is false and WriteCollection saves the entry as PNG under
// name plus ".png".
void AddStill(std::vector<CollectionPicture>& out, const QString& category, const QString& name,
              std::function<QImage()> draw) {
  out.push_back({category, name + QStringLiteral(".png"), std::move(draw), {}});
}

}  // namespace

QStringList CollectionCategories() {
  return {QStringLiteral("Protection"), QStringLiteral("Business"), QStringLiteral("Love"),
          QStringLiteral("Festival"),   QStringLiteral("Icon"),     QStringLiteral("Feature"),
          QStringLiteral("Digital"),    QStringLiteral("Cute"),     QStringLiteral("Life"),
          QStringLiteral("Animated")};
}

// Ten words in five styles give fifty stamp pictures, followed by ten protection signs.
void AddProtection(std::vector<CollectionPicture>& out) {
  const QString category = QStringLiteral("Protection");
  // Ten words, each in the five styles.
  const struct {
    const char* word;
    QColor ink;
  } words[] = {
      {"SAMPLE", kStampRed},      {"DRAFT", kStampBlue},       {"CONFIDENTIAL", kStampRed},
      {"COPY", kStampBlue},       {"PREVIEW", kStampGreen},    {"PROOF", kStampPurple},
      {"DO NOT COPY", kStampRed}, {"TOP SECRET", kStampBlack}, {"PROTECTED", kStampTeal},
      {"ORIGINAL", kStampGreen},
  };
  const struct {
    Stamps::Style style;
    const char* suffix;
  } styles[] = {
      {Stamps::Style::Rubber, "stamp"},  {Stamps::Style::Band, "band"}, {Stamps::Style::Seal, "seal"},
      {Stamps::Style::Ribbon, "ribbon"}, {Stamps::Style::Bold, "bold"},
  };
  // Wear seeds run from 1 to 50 in loop order: "sample-stamp" gets 1, "sample-band" 2 and
  // "draft-stamp" 6. Reordering words or styles therefore changes which worn look each file gets.
  uint32_t seed = 1;
  for (const auto& w : words) {
    for (const auto& s : styles) {
      // The lambda runs after this function returns, when the words and styles arrays are gone, so
      // it captures copies of these values rather than referring to w or s.
      const QString word = QString::fromLatin1(w.word);
      const QColor ink = w.ink;
      const Stamps::Style style = s.style;
      const uint32_t wear = seed++;
      AddStill(out, category, Slug(word) + QLatin1Char('-') + QLatin1String(s.suffix),
               [word, style, ink, wear] { return Stamps::Word(word, style, ink, wear); });
    }
  }
  // The protection signs.
  const QColor mark(50, 50, 50, 235);
  AddStill(out, category, QStringLiteral("copyright-sign"),
           [mark] { return Stamps::RingedLetter(QStringLiteral("C"), mark); });
  AddStill(out, category, QStringLiteral("registered-sign"),
           [mark] { return Stamps::RingedLetter(QStringLiteral("R"), mark); });
  AddStill(out, category, QStringLiteral("sound-recording-sign"),
           [mark] { return Stamps::RingedLetter(QStringLiteral("P"), mark); });
  AddStill(out, category, QStringLiteral("trademark-sign"),
           [mark] { return Stamps::Superscript(QStringLiteral("TM"), mark); });
  AddStill(out, category, QStringLiteral("service-mark-sign"),
           [mark] { return Stamps::Superscript(QStringLiteral("SM"), mark); });
  AddStill(out, category, QStringLiteral("all-rights-reserved"),
           [mark] { return Stamps::CopyrightLine(QStringLiteral("ALL RIGHTS RESERVED"), mark); });
  AddStill(out, category, QStringLiteral("copyright-protected-seal"),
           [] { return Stamps::CopyrightSeal(QStringLiteral("COPYRIGHT PROTECTED"), kStampBlue, 91); });
  AddStill(out, category, QStringLiteral("copyright-ribbon"), [] {
    return Stamps::Banner(QStringLiteral("\u00A9 COPYRIGHT"), kStampBlack, QColor(255, 215, 64));
  });
  AddStill(out, category, QStringLiteral("licensed-tag"),
           [] { return Stamps::Tag(QStringLiteral("LICENSED\u2122"), kStampTeal, Qt::white); });
  AddStill(out, category, QStringLiteral("photo-credit-tag"),
           [] { return Stamps::Tag(QStringLiteral("\u00A9 PHOTO"), QColor(30, 30, 30, 200), Qt::white); });
}

void AddBusiness(std::vector<CollectionPicture>& out) {
  const QString category = QStringLiteral("Business");
  // Wear seeds 201 to 208 here stay clear of the 1 to 50 used by the protection stamps.
  AddStill(out, category, QStringLiteral("approved"), [] {
    return Stamps::SignedStamp(QStringLiteral("APPROVED"), Stamps::Sign::Tick, kStampGreen, 201);
  });
  AddStill(out, category, QStringLiteral("rejected"), [] {
    return Stamps::SignedStamp(QStringLiteral("REJECTED"), Stamps::Sign::Cross, kStampRed, 202);
  });
  AddStill(out, category, QStringLiteral("urgent"), [] {
    return Stamps::SignedStamp(QStringLiteral("URGENT"), Stamps::Sign::Exclamation, kStampOrange, 203);
  });
  AddStill(out, category, QStringLiteral("paid"),
           [] { return Stamps::Word(QStringLiteral("PAID"), Stamps::Style::Rubber, kStampRed, 204); });
  AddStill(out, category, QStringLiteral("received"),
           [] { return Stamps::Word(QStringLiteral("RECEIVED"), Stamps::Style::Seal, kStampBlue, 205); });
  AddStill(out, category, QStringLiteral("void"),
           [] { return Stamps::Word(QStringLiteral("VOID"), Stamps::Style::Bold, kStampRed, 206); });
  AddStill(out, category, QStringLiteral("final"), [] {
    return Stamps::Word(QStringLiteral("FINAL"), Stamps::Style::Ribbon, QColor(30, 60, 120), 207);
  });
  AddStill(out, category, QStringLiteral("for-review"),
           [] { return Stamps::Tag(QStringLiteral("FOR REVIEW"), kStampPurple, Qt::white); });
  AddStill(out, category, QStringLiteral("internal-use-only"), [] {
    return Stamps::SignedStamp(QStringLiteral("INTERNAL USE ONLY"), Stamps::Sign::None, kStampBlack, 208);
  });
  AddStill(out, category, QStringLiteral("best-seller"),
           [] { return Stamps::Banner(QStringLiteral("BEST SELLER"), QColor(200, 150, 20), Qt::white); });
}

// Fixes the order of the catalogue: protection, then business, then motifs and animations.
// Duplicate detection in WriteCollection reports the later entry.
std::vector<CollectionPicture> CollectionCatalogue() {
  std::vector<CollectionPicture> out;
  AddProtection(out);
  AddBusiness(out);
  AddMotifs(out);
  AddAnimations(out);
  return out;
}

QString WriteCollection(const QString& folder) {
  // Cleaning the absolute root lets the paths built below match QFileInfo::absoluteFilePath of the
  // same files, which the cleanup loop relies on.
  const QString root = QDir::cleanPath(QDir(folder).absolutePath());
  QStringList errors;
  const std::vector<CollectionPicture> catalogue = CollectionCatalogue();
  QSet<QString> wanted;
  for (const QString& category : CollectionCategories()) {
    // A folder that cannot be made is only reported; pictures for it still try to save and fail on
    // their own.
    if (!QDir().mkpath(root + QLatin1Char('/') + category))
      errors << QStringLiteral("cannot create ") + category;
  }
  for (const CollectionPicture& picture : catalogue) {
    const QString path = root + QLatin1Char('/') + picture.category + QLatin1Char('/') + picture.fileName;
    // A duplicate path is reported but still written, so the later picture replaces the earlier
    // one.
    if (wanted.contains(path)) errors << QStringLiteral("two pictures named ") + path;
    wanted.insert(path);
    if (picture.Animated()) {
      const QString error = GifWriter::WriteGif(path, picture.frames());
      if (!error.isEmpty()) errors << path + QStringLiteral(": ") + error;
      continue;
    }
    // The still is converted to non-premultiplied ARGB32 before it is saved as PNG with alpha.
    const QImage image = picture.still().convertToFormat(QImage::Format_ARGB32);
    QSaveFile file(path);
    // The short-circuit order means a null image never opens the file. QSaveFile writes to a
    // temporary file and replaces the target only on commit, so a failed save leaves any earlier
    // file in place.
    if (image.isNull() || !file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
      errors << path + QStringLiteral(": not written");
    }
  }
  // Pictures renamed or dropped since an earlier build leave the folders.
  for (const QString& category : CollectionCategories()) {
    const QDir dir(root + QLatin1Char('/') + category);
    // Hidden files are listed too, so they are removed as well. Subfolders are not listed and
    // stay.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
      if (!wanted.contains(entry.absoluteFilePath()) && !QFile::remove(entry.absoluteFilePath())) {
        errors << QStringLiteral("cannot remove ") + entry.absoluteFilePath();
      }
    }
  }
  // This runs after every picture has been drawn, so it covers the text of all of them.
  for (const QString& missing : ArtKit::MissingText())
    errors << QStringLiteral("font lacks glyphs: ") + missing;
  return errors.join(QLatin1Char('\n'));
}
