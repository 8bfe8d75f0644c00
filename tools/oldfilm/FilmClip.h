#pragma once

// Generator of the old-film texture clip: a few seconds of light, slightly warm film with grain,
// dust specks, hairs, a vignette and brightness flicker, encoded as MPEG-4 Visual in an AVI
// container. The content is made from a seeded generator, so one seed always gives one clip.

#include <cstdint>
#include <string>

struct FilmClipOptions {
  int width = 320;
  int height = 240;
  int fps = 25;
  int frames = 75;
  uint64_t seed = 1;
};

// Writes the clip to path (any file name; the container is always AVI). Returns an empty string
// on success, else what failed, with the library's reason.
std::string WriteFilmClip(const std::string& path, const FilmClipOptions& options);
