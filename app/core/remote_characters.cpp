/*
 * Produces the drawable views of the other players for one frame. rebuildRemoteCharacters looks
 * each received player up by id in both snapshots and, when both know it, has
 * interpolateRemotePlayer blend the two records. Positions of seated and platform-borne players
 * are then taken from the presented World, so that World must already hold its blended poses when
 * this runs. Where a seat or platform does not match, the received record goes through unblended.
 */
#include "app/core/remote_characters.h"

#include <algorithm>
#include <cmath>

#include "app/core/combat_presentation.h"
#include "app/core/snapshot_interpolation.h"
#include "sim/vehicles/seats.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float twoPi = 6.2831855f;

bool sameSeat(const net::RemotePlayer& a, const net::RemotePlayer& b)
{
    return a.driver == b.driver && a.passenger == b.passenger && a.seatAssemblyId == b.seatAssemblyId
           && a.seatPartId == b.seatPartId && a.seatSlot == b.seatSlot;
}

// Linear search; the first record with the id wins. The pointer refers into the vector and is
// valid only while that vector is left unchanged.
const net::RemotePlayer* findPlayer(const std::vector<net::RemotePlayer>& players, int32_t id)
{
    const auto found =
        std::find_if(players.begin(), players.end(), [id](const net::RemotePlayer& p) { return p.id == id; });
    return found == players.end() ? nullptr : &*found;
}

}  // namespace

net::RemotePlayer interpolateRemotePlayer(const net::RemotePlayer& received, const net::RemotePlayer& older,
                                          const net::RemotePlayer& newer, const World& presented,
                                          const World* olderWorld, float blend, const World* newerWorld)
{
    net::RemotePlayer result = received;
    // Needs both Worlds, because the test compares the poses of the platforms in each of them.
    const bool handOver = olderWorld != nullptr && newerWorld != nullptr && newer.platform == received.platform
                          && isStationaryPlatformChange(*olderWorld, *newerWorld, older.platform, newer.platform,
                                                        older.position, newer.position);
    const bool samePlatform = older.platform == newer.platform && newer.platform == received.platform;
    // The received record may differ from the newer one of the pair, so both steps are compared.
    // Blending across a seat change would slide the body through the vehicle.
    if (!sameSeat(older, newer) || !sameSeat(newer, received) || !(samePlatform || handOver)) {
        return result;
    }
    const float t = blend;
    result.position = positionBlend(older.position, newer.position, t);
    result.yaw = angleBlend(older.yaw, newer.yaw, t);
    result.jumpHeight = std::max(0.0f, linearBlend(older.jumpHeight, newer.jumpHeight, t));
    interpolateCharacterState(result.character, older.character, newer.character, t);
    // The seat's pose replaces the blended position, which keeps the body fixed to the vehicle as
    // drawn. Without a valid pose the blended position stays; the yaw is the blended one in both
    // cases.
    if (result.driver || result.passenger) {
        const SeatPose pose = presented.seatPose(result.seatAssemblyId, result.seatPartId, result.seatSlot);
        if (pose.valid) {
            result.position = pose.seatPosition;
        }
        return result;
    }
    const int32_t id = newer.platform;
    // After a hand-over the two offsets belong to different platforms and cannot be blended with
    // each other. The blend in world coordinates made above is enough, since both platforms stood
    // still.
    if (!samePlatform || id < 0) {
        return result;
    }
    float platformYaw = 0.0f;
    if (id == 0) {
        if (!presented.jeepPresent) {
            return result;
        }
        platformYaw = presented.jeepYaw;
    } else {
        const Assembly* build = presented.assemblyById(id);
        if (build == nullptr) {
            return result;
        }
        platformYaw = build->yaw;
    }
    // Blended in the platform's own frame and placed with its presented pose, so a player standing
    // still on a moving platform does not drift across it.
    result.platformOffset = positionBlend(older.platformOffset, newer.platformOffset, t);
    result.position = presented.assemblyPointToWorld(id == 0, id, result.platformOffset);
    result.platformYaw = platformYaw;
    // The yaw relative to the platform is blended, then turned with the platform shown.
    const float d = older.yaw - older.platformYaw;
    // With the platform turning from 0 to 0.4 and the player from 1.0 to 1.4, d is 1.0 and the
    // relative change 0; a platform shown at 0.2 gives a yaw of 1.2.
    result.yaw = platformYaw + d + t * std::remainderf((newer.yaw - newer.platformYaw) - d, twoPi);
    return result;
}

void rebuildRemoteCharacters(std::vector<RemoteCharacterView>& views, const std::vector<net::RemotePlayer>& received,
                             const std::vector<net::RemotePlayer>& olderPlayers,
                             const std::vector<net::RemotePlayer>& newerPlayers, const World& presented,
                             const World* olderWorld, float blend, const World* newerWorld,
                             CombatPresentation& combat)
{
    // Views kept by the resize still hold the last frame's values, possibly of another player, so
    // every field has to be assigned in the loop.
    views.resize(received.size());
    for (std::size_t i = 0; i < received.size(); ++i) {
        const net::RemotePlayer& r = received[i];
        const net::RemotePlayer* older = findPlayer(olderPlayers, r.id);
        const net::RemotePlayer* newer = findPlayer(newerPlayers, r.id);
        const net::RemotePlayer shown = older != nullptr && newer != nullptr
                                            ? interpolateRemotePlayer(r, *older, *newer, presented, olderWorld,
                                                                      blend, newerWorld)
                                            : r;
        RemoteCharacterView& view = views[i];
        view.id = shown.id;
        view.name = shown.name;
        view.position = shown.position;
        view.yaw = shown.yaw;
        view.pitch = shown.pitch;
        view.character = shown.character;
        // Smoothed from the received state, not the blended one.
        view.character.combat = combat.smoothCombatState(r.id, r.character.combat);
        view.driver = shown.driver;
        view.seatAssemblyId = shown.seatAssemblyId;
        view.seatPartId = shown.seatPartId;
        view.seatSlot = shown.seatSlot;
        view.airborneWeight = shown.jumpHeight > 0.01f ? 1.0f : 0.0f;
        view.passenger = shown.passenger;
        view.heldItem = shown.carriedLamp;
    }
}

}  // namespace korvale
