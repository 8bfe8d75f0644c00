#include <gtest/gtest.h>

#include <limits>

#include "app/core/CommonRoutines.h"

namespace {

struct TimeCase {
  qint64 us;
  const char* text;
};

TEST(FormatTime, WritesWholeSecondsAsHoursMinutesSeconds) {
  const TimeCase cases[] = {
      {0, "00:00:00"},
      {999'999, "00:00:00"},  // truncated, not rounded
      {1'000'000, "00:00:01"},
      {59'999'999, "00:00:59"},
      {60'000'000, "00:01:00"},
      {3'661'000'000, "01:01:01"},
      {359'999'999'999, "99:59:59"},
      {360'000'000'000, "100:00:00"},  // hours grow past two digits
      {1'000LL * 3600 * 1'000'000 + 5'000'000, "1000:00:05"},
      {-1'500'000, "-00:00:01"},
      {-3'661'000'000, "-01:01:01"},
      {std::numeric_limits<qint64>::max(), "2562047788:00:54"},
      {std::numeric_limits<qint64>::min(), "-2562047788:00:54"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatTime(c.us), QString::fromUtf8(c.text)) << c.us;
}

struct PathCase {
  const char* path;
  int limit;
  const char* shortened;
};

TEST(ShortenPath, FoldsFoldersNextToTheFileNameThenCuts) {
  const PathCase cases[] = {
      // Short enough: untouched, also at exactly the limit.
      {"/a/b.avi", 45, "/a/b.avi"},
      {"/abc/def.avi", 12, "/abc/def.avi"},
      // One fold: the folder next to the file name becomes "..".
      {"/home/user/videos/clip.avi", 25, "/home/user/../clip.avi"},
      // The second pass drops the "/.." first; it then still folds although the text already
      // fits after the drop (19 characters for a limit of 20).
      {"/home/user/videos/clip.avi", 20, "/home/../clip.avi"},
      // The file list's limit on a realistic path.
      {"/home/someone/Videos/Holiday 2023/Day 1/beach_sunset.avi", kListNameLimit,
       "/home/someone/Videos/../beach_sunset.avi"},
      // Nothing left to fold: "/.." at the root is kept, then the cut appends "..".
      {"/home/user/videos/clip.avi", 10, "/../clip.a.."},
      // A folder whose name starts with "." is never the start of a fold; it is folded together
      // with its parent.
      {"/home/u/.cache/x/file.avi", 15, "/../file.avi"},
      // No separator at all: plain cut.
      {"abcdefghij", 5, "abcde.."},
      // A relative path: the last pass drops the "/.." and finds nothing to fold, so the cut
      // works on the path without it.
      {"aaaa/bbbb/cccc/dddd.avi", 12, "aaaa/dddd.av.."},
      {"", 3, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShortenPath(QString::fromUtf8(c.path), c.limit), QString::fromUtf8(c.shortened))
        << c.path << " limit " << c.limit;
}

TEST(ShortenPath, ProgressLineLimitKeepsMoreFolders) {
  const QString path = QStringLiteral("/srv/media/archive/2024/projects/wedding/raw/camera_a/clip_0001.mov");
  const QString list = ShortenPath(path, kListNameLimit);
  const QString progress = ShortenPath(path, kProgressLineLimit);
  EXPECT_LE(list.size(), kListNameLimit);
  EXPECT_LE(progress.size(), kProgressLineLimit);
  EXPECT_EQ(progress, QStringLiteral("/srv/media/archive/2024/projects/wedding/raw/../clip_0001.mov"));
  EXPECT_EQ(list, QStringLiteral("/srv/media/archive/2024/../clip_0001.mov"));
}

TEST(ShortenPath, NeverCutsThroughASurrogatePair) {
  // U+1F600 takes two UTF-16 units; a cut at 3 would split it.
  const QString name = QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("cd");
  EXPECT_EQ(ShortenPath(name, 3), QStringLiteral("ab.."));
  EXPECT_EQ(ShortenPath(name, 4), QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600") + "..");
}

}  // namespace
