#pragma once
// The texts of the management view's character inspection panel.

#include <cstdint>
#include <string>
#include <vector>

#include "hosting/dashboard.h"

namespace korvale {

// The list lines of tab 0 (hotbar items, then the pack in grid order) or tab 1 (the six
// clothing slots).
std::vector<std::string> characterInspectionLines(const DashboardPlayer& player, int32_t tab);

// The largest first visible line of a list of count lines, four shown at once.
int32_t lastInspectionScroll(std::size_t count);

struct CharacterInspectionTexts {
    std::string identity;  // "#12  Online"
    std::string vitals;
    std::string body;
    std::string position;
};
CharacterInspectionTexts characterInspectionTexts(const DashboardPlayer& player);

}  // namespace korvale
