#pragma once
// A titled block of word-wrapped paragraphs: item cards, hover cards and HUD notes.
// Drawn by App::drawTextPanel; App::wrapText and App::textPanelHeight measure it.

#include <string>
#include <vector>

namespace korvale {

struct TextPanel {
    std::string title;               // empty = no panel: nothing is drawn
    std::vector<std::string> lines;  // paragraphs, each wrapped on its own
    bool operator==(const TextPanel&) const = default;
};

}  // namespace korvale
