#include "media/SdlAudio.h"

#include <SDL.h>

bool InitSdlAudio() {
  // Before every start, since a hint only counts for the subsystems started after it.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void QuitSdlAudio() {
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
