#pragma once
// An App joined to a real server over loopback, for the world-interaction commands:
// the server's World is arranged around the joined player, and frames of both sides
// run until a condition holds.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/net/server/server_harness.h"
#include "tests/support/temp_dir.h"
#include "world/world.h"

namespace korvale::test {

class OnlineInteraction : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!IsWindowReady()) {
            SetConfigFlags(FLAG_WINDOW_HIDDEN | FLAG_WINDOW_RESIZABLE);
            SetTraceLogLevel(LOG_WARNING);
            InitWindow(640, 400, "interaction test");
            SetExitKey(KEY_NULL);
        }
        std::filesystem::create_directories(data.path / "saves");
        app = std::make_unique<App>(data.path / "saves", data.path.string() + "/");
        app->refreshSuspended = true;
        std::string message;
        ASSERT_TRUE(app->client.connect("127.0.0.1", harness.server.port(), app->joinName, "", "", message))
            << message;
        app->joinEndpoint = "127.0.0.1:" + std::to_string(harness.server.port());
        app->online = true;
        app->awaitingFirstSnapshot = true;
        ASSERT_TRUE(pumpUntil([this] { return !app->awaitingFirstSnapshot; })) << app->notice;
    }

    // Frames of the server (0.01 s) and the App (dt) until done holds.
    bool pumpUntil(const std::function<bool()>& done, int frames = 400, float dt = 0.016f)
    {
        for (int i = 0; i < frames; ++i) {
            if (done()) {
                return true;
            }
            harness.step(0.01f);
            app->updateMultiplayer(dt);
        }
        return done();
    }

    net::PlayerState& player() { return harness.state().roster.at(app->client.characterId()); }
    World& serverWorld() { return harness.server.world(); }

    // The construction of shape (parts, builds, storages, radios, links) replaces the
    // server's, moved so that shape's player position falls on the joined player's;
    // returns once the App's World shows it.
    void constructOnServer(const World& shape)
    {
        const Vec3 shift = player().position - shape.playerPosition;
        World& w = serverWorld();
        w.parts = shape.parts;
        w.assemblies = shape.assemblies;
        for (Part& part : w.parts) {
            if (part.assemblyId == 0 && !part.onJeep) {
                part.position = part.position + shift;
            }
        }
        for (Assembly& build : w.assemblies) {
            build.position = build.position + shift;
        }
        w.storages = shape.storages;
        for (Storage& storage : w.storages) {
            if (storage.assemblyId == 0 && !storage.onJeep && storage.parentPartId == 0) {
                storage.minCorner = storage.minCorner + shift;
                storage.maxCorner = storage.maxCorner + shift;
            }
        }
        w.mechanicalLinks = shape.mechanicalLinks;
        w.nextPartId = shape.nextPartId;
        w.nextAssemblyId = shape.nextAssemblyId;
        w.nextStorageId = shape.nextStorageId;
        notePartListChanged(w);
        const std::size_t parts = shape.parts.size();
        ASSERT_TRUE(pumpUntil([this, parts] { return app->world.parts.size() == parts; }))
            << serverWorld().parts.size() << " on the server, " << app->world.parts.size() << " here; "
            << harness.server.takeLog() << app->notice;
        app->world.playerPosition = player().position;
    }

    TempDir data;
    net::test::ServerHarness harness;
    std::unique_ptr<App> app;
};

// The same with the renderer loaded, so that the App can aim.
class LoadedOnlineInteraction : public OnlineInteraction {
protected:
    void SetUp() override
    {
        OnlineInteraction::SetUp();
        app->renderer.load(KORVALE_ASSETS_DIR);
    }
};

}  // namespace korvale::test
