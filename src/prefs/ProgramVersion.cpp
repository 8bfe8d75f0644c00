#include "prefs/ProgramVersion.h"

// Returns the SW_PROGRAM_VERSION macro as a compile-time string literal.
QString ProgramVersion() {
  return QStringLiteral(SW_PROGRAM_VERSION);
}
