// SDL's audio never takes SIGINT and SIGTERM from the program: SDL would catch them for an event
// queue nobody reads, and the program (the preview after its first sound, a run's completion
// sound) could no longer be ended by them. Checked for every way the program starts SDL's audio.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <SDL.h>
#include <signal.h>

#include <functional>
#include <memory>

#include "media/FFPlayer.h"
#include "media/LibraryCheck.h"
#include "media/SdlAudio.h"
#include "media/VideoSink.h"
#include "support/TestMedia.h"
#include "support/TestSupport.h"

namespace {

bool DefaultAction(int sig) {
  struct sigaction now {};
  sigaction(sig, nullptr, &now);
  return now.sa_handler == SIG_DFL;
}

struct NullSink : VideoSink {
  void PresentFrame(const PresentedFrame&) override {}
  void Clear() override {}
};

TEST(SdlAudio, TheProgramKeepsSigintAndSigterm) {
  static int argc = 1;
  static char name[] = "media_test_sdl_audio";
  static char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  for (const int sig : {SIGINT, SIGTERM}) signal(sig, SIG_DFL);

  TestDir dir;
  TestClipRecipe r;
  r.width = 318;
  r.height = 240;
  r.seconds = 1;
  r.sampleRate = 22050;
  r.audioCodec = "aac";
  const QString clip = dir.file("sound.mp4");
  ASSERT_EQ(MakeTestClip(clip, r), QString());

  // Each start holds SDL's audio while the signals are looked at; `end` lets go again.
  struct Case {
    const char* name;
    std::function<bool()> start;
    std::function<void()> end;
  };
  std::unique_ptr<TFFPlayer> player;
  NullSink sink;
  const Case cases[] = {
      {"the start-up check, then the audio held",
       [] {
         QString why;
         return CheckMediaLibraries(&why) && InitSdlAudio();
       },
       [] { QuitSdlAudio(); }},
      {"preview with sound",
       [&] {
         player = std::make_unique<TFFPlayer>();
         if (!player->Open(clip, &sink)) return false;
         QElapsedTimer t;
         t.start();
         while (SDL_WasInit(SDL_INIT_AUDIO) == 0 && t.elapsed() < 5000) QCoreApplication::processEvents();
         return SDL_WasInit(SDL_INIT_AUDIO) != 0;
       },
       [&] { player.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.start());
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_TRUE(DefaultAction(SIGINT));
    EXPECT_TRUE(DefaultAction(SIGTERM));
    c.end();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  }
}

}  // namespace
