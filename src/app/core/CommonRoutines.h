#pragma once

#include <QString>

// Text routines shared by the file list, the batch run and the editors.

// Limits of ShortenPath: the file list's display name and the run's progress line.
inline constexpr int kListNameLimit = 45;
inline constexpr int kProgressLineLimit = 63;

// Microseconds to "HH:MM:SS" (two digits at least; hours are not limited to two digits).
// Whole seconds, truncated towards zero; a negative time is written as "-" and its magnitude.
QString FormatTime(qint64 timeUs);

// Shortens a path to about limit characters by folding the folders nearest the file name into
// "..", one per pass, while it is longer than limit ("/a/b/c/file" -> "/a/b/../file" ->
// "/a/../file"); a "/.." left by the previous pass (not among the first three characters) is
// dropped before the next fold. When no folder is left to fold and the text is still too long,
// it is cut to its first limit characters and ".." is appended (never inside a surrogate pair).
QString ShortenPath(const QString& path, int limit);
