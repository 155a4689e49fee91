#pragma once
// An App joined over loopback to a real server with a hand-moved clock, for the
// connection tools' round trips: what the server applies comes back in a snapshot, what
// it refuses as its notice.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/core/endpoint_text.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/app/core/loopback_join.h"
#include "tests/app/interaction/interaction_fixture.h"

namespace korvale::interactiontest {

class LoopbackTools : public InteractionWindow, protected test::LoopbackServer {
protected:
    void SetUp() override
    {
        InteractionWindow::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        app->refreshSuspended = true;
        join(*app);
    }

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
};

}  // namespace korvale::interactiontest
