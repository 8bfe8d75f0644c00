/*
 * Encodes a default clip to MP4 with libx264, then probes it to check that both streams, the width
 * and about one second of frames come back.
 */
#include "support/TestMedia.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(EncoderBasic, MakesClipThatDecodesBack) {
  TestDir dir;
  const QString path = dir.file("clip.mp4");
  TestClipSpec spec;
  spec.videoCodec = "libx264";
  // An empty error string means the encode succeeded.
  ASSERT_EQ(MakeTestClip(path, spec), QString());
  MediaProbe p = ProbeMedia(path);
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  EXPECT_EQ(p.videoCodec, "h264");
  EXPECT_EQ(p.audioCodec, "aac");
  EXPECT_EQ(p.width, 320);
  EXPECT_EQ(p.videoFrames, 25);
  // 0.04 s is one frame at 25 fps.
  EXPECT_NEAR(p.videoEndSec, 1.0, 0.04);
  EXPECT_NEAR(p.audioEndSec, 1.0, 0.05);
}
