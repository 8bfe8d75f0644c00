#pragma once

// SDL's audio subsystem, the one way the program starts and ends it (the player, the completion
// sound, the start-up check). SDL would otherwise catch SIGINT and SIGTERM for an event queue
// this program never reads, and the program could no longer be ended by them. Counted like
// SDL_InitSubSystem: every successful InitSdlAudio needs one QuitSdlAudio.

// True when the audio subsystem is up (the driver from SDL_AUDIODRIVER, as SDL chooses).
bool InitSdlAudio();
void QuitSdlAudio();
