#pragma once
// The other players as the client presents them online: blended between the same two
// snapshots as the World and carried by the presented World's seats and platforms.

#include <cstdint>
#include <string>
#include <vector>

#include "net/protocol/snapshot.h"
#include "sim/characters/character_state.h"
#include "world/item.h"
#include "world/vec.h"

namespace korvale {

struct CombatPresentation;
struct World;

struct RemoteCharacterView {
    int32_t id = 0;
    std::string name;
    Vec3 position;  // feet, world
    float yaw = 0.0f;    // radians
    float pitch = 0.0f;  // radians
    CharacterState character;  // the body as blended; its combat state is the smoothed one
    bool driver = false;
    // Seat reference: vehicle (0 the built-in jeep), seat part, slot; all 0 when not seated.
    int32_t seatAssemblyId = 0;
    int32_t seatPartId = 0;
    int32_t seatSlot = 0;
    float airborneWeight = 0.0f;  // 1 when more than 0.01 m above the ground, else 0
    bool passenger = false;
    ItemRecord heldItem;  // empty, or the camp lamp carried
    bool operator==(const RemoteCharacterView&) const = default;
};

// One other player between the older record r0 and the newer r1 (t = the blend), as
// received in r and placed through the presented World. olderWorld and newerWorld may
// be null; the stationary hand-over between platforms is then not recognised. A player
// whose seat changed, or who changed platform for real, is shown as received.
net::RemotePlayer interpolateRemotePlayer(const net::RemotePlayer& received, const net::RemotePlayer& older,
                                          const net::RemotePlayer& newer, const World& presented,
                                          const World* olderWorld, float blend, const World* newerWorld);

// Replaces views with one view per received player, in order: blended when the player
// is in both snapshots of the pair, else as received, with its combat state smoothed.
void rebuildRemoteCharacters(std::vector<RemoteCharacterView>& views, const std::vector<net::RemotePlayer>& received,
                             const std::vector<net::RemotePlayer>& olderPlayers,
                             const std::vector<net::RemotePlayer>& newerPlayers, const World& presented,
                             const World* olderWorld, float blend, const World* newerWorld,
                             CombatPresentation& combat);

}  // namespace korvale
