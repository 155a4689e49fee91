#pragma once
// A journey opened in the shared test App the way the new-journey form opens one, so
// that the smoke sections have somewhere to save; and the report's check lines.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/core/app.h"

namespace korvale::selftesttest {

inline void openJourney(App& app, const std::string& name)
{
    app.newWorldName = name;
    app.newSeedText = "1977";
    app.newExperimentalCamp = true;
    app.startNewJourney();
    ASSERT_FALSE(app.journeyId.empty()) << app.notice;
}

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
