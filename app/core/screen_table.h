#pragma once
// What the App runs for the screen on show: its body, drawn each frame over the world,
// an overlay drawn after the body while the screen is still shown (a body may change
// the screen), and its keys, read each update. The App knows no screen's code: the program's entry
// hands it the table (app/dispatch), the way it hands the self-tests their fixtures.

#include <array>
#include <cstddef>

namespace korvale {

class App;

struct ScreenHandlers {
    void (*draw)(App& app) = nullptr;              // null: the screen draws nothing over the world
    void (*update)(App& app, float dt) = nullptr;  // dt in seconds; null: the screen reads no keys
    void (*overlay)(App& app) = nullptr;           // null: nothing over the body
};

// One entry per App::Screen value, indexed by it.
constexpr std::size_t screenCount = 28;
using ScreenTable = std::array<ScreenHandlers, screenCount>;

// The handlers of the screen with this value; none for a value past the last screen.
inline ScreenHandlers screenHandlers(const ScreenTable& table, std::size_t screen)
{
    return screen < table.size() ? table[screen] : ScreenHandlers{};
}

}  // namespace korvale
