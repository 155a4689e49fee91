/*
 * Runs a loopback server with the App as one client and an observer as the other, and checks that
 * what one does reaches both through the server. runMultiplayerSmokeCheck copies the App's state,
 * starts the server, hands everything to MultiplayerSection, then closes the connections before it
 * restores the copy. Inside the section a step usually issues an App operation and pumps until the
 * App's World and observerWorld show the result or the wait runs out. The character id and the
 * plank count recorded early on are the baselines that later steps compare against.
 */
#include "selftest/smoke/multiplayer_check.h"

// Every wait is a bounded loop of pump cycles (server, App session, observer, in that
// order), so the server's world only moves on this thread. Later steps need what earlier
// ones produced (the plank, its held slot, the placed part, the drop) and are skipped
// when it is missing; the save, reconnect and private-save steps only need the join.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "net/client/game_client.h"
#include "net/protocol/client_command.h"
#include "net/protocol/command_type.h"
#include "net/protocol/snapshot.h"
#include "net/server/game_server.h"
#include "net/protocol/server_config.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_reports.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/network_pump.h"
#include "selftest/support/scene_captures.h"
#include "sim/characters/player_input.h"
#include "sim/construction/part_geometry.h"
#include "world/item_kind.h"
#include "world/terrain.h"
#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {

namespace {

// Counted in pump cycles, not in seconds; waitFor and postureSettles both stop at it.
constexpr int32_t waitLimit = 360;
constexpr int32_t plankWorldId = 7;
constexpr float plankSearchRadius = 24.0f;

// What the section changes in the App and puts back at the end. The join also selects
// the loopback server in the Multiplayer screen's lists; left selected, the next visit
// to that screen would switch the join address to a server that is gone.
struct SavedApp {
    World world;
    bool worldOpen;
    std::string journeyId;
    App::Screen screen;
    std::string joinAddress;
    std::string joinName;
    std::string joinPassword;
    std::string selectedServerKey;
    std::string selectedRowKey;

    // Has to run before the section touches any of these fields. The World is copied whole because
    // the join fills app.world with the server's.
    explicit SavedApp(const App& app)
        : world(app.world), worldOpen(app.worldOpen), journeyId(app.journeyId), screen(app.screen),
          joinAddress(app.joinAddress), joinName(app.joinName), joinPassword(app.joinPassword),
          selectedServerKey(app.selectedServerKey), selectedRowKey(app.selectedRowKey)
    {
    }

    // Call it after the App has left the server, so that no later snapshot writes over the
    // restored World. setScreen comes last, so the screen change already sees the restored World,
    // join fields and selections.
    void restore(App& app) const
    {
        app.world = world;
        app.worldOpen = worldOpen;
        app.journeyId = journeyId;
        app.joinAddress = joinAddress;
        app.joinName = joinName;
        app.joinPassword = joinPassword;
        app.selectedServerKey = selectedServerKey;
        app.selectedRowKey = selectedRowKey;
        app.setScreen(screen);
    }
};

// The clock's tick count goes into the name so that a run does not reopen the world a previous run
// left behind.
std::filesystem::path loopbackWorldFolder(const std::filesystem::path& directory)
{
    const auto n = std::chrono::steady_clock::now().time_since_epoch().count();
    return directory / ("060-loopback-" + std::to_string(n));
}

net::ServerConfig loopbackConfig(const std::filesystem::path& directory)
{
    net::ServerConfig config;
    config.bindAddress = "127.0.0.1";
    // Port 0 lets the system pick a free port, so the real one is known only from server.port()
    // after start.
    config.port = 0;
    config.maxPlayers = 4;
    // The seed is fixed because plankSteps looks for one world item by its id, which needs the
    // same world on every run.
    config.seed = 1977;
    config.experimentalCamp = true;
    config.worldDirectory = loopbackWorldFolder(directory);
    return config;
}

bool hasPart(const World& world, int32_t id)
{
    return world.findPart(id) != nullptr;
}

// The first hotbar slot of 4, 5, 6 (last: the last of them) holding planks; -1 none.
int32_t plankSlot(const World& world, bool last)
{
    int32_t found = -1;
    for (int32_t slot = 4; slot <= 6; ++slot) {
        const ItemRecord& item = world.hotbar[static_cast<std::size_t>(slot)];
        if (item.kind == kindValue(ItemKind::WeatheredPlank) && item.count > 0) {
            found = slot;
            // With planks in slots 4 and 6, last false stops at 4, while last true goes on and
            // answers 6.
            if (!last) {
                break;
            }
        }
    }
    return found;
}

// The result points into the pack's own entries, so use it before the next pump cycle or transfer
// can change them. Null when the pack holds no planks.
const InventoryEntry* packPlanks(const World& world)
{
    for (const InventoryEntry& entry : world.pack.entries) {
        if (entry.item.kind == kindValue(ItemKind::WeatheredPlank)) {
            return &entry;
        }
    }
    return nullptr;
}

// Drives the steps over a server, an App and an observer that the caller owns and must keep alive
// for the whole run. The observer's World and remote list belong to the section and are filled by
// the pump.
class MultiplayerSection {
public:
    MultiplayerSection(App& app, FixtureReport& report, net::GameServer& server, net::GameClient& observer)
        : app(app), report(report), server(server), observer(observer),
          pump{server, app, observer, observerWorld, observerRemotes}
    {
    }

