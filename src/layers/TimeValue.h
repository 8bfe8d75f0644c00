#pragma once

// Times as people write them: microseconds, seconds with a unit ("1.5s", "250ms", "40000us") or a
// timecode ("00:01:02.500", "1:02.5"). Used by the project file and the command line. Pure.

#include <QString>

#include <cstdint>
#include <optional>

// What a bare number means.
enum class TimeUnit { Microseconds, Seconds };

// The time in microseconds, rounded to the nearest; empty when the text is not a time or lies
// beyond about 31 years either way.
std::optional<int64_t> ParseTimeUs(const QString& text, TimeUnit bareUnit);
