#pragma once
// A journey opened in the shared test App the way the new-journey form opens one, or on
// a save root of the test's own, so that the smoke sections have somewhere to save; and
// the report's check lines.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "save/save_store.h"
#include "tests/selftest/selftest_app.h"
#include "tests/support/temp_dir.h"

namespace korvale::selftesttest {

inline void openJourney(App& app, const std::string& name)
{
    app.newWorldName = name;
    app.newSeedText = "1977";
    app.newExperimentalCamp = true;
    app.startNewJourney();
    ASSERT_FALSE(app.journeyId.empty()) << app.notice;
}

// The test App on a save root of its own with the journey "Render validation" open, as
// in the smoke run; the program's root comes back after.
class OwnJourneyTest : public ::testing::Test {
protected:
    explicit OwnJourneyTest(int width = 320, int height = 200) : app(playingApp(width, height)) {}

    void SetUp() override
    {
        std::filesystem::create_directories(directory.path / "saves");
        app.saveRoot = directory.path / "saves";
        app.journeyId = SaveStore{app.saveRoot}.createWorld("Render validation");
        app.worldOpen = true;
        app.heldAssembly = 0;
    }
    void TearDown() override
    {
        app.saveRoot = savedRoot;
        app.journeyId.clear();
    }

    test::TempDir directory;
    App& app;
    std::filesystem::path savedRoot = app.saveRoot;
};

// The report's lines that begin with prefix, in order.
inline std::vector<std::string> linesStarting(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace korvale::selftesttest
