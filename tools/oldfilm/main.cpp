// sw_oldfilm OUTPUT [--size WxH] [--seconds N] [--seed N]: writes the film texture clip that the
// old-film effect plays (the build puts it at bin/Data/oldfilm.dat).

#include "FilmClip.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage() {
  std::fprintf(stderr, "usage: sw_oldfilm OUTPUT [--size WxH] [--seconds N] [--seed N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  FilmClipOptions options;
  int seconds = 3;
  for (int i = 2; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (!std::strcmp(argv[i], "--size") && hasValue) {
      if (std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) != 2) return Usage();
    } else if (!std::strcmp(argv[i], "--seconds") && hasValue) {
      seconds = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--seed") && hasValue) {
      options.seed = std::strtoull(argv[++i], nullptr, 10);
    } else {
      return Usage();
    }
  }
  if (seconds < 1 || seconds > 60) return Usage();
  options.frames = seconds * options.fps;
  const std::string error = WriteFilmClip(argv[1], options);
  if (!error.empty()) {
    std::fprintf(stderr, "sw_oldfilm: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