    void run(const std::filesystem::path& directory)
    {
        app.draw();
        captureScene(report, directory, "060-join-menu.png", CaptureRule{});

        app.connectToServer(false);
        std::string error;
        expect(report, observer.connect("127.0.0.1", server.port(), "Smoke observer", "", "", error),
               "Second loopback client initiates a connection");

        // Both directions have to be complete: each client has a snapshot and lists exactly one
        // remote player. Stopping at the connection alone would let postureAndView compare remote
        // lists that are still empty.
        const bool joined = waitFor([this] {
            return app.client.isConnected() && !app.awaitingFirstSnapshot && pump.snapshotTaken &&
                   server.connectedPlayerCount() == 2 && app.remoteCharacters.size() == 1 &&
                   observerRemotes.size() == 1;
        });
        if (!expect(report, joined, "App Join Server and a second client receive distinct player snapshots")) {
            return;
        }
        // postureAndView goes first because it records the character id that serverSteps compares
        // after the reconnect, and because it leaves the player standing for the aiming.
        // plankSteps may stop early without keeping serverSteps from running.
        postureAndView(directory);
        plankSteps();
        serverSteps();
    }

private:
    // A cycle moves the server and both clients, so done may look at the App, the observer or the
    // server. It is asked again between cycles and must therefore read live state, not values
    // copied before the wait.
    bool waitFor(const std::function<bool()>& done)
    {
        return cycleUntil(done, [this] { pumpCycle(pump); }, waitLimit);
    }

    // This is the App's own view of the count, which trails the server until a pump brings the
    // next snapshot.
    int32_t carried() const { return app.world.countCarried(kindValue(ItemKind::WeatheredPlank)); }

    void sendInput(int32_t posture, float yaw, float pitch)
    {
        app.client.sendInput(PlayerInput{}, posture, yaw, pitch);
    }

    void sendPostureInput()
    {
        // While a request is pending, the requested posture is sent instead of the displayed one.
        // After changePosture(1) with 0 still displayed this sends 1; sending the displayed 0
        // would ask the server to undo the crouch.
        const int32_t posture = app.postureRequest.pending ? app.postureRequest.posture
                                                           : static_cast<int32_t>(app.world.character.posture);
        sendInput(posture, app.world.playerYaw, app.world.playerPitch);
    }

    // Repeats the posture input before each pump until the App's World shows target and the
    // request is no longer pending.
    bool postureSettles(int32_t target)
    {
        bool settled = false;
        for (int32_t i = 0; i < waitLimit; ++i) {
            sendPostureInput();
            settled = static_cast<int32_t>(app.world.character.posture) == target && !app.postureRequest.pending;
            if (settled) {
                break;
            }
            pumpCycle(pump);
        }
        // The loop tests before it pumps, so a posture that arrives with the last of the 360
        // cycles is seen only by the check below. On success this input carries the confirmed
        // posture.
        sendPostureInput();
        return static_cast<int32_t>(app.world.character.posture) == target && !app.postureRequest.pending;
    }

