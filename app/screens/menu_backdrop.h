#pragma once
// The backdrop and cards of the full-screen menus the App draws itself: the skin's dark
// nine-patch when the skin is loaded, flat rectangles without it. Layout units.

#include "gfx/types.h"

namespace korvale {

struct Ui;

// The whole layout darkened, then the skin panel inset 22 units; alpha is the screen's.
void drawMenuBackdrop(const Ui& ui, unsigned char alpha);
// A card or side panel: the skin panel tinted (145, 151, 140, alpha), else flat.
void drawMenuCard(const Ui& ui, Rectangle layout, unsigned char alpha, Color flat);

}  // namespace korvale
