#pragma once
// An App joined to a real server over loopback, for the world-interaction commands:
// the server's World is arranged around the joined player, and frames of both sides
// run until a condition holds.

#include <cstddef>
#include <string>

#include "app/core/app.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/app/core/camera_scene.h"
#include "tests/app/core/loopback_join.h"
#include "tests/app/interaction/aim_scene.h"
#include "tests/support/build_paths.h"
#include "tests/support/records.h"
#include "world/jeep_components.h"
#include "world/world.h"

namespace korvale::test {

class OnlineInteraction : public JoinedApp {
protected:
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
};

// The same with the renderer loaded, so that the App can aim.
class LoadedOnlineInteraction : public OnlineInteraction {
protected:
    void SetUp() override
    {
        OnlineInteraction::SetUp();
        app->renderer.load(korvale::test::assetsDir());
    }
};

// The camera tests' loaded App, which can aim, joined to the loopback server. The
// server's World is the one changed; the App sees the result only in the snapshots it
// takes in.
class LoadedAppJoined : public ::testing::Test, protected LoopbackServer {
protected:
    void SetUp() override
    {
        app = &cameratest::loadedApp();
        app->notice.clear();
        app->refreshSuspended = true;
        join(*app);
    }
    void TearDown() override
    {
        app->leaveServer();
        app->notice.clear();
    }

    World& server() { return harness.server.world(); }

    // A free-standing part of the kind 2 m ahead of the server's player, y above the
    // feet, once the App has it too; the App's view is turned onto it.
    int32_t partAhead(PartKind kind, double y = aimtest::targetHeight)
    {
        World& w = server();
        const int32_t id = w.nextPartId++;
        w.parts.push_back(partOf(id, kindValue(kind), 0, player().position + Vec3{0.0, y, -2.0}));
        notePartListChanged(w);
        EXPECT_TRUE(pumpUntil([&] { return app->world.findPart(id) != nullptr; }));
        cameratest::lookAt(*app, app->world.partWorldPosition(*app->world.findPart(id)));
        return id;
    }

    // Parks the jeep with every component 3 m to the server player's right; false when
    // the App never sees it.
    bool parkJeepBeside()
    {
        World& w = server();
        w.jeepPresent = true;
        w.jeepComponentMask = maxJeepComponentMask;
        const Vec3 at = player().position + Vec3{3.0, 0.0, 0.0};
        w.jeepPosition = Vec3{at.x, w.groundHeight(at.x, at.z), at.z};
        return pumpUntil([this] { return app->world.jeepPresent; });
    }

    // Waits for a notice from the server.
    std::string awaitNotice()
    {
        app->notice.clear();
        pumpUntil([this] { return !app->notice.empty(); });
        return app->notice;
    }

    App* app = nullptr;
};

}  // namespace korvale::test