    void postureAndView(const std::filesystem::path& directory)
    {
        characterId = app.client.characterId();
        expect(report, app.changePosture(1), "App accepts online crouch intent");
        // Imitates an older snapshot that arrives after the request: the display falls back to 0
        // while the pending request must still say 1.
        app.world.character.posture = static_cast<Posture>(0);
        expect(report, app.postureRequest.pending && app.postureRequest.posture == 1,
               "Posture intent survives an older displayed posture");
        expect(report, postureSettles(1), "Server confirms crouching despite an intervening older snapshot");
        app.changePosture(0);
        expect(report, postureSettles(0), "Online player can stand again after crouch acknowledgment");
        expect(report,
               !app.remoteCharacters.empty() && app.remoteCharacters.front().id == observer.characterId() &&
                   !observerRemotes.empty() && observerRemotes.front().id == characterId,
               "Each client receives only the other player as a remote character");

        // The distance is raised only for the counted draw and the capture, and goes back to 0
        // before the plank steps aim.
        app.thirdPersonDistance = 5.0f;
        app.draw();
        expect(report, app.renderer.localViewReport().remoteActorsDrawn == 1,
               "Actual multiplayer App draw renders the remote survivor");
        captureScene(report, directory, "060-multiplayer-joined.png", CaptureRule{});
        app.thirdPersonDistance = 0.0f;
    }

    void aimAtPlank(const WorldItem& plank)
    {
        const std::array<double, 6> box = app.renderer.worldItemBounds(app.world, plank);
        // The box holds the three minima, then the three maxima; x bounds of 2.0 and 3.0 give a
        // centre x of 2.5.
        const Vec3 centre{(box[0] + box[3]) * 0.5, (box[1] + box[4]) * 0.5, (box[2] + box[5]) * 0.5};
        // The eye point can shift as the view turns, so it is read again on each pass and the
        // angles settle over six passes.
        for (int pass = 0; pass < 6; ++pass) {
            const Vec3 eye = app.renderer.characterEyePoint(app.world, 0.0f);
            const Vec3 d = centre - eye;
            // Yaw 0 looks along -z: an offset of (0, 0, -2) gives 0 and (-2, 0, 0) gives a quarter
            // turn, +pi/2. Pitch is negative for a target below the eye.
            app.world.playerYaw = static_cast<float>(std::atan2(-d.x, -d.z));
            app.world.playerPitch = static_cast<float>(std::atan2(d.y, std::hypot(d.x, d.z)));
        }
        // The server needs the same view before the interaction arrives; posture 0 matches the
        // standing player postureAndView left.
        sendInput(0, app.world.playerYaw, app.world.playerPitch);
    }

    void plankSteps()
    {
        // Held by value, because the listing it comes from is gone after the loop and the item
        // itself leaves the world on pickup.
        std::optional<WorldItem> plank;
        for (const WorldItem& item : app.world.worldItemsNear(plankSearchRadius, app.world.playerPosition)) {
            if (item.id == plankWorldId && item.kind == kindValue(ItemKind::WeatheredPlank)) {
                plank = item;
                break;
            }
        }
        if (!expect(report, plank.has_value(), "Isolated experimental world supplies the stable test plank")) {
            return;
        }
        // The false argument makes the App's player walk; dropSteps passes true for the observer.
        expect(report, pumpNetwork(pump, false, Vec3{plank->x, plank->y, plank->z}),
               "App movement intent reaches a scavenged plank through server simulation");

        aimAtPlank(*plank);
        // Taken before the pickup, as the base for all later counts. Starting from 0, the pickup
        // makes it 1, placing 0, reclaiming 1 and dropping 0 again.
        c0 = carried();
        app.interact();
        expect(report, waitFor([this] { return carried() == c0 + 1 && observerWorld.isResourceRemoved(plankWorldId); }),
               "App interaction picks up one plank and removes it for the other client");

        const int32_t w = plankSlot(app.world, false);
        if (!expect(report, w >= 0, "Server puts collected construction stock in a held slot")) {
            return;
        }
        heldSlotSteps(w);
    }

