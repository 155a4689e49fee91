#pragma once
// An App without a window on a World whose player holds nothing: an empty hotbar and
// pack and no storages, for each inventory test to lay out its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/core/app.h"
#include "app/dispatch/game_screens.h"
#include "tests/support/temp_dir.h"
#include "world/world.h"

namespace korvale::inventorytest {

class EmptyInventoryApp : public ::testing::Test {
public:  // the case tables arrange through these
    void SetUp() override
    {
        std::filesystem::create_directories(data.path / "saves");
        app = std::make_unique<App>(data.path / "saves", data.path.string() + "/");
        app->screenTable = gameScreens();
        World& w = app->world;
        w.hotbar = Hotbar{};
        w.pack = InventoryGrid{};
        w.storages.clear();
    }
    // The first storage's grid.
    InventoryGrid& storage() { return app->world.storages.front().contents; }

    test::TempDir data;
    std::unique_ptr<App> app;
};

}  // namespace korvale::inventorytest
