/*
 * Keeps an online App in step with its server and sends the player's commands to it. The free
 * functions hold the rules for sounds, queue order, clock and blend, and work only on their
 * arguments; App's methods apply them to the session. updateMultiplayer is the centre: it feeds
 * snapshotQueue, moves displayTime and hands the blended result to world. It ends a lost session
 * through leaveServer, which resets the state the next join starts from. rememberJoinedServer
 * writes the identity token to the profiles file, both during the session and on the way out.
 */
#include "app/core/network_session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "app/core/app.h"
#include "app/core/snapshot_interpolation.h"
#include "hosting/connection_profiles_file.h"
#include "net/protocol/client_command.h"
#include "sim/characters/player_input.h"
#include "world/world.h"
#include "world/item_kind.h"

// The session step runs once a frame on the main thread: the client's own update, the
// server's notices, then the intake of every waiting snapshot (each one replaces the
// App's World, with the player's own look and any held build kept), the requests that
// wait for the server, the display clock and the presented World blended from the two
// queued snapshots around the display time, and last the other players and combat
// events. A snapshot older than the newest queued one is dropped; the client already
// refuses ones older than its last, so this only guards the queue's order.

namespace korvale {

namespace {

const char* const newCharacterLost =
    "This new character's identity could not be saved; you cannot return to it after leaving this server.";

// Only differences between two readings mean anything. The steady clock is not moved by changes to
// the system time, so durations and retry times hold.
double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double millisecondsSince(double start)
{
    return (steadySeconds() - start) * 1000.0;
}

bool isWoodKind(int32_t kind)
{
    switch (kind) {
    case kindValue(ItemKind::WeatheredPlank):
    case kindValue(ItemKind::DryWood):
    case kindValue(ItemKind::WoodenMbk):
    case kindValue(ItemKind::PlywoodPanel):
    case kindValue(ItemKind::DeadwoodLog):
    case kindValue(ItemKind::WorkbenchHardware):
        return true;
    default:
        return false;
    }
}

}  // namespace

// Chooses the sound from the command's type alone, except where the item in the hand decides
// between wood and metal. A type without a case gets a default CommandCue.
CommandCue commandCue(const World& world, const ClientCommand& command)
{
    switch (command.type) {
    case 0:
    case 1:
    case 4:
    case 8:
    case 23:
    case 39:
    case 42:
    case 43:
    case 45:
    case 49:
        return {true, SoundEffect::Pickup, 0.7f};
    case 2:
    case 3:
    case 22:
    case 24:
    case 26: {
        // For these types a2 is read as a hotbar slot. A slot outside the hotbar is not looked up
        // and sounds like metal.
        const int32_t slot = command.a2;
        const bool wood = slot >= 0 && static_cast<std::size_t>(slot) < world.hotbar.size()
                          && isWoodKind(world.hotbar[static_cast<std::size_t>(slot)].kind);
        return {true, wood ? SoundEffect::Wood : SoundEffect::Metal, 0.75f};
    }
    case 13:
    case 14:
    case 21:
    case 35:
    case 36:
        return {true, SoundEffect::Wood, 1.0f};
    case 15:
    case 16:
    case 30:
    case 31:
    case 32:
        return {true, SoundEffect::Metal, 0.75f};
    case 18:
    case 19:
    case 25:
    case 37:
    case 46:
        return {true, SoundEffect::Click, 1.0f};
    default:
        return {};
    }
}

// Tells whether a snapshot must not be blended with what came before it. Entering, leaving or
// changing a seat moves the player in one step, and a blend across it would slide the view between
// the two places.
bool isSnapshotBreak(const World& snapshot, const World& presented, bool awaitingFirstSnapshot)
{
    return awaitingFirstSnapshot || snapshot.seatAssemblyId != presented.seatAssemblyId
           || snapshot.seatPartId != presented.seatPartId || snapshot.seatSlot != presented.seatSlot
           || snapshot.inDriverSeat != presented.inDriverSeat || snapshot.inPassengerSeat != presented.inPassengerSeat;
}

bool queueSnapshot(std::deque<net::Snapshot>& queue, const net::Snapshot& snapshot, bool isBreak)
{
    // Clearing first means a break is accepted whatever its server time, since no older entry is
    // left to compare with.
    if (isBreak) {
        queue.clear();
    }
    if (!queue.empty()) {
        const double newest = queue.back().timing.serverTime;
        if (newest > snapshot.timing.serverTime) {
            return false;
        }
        // A second snapshot for the same server moment replaces the first, so neighbours in the
        // queue always differ in time and have a span to blend over.
        if (newest == snapshot.timing.serverTime) {
            queue.pop_back();
        }
    }
    queue.push_back(snapshot);
    while (queue.size() > net::maxQueuedSnapshots) {
        queue.pop_front();
    }
    return true;
}

// The caller has already added dt to displayTime; this only corrects the drift towards a point
// displayLag behind the estimated server time. A clock that is not valid, or is too far off, jumps
// there at once.
void advanceDisplayClock(double& displayTime, bool& valid, double newestServerTime, double sinceLastSnapshot,
                         float dt)
{
    const double target = newestServerTime + sinceLastSnapshot - displayLag;
    if (!valid || std::fabs(displayTime - target) > displayJumpLimit) {
        displayTime = target;
        valid = true;
    } else {
        // A tenth of the error is corrected per call, by at most a tenth of the frame. At dt 0.02
        // the limit is 0.002: an error of 0.01 moves the clock by 0.001, while an error of 0.05
        // would give 0.005 and is held to 0.002. Presented time thus runs at most 10 percent fast
        // or slow.
        const double limit = 0.1 * static_cast<double>(dt);
        displayTime += std::clamp((target - displayTime) * 0.1, -limit, limit);
    }
    // When snapshots stop arriving, the clock halts this far past the newest one instead of
    // running on.
    displayTime = std::min(displayTime, newestServerTime + displayLeadLimit);
}

// With snapshots at 10.0 and 10.1, a display time of 10.05 gives 0.5 and 10.15 gives 1.5. Only the
// lower end is limited; a value above 1 reaches past the newer snapshot. Without a usable span the
// result is 1, the newer snapshot as it is.
float interpolationBlend(double displayTime, double olderServerTime, double newerServerTime)
{
    const double span = newerServerTime - olderServerTime;
    if (span > 1e-5) {
        return static_cast<float>(std::max(0.0, (displayTime - olderServerTime) / span));
    }
    return 1.0f;
}

// True means the command was handed on, not that the server agreed to it. A commandRecorder takes
// the place of the whole path, so neither the connection nor the sound is touched.
bool App::sendCommand(const ClientCommand& command)
{
    if (commandRecorder) {
        return commandRecorder(command);
    }
    if (!client.isConnected()) {
        showNotice("Waiting for the server connection.");
        return false;
    }
    if (!client.sendCommand(command)) {
        showNotice("Command could not be sent.");
        return false;
    }
    // Looked up in the World as it is now, before a later snapshot can change the hotbar slot the
    // sound depends on.
    const CommandCue cue = commandCue(world, command);
    if (cue.plays) {
        audio.playEffect(cue.effect, cue.volume);
    }
    return true;
}

// The server is told only when a source had been picked in an online session. The local tool is
// cleared whether or not the message went out.
void App::cancelFuelHoseTool()
{
    if (fuelHoseTool.sourcePart >= 0 && online) {
        ClientCommand release;
        release.type = 62;
        release.a0 = -1;
        sendCommand(release);  // a refusal only shows its notice
    }
    fuelHoseTool.sourcePart = -1;
    fuelHoseTool.armed = false;
    fuelHoseTool.route.clear();
}

void App::updateMultiplayer(float dt)
{
    if (!online) {
        return;
    }
    const double stepStart = steadySeconds();
    timeSinceSnapshot += dt;
    // Time passes here and is only corrected further down; a clock that is not valid waits for
    // advanceDisplayClock to set it.
    if (displayTimeValid) {
        displayTime += dt;
    }
    // Outside the Playing screen an empty input is sent with the current look. The posture still
    // being asked for goes along, so that opening a menu does not withdraw the request.
    if (screen != Screen::Playing) {
        const int32_t posture =
            postureRequest.pending ? postureRequest.posture : static_cast<int32_t>(world.character.posture);
        client.sendInput(PlayerInput{}, posture, world.playerYaw, world.playerPitch);
    }
    if (postureRequest.pending) {
        postureRequest.age += dt;
        if (postureRequest.age > postureRequestTimeout) {
            postureRequest = PostureRequest{};
            showNotice("Posture change was not confirmed; check clearance or connection.");
        }
    }
    client.update(dt);
    const net::NetworkStats& stats = client.networkStats();
    if (stats.worldsDecodedThisUpdate > 0) {
        const float mean = stats.worldDecodeMs / static_cast<float>(stats.worldsDecodedThisUpdate);
        // Lets through zero or a normal positive number, so that NaN, infinity and denormal values
        // stay out of the ring.
        if (mean == 0.0f || (std::isnormal(mean) && mean > 0.0f)) {
            performance.decodeRing.push(mean);
        }
    }
    // Placed after client.update, which may have brought the identity token; once the token is
    // recorded the call returns at once.
    rememberJoinedServer();

    std::string lastMessage;
    // An empty text marks the end of the waiting messages. The last one is kept because it may
    // explain a disconnect found below.
    for (std::string text = client.popMessage(); !text.empty(); text = client.popMessage()) {
        lastMessage = text;
        ++serverNoticeCount;
        showNotice(text);
        // The confirmation is recognised by its exact wording: part 17 needs "Build reserved: 17".
        // This text and the expiry text below must match what the server sends.
        if (buildReservation.partId != 0 && text == "Build reserved: " + std::to_string(buildReservation.partId)) {
            buildReservation.confirmed = true;
        }
        if (text == "Build reservation expired; original placement restored.") {
            buildReservation = BuildReservation{};
            hold = AssemblyHold{};
            heldAssembly = 0;
            placement = PlacementState{};
        }
    }

    if (!client.isConnected() && !client.isConnecting()) {
        // Both values are copied first because leaveServer resets them: awaitingFirstSnapshot
        // becomes true and joinedHostedId is cleared. The notice comes after it for the same
        // reason, as leaveServer wipes the notice.
        const bool neverJoined = awaitingFirstSnapshot;
        const std::string hosted = joinedHostedId;
        leaveServer();
        if (neverJoined) {
            setScreen(Screen::Multiplayer);
        }
        showNotice(lastMessage.empty() ? "Disconnected from server." : lastMessage);
        // A hosted server of this machine that stopped is named as the cause.
        lostHostedId = hosted;
        lostHostedWatch = hostedLossWatchSeconds;
        watchHostedServers(0.0f);
        return;
    }

    net::Snapshot incoming;
    while (client.takeSnapshot(incoming.world, incoming.remotePlayers, &incoming.timing)) {
        const double applyStart = steadySeconds();
        World& s = incoming.world;
        const bool firstSnapshot = awaitingFirstSnapshot;
        // The comparison is with the App's current World, which in a later pass of this loop is
        // the snapshot just taken in.
        const bool isBreak = isSnapshotBreak(s, world, firstSnapshot);
        // The queue stores its own copy here, before the look and the held build are overwritten
        // and the World is moved away. Queued snapshots therefore keep the server's values.
        if (!queueSnapshot(snapshotQueue, incoming, isBreak)) {
            // A late snapshot would put the queue out of order: dropped whole.
            client.logSnapshotRejection("sequence_or_time", incoming.timing.sequence,
                                        "older than the newest queued snapshot");
            continue;
        }
        // Being seated also ends the request, since a seat settles the posture.
        if (postureRequest.pending
            && (static_cast<int32_t>(s.character.posture) == postureRequest.posture || s.isPlayerSeated())) {
            postureRequest = PostureRequest{};
        }
        // The next advanceDisplayClock then jumps to the new moment instead of creeping towards
        // it.
        if (isBreak) {
            displayTimeValid = false;
        }
        timeSinceSnapshot = 0.0;
        awaitingFirstSnapshot = false;
        worldOpen = true;
        // The World belongs to the server, so no local save slot may stay attached to it.
        journeyId.clear();
        receivedRemotes = incoming.remotePlayers;
        // Copied before the local changes below; combat effects and combat state are later read
        // from this unblended server version.
        newestWorld = s;
        // After a break the snapshot's own look stands, because the old angles belong to another
        // seat or to no World yet.
        if (!isBreak) {
            // The player's own look is never taken from the server.
            s.playerYaw = world.playerYaw;
            s.playerPitch = world.playerPitch;
            // The platform angle carries over only while the player stands on the same platform;
            // on another one the old angle would have no meaning.
            if (!s.isPlayerSeated() && s.platformOwner == world.platformOwner) {
                s.platformYaw = world.platformYaw;
            }
        }
        // The whole local Assembly replaces the server's, and only if both Worlds have it. One
        // that the server has removed is not brought back.
        if (heldAssembly != 0) {
            const Assembly* mine = world.assemblyById(heldAssembly);
            Assembly* theirs = s.findAssembly(heldAssembly);
            if (mine != nullptr && theirs != nullptr) {
                *theirs = *mine;  // the pose the player is moving the build to
            }
        }
        world = std::move(s);
        if (firstSnapshot) {
            buildMode = false;
            placement = PlacementState{};
            lastPlacementTarget = PlacementTarget{};
            connectionMode = false;
            cancelInventorySelection();
            storeScreen(Screen::Playing);
            updateCursorMode(false);
            // The warning about an identity that was not saved outlasts the greeting.
            showNotice(profilesFailureShown && joinIdentity.empty() ? newCharacterLost
                                                                    : "Connected. The server saves this shared world.");
        }
        // World was moved out of incoming, so a fresh Snapshot is put in place before the next one
        // is taken.
        incoming = net::Snapshot{};
        performance.addScopeTime(PerformanceScope::Apply, millisecondsSince(applyStart));
    }

    if (buildReservation.partId != 0) {
        // Two things must come together, in either order: the server's confirmation and a snapshot
        // in which the part belongs to an assembly. Until then the reservation keeps ageing.
        const Part* part = buildReservation.confirmed ? world.findPart(buildReservation.partId) : nullptr;
        const Assembly* build = part != nullptr && part->assemblyId != 0 ? world.assemblyById(part->assemblyId)
                                                                         : nullptr;
        if (build != nullptr) {
            heldAssembly = build->id;
            hold = AssemblyHold{};
            hold.partId = buildReservation.partId;
            // The grab point is turned into the build's own frame, so the grip stays on the same
            // spot while the build moves and turns.
            hold.point = world.worldPointToAssembly(false, build->id, buildReservation.grabPoint);
            hold.distance = buildReservation.holdDistance;
            placementYaw = build->yaw;
            placementPitch = build->pitch;
            placementRoll = build->roll;
            distanceOffset = 0.0f;
            heightOffset = 0.0f;
            buildReservation = BuildReservation{};
            buildMode = false;
            jeepAttachment = false;
            stockDrag = StockDrag{};
        } else {
            buildReservation.age += dt;
            if (buildReservation.age > buildReservationTimeout) {
                // The part's id is copied into the command before the reservation is cleared.
                // Clearing it also keeps this branch from sending the command again next frame.
                ClientCommand giveUp;
                giveUp.type = 34;
                giveUp.a0 = buildReservation.partId;
                giveUp.flag = true;
                buildReservation = BuildReservation{};
                sendCommand(giveUp);
                showNotice("Build could not be reserved. It may be in use.");
            }
        }
    }

    if (!snapshotQueue.empty()) {
        const double newest = snapshotQueue.back().timing.serverTime;
        advanceDisplayClock(displayTime, displayTimeValid, newest, timeSinceSnapshot, dt);
        displayDelayMs = static_cast<float>((newest + timeSinceSnapshot - displayTime) * 1000.0);
        // Drops the front until the display time lies between the first two entries. With 1.0, 1.1
        // and 1.2 queued and a display time of 1.15, the entry at 1.0 goes and the blend is 0.5.
        // Two entries are kept even when the clock is past both.
        while (snapshotQueue.size() >= 3 && displayTime > snapshotQueue[1].timing.serverTime) {
            snapshotQueue.pop_front();
        }
        const net::Snapshot& older = snapshotQueue.front();
        // With a single entry both references name the same snapshot; the span is 0 and the blend
        // 1. They point into the queue, which must not change until the remote characters are
        // rebuilt.
        const net::Snapshot& newer = snapshotQueue.size() > 1 ? snapshotQueue[1] : older;
        const float blend = interpolationBlend(displayTime, older.timing.serverTime, newer.timing.serverTime);
        const float span = static_cast<float>(newer.timing.serverTime - older.timing.serverTime);
        const double interpolateStart = steadySeconds();
        interpolateWorld(world, older.world, newer.world, heldAssembly, blend, span);
        combatPresentation.advance(dt);
        // Combat comes from the newest World rather than the blended pair, which lies behind it in
        // time.
        if (newestWorld) {
            combatPresentation.mergeEffects(world, *newestWorld);
            world.character.combat =
                combatPresentation.smoothCombatState(client.characterId(), newestWorld->character.combat);
        }
        rebuildRemoteCharacters(remoteCharacters, receivedRemotes, older.remotePlayers, newer.remotePlayers, world,
                                &older.world, blend, &newer.world, combatPresentation);
        combatPresentation.dropUnseenCharacters();
        performance.addScopeTime(PerformanceScope::Interpolate, millisecondsSince(interpolateStart));
    }
    performance.addScopeTime(PerformanceScope::Network, millisecondsSince(stepStart));
}

// Ends a session in the order the join relies on; also harmless offline.
void App::leaveServer()
{
    // What the session said ("Connected. ...", the server's notices) ends with it.
    notice.clear();
    noticeTime = 0.0f;
    chatOpen = false;
    chatDraft.clear();
    chatLog.clear();
    // Must run before disconnect, as it reads the token from the client. It also follows the
    // clearing of the notice, so that a failure to save the identity stays on show.
    rememberJoinedServer();
    client.disconnect();
    online = false;
    joinedHostedId.clear();
    // The next join relies on this: its first snapshot then counts as a break and opens the
    // Playing screen.
    awaitingFirstSnapshot = true;
    postureRequest = PostureRequest{};
    newestWorld.reset();
    snapshotQueue.clear();
    combatPresentation = CombatPresentation{};
    displayTimeValid = false;
    timeSinceSnapshot = 0.0;
    remoteCharacters.clear();
    receivedRemotes.clear();
    worldOpen = false;
    world = World{};  // the menu's own backdrop, not the server's world from the menu camera
    journeyId.clear();
    heldRestoreWorld.reset();
    buildReservation = BuildReservation{};
    hold = AssemblyHold{};
    heldAssembly = 0;
    buildMode = false;
    placement = PlacementState{};
    lastPlacementTarget = PlacementTarget{};
    stockDrag = StockDrag{};
    connectionMode = false;
    linkSource = 0;
    cancelInventorySelection();
    storeScreen(Screen::MainMenu);
    updateCursorMode(false);
    saveList = SaveStore{saveRoot}.listPlaythroughs();
}

// Does its work only when the token or the name differs from what was last recorded, which makes
// the call in each online frame cheap.
void App::rememberJoinedServer()
{
    const std::string& token = client.identityToken();
    if (token.empty() || (token == joinIdentity && recordedName == joinName)) {
        return;
    }
    // Each try may wait on the profiles lock; a failing file is not hammered every frame
    // and its sentence is shown once until a try succeeds.
    const double now = steadySeconds();
    if (now < profilesRetryTime) {
        return;
    }
    // An empty message still delays the next try but shows nothing.
    const auto fail = [this, now](const std::string& message) {
        profilesRetryTime = now + profilesRetrySeconds;
        if (!profilesFailureShown && !message.empty()) {
            showNotice(message);
            profilesFailureShown = true;
        }
    };
    // A new character exists only through its token: say plainly what a failure costs.
    const bool newCharacter = joinIdentity.empty();
    const std::filesystem::path path = multiplayerProfilesPath();
    // The file is read anew into a local copy, and connectionProfiles takes that copy only after
    // the write has succeeded. A failure on the way leaves the App's list as it was.
    ConnectionProfiles profiles;
    std::string message;
    if (!readConnectionProfiles(profiles, path, message)) {
        fail(newCharacter ? newCharacterLost : message);
        return;
    }
    std::string key = joinedServerKey;
    // The entry may have gone from the file since the join; the server is then added again under a
    // new key.
    if (profiles.findServer(key) == nullptr) {
        key = profiles.rememberServer("Saved server", joinEndpoint, "", "");
        if (key.empty()) {
            fail("");
            return;
        }
    }
    // The stored name is cut to 24 bytes, while recordedName below keeps all of joinName.
    // Comparing against the cut name would make a longer one look unrecorded and write the file
    // again and again.
    profiles.recordConnection(key, joinName.substr(0, 24), token, 0);
    if (!writeConnectionProfiles(profiles, path, message)) {
        fail(newCharacter ? newCharacterLost : message);
        return;
    }
    profilesRetryTime = 0.0;
    profilesFailureShown = false;
    // The joined character is now a saved one: the next join plays it again rather than
    // making another of the same name.
    newCharacterMode = false;
    selectedIdentity = token;
    joinIdentity = token;
    recordedName = joinName;
    connectionProfiles = std::move(profiles);
    selectedServerKey = key;
    selectedRowKey = key;
    joinedServerKey = key;
}

}  // namespace korvale
