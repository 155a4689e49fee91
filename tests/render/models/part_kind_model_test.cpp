/*
 * Checks buildPartKindMesh, the single entry point that turns a kind number and a variant into a
 * mesh. Many kinds must come back vertex for vertex as their own builder makes them; others are
 * measured against partKindDefaultSize or tested as sound lists. The variant may change only the
 * bearing, which it splits into housing and collar. One test ties the drawn ball hitch to the
 * point hitchPointLocal gives, so that the geometry and the simulation agree on where the ball is.
 * Several loops run over ranges of kind numbers and so depend on the order of PartKind.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "render/models/bus_part_model.h"
#include "render/models/combat_models.h"
#include "render/models/furnishing_models.h"
#include "render/models/furniture_small_part_models.h"
#include "render/models/jeep_model.h"
#include "render/models/lettered_part_model.h"
#include "render/models/mechanical_part_models.h"
#include "render/models/part_kind_model.h"
#include "render/models/prop_models.h"
#include "render/models/provision_models.h"
#include "render/models/roadster_part_model.h"
#include "render/models/sheet_metal_model.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/hitch_geometry.h"
#include "tests/render/models/catalogue_checks.h"

namespace korvale {
namespace {

using testing::extentOf;

TEST(PartKindModel, EveryKindHasGeometryAndNoneBeyond)
{
    for (uint32_t kind = 0; kind < static_cast<uint32_t>(partKindCount); ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_FALSE(buildPartKindMesh(kind, 0).vertices.empty());
    }
    // 0xffffffff is what -1 becomes as uint32_t, so a negative kind converted by a caller must
    // also give an empty mesh.
    for (const uint32_t kind : {99u, 100u, 1000u, 0xffffffffu}) {
        EXPECT_TRUE(buildPartKindMesh(kind, 0).vertices.empty());
    }
}

TEST(PartKindModel, DelegatedKindsAreTheirBuildersListsUntouched)
{
    // A default Finish is passed to the builders that take one, so the entry point has to use the
    // same default for these lists to be equal.
    const Finish fresh;
    EXPECT_EQ(buildPartKindMesh(kindValue(PartKind::CorrugatedMetalSheet), 0).vertices,
              buildSheetMetalMesh(PartKind::CorrugatedMetalSheet, fresh, {}).vertices);
    EXPECT_EQ(buildPartKindMesh(kindValue(PartKind::FlatMetalSheet), 0).vertices,
              buildSheetMetalMesh(PartKind::FlatMetalSheet, fresh, {}).vertices);
    // Indexed by the kind's distance from Wheel, because the jeep builder's numbers skip 1 to 3:
    // Wheel uses 0, the next kind 4, and the last of the eight 10. A kind added between Wheel and
    // RadarScreen needs its own entry here.
    const int32_t jeepSlots[8] = {0, 4, 5, 6, 7, 8, 9, 10};
    const uint32_t firstJeepKind = static_cast<uint32_t>(kindValue(PartKind::Wheel));
    for (uint32_t kind = firstJeepKind; kind <= static_cast<uint32_t>(kindValue(PartKind::RadarScreen)); ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(buildPartKindMesh(kind, 0).vertices,
                  buildJeepMesh(jeepSlots[kind - firstJeepKind], partKindDefaultSize(static_cast<int32_t>(kind)), fresh).vertices);
    }
    EXPECT_EQ(buildPartKindMesh(kindValue(PartKind::SteelBarrel), 0).vertices, buildPropMesh(0).vertices);
    // These are asked for with variant 1 but compared with the builder's 0, so the variant must
    // not leak through to the bus parts.
    for (const int kind :
         {kindValue(PartKind::BusFrame), kindValue(PartKind::BusBonnet), kindValue(PartKind::BusWindshield),
          kindValue(PartKind::BusRoofSection), kindValue(PartKind::BusWindowPanel), kindValue(PartKind::BusRearPanel),
          kindValue(PartKind::BusEntryDoor), kindValue(PartKind::TrailerBed), kindValue(PartKind::TrailerTailgate),
          kindValue(PartKind::BusSkirtCompartment), kindValue(PartKind::BusCompartmentDoor),
          kindValue(PartKind::BusWheelArch), kindValue(PartKind::ReferenceBusFrame)}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(buildPartKindMesh(static_cast<uint32_t>(kind), 1).vertices, buildBusPartMesh(kind, 0, fresh).vertices);
    }
    for (const int kind :
         {kindValue(PartKind::DieselEngine5900), kindValue(PartKind::Speedometer), kindValue(PartKind::FuelGauge),
          kindValue(PartKind::FuelTank), kindValue(PartKind::JerryCan), kindValue(PartKind::CompactRadiator),
          kindValue(PartKind::HeavyDutyRadiator), kindValue(PartKind::Battery45Ah), kindValue(PartKind::Battery100Ah),
          kindValue(PartKind::Tachometer), kindValue(PartKind::OilTemperatureGauge), kindValue(PartKind::OilLevelGauge),
          kindValue(PartKind::CoolantLevelGauge), kindValue(PartKind::BatteryChargeGauge),
          kindValue(PartKind::Odometer), kindValue(PartKind::DieselEngine7600)}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(buildPartKindMesh(static_cast<uint32_t>(kind), 0).vertices, buildLetteredPartMesh(kind).vertices);
    }
    for (const int kind : {kindValue(PartKind::PottedTomatoPlant), kindValue(PartKind::DewCollector),
                           kindValue(PartKind::Bedroll), kindValue(PartKind::CashRegister), kindValue(PartKind::Tomato),
                           kindValue(PartKind::Jerky), kindValue(PartKind::CampCot), kindValue(PartKind::SalvagedTable),
                           kindValue(PartKind::MetalShelving), kindValue(PartKind::StorageCrate)}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(buildPartKindMesh(static_cast<uint32_t>(kind), 0).vertices, buildFurnishingMesh(kind).vertices);
    }
    EXPECT_EQ(buildPartKindMesh(kindValue(PartKind::WaterBottle), 0).vertices,
              buildProvisionMesh(kindValue(PartKind::WaterBottle)).vertices);
    EXPECT_EQ(buildPartKindMesh(kindValue(PartKind::CannedFood), 0).vertices,
              buildProvisionMesh(kindValue(PartKind::CannedFood)).vertices);
    EXPECT_EQ(buildPartKindMesh(kindValue(PartKind::WoodenPallet), 0).vertices, buildPalletMesh().vertices);
    // Variant 2 against the chair builder's 0, for the same reason as with the bus parts; the
    // combat kinds below do likewise.
    EXPECT_EQ(buildPartKindMesh(kindValue(PartKind::DiningChair), 2).vertices, buildDiningChairMesh(0).vertices);
    for (const int kind :
         {kindValue(PartKind::Machete), kindValue(PartKind::PumpShotgun), kindValue(PartKind::PracticeDummy)}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(buildPartKindMesh(static_cast<uint32_t>(kind), 2).vertices, buildCombatMesh(kind, 0).vertices);
    }
    // Walks the enum, so a kind inserted between these two is expected to come from the roadster
    // builder.
    for (int kind = kindValue(PartKind::RoadsterFloor); kind <= kindValue(PartKind::RoadsterSoftTop); ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(buildPartKindMesh(static_cast<uint32_t>(kind), 0).vertices, buildRoadsterPartMesh(kind).vertices);
    }
}

TEST(PartKindModel, FittedKindsSpanTheirDefaultSizeCentred)
{
    for (uint32_t kind = 0; kind < static_cast<uint32_t>(partKindCount); ++kind) {
        // Three runs of consecutive kinds whose meshes must fill their default size exactly. A new
        // kind placed inside a run is held to that rule as well.
        const bool fitted = (kind >= kindValue(PartKind::TrailerAxle) && kind <= kindValue(PartKind::DomeLight))
                            || (kind >= kindValue(PartKind::Bearing) && kind <= kindValue(PartKind::DriveShaft))
                            || (kind >= kindValue(PartKind::Wrench) && kind <= kindValue(PartKind::AssemblyTool));
        if (!fitted) {
            continue;
        }
        SCOPED_TRACE(kind);
        const MeshBuilder mesh = buildPartKindMesh(kind, 0);
        const testing::Extent e = extentOf(mesh);
        const Vec3 size = partKindDefaultSize(static_cast<int32_t>(kind));
        // The tolerance is 2e-6 up to a size of 1 and grows in proportion beyond it, as float
        // rounding does: a size of 4 allows 8e-6.
        EXPECT_NEAR(e.size().x, size.x, 2e-6 * std::max(1.0, size.x));
        EXPECT_NEAR(e.size().y, size.y, 2e-6 * std::max(1.0, size.y));
        EXPECT_NEAR(e.size().z, size.z, 2e-6 * std::max(1.0, size.z));
        // Matching size alone would let a shifted mesh pass, so the centre is checked against the
        // origin too.
        EXPECT_TRUE(testing::near(e.centre(), {0, 0, 0}, 2e-6)) << testing::show(e.centre());
    }
}

TEST(PartKindModel, BuiltKindsAreSoundLists)
{
    for (const uint32_t kind : {0u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 52u, 53u, 82u, 83u}) {
        SCOPED_TRACE(kind);
        const MeshBuilder mesh = buildPartKindMesh(kind, 0);
        // The bench's piping is a closed swept loop round tight corners.
        EXPECT_EQ(testing::catalogueFaults(mesh, kind != kindValue(PartKind::BusBench)), "");
        // A second build must equal the first, so nothing may carry over between calls.
        EXPECT_EQ(buildPartKindMesh(kind, 0).vertices, mesh.vertices);
    }
}

TEST(PartKindModel, BearingVariantsSplitHousingFromCollar)
{
    // Variant numbers run opposite to splitBearingModel's selectors: here 1 is the housing and 2
    // the collar, while selector 2 gives the housing there.
    const MeshBuilder whole = buildPartKindMesh(kindValue(PartKind::Bearing), 0);
    const MeshBuilder housing = buildPartKindMesh(kindValue(PartKind::Bearing), 1);
    const MeshBuilder collar = buildPartKindMesh(kindValue(PartKind::Bearing), 2);
    // Together with the bounds checks in the loop this proves that both halves are used up: the
    // two cursors add up to the whole, and neither can pass the end of its half.
    ASSERT_EQ(housing.vertices.size() + collar.vertices.size(), whole.vertices.size());
    std::size_t h = 0;
    std::size_t c = 0;
    for (const MeshVertex& v : whole.vertices) {
        if (v.color == bearingCollarColor) {
            ASSERT_LT(c, collar.vertices.size());
            // Exact equality also shows that the halves keep the whole's position and scale, so
            // drawing both variants together gives the complete bearing with no offset.
            EXPECT_EQ(collar.vertices[c++], v);
        } else {
            ASSERT_LT(h, housing.vertices.size());
            EXPECT_EQ(housing.vertices[h++], v);
        }
    }
    EXPECT_GT(c, 0u);
    EXPECT_GT(h, c);
    // The collar is the turning ring on top: variant 2 lies above variant 1's base.
    EXPECT_GT(extentOf(collar).min.y, extentOf(housing).min.y);
}

TEST(PartKindModel, VariantMattersOnlyForTheBearing)
{
    for (uint32_t kind = 0; kind < static_cast<uint32_t>(partKindCount); ++kind) {
        // The bearing is left out because its variants differ by design, as the test above checks.
        if (kind == kindValue(PartKind::Bearing)) {
            continue;
        }
        SCOPED_TRACE(kind);
        const MeshBuilder base = buildPartKindMesh(kind, 0);
        EXPECT_EQ(buildPartKindMesh(kind, 1).vertices, base.vertices);
        EXPECT_EQ(buildPartKindMesh(kind, 2).vertices, base.vertices);
    }
}

TEST(PartKindModel, BallSitsOnTheHitchSocketPoint)
{
    const MeshBuilder hitch = buildPartKindMesh(kindValue(PartKind::BallHitch), 0);
    // The ball is the last primitive: a 24 x 14 ellipsoid of 0.043 m.
    const std::size_t ballTriangles = 24 * 14 * 2;
    // Counting back from the end finds the ball whatever comes before it, but a primitive appended
    // after the ball would shift this range.
    const std::size_t all = testing::triangleCount(hitch);
    const testing::Extent ball = extentOf(hitch, all - ballTriangles, all);
    // Only the kind is set; the other fields keep their defaults, and the result is compared
    // directly with mesh coordinates.
    Part part;
    part.kind = kindValue(PartKind::BallHitch);
    const Vec3 socket = hitchPointLocal(part);
    EXPECT_TRUE(testing::near(ball.centre(), {socket.x, socket.y, socket.z}, 1e-5)) << testing::show(ball.centre());
    // Twice the 0.043 radius.
    EXPECT_NEAR(ball.size().x, 0.086, 1e-5);
}

}  // namespace
}  // namespace korvale
