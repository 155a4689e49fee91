/*
 * Measures start-up stages on a clock that never runs backwards and writes nanosecond differences,
 * divided by a million, as milliseconds.
 */
#include "app/core/startup_profile.h"

#include <chrono>
#include <locale>

namespace korvale {

int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

StartupProfile::StartupProfile() : start(steadyNanoseconds()), lastMark(start)
{
    // The classic locale keeps a point as the decimal separator and groups no digits, whatever the
    // global locale is.
    stream.imbue(std::locale::classic());
}

void StartupProfile::mark(const char* stage)
{
    if (!stream.is_open()) {
        return;
    }
    const int64_t now = steadyNanoseconds();
    stream << stage << " stage_ms=" << static_cast<double>(now - lastMark) / 1000000.0
           << " total_ms=" << static_cast<double>(now - start) / 1000000.0 << '\n';
    stream.flush();
    lastMark = now;
}

}  // namespace korvale
