#pragma once

// The update manifest "up.txt": 8-bit text (read as UTF-8) whose lines end with a single line feed.
//   line 1        the newest version, a decimal number
//   announcement  any lines up to the marker "<download>"; it may hold "<link>" followed by a web
//                 address that runs to the line end before "<download>"
//   "<download>"  the marker line
//   file pairs    an address line, then a destination line, repeated
//   "<end>"       in the place of an address line (the end of the text also ends the list)
// An address line is the file's http(s) address, a blank and the Base64 Ed25519 signature of the
// file (see UpdateSignature). A destination line skips its first 8 characters (the signing tool
// writes "Folder: "); the rest is a folder relative to the program folder with backslashes.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <vector>

// The version text as a number: the user's number format, else the C format; 0 when neither reads
// it. Only blanks may surround the number (a line that kept a carriage return reads as 0).
double ReadVersionNumber(const QString& text);

struct ManifestFile {
  QUrl Address;
  QByteArray Signature;     // 64 bytes
  QString DestinationLine;  // as written, the 8 skipped characters included
};

struct ManifestOutcome {
  enum class Kind {
    NotNewer,    // the version is not greater than the program's: "No updates available now!"
    NoDownload,  // newer, but no "<download>" marker: nothing at all is shown
    Link,        // newer, the announcement sends the user to Link
    Files,       // newer, the announcement offers the files
    Malformed,   // the manifest cannot be taken apart: "Server is unavailable, ..."
  };
  Kind Outcome = Kind::Malformed;
  QString Version;  // line 1 as written
  QString Message;  // the announcement as shown (Link and Files)
  QUrl Link;        // Link only: an http or https address
  std::vector<ManifestFile> Files;
  QString Problem;  // Malformed only: what was wrong, for the developer
};

// Takes a manifest apart and decides what the check does with it. programVersion is the text of
// the About window's version.
ManifestOutcome ParseManifest(const QByteArray& body, const QString& programVersion);
