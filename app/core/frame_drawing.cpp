#include <algorithm>

#include "app/core/app.h"
#include "gfx/input.h"
#include "gfx/window.h"

namespace korvale {

// The frame's set-up and presentation; the world view, the HUD and the screens draw
// between the two as they arrive.
void App::draw()
{
    const float width = static_cast<float>(GetScreenWidth());
    const float height = static_cast<float>(GetScreenHeight());
    ui.scale = std::min(width / 1440.0f, height / 900.0f);
    ui.offset = Vector2{(width - 1440.0f * ui.scale) * 0.5f, (height - 900.0f * ui.scale) * 0.5f};
    SetMouseCursor(MOUSE_CURSOR_DEFAULT);
    BeginDrawing();
    ClearBackground(Color{179, 181, 161, 255});
    EndDrawing();
}

}  // namespace korvale
