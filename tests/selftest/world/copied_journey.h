#pragma once
// The copied old journey the ground, pickup and timing checks run on, laid into an
// App's save root as a user copies it there.

#include <filesystem>

#include "tests/support/build_paths.h"

namespace korvale::selftesttest {

inline std::filesystem::path copiedJourneySource()
{
    return std::filesystem::path(korvale::test::sourceDir()) / "tests/selftest/world/journey-0414";
}

// Replaces everything in saveRoot with the copied journey.
inline void layCopiedJourney(const std::filesystem::path& saveRoot)
{
    std::filesystem::remove_all(saveRoot);
    std::filesystem::create_directories(saveRoot);
    std::filesystem::copy(copiedJourneySource(), saveRoot, std::filesystem::copy_options::recursive);
}

// An empty save root.
inline void clearSaveRoot(const std::filesystem::path& saveRoot)
{
    std::filesystem::remove_all(saveRoot);
    std::filesystem::create_directories(saveRoot);
}

}  // namespace korvale::selftesttest
