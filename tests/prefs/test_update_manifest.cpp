// The manifest "up.txt" taken apart: versions, the announcement and its link, the file list.

#include <gtest/gtest.h>

#include <QLocale>

#include "prefs/UpdateManifest.h"

namespace {

using Kind = ManifestOutcome::Kind;

// Encoded once and shared by every case; FilesInPairsUntilTheEndMarker expects the parsed
// Signature to be these 64 raw bytes again, and ListsThatCannotBeTakenApartAreMalformed expects a
// shorter decoded value to make the list Malformed.
const QByteArray kSig = QByteArray(64, 'S').toBase64();  // 64 bytes; the parser does not verify

// Builds the address line of one file pair: the address, a single space, the Base64 signature and
// a newline. The caller must still append the destination line.
QByteArray Line(const char* address) {
  return QByteArray(address) + ' ' + kSig + '\n';
}

// Only a whole decimal number reads. Surrounding spaces are trimmed, but a trailing CR or tab, a
// second separator, "inf" and "nan" all give 0. A sign and an exponent are accepted, so "1e2"
// reads as 100.
TEST(ReadVersionNumber, ReadsDecimalNumbersAndZeroForAnythingElse) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"2.5", 2.5}, {"10", 10},   {" 1.25 ", 1.25}, {"0.1", 0.1}, {"", 0},    {"abc", 0}, {"1.5\r", 0},
      {"1.5\t", 0}, {"1,5,5", 0}, {"1.2.3", 0},     {"inf", 0},   {"nan", 0}, {"-1", -1}, {"1e2", 100},
  };
  // The streamed text names the failing case in the gtest message.
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(ReadVersionNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(ReadVersionNumber, TheUsersNumberFormatAndThePointBothRead) {
  // Holds the current default so it can be put back. EXPECT does not abort on failure, so the
  // restore always runs and later tests do not read numbers the German way.
  const QLocale saved;
  // With German the comma is the decimal separator, so "2,5" reads as 2.5 through the locale while
  // the point still reads directly.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_DOUBLE_EQ(ReadVersionNumber(QStringLiteral("2,5")), 2.5);
  EXPECT_DOUBLE_EQ(ReadVersionNumber(QStringLiteral("2.5")), 2.5);  // never a thousands separator
  QLocale::setDefault(saved);
}

// A first line that is not a larger number than the program's gives NotNewer whatever follows.
// "2.50" equals 2.5, and an unreadable line, including one ending in CR, reads as 0. A newer
// version without a "<download>" line gives NoDownload, and a newer one whose list is empty gives
// Malformed.
TEST(ParseManifest, VersionDecidesFirst) {
  const struct {
    const char* body;
    const char* program;
    Kind kind;
  } cases[] = {
      {"2.5\nNew!\n<download>\n<end>\n", "2.5", Kind::NotNewer},
      {"2.4\nNew!\n<download>\n<end>\n", "2.5", Kind::NotNewer},
      {"2.50\nNew!\n<download>\n<end>\n", "2.5", Kind::NotNewer},  // numbers, not texts
      {"2.10\nNew!\n<download>\n<end>\n", "2.9", Kind::NotNewer},  // 2.1 < 2.9 as numbers
      {"garbage\nNew!\n<download>\n", "2.5", Kind::NotNewer},
      {"3.0\r\nNew!\r\n<download>\r\n", "2.5", Kind::NotNewer},  // CR LF: line 1 is no number
      {"", "2.5", Kind::NotNewer},
      {"3.0", "2.5", Kind::NoDownload},  // newer, one line only
      {"3.0\nNew version\nwithout a list\n", "2.5", Kind::NoDownload},
      {"0.5\nNew!\n<download>\n", "garbage", Kind::Malformed},  // the program reads as 0: anything is newer
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseManifest(c.body, QString::fromLatin1(c.program)).Outcome, c.kind) << c.body;
}

// The text from "<link>" up to the newline becomes Link. The part of that line before the marker
// stays in Message with its newline. A link outcome leaves Files empty even though a "<download>"
// line follows.
TEST(ParseManifest, LinkRunsToTheCharacterBeforeTheLineEnd) {
  const ManifestOutcome out = ParseManifest(
      "3.1\nVersion 3.1 is out.\nSee the site: <link>https://example.org/new?x=1\n<download>\n", "3.0");
  ASSERT_EQ(out.Outcome, Kind::Link);
  EXPECT_EQ(out.Version, QStringLiteral("3.1"));
  EXPECT_EQ(out.Message, QStringLiteral("Version 3.1 is out.\nSee the site: \n"));
  EXPECT_EQ(out.Link, QUrl(QStringLiteral("https://example.org/new?x=1")));
  EXPECT_TRUE(out.Files.empty());
}

// Only an http or https address with a host is taken. Every other form ends Malformed and fills
// Problem with a reason.
TEST(ParseManifest, LinkMustBeAWebAddress) {
  for (const char* link :
       {"file:///etc/passwd", "javascript:alert(1)", "", "https://", "ftp://example.org/x"}) {
    // Each body is newer than 3.0 and has a download line, so only the link decides the outcome.
    const QByteArray body = QByteArray("3.1\nSee <link>") + link + "\n<download>\n";
    const ManifestOutcome out = ParseManifest(body, "3.0");
    EXPECT_EQ(out.Outcome, Kind::Malformed) << link;
    EXPECT_FALSE(out.Problem.isEmpty());
  }
}

// Each file is an address line followed by its destination line, which is kept verbatim. The
// address is percent-decoded for its file name. Lines after "<end>" are ignored, so two files
// result, not three.
TEST(ParseManifest, FilesInPairsUntilTheEndMarker) {
  const QByteArray body = "3.0\nAnnouncement\nin two lines\n<download>\n" +
                          Line("https://h.example/a/one.bin") + "Folder: \\Data\n" +
                          Line("http://h.example/two%20words.txt") + "Folder: \n" +
                          "<end>\nhttps://ignored.example/after-the-end\nFolder: \n";
  const ManifestOutcome out = ParseManifest(body, "2.0");
  ASSERT_EQ(out.Outcome, Kind::Files) << out.Problem.toStdString();
  EXPECT_EQ(out.Message, QStringLiteral("Announcement\nin two lines\n"));
  ASSERT_EQ(out.Files.size(), 2u);
  EXPECT_EQ(out.Files[0].Address, QUrl(QStringLiteral("https://h.example/a/one.bin")));
  EXPECT_EQ(out.Files[0].DestinationLine, QStringLiteral("Folder: \\Data"));
  EXPECT_EQ(out.Files[0].Signature, QByteArray(64, 'S'));
  EXPECT_EQ(out.Files[1].Address.fileName(), QStringLiteral("two words.txt"));
  EXPECT_EQ(out.Files[1].DestinationLine, QStringLiteral("Folder: "));
}

// The end of the text closes the list as "<end>" would. The last destination line may lack its
// newline or be empty.
TEST(ParseManifest, TheEndOfTheTextAlsoEndsTheList) {
  const struct {
    QByteArray body;
    size_t files;
  } cases[] = {
      {"3.0\nA\n<download>\n" + Line("https://h.example/x.bin") + "Folder: ", 1},
      {"3.0\nA\n<download>\n" + Line("https://h.example/x.bin") + "Folder: \n", 1},
      {"3.0\nA\n<download>\n" + Line("https://h.example/x.bin") + "\n", 1},  // an empty destination line
  };
  for (const auto& c : cases) {
    const ManifestOutcome out = ParseManifest(c.body, "2.0");
    ASSERT_EQ(out.Outcome, Kind::Files) << c.body.toStdString() << out.Problem.toStdString();
    EXPECT_EQ(out.Files.size(), c.files);
  }
}

// One pair that fails to parse makes the whole manifest Malformed and leaves Files empty. An empty
// list is Malformed whether "<end>" closes it or not.
TEST(ParseManifest, ListsThatCannotBeTakenApartAreMalformed) {
  const QByteArray head = "3.0\nA\n<download>\n";
  const QByteArray cases[] = {
      head + "<end>\n",                                                     // nothing listed
      head,                                                                 // nothing at all
      head + Line("https://h.example/x.bin"),                               // no destination line
      head + "https://h.example/x.bin\nFolder: \n<end>\n",                  // no signature
      head + "https://h.example/x.bin c2lnbmF0dXJl\nFolder: \n<end>\n",     // signature too short
      head + "https://h.example/x.bin !!!notbase64!!!\nFolder: \n<end>\n",  // not Base64
      head + Line("ftp://h.example/x.bin") + "Folder: \n<end>\n",           // not a web address
      head + Line("https://h.example/") + "Folder: \n<end>\n",              // no file name
      head + Line("x.bin") + "Folder: \n<end>\n",                           // relative
      head + "\n\n<end>\n",                                                 // an empty address line
  };
  for (const QByteArray& body : cases) {
    const ManifestOutcome out = ParseManifest(body, "2.0");
    EXPECT_EQ(out.Outcome, Kind::Malformed) << body.toStdString();
    EXPECT_TRUE(out.Files.empty());
  }
}

// "5" and "4" compare as whole numbers. The announcement is decoded as UTF-8 and kept with its
// newline, and any text, here eight digits, is taken as a destination line.
TEST(ParseManifest, AnnouncementKeepsItsTextExactly) {
  const ManifestOutcome out = ParseManifest(
      "5\n\xc3\x9c"
      "ber 5: neu!\n<download>\n" +
          Line("https://h.example/x") + "12345678\n",
      "4");
  ASSERT_EQ(out.Outcome, Kind::Files);
  EXPECT_EQ(out.Message, QString::fromUtf8("\xc3\x9c"
                                           "ber 5: neu!\n"));
  EXPECT_EQ(out.Version, QStringLiteral("5"));
}

}  // namespace
