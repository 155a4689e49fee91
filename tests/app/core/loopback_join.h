#pragma once
// Apps joined to a real server on loopback with a hand-moved clock. The server runs on
// the test's thread, so waiting for an answer means stepping both sides in turn.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "app/dispatch/game_screens.h"
#include "gfx/gfx.h"
#include "net/server/player_state.h"
#include "tests/net/server/server_harness.h"
#include "tests/support/temp_dir.h"

namespace korvale::test {

// The server and the Apps joined to it, for fixtures to derive from beside their own
// test base; the harness outlives the fixture's own members, so Apps leave first.
class LoopbackServer {
protected:
    // Connects the App as the Multiplayer screen's join does, without waiting for the
    // first snapshot; a fatal failure when the client refuses to connect. An App that
    // joins again is still updated once a frame.
    void connect(App& app)
    {
        std::string message;
        ASSERT_TRUE(app.client.connect("127.0.0.1", harness.server.port(), app.joinName, "", "", message))
            << message;
        app.joinEndpoint = "127.0.0.1:" + std::to_string(harness.server.port());
        app.online = true;
        app.awaitingFirstSnapshot = true;
        if (std::find(joined.begin(), joined.end(), &app) == joined.end()) {
            joined.push_back(&app);
        }
    }

    // Connects the App and waits for its first snapshot.
    void join(App& app)
    {
        connect(app);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(pumpUntil([&app] { return !app.awaitingFirstSnapshot; })) << app.notice;
    }

    // Frames of the server (0.01 s each), each followed by one of every joined App (dt),
    // until done holds; false when it still does not after that many frames.
    bool pumpUntil(const std::function<bool()>& done, int frames = 400, float dt = 0.016f)
    {
        for (int i = 0; i < frames; ++i) {
            if (done()) {
                return true;
            }
            harness.step(0.01f);
            for (App* each : joined) {
                if (eachFrame) {
                    eachFrame(*each);
                }
                each->updateMultiplayer(dt);
            }
        }
        return done();
    }

    // The server's state of the player the App joined as.
    net::PlayerState& playerOf(const App& app) { return harness.state().roster.at(app.client.characterId()); }
    // The server's state of the first App joined.
    net::PlayerState& player() { return playerOf(*joined.front()); }

    net::test::ServerHarness harness;
    std::vector<App*> joined;  // updated in this order each frame
    // What each App does in a frame before it takes in the server's messages; empty = nothing.
    std::function<void(App&)> eachFrame;
};

// An App of its own on a temporary data directory under the hidden test window, joined
// to the loopback server.
class JoinedApp : public ::testing::Test, protected LoopbackServer {
protected:
    void SetUp() override
    {
        if (!IsWindowReady()) {
            SetConfigFlags(FLAG_WINDOW_HIDDEN | FLAG_WINDOW_RESIZABLE);
            SetTraceLogLevel(LOG_WARNING);
            InitWindow(640, 400, "joined app test");
            SetExitKey(KEY_NULL);
        }
        std::filesystem::create_directories(data.path / "saves");
        app = std::make_unique<App>(data.path / "saves", data.path.string() + "/");
        app->screenTable = gameScreens();
        app->refreshSuspended = true;
        join(*app);
    }

    TempDir data;
    std::unique_ptr<App> app;
};

}  // namespace korvale::test
