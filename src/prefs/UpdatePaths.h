#pragma once

#include <QString>
#include <QUrl>

// Where a downloaded file may land: inside the program folder only. A destination line's folder
// (backslashes, after its 8 skipped characters and one leading backslash) and the file name that
// ends the address make a path relative to the program folder. Absolute paths, drive letters,
// "." and ".." steps, control characters and separators inside the file name are refused, and
// nothing is written through a symbolic link below the program folder.
namespace UpdatePaths {

// "Data/oldfilm.dat" for the line "Folder: \Data" and an address ending in "/oldfilm.dat"; empty
// with why set when the name is refused.
QString RelativeDestination(const QString& destinationLine, const QUrl& address, QString* why);

// True when no step below programDir towards relativePath is a symbolic link or a non-folder, and
// the file itself, if it exists, is a plain file and not a link. Missing folders are not refused
// here (creating the file then fails with the file system's message).
bool NoLinksBelow(const QString& programDir, const QString& relativePath, QString* why);

// The program folder resolved through any links above it ("/opt/stampwise" may be a link to a
// versioned folder); the rules above apply below it.
QString CanonicalProgramDir(const QString& programDir);

// The program folder may be changed by this user: the file system allows writing and its mode
// grants this user write permission. The mode counts even for the superuser, so a folder
// installed read-only is never rewritten by the program.
bool ProgramDirWritable(const QString& programDir);

}  // namespace UpdatePaths
