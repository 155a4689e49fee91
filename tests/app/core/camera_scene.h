#pragma once
// One App per test program whose renderer is loaded from the build's assets in a
// hidden window, for the tests that need the renderer's picks and eye points; and
// small scenes on the open, level ground of seed 1977.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

#include "app/core/app.h"
#include "app/dispatch/game_screens.h"
#include "gfx/gfx.h"
#include "sim/construction/part.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_dir.h"
#include "world/world.h"

namespace korvale::cameratest {

// Open, level ground of seed 1977 with nothing standing within 14 m.
constexpr double openX = 5.0;
constexpr double openZ = -20.0;

struct LoadedApp {
    test::TempDir data;
    std::unique_ptr<App> app;
    LoadedApp()
    {
        if (!IsWindowReady()) {
            SetConfigFlags(FLAG_WINDOW_HIDDEN | FLAG_WINDOW_RESIZABLE);
            SetTraceLogLevel(LOG_WARNING);
            InitWindow(640, 400, "camera test");
            SetExitKey(KEY_NULL);
        }
        std::filesystem::create_directories(data.path / "saves");
        app = std::make_unique<App>(data.path / "saves", data.path.string() + "/");
        app->screenTable = gameScreens();
        app->renderer.load(korvale::test::assetsDir());
    }
};

// The program's loaded App, reset to play with the view settings at their defaults.
inline App& loadedApp()
{
    static LoadedApp loaded;
    App& app = *loaded.app;
    app.screen = App::Screen::Playing;
    app.worldOpen = true;
    app.buildMode = false;
    app.connectionMode = false;
    app.heldAssembly = 0;
    app.seatedChaseDistance = 0.0f;
    app.thirdPersonDistance = 0.0f;
    app.selectedHotbarSlot = 4;
    return app;
}

// The loaded App in single-player on the World, with no notice left from earlier tests.
inline App& offlineApp(World world)
{
    App& app = loadedApp();
    app.online = false;
    app.notice.clear();
    app.world = std::move(world);
    return app;
}

// Nobody but the player on the open ground, standing, facing -z, hands empty.
inline World openGroundWorld()
{
    World world;
    world.jeepPresent = false;
    world.campEnabled = false;
    world.playerPosition = Vec3{openX, world.groundHeight(openX, openZ), openZ};
    world.playerYaw = 0.0f;
    world.playerPitch = 0.0f;
    world.hotbar = Hotbar{};
    return world;
}

// An upright plywood board facing z (width x height x thickness metres), in the
// world or in a build.
inline int32_t addBoard(World& world, const Vec3& centre, double width, double height, double thickness,
                        int32_t assemblyId = 0)
{
    Part board;
    board.id = world.nextPartId++;
    board.kind = static_cast<int32_t>(PartKind::PlywoodPanel);
    board.position = centre;
    board.size = Vec3{width, height, thickness};
    board.assemblyId = assemblyId;
    world.parts.push_back(board);
    return board.id;
}

// Turns the first-person view on foot toward the point: the eye moves with the yaw,
// so a few rounds settle it.
inline void lookAt(App& app, const Vec3& point)
{
    for (int round = 0; round < 4; ++round) {
        const Vec3 eye = app.renderer.characterEyePoint(app.world, app.options.headBob);
        const Vec3 d = point - eye;
        app.world.playerYaw = static_cast<float>(std::atan2(-d.x, -d.z));
        app.world.playerPitch = static_cast<float>(std::asin(d.y / length(d)));
    }
}

inline ::testing::AssertionResult nearVec(const Vec3& actual, const Vec3& expected, double tolerance)
{
    if (std::abs(actual.x - expected.x) <= tolerance && std::abs(actual.y - expected.y) <= tolerance &&
        std::abs(actual.z - expected.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                         << "), expected (" << expected.x << ", " << expected.y << ", "
                                         << expected.z << ") within " << tolerance;
}

}  // namespace korvale::cameratest