    void heldSlotSteps(int32_t w)
    {
        // Looks the slot up on each call, so the waits below see what the latest snapshot put
        // there.
        const auto slotItem = [this, w]() -> const ItemRecord& {
            return app.world.hotbar[static_cast<std::size_t>(w)];
        };
        // Cleared so that the quick transfer goes to the backpack and not to an open storage.
        app.openStorageId = 0;
        app.selectHotbarSlot(w);
        expect(report, app.quickTransferStack(InventoryGridKind::Held, w),
               "App quick-transfer submits hotbar stock to the backpack");
        // Both halves are needed: an empty slot alone could mean lost stock, and planks in the
        // pack alone could mean a copy.
        const bool packed = expect(report, waitFor([&] { return slotItem().count == 0 && packPlanks(app.world); }),
                                   "Authoritative backpack receives the transferred stock without a duplicate");
        if (packed) {
            // packPlanks cannot be null here, since the wait just saw an entry and nothing has
            // been pumped since. After a failed transfer this block is skipped.
            app.selectInventoryStack(InventoryGridKind::Pack, packPlanks(app.world)->id, false, false);
            expect(report, app.moveSelectionToHeldSlot(w), "App inventory placement submits stock back to a held slot");
            expect(report, waitFor([&] {
                       return slotItem().kind == kindValue(ItemKind::WeatheredPlank) && slotItem().count == 1;
                   }),
                   "Server completes backpack-to-hotbar transfer");
        }
        if (placementSteps()) {
            dropSteps();
        }
    }

    // Steps 19 to 21; true when the placed part reached both clients.
    bool placementSteps()
    {
        const std::size_t n = app.world.parts.size();
        // The id the server is expected to give the new part, by which both Worlds are searched.
        // It holds only while no other part is created before the placement arrives.
        const int32_t id = app.world.nextPartId;
        const Vec3 feet = app.world.playerPosition;
        PlacementState placement;
        placement.active = true;
        placement.valid = true;
        placement.previewPart.id = id;
        placement.previewPart.kind = 0;
        // partSize works from the part as filled in so far, so the kind has to be set before it.
        placement.previewPart.size = partSize(placement.previewPart);
        // The ground is sampled under the part, not under the player: with feet at x 10 both the
        // part and the height sample are at x 12.
        placement.previewPart.position =
            Vec3{feet.x + 2.0,
                 static_cast<double>(terrainHeight(app.world.seed, app.world.generation, feet.x + 2.0, feet.z)) + 0.0625,
                 feet.z};
        placement.previewPart.onJeep = false;
        placement.targetPart = 0;
        app.placement = placement;
        app.confirmPlacement();
        // Checked before any pump, while no snapshot can have arrived, so a part added here could
        // only come from the client itself.
        expect(report, app.world.parts.size() == n,
               "Online placement waits for server authority instead of mutating the client world");
        const bool placed = waitFor([&] { return hasPart(app.world, id) && hasPart(observerWorld, id); });
        // The count is read once, after the wait: by the time both clients list the part, the App
        // must already carry one plank fewer.
        if (!expect(report, placed && carried() == c0,
                    "Placed plank appears on both clients and consumes one carried item")) {
            return false;
        }
        app.recoverConstructionPiece(id);
        expect(report,
               waitFor([&] { return !hasPart(app.world, id) && carried() == c0 + 1 && !hasPart(observerWorld, id); }),
               "App reclaim returns the plank and removes the shared part for both clients");
        return true;
    }

