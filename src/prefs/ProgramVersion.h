#pragma once

#include <QString>

// The program's version as the About window shows it and the update check compares it: a decimal
// number with one point ("major.minor" of the project's version).
QString ProgramVersion();
