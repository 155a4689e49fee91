#pragma once
// A titled block of word-wrapped paragraphs: item cards, hover cards and HUD notes.
// Drawn by App::drawTextPanel; App::wrapText and App::textPanelHeight measure it.

#include <string>

#include "app/state/text_panel.h"
#include "gfx/types.h"

namespace korvale {

// The size a panel title is drawn at: the largest of 20 down to 14 whose width in font
// (layout units, unscaled) fits innerWidth, else 13, which may overflow.
float textPanelTitleSize(const Font& font, const std::string& title, float innerWidth);

}  // namespace korvale
