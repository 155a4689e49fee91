#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "sim/collision/colliders.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/support/held_build_worlds.h"
#include "world/keeper_slot.h"
#include "world/world.h"
#include "world/world_items_near.h"

namespace korvale {
namespace {

// What the keepers serve about a World: every part's colliders, the colliders near the
// player with the world's own, and the occupied spots.
struct Answers {
    std::vector<CollisionBox> parts;
    std::vector<Collider> near;
    OccupiedSpots spots;
    bool operator==(const Answers&) const = default;
};

Answers answersFor(const World& world)
{
    return {world.gatherColliders(nullptr, false, std::numeric_limits<float>::infinity(), Vec3{}),
            world.collidersNear(8.0f, world.playerPosition), world.occupiedSpots(false)};
}

Answers freshAnswersFor(const World& world)
{
    Answers answers;
    std::thread fresh([&] { answers = answersFor(world); });
    fresh.join();
    return answers;
}

TEST(KeeperSlots, TwoVersionsOfAWorldAskedInTurnGetWhatAFreshThreadGets)
{
    // The whole camp in the first slot and the camp without the raft in the second, the
    // raft and the falling plank's build moving between the turns, so that a slot serving
    // the other's list, or its own stale one, shows.
    World whole = campRaftWorld();
    const int32_t raft = whole.parts.front().assemblyId;
    const int32_t dropped = whole.assemblies.back().id;
    World without = whole;
    std::erase_if(without.parts, [&](const Part& part) { return part.assemblyId == raft; });
    notePartListChanged(without);
    ASSERT_LT(without.parts.size(), whole.parts.size());

    for (int turn = 0; turn < 6; ++turn) {
        SCOPED_TRACE(turn);
        const Answers first = answersFor(whole);
        Answers second;
        {
            const KeeperSlotScope other;
            EXPECT_EQ(keeperSlot(), 1u);
            second = answersFor(without);
        }
        EXPECT_EQ(keeperSlot(), 0u);
        EXPECT_TRUE(first == freshAnswersFor(whole));
        EXPECT_TRUE(second == freshAnswersFor(without));
        EXPECT_FALSE(first.parts == second.parts);
        // Odd turns leave the lists as they were, to be served from what is kept.
        if (turn % 2 == 0) {
            const auto build = [](World& world, int32_t id) -> Assembly& {
                return *std::find_if(world.assemblies.begin(), world.assemblies.end(),
                                     [id](const Assembly& a) { return a.id == id; });
            };
            build(whole, raft).position.x += 0.25;
            build(whole, dropped).position.y -= 0.1;
            build(without, dropped).position.y -= 0.2;
        }
    }
}

}  // namespace
}  // namespace korvale
