// sw_chime OUTPUT: writes the completion sound (the build puts it at bin/Complete.wav).

#include "Chime.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sw_chime OUTPUT\n");
    return 2;
  }
  const std::string error = Chime::WriteChime(argv[1]);
  if (!error.empty()) {
    std::fprintf(stderr, "sw_chime: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
