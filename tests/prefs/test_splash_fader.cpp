// The splash's fade: the opacities it sets, the hold, and what a click does in each phase.

#include <gtest/gtest.h>

#include <vector>

#include "prefs/SplashFader.h"

namespace {

// Runs the fader with its timers as the window would: fade ticks while the fade timer runs, one
// hold tick when the hold timer would fire. Returns the opacities set.
std::vector<int> RunToEnd(SplashFader& f, bool* closed) {
  std::vector<int> set;
  *closed = false;
  for (int guard = 0; guard < 1000 && !*closed; ++guard) {
    if (f.Running() == SplashFader::Timer::Fade) {
      const SplashFader::Step s = f.FadeTick();
      if (s.Opacity) set.push_back(*s.Opacity);
      *closed = s.Close;
    } else if (f.Running() == SplashFader::Timer::Hold) {
      f.HoldTick();
    } else {
      break;
    }
  }
  return set;
}

TEST(SplashFader, FadesInHoldsAndFadesOutEndingAtFive) {
  SplashFader f;
  f.Show();
  EXPECT_EQ(f.Running(), SplashFader::Timer::Fade);
  bool closed = false;
  const std::vector<int> set = RunToEnd(f, &closed);
  ASSERT_TRUE(closed);
  std::vector<int> expected;
  for (int v = 0; v <= 255; v += 15) expected.push_back(v);  // 0, 15, ... 255
  for (int v = 255; v >= 5; v -= 10) expected.push_back(v);  // 255, 245, ... 5
  EXPECT_EQ(set, expected);
  EXPECT_EQ(set.back(), 5);  // never 0
  EXPECT_EQ(f.Running(), SplashFader::Timer::None);
}

TEST(SplashFader, ReachingFullOpacityStartsTheHold) {
  SplashFader f;
  f.Show();
  for (int i = 0; i < 18; ++i) f.FadeTick();  // sets 0 .. 255
  EXPECT_EQ(f.Running(), SplashFader::Timer::Fade);
  const SplashFader::Step s = f.FadeTick();  // level 270: hold, nothing set
  EXPECT_FALSE(s.Opacity.has_value());
  EXPECT_EQ(f.Running(), SplashFader::Timer::Hold);
  EXPECT_EQ(f.Level(), 255);
}

TEST(SplashFader, ClickDuringFadeInIsOpaqueOnPressAndFadesOnRelease) {
  SplashFader f;
  f.Show();
  f.FadeTick();
  f.FadeTick();
  const SplashFader::Step press = f.Mouse();
  ASSERT_TRUE(press.Opacity.has_value());
  EXPECT_EQ(*press.Opacity, 255);
  EXPECT_EQ(f.Running(), SplashFader::Timer::Hold);
  const SplashFader::Step release = f.Mouse();
  EXPECT_FALSE(release.Opacity.has_value());
  EXPECT_TRUE(f.FadingOut());
  EXPECT_EQ(f.Running(), SplashFader::Timer::Fade);
  const SplashFader::Step next = f.FadeTick();
  EXPECT_EQ(next.Opacity.value_or(-1), 255);
}

TEST(SplashFader, PressDuringHoldFadesOutAndTheReleaseDoesNothingMore) {
  SplashFader f;
  f.Show();
  while (f.Running() == SplashFader::Timer::Fade) f.FadeTick();
  ASSERT_EQ(f.Running(), SplashFader::Timer::Hold);
  f.Mouse();  // press
  EXPECT_TRUE(f.FadingOut());
  f.FadeTick();
  f.FadeTick();
  const int level = f.Level();
  const SplashFader::Step release = f.Mouse();
  EXPECT_FALSE(release.Opacity.has_value());
  EXPECT_EQ(f.Level(), level);
  EXPECT_EQ(f.Running(), SplashFader::Timer::Fade);
  EXPECT_TRUE(f.FadingOut());
}

}  // namespace
