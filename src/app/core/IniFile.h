#pragma once

#include <QString>
#include <QtGlobal>

// A small INI reader/writer with the semantics of the classic Windows profile functions: section
// and key names compare case-insensitively, the first matching section and key win, values are
// trimmed and lose one pair of surrounding double quotes, lines starting with ';' or '#' are
// comments. Files may use LF, CR LF or CR line ends and may start with a UTF-8 or UTF-16 byte
// order mark; text without a mark is read as UTF-8, or as Latin-1 when it is not valid UTF-8.
//
// No state is kept between calls: each call opens, reads (and writes) and closes the file.
// Safe to call from several threads; writers in one process are serialised.
namespace IniFile {

// A settings file holds a few kilobytes. A larger file is not one: it is treated as unreadable
// (its keys read as missing, and it is never rewritten), so that a runaway file cannot make every
// read of a key take seconds and gigabytes.
inline constexpr qint64 kMaxFileBytes = 1024 * 1024;

// The value of key in section; false (and value untouched) when the file, the section or the key
// is missing or the file cannot be read (a folder, no permission, larger than kMaxFileBytes ...).
bool Read(const QString& path, const QString& section, const QString& key, QString* value);

// Sets key in section to value, keeping every other line of the file, its line ends and its
// encoding (a file that cannot hold the value in Latin-1 becomes UTF-8). The new file replaces
// the old one by rename, so a crash never leaves a half-written file, and takes its mode (and
// owner, where the process may set it). A writable file in a folder that takes no new file is
// rewritten in place instead (grown first, the old bytes put back when a write fails). Creates
// the parent folder.
// Keys and sections are written without surrounding blanks; a value keeps its text except that
// line breaks are replaced by blanks. Returns false when the file could not be written.
bool Write(const QString& path, const QString& section, const QString& key, const QString& value);

}  // namespace IniFile
