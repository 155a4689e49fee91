/*
 * A non-zero skin id selects the nine-patch for both functions. With the skin, alpha fades only
 * the panel while the darkening behind it stays at 215; without it, the backdrop's alpha applies
 * to the one flat fill.
 */
#include "app/screens/menu_backdrop.h"

#include "app/multiplayer/multiplayer_screen.h"
#include "app/state/ui.h"
#include "gfx/draw2d.h"

namespace korvale {

void drawMenuBackdrop(const Ui& ui, unsigned char alpha)
{
    const Rectangle whole{0.0f, 0.0f, uiLayoutWidth, uiLayoutHeight};
    if (ui.skin.id != 0) {
        DrawRectangleRec(ui.toScreen(whole), Color{9, 14, 14, 215});
        // 1396 by 856 is a 1440 by 900 layout less 22 units on each side.
        drawAtlasPanel(ui, Rectangle{22.0f, 22.0f, 1396.0f, 856.0f}, Color{145, 151, 140, alpha});
    } else {
        DrawRectangleRec(ui.toScreen(whole), Color{15, 26, 26, alpha});
    }
}

void drawMenuCard(const Ui& ui, Rectangle layout, unsigned char alpha, Color flat)
{
    if (ui.skin.id != 0) {
        drawAtlasPanel(ui, layout, Color{145, 151, 140, alpha});
    } else {
        DrawRectangleRec(ui.toScreen(layout), flat);
    }
}

}  // namespace korvale
