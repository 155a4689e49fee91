/*
 * Checks that a liquid endpoint becomes a row in the candidate list only if it resolves to
 * something that can hold liquid, and that this holds for hotbar slots and placed parts alike.
 */
#include "app/screens/vessel_candidate.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/liquid_worlds.h"
#include "tests/support/records.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {
namespace {

TEST(VesselCandidates, OnlyVesselsAddRows)
{
    World world = vesselWorld();
    world.hotbar[2] = test::itemOf(kindValue(ItemKind::WeatheredPlank), 4);  // planks hold no liquid
    std::vector<VesselCandidate> rows;
    addVesselCandidate(world, rows, "Jerry can", LiquidEndpoint{endpointHotbarSlot, vessels::canSlot, 0, 0});
    addVesselCandidate(world, rows, "Planks", LiquidEndpoint{endpointHotbarSlot, 2, 0, 0});
    addVesselCandidate(world, rows, "Nothing", LiquidEndpoint{endpointPlacedPart, 9999, 0, 0});
    addVesselCandidate(world, rows, "Steel barrel", LiquidEndpoint{endpointPlacedPart, fuelrig::barrel, 0, 0});
    // Four calls leave two rows in call order: the plank slot and part id 9999 add nothing. The
    // size is asserted, not just expected, because the indexing below relies on it.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].label, "Jerry can");
    EXPECT_EQ(rows[0].endpoint.id, vessels::canSlot);
    EXPECT_FLOAT_EQ(rows[0].contents.gasoline, 10.0f);
    EXPECT_GT(rows[0].capacity, 10.0f);
    EXPECT_EQ(rows[1].label, "Steel barrel");
    EXPECT_FLOAT_EQ(rows[1].contents.water, 40.0f);
}

}  // namespace
}  // namespace korvale
