#pragma once
// An App joined over loopback to a real server with a hand-moved clock, for the
// connection tools' round trips: what the server applies comes back in a snapshot, what
// it refuses as its notice.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/multiplayer/endpoint_text.h"
#include "net/server/player_state.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/app/interaction/interaction_fixture.h"
#include "tests/net/server/server_harness.h"

namespace korvale::interactiontest {

class LoopbackTools : public InteractionWindow {
protected:
    void SetUp() override
    {
        InteractionWindow::SetUp();
        app->refreshSuspended = true;
        std::string message;
        ASSERT_TRUE(app->client.connect("127.0.0.1", harness.server.port(), app->joinName, "", "", message))
            << message;
        app->online = true;
        app->awaitingFirstSnapshot = true;
        ASSERT_TRUE(pumpUntil([this] { return !app->awaitingFirstSnapshot; })) << app->notice;
    }

    // Frames of the App, each after 0.01 s of the server, until the condition holds.
    bool pumpUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 400; ++i) {
            if (done()) {
                return true;
            }
            harness.step(0.01f);
            app->updateMultiplayer(0.016f);
        }
        return done();
    }

    net::PlayerState& player() { return harness.state().roster.at(app->client.characterId()); }

    // A build of the given parts (kind, position in the build) a few metres beside the
    // player on the server, and in the App's World once a snapshot brought it.
    int32_t addServerBuild(const std::vector<std::pair<int32_t, Vec3>>& parts, std::vector<int32_t>& ids)
    {
        World& w = harness.server.world();
        Assembly build;
        build.id = w.nextAssemblyId++;
        build.position = player().position + Vec3{1.5, 0.0, -1.5};
        w.assemblies.push_back(build);
        for (const auto& [kind, at] : parts) {
            Part part;
            part.id = w.nextPartId++;
            part.kind = kind;
            part.assemblyId = build.id;
            part.position = at;
            w.parts.push_back(part);
            ids.push_back(part.id);
        }
        notePartListChanged(w);
        const int32_t last = ids.back();
        EXPECT_TRUE(pumpUntil([&] { return app->world.findPart(last) != nullptr; }));
        return build.id;
    }

    void carryAssemblyTool()
    {
        player().hotbar[0].kind = 18;
        player().hotbar[0].count = 1;
    }

    net::test::ServerHarness harness;
};

}  // namespace korvale::interactiontest
