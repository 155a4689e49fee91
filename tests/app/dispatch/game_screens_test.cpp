#include "app/dispatch/game_screens.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "app/core/app.h"

namespace korvale {
namespace {

// The App draws and reads keys only through the table, so a screen left out of it would
// show the bare world and ignore Escape.
TEST(ScreenDispatch, EveryScreenHasABodyAndAllButTheMainMenuReadKeys)
{
    const ScreenTable table = gameScreens();
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(table[i].draw, nullptr);
        if (static_cast<App::Screen>(i) == App::Screen::MainMenu) {
            EXPECT_EQ(table[i].update, nullptr);
        } else {
            EXPECT_NE(table[i].update, nullptr);
        }
    }
}

// The chat overlay goes over play alone, after its body, whatever screen that body left.
TEST(ScreenDispatch, OnlyPlayHasAnOverlay)
{
    const ScreenTable table = gameScreens();
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].overlay != nullptr, static_cast<App::Screen>(i) == App::Screen::Playing);
    }
}

}  // namespace
}  // namespace korvale
