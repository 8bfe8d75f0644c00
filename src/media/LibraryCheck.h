#pragma once

// The start-up check that the media libraries are usable: each FFmpeg library must answer with the
// major version the program was built against (a different major version is a different ABI), and
// SDL's audio subsystem must initialise. The player's libraries are checked first, then the
// encoder's, then SDL, and the first failure is named.

#include <QString>

#include <vector>

struct LibraryVersion {
  const char* Name;
  unsigned BuiltMajor;
  unsigned RuntimeMajor;
};

// The FFmpeg libraries in the order of the check, with the versions built against and found.
std::vector<LibraryVersion> MediaLibraryVersions();

// The first library whose major versions differ, or empty when all agree. Pure.
QString FirstMismatch(const std::vector<LibraryVersion>& versions);

// Runs the whole check. True when everything answered; otherwise *failure names what did not
// (for the log; the window shows its own message).
bool CheckMediaLibraries(QString* failure);
