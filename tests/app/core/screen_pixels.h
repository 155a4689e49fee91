#pragma once
// Read-back checks of the menu screens over their flat backdrop (no skin, no world
// drawn): what a region holds besides the backdrop, and how much of it is one colour.

#include "app/core/app.h"
#include "tests/app/screens/ui_fixture.h"

namespace korvale::uitest {

// Window pixels of the layout rectangle whose colour lies within tolerance of colour.
inline int pixelsNear(const App& app, const Shot& shot, Rectangle layout, Color colour, int tolerance)
{
    const Vector2 from = app.ui.toScreen(layout.x, layout.y);
    const Vector2 to = app.ui.toScreen(layout.x + layout.width, layout.y + layout.height);
    int count = 0;
    for (int py = static_cast<int>(from.y); py < static_cast<int>(to.y); ++py) {
        for (int px = static_cast<int>(from.x); px < static_cast<int>(to.x); ++px) {
            if (px >= 0 && py >= 0 && px < shot.image.width && py < shot.image.height &&
                colourDistance(shot.at(static_cast<float>(px), static_cast<float>(py)), colour) <= tolerance) {
                ++count;
            }
        }
    }
    return count;
}

// Window pixels of the layout rectangle that are neither the menu backdrop nor close to
// it: text, outlines and cards.
inline int inkOver(const App& app, const Shot& shot, Rectangle layout)
{
    const Color backdrop = blended(Color{15, 26, 26, 247}, uiWindowClear);
    const Vector2 from = app.ui.toScreen(layout.x, layout.y);
    const Vector2 to = app.ui.toScreen(layout.x + layout.width, layout.y + layout.height);
    int count = 0;
    for (int py = static_cast<int>(from.y); py < static_cast<int>(to.y); ++py) {
        for (int px = static_cast<int>(from.x); px < static_cast<int>(to.x); ++px) {
            if (px >= 0 && py >= 0 && px < shot.image.width && py < shot.image.height &&
                colourDistance(shot.at(static_cast<float>(px), static_cast<float>(py)), backdrop) > 30) {
                ++count;
            }
        }
    }
    return count;
}

}  // namespace korvale::uitest
