#pragma once

// SDL's audio subsystem, the one way the program starts and ends it (the player, the completion
// sound, the start-up check). SDL would otherwise catch SIGINT and SIGTERM for an event queue
// this program never reads, and the program could no longer be ended by them. Counted like
// SDL_InitSubSystem: every successful InitSdlAudio needs one QuitSdlAudio.

#include <SDL2/SDL.h>

#include <type_traits>

// The record of a sound's format (frequency, sample format, channels) that SDL_LoadWAV_RW fills
// from a WAV file and SDL_OpenAudioDevice takes.
using SdlWavFormat = std::remove_pointer_t<decltype(SDL_LoadWAV_RW(nullptr, 0, nullptr, nullptr, nullptr))>;

// True when the audio subsystem is up (the driver from SDL_AUDIODRIVER, as SDL chooses).
bool InitSdlAudio();
void QuitSdlAudio();
