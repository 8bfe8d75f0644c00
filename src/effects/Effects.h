#pragma once

// The eleven process-wide effect settings, the per-frame application of the effects and the
// old-film resources (scratch lines, film texture clip) it needs.
//
// Threads: ApplyEffects runs on the encoder's worker thread (batch), the player's video thread
// (preview) and the main thread (effect dialog). The settings are atomics; the scratch lines,
// the film texture decoder and the effects' random generator are guarded by one internal lock,
// so calls from two threads take turns. Only a call on the application's main thread lets
// pending events run.

#include "effects/EffectSettings.h"
#include "effects/OldLine.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

// The settings, in their fixed order; 0 is the neutral value of every one.
extern std::atomic<int32_t> EffMirror;      // 0/1: MirrorH
extern std::atomic<int32_t> EffFlip;        // 0/1: FlipV
extern std::atomic<int32_t> EffBrightness;  // -255..255
extern std::atomic<int32_t> EffContrast;    // -255..255
extern std::atomic<int32_t> EffSaturation;  // -255..255: Saturation with k = 255 + value
extern std::atomic<int32_t> EffMosaic;      // 0..100: blocks of value x value
extern std::atomic<int32_t> EffBlur;        // 0..10
extern std::atomic<int32_t> EffSharpen;     // 0..10
extern std::atomic<int32_t> EffEmboss;      // 0..10, on when non-zero
extern std::atomic<int32_t> EffNoise;       // 0..255
extern std::atomic<int32_t> EffOldFilm;     // 0..10: scratches, film texture, colour loss

// All eleven to 0 (start-up, the effect dialog's reset-all button).
void ResetEffects();
// True when every setting is 0: a run with no effects.
bool EffectsAllZero();

// Once at start-up: empty scratch line list, all settings 0, and the film texture clip
// Data/oldfilm.dat opened and rewound. False (with the reason in *error) when the clip cannot be
// opened; the old-film effect then runs without a texture (scratches and colour loss only).
bool EffectsStartup(QString* error = nullptr);
// Opens another clip as the film texture (an empty formatName probes). On failure the decoder is
// released and the effect runs without a texture.
bool OpenFilmTexture(const QString& fileName, const QString& formatName = {}, QString* error = nullptr);
bool FilmTextureLoaded();
// Whether the film texture clip gives pictures: false, with the reason in *error, when no clip is
// open (the reason it could not be opened) or when it decodes no frame. Rewinds the clip.
bool CheckFilmTexture(QString* error = nullptr);
// Rewinds the film texture clip to its start (batch start, effect dialog activation).
void RewindFilmTexture();
// Presentation time (us) of the texture frame the last old-film frame used; -1 when none.
int64_t FilmTextureTime();
// Releases the film texture decoder and frees the scratch lines.
void EffectsShutdown();

// Frees all scratch lines and makes count new ones for frames frameWidth pixels wide.
void RebuildScratchLines(int count, int frameWidth);
// A copy of the scratch lines, in list order.
std::vector<TOLDLine> ScratchLines();

// Where ApplyEffects shows its result (the show flag): back in the frame (the video hooks) or in a
// separate view (the effect dialog's preview).
enum class ShowIn : uint8_t { View = 0, Frame = 1 };

// True while an ApplyEffects call is in progress on any thread; the player hook skips the effects
// and the dialog's preview timer waits while it is set.
bool EffectsBusy();

// Applies the effects that are switched on to a frame, in the fixed order: old film (scratches,
// texture), mirror, flip, brightness, contrast, saturation, mosaic, blur, sharpen, emboss, noise,
// old-film colour loss. ShowIn::Frame writes the result back into frame (which must be 32-bit);
// ShowIn::View leaves frame alone and puts the result into *view (a new RGB32 picture).
// False when nothing was done: a null frame, a frame that cannot take the result, or a call made
// from inside another ApplyEffects on the same thread (through the event loop).
bool ApplyEffects(QImage& frame, ShowIn show, QImage* view = nullptr);
