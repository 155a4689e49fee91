/*
 * Checks the markers drawn for fuel ports, mechanical links and the vessel in the hand. The first
 * three tests call plain functions with table rows or a small hand-built world and compare the
 * returned radii, colours and port lists. The last two render real frames through the AppFrames
 * fixture and count the pixels of the shot whose colour lies close to a theme colour. Both select
 * a water bottle in hotbar slot 4 before drawing, since the ring they look for belongs to the held
 * vessel.
 */
#include "app/core/frame_markers.h"

#include <gtest/gtest.h>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fluid_mixture.h"
#include "sim/mechanics/fuel_line.h"
#include "tests/app/core/app_frame_fixture.h"
#include "tests/support/records.h"
#include "world/item_kind.h"

namespace korvale {
namespace {

using uitest::AppFrames;
using uitest::colourDistance;
using uitest::Shot;

constexpr Color white{255, 255, 255, 255};

// Alpha counts too, so a faded marker of the right hue does not pass.
bool sameColour(Color a, Color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST(FuelPortMarkers, TheSourceStaysWhiteAndLargestEvenUnderTheAim)
{
    // part and type name the port being drawn, aimedPart and aimedType the one under the aim. An
    // aimedPart of -1 matches no part in the table, so nothing is aimed at.
    struct Case {
        const char* name;
        int32_t part, type;
        int32_t aimedPart, aimedType;
        float radius;
        Color colour;
    };
    // The hose source is tank 7's outlet (type 1).
    const Case cases[] = {
        {"source", 7, 1, -1, 0, 0.105f, white},
        {"source under the aim", 7, 1, 7, 1, 0.105f, white},
        {"the same tank's fill opening", 7, 2, -1, 0, 0.065f, Color{150, 210, 240, 255}},
        {"aimed engine inlet", 9, 0, 9, 0, 0.09f, uiSage},
        {"jeep inlet", 0, 0, 9, 0, 0.065f, uiSage},
        {"another outlet", 8, 1, 9, 0, 0.065f, uiAccent},
        {"filler connector", 12, 3, -1, 0, 0.065f, Color{225, 190, 135, 255}},
        {"aimed part, other type", 9, 1, 9, 0, 0.065f, uiAccent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 7, 1 in the middle fix the hose source for all rows. Part 9 with type 1 against an
        // aim at 9, 0 keeps the small radius of 0.065: part and type must both match before a port
        // grows to 0.09.
        const FuelPortMarker marker = fuelPortMarker(c.part, c.type, 7, 1, c.aimedPart, c.aimedType);
        EXPECT_FLOAT_EQ(marker.radius, c.radius);
        EXPECT_TRUE(sameColour(marker.colour, c.colour));
    }
}

TEST(FuelPortMarkers, CandidatesAndConnections)
{
    World world;
    // Emptied so that the port count below depends on nothing but the parts added here.
    world.parts.clear();
    const auto add = [&](int32_t kind) {
        Part part;
        part.id = world.nextPartId++;
        part.kind = kind;
        world.parts.push_back(part);
        return part.id;
    };
    const int32_t engine = add(40);
    const int32_t tank = add(61);
    const int32_t filler = add(83);
    add(1);  // a plank has no port
    const std::vector<FuelPortCandidate> ports = fuelPortCandidates(world);
    // Part 0 gives one port without having been added, the engine one, the tank two and the filler
    // one: 1 + 1 + 2 + 1 = 5. The checks below index the list, so a wrong size has to stop the
    // test here.
    ASSERT_EQ(ports.size(), 5u);
    EXPECT_EQ(ports[0].partId, 0);
    EXPECT_EQ(ports[0].type, 0);
    EXPECT_EQ(ports[1].partId, engine);
    EXPECT_EQ(ports[2].type, 1);
    EXPECT_EQ(ports[3].type, 2);
    EXPECT_EQ(ports[4].partId, filler);
    EXPECT_EQ(ports[4].type, 3);

    // The line runs from the tank's outlet (type 1) to the engine's inlet (type 0); the tank's
    // fill opening (type 2) stays free.
    world.fuelLines.push_back(FuelLine{tank, engine, {}});
    struct Case {
        int32_t part, type;
        bool line, hose;
    };
    // Each row holds the answer for two worlds: line while only the fuel line exists, hose while
    // only the fill hose does.
    const Case cases[] = {
        {engine, 0, true, false}, {tank, 1, true, false}, {tank, 2, false, true}, {filler, 3, false, true},
        {0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.part) + "/" + std::to_string(c.type));
        EXPECT_EQ(fuelPortConnected(world, c.part, c.type), c.line);
    }
    // The line goes before the hose comes. Left in place, it would keep the engine and the tank's
    // outlet connected and the hose column would not hold.
    world.fuelLines.clear();
    world.fillHoses.push_back(FillHose{filler, tank, {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.part) + "/" + std::to_string(c.type) + " hose");
        EXPECT_EQ(fuelPortConnected(world, c.part, c.type), c.hose);
    }
}

TEST(MechanicalMarkers, LinkColoursAndCandidates)
{
    EXPECT_TRUE(sameColour(linkColour(0), uiSage));
    EXPECT_TRUE(sameColour(linkColour(1), Color{253, 249, 0, 255}));
    EXPECT_TRUE(sameColour(linkColour(2), Color{255, 161, 0, 255}));
    EXPECT_TRUE(sameColour(linkColour(5), Color{255, 161, 0, 255}));
    // The answer depends on both arguments: kind 20 passes with 2 and with 0, while 14 passes only
    // with 0 and 12 only with 2.
    for (int32_t kind : {5, 12, 13, 20, 22, 40, 80, 93}) {
        EXPECT_TRUE(isMechanicalCandidate(2, kind)) << kind;
    }
    for (int32_t kind : {14, 18, 20, 21}) {
        EXPECT_TRUE(isMechanicalCandidate(0, kind)) << kind;
    }
    EXPECT_FALSE(isMechanicalCandidate(2, 14));
    EXPECT_FALSE(isMechanicalCandidate(0, 12));
}

class HeldVesselMarkers : public AppFrames {};

TEST_F(HeldVesselMarkers, RingsAreSageInReachAndAccentOut)
{
    app->world.hotbar[4] = test::itemOf(kindValue(ItemKind::WaterBottle), FluidMixture{0.2f, 0.0f, 0.0f, 0.0f, false});
    app->selectedHotbarSlot = 4;
    app->heldVesselPart = Part{};
    app->heldVesselPart.kind = partKindForItem(kindValue(ItemKind::WaterBottle));
    app->heldVesselPart.position = Vec3{1000.0, 50.0, -2000.0};
    const VesselGeometry mouth = vesselGeometryAtPose(app->world.hotbar[4], app->heldVesselPart);
    ASSERT_TRUE(mouth.valid);
    WorldCamera camera;
    // About 0.46 m from the mouth and looking down on it, so the ring is seen from above and fills
    // enough pixels to count.
    camera.position = mouth.opening + Vec3{0.0, 0.35, 0.3};
    camera.target = mouth.opening;
    camera.fovy = 74.0f;

    // Draws one frame with the given reach state and counts the pixels within a colour distance of
    // 3; each comparison adds 0 or 1.
    const auto count = [&](bool inReach, Color colour) {
        app->pourPreview.inReach = inReach;
        const Shot shot(frame([&] { app->drawHeldVesselMarkers(camera); }));
        int n = 0;
        for (int y = 0; y < shot.image.height; ++y) {
            for (int x = 0; x < shot.image.width; ++x) {
                n += colourDistance(shot.at(static_cast<float>(x), static_cast<float>(y)), colour) <= 3;
            }
        }
        return n;
    };
    EXPECT_GT(count(true, uiSage), 60);
    // The other colour is counted as well, so a ring drawn in both colours at once would fail.
    EXPECT_EQ(count(true, uiAccent), 0);
    EXPECT_GT(count(false, uiAccent), 60);
    EXPECT_EQ(count(false, uiSage), 0);
}


TEST_F(HeldVesselMarkers, TheFrameShowsTheHeldRingUnlessTheHudIsHidden)
{
    app->worldOpen = true;
    app->screen = App::Screen::Playing;
    app->world.hotbar[4] = test::itemOf(kindValue(ItemKind::WaterBottle), FluidMixture{0.2f, 0.0f, 0.0f, 0.0f, false});
    app->selectedHotbarSlot = 4;
    app->world.playerPitch = -0.5f;  // looking down at the hands
    // Either colour counts, because this test asks whether the ring shows at all and not whether
    // something is in reach.
    const auto ringPixels = [&] {
        const Shot shot(draw());
        int n = 0;
        for (int y = 0; y < shot.image.height; ++y) {
            for (int x = 0; x < shot.image.width; ++x) {
                const Color c = shot.at(static_cast<float>(x), static_cast<float>(y));
                n += colourDistance(c, uiAccent) <= 3 || colourDistance(c, uiSage) <= 3;
            }
        }
        return n;
    };
    EXPECT_GT(ringPixels(), 20);
    app->hudHidden = true;
    // Zero also shows that the scene itself holds no pixel close to either colour.
    EXPECT_EQ(ringPixels(), 0);
}

}  // namespace
}  // namespace korvale
