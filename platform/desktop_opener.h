#pragma once

#include <sys/types.h>

#include <filesystem>

namespace korvale {

// Hands a path or URL to the desktop's "xdg-open" (found on PATH) and returns at once.
// True when the opener was started; false, and no child, when it could not be, or
// when the text is empty or starts with '-' (the opener would read it as an option).
// The opener is reaped by a thread of its own, or, when no thread can be started, by
// a later call without waiting.
bool openWithDesktop(const std::filesystem::path& target);

namespace detail {

// Starts the reaper of one opener child; throws std::system_error when no thread can
// be started. Replaceable so that tests can make it fail; null puts the default back.
// Returns the previous one.
using ReaperStarter = void (*)(pid_t child);
ReaperStarter replaceReaperStarter(ReaperStarter starter);

}  // namespace detail

}  // namespace korvale
