// The start-up check of the media libraries: the versions found agree with the ones built against
// on this machine, a differing major version is named, and SDL's audio must initialise.

#include <gtest/gtest.h>

#include "media/LibraryCheck.h"

namespace {

TEST(LibraryCheck, PassesWithTheLibrariesOfThisBuild) {
  const std::vector<LibraryVersion> versions = MediaLibraryVersions();
  ASSERT_EQ(versions.size(), 7u);
  EXPECT_STREQ(versions.front().Name, "libavutil");
  for (const LibraryVersion& v : versions) EXPECT_EQ(v.BuiltMajor, v.RuntimeMajor) << v.Name;
  QString failure;
  EXPECT_TRUE(CheckMediaLibraries(&failure)) << failure.toStdString();
  EXPECT_TRUE(failure.isEmpty());
}

TEST(LibraryCheck, NamesTheFirstLibraryWhoseMajorVersionDiffers) {
  std::vector<LibraryVersion> v = {{"libavutil", 57, 57}, {"libavformat", 59, 60}, {"libavcodec", 59, 58}};
  EXPECT_EQ(FirstMismatch(v), "libavformat: built against major version 59, found 60");
  v[1].RuntimeMajor = 59;
  EXPECT_EQ(FirstMismatch(v), "libavcodec: built against major version 59, found 58");
  v[2].RuntimeMajor = 59;
  EXPECT_TRUE(FirstMismatch(v).isEmpty());
}

TEST(LibraryCheck, FailsWhenSdlAudioCannotStart) {
  const QByteArray saved = qgetenv("SDL_AUDIODRIVER");
  qputenv("SDL_AUDIODRIVER", "no-such-driver");
  QString failure;
  const bool ok = CheckMediaLibraries(&failure);
  qputenv("SDL_AUDIODRIVER", saved);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(failure.startsWith("SDL audio: ")) << failure.toStdString();
  // Once the driver is there again, the check passes.
  EXPECT_TRUE(CheckMediaLibraries(&failure)) << failure.toStdString();
}

}  // namespace