    void dropSteps()
    {
        // Looked up again because the reclaimed plank need not return to the slot it was in
        // before.
        app.selectHotbarSlot(plankSlot(app.world, true));
        // Clears the placement that placementSteps filled in by hand and puts the App in play, so
        // that the drop does not run in build mode.
        app.buildMode = false;
        app.placement = PlacementState{};
        app.screen = App::Screen::Playing;
        app.dropSelectedItem(false);
        if (!expect(report, waitFor([this] { return !app.world.looseItems.empty() && carried() == c0; }),
                    "App drop creates an authoritative loose item and removes carried stock")) {
            return;
        }
        // Copied because the entry leaves the list once the observer collects it, while its id is
        // still needed for the last check. The newest entry, at the back, is taken as the drop.
        const LooseItem dropped = app.world.looseItems.back();
        expect(report, pumpNetwork(pump, true, dropped.position), "Other client can walk to the dropped item");
        ClientCommand collect;
        collect.type = commandNumber(CommandType::CollectWorldItem);
        // The command's worldId also names ordinary world items, so the loose item's id goes
        // through droppedItemIdentity instead of being sent as it is.
        collect.worldId = droppedItemIdentity(dropped.id);
        observer.sendCommand(collect);
        // The observer now carries the one plank and the App's World no longer lists it.
        expect(report, pumpFrames(pump, observerWorld, app.world, dropped.id),
               "Second player receives the shared drop once, with removal replicated to the first player");
    }

    void serverSteps()
    {
        std::string error;
        const bool saved = server.saveNow(error);
        expect(report, saved, "Dedicated world and player state save: " + error);

        app.leaveServer();
        // Waits until the server counts only the observer, so that the rejoin does not overlap the
        // session just left.
        waitFor([this] { return server.connectedPlayerCount() == 1; });
        app.connectToServer(false);
        const bool rejoined = waitFor([this] {
            return app.client.isConnected() && !app.awaitingFirstSnapshot && app.client.characterId() == characterId;
        });
        expect(report, rejoined, "App reconnect restores the same server identity through its profile file");
        // Here the refusal is the pass: saveJourney has to answer false while the App is online.
        expect(report, !app.saveJourney(false),
               "An online client cannot write a private snapshot of the shared server world");
    }

    App& app;
    FixtureReport& report;
    net::GameServer& server;
    net::GameClient& observer;
    World observerWorld;
    std::vector<net::RemotePlayer> observerRemotes;
    LoopbackPump pump;
    int32_t characterId = 0;
    int32_t c0 = 0;
};

}  // namespace

bool runMultiplayerSmokeCheck(App& app, std::ostream& stream)
{
    FixtureReport report{stream};
    // Must precede the resets below, or the cleared journey and join fields would be what gets
    // restored.
    const SavedApp saved(app);
    const std::filesystem::path directory = saveRootParent(app);

    net::GameServer server = net::GameServer::create(loopbackConfig(directory));
    net::GameClient observer([] { return GetTime(); });
    std::string error;
    // Nothing in the App has been changed yet, so this return needs no restore; it also writes no
    // summary.
    if (!server.start(error)) {
        expect(report, false, "Loopback server starts: " + error);
        return false;
    }

    app.worldOpen = false;
    app.journeyId.clear();
    // Lets go of any assembly held in the local World, so that the hold does not carry over into
    // the server's.
    app.heldAssembly = 0;
    app.heldRestoreWorld.reset();
    app.hold = App::AssemblyHold{};
    app.joinAddress = "127.0.0.1:" + std::to_string(server.port());
    app.joinName = "Smoke builder";
    app.joinPassword.clear();
    // Set before run, whose first draw and capture show this screen.
    app.screen = App::Screen::Multiplayer;

    // The section is a temporary, so its pump and its references are gone before the server and
    // the observer are closed.
    MultiplayerSection(app, report, server, observer).run(directory);

    // Both clients leave before the server stops, and the App's state comes back only when nothing
    // is connected any more.
    app.leaveServer();
    observer.disconnect();
    server.stop();
    saved.restore(app);
    writeSummary(report, SummaryForm::Semicolon, "0.6.0 App multiplayer");
    return report.failures == 0;
}

}  // namespace korvale
