#pragma once
// An App on a temporary data directory, in play on the World the test gives it, for
// the world-interaction tests.

#include <filesystem>
#include <memory>

#include "app/core/app.h"
#include "app/dispatch/game_screens.h"
#include "tests/support/temp_dir.h"
#include "world/world.h"

namespace korvale::test {

struct InteractionApp {
    TempDir data;
    std::unique_ptr<App> app;

    explicit InteractionApp(World world)
    {
        const std::filesystem::path saveRoot = data.path / "saves";
        std::filesystem::create_directories(saveRoot);
        app = std::make_unique<App>(saveRoot, data.path.string() + "/");
        app->screenTable = gameScreens();
        app->world = std::move(world);
        app->worldOpen = true;
        app->screen = App::Screen::Playing;
    }
};

}  // namespace korvale::test
