#include "render/models/lettered_part_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "sim/construction/part_kind.h"
#include "tests/render/models/catalogue_checks.h"
#include "tests/render/models/jeep_checks.h"

namespace korvale {
namespace {

using testing::extentOf;
using testing::triangleCount;

const int32_t modelledKinds[] = {kindValue(PartKind::DieselEngine5900),
                                 kindValue(PartKind::Speedometer),
                                 kindValue(PartKind::FuelGauge),
                                 kindValue(PartKind::FuelTank),
                                 kindValue(PartKind::JerryCan),
                                 kindValue(PartKind::CompactRadiator),
                                 kindValue(PartKind::HeavyDutyRadiator),
                                 kindValue(PartKind::Battery45Ah),
                                 kindValue(PartKind::Battery100Ah),
                                 kindValue(PartKind::Tachometer),
                                 kindValue(PartKind::OilTemperatureGauge),
                                 kindValue(PartKind::OilLevelGauge),
                                 kindValue(PartKind::CoolantLevelGauge),
                                 kindValue(PartKind::BatteryChargeGauge),
                                 kindValue(PartKind::Odometer),
                                 kindValue(PartKind::DieselEngine7600)};

// (colour, kind) of each triangle: what a model is made of, whatever its size.
std::vector<std::pair<uint32_t, float>> materialsOf(const MeshBuilder& mesh)
{
    std::vector<std::pair<uint32_t, float>> out;
    for (std::size_t k = 0; k < mesh.vertices.size(); k += 3) {
        out.emplace_back(mesh.vertices[k].color, mesh.vertices[k].materialKind);
    }
    return out;
}

TEST(LetteredPartModel, UnknownKindsGiveNothing)
{
    for (const int32_t kind :
         {-1, kindValue(PartKind::WeatheredPlank), kindValue(PartKind::Bearing), kindValue(PartKind::TrailerTailgate),
          kindValue(PartKind::BusSkirtCompartment), kindValue(PartKind::BusCompartmentDoor),
          kindValue(PartKind::PottedTomatoPlant), kindValue(PartKind::WoodenPallet),
          kindValue(PartKind::FlatMetalSheet), kindValue(PartKind::ReferenceBusFrame), kindValue(PartKind::DiningChair),
          noPartKind, 1000}) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(buildLetteredPartMesh(kind).vertices.empty());
        const Model model = buildLetteredPartModel(kind);
        const Model zero{};
        EXPECT_EQ(std::memcmp(&model, &zero, sizeof(Model)), 0);
    }
}

// Block, sump and head; six cylinders' bosses, nuts, fuel pipe and stub; manifold,
// air filter, intake, flywheel housing, pulley, fan and alternator come first.
constexpr std::size_t beltStart = 3 * 44 + 6 * (2 * 44 + 2 * 72 + 48 + 32) + 60 + 72 + 96 + 96 + 80 + 6 * 12 + 44;
// Six sides, five points (the last the first again), no caps.
constexpr std::size_t beltTriangles = 2 * 6 * 4;

TEST(LetteredPartModel, EveryModelIsSoundOpaqueAndRepeatable)
{
    for (const int32_t kind : modelledKinds) {
        SCOPED_TRACE(kind);
        MeshBuilder mesh = buildLetteredPartMesh(kind);
        EXPECT_GT(triangleCount(mesh), 0u);
        EXPECT_TRUE(testing::sameBytes(mesh, buildLetteredPartMesh(kind)));
        if (kind == kindValue(PartKind::DieselEngine5900) || kind == kindValue(PartKind::DieselEngine7600)) {
            // The belt's smooth normals swing round its tight corners; it is checked
            // for whole normals here and as a closed loop below.
            EXPECT_EQ(testing::catalogueFaults(mesh, false), "");
            mesh.vertices.erase(mesh.vertices.begin() + 3 * beltStart,
                                mesh.vertices.begin() + 3 * (beltStart + beltTriangles));
        }
        EXPECT_EQ(testing::catalogueFaults(mesh), "");
    }
}

TEST(LetteredPartModel, BothDieselsShareOneModel)
{
    const MeshBuilder small = buildLetteredPartMesh(kindValue(PartKind::DieselEngine5900));
    EXPECT_TRUE(testing::sameBytes(small, buildLetteredPartMesh(kindValue(PartKind::DieselEngine7600))));
    // About 1.6 m long, 0.96 m wide and 1.05 m tall.
    const testing::Point size = extentOf(small).size();
    EXPECT_NEAR(size.z, 1.6, 0.05);
    EXPECT_NEAR(size.x, 0.96, 0.05);
    EXPECT_NEAR(size.y, 1.05, 0.05);
    // Inside the block, nowhere near it.
    EXPECT_NEAR(testing::windingNumber(small, {0, 0.02, 0}), 1.0, 0.02);
    EXPECT_NEAR(testing::windingNumber(small, {0, 2, 0}), 0.0, 0.02);
}

TEST(LetteredPartModel, BeltIsAClosedLoopWithoutCaps)
{
    const MeshBuilder engine = buildLetteredPartMesh(kindValue(PartKind::DieselEngine5900));
    const std::size_t belt = beltStart;
    for (std::size_t k = 3 * belt; k < 3 * (belt + beltTriangles); ++k) {
        ASSERT_EQ(engine.vertices[k].color, packColor(40, 45, 42));
        ASSERT_EQ(engine.vertices[k].materialKind, 22.0f);
    }
    EXPECT_TRUE(testing::closedSurface(engine, belt, belt + beltTriangles));
    // The first mount bracket follows at once.
    EXPECT_EQ(engine.vertices[3 * (belt + beltTriangles)].color, packColor(112, 119, 113));
}

TEST(LetteredPartModel, RadiatorsDifferOnlyBySizeAndFins)
{
    const MeshBuilder compact = buildLetteredPartMesh(kindValue(PartKind::CompactRadiator));
    const MeshBuilder heavy = buildLetteredPartMesh(kindValue(PartKind::HeavyDutyRadiator));
    EXPECT_EQ(triangleCount(heavy) - triangleCount(compact), (38u - 24u) * 12u);
    // Core, tanks and side frames (5 bevelled boxes), then the fins: dropping the 14
    // extra fins leaves the same run of materials.
    std::vector<std::pair<uint32_t, float>> heavyMaterials = materialsOf(heavy);
    const std::size_t fins = 5 * 44;
    heavyMaterials.erase(heavyMaterials.begin() + fins, heavyMaterials.begin() + fins + 14 * 12);
    EXPECT_TRUE(heavyMaterials == materialsOf(compact));
    EXPECT_NEAR(extentOf(compact).size().x, 0.65, 1e-5);
    EXPECT_NEAR(extentOf(heavy).size().x, 1.05, 1e-5);
    // Fins evenly spread across W - 0.1 on the front face.
    for (const auto& [mesh, width, count] : {std::tuple{&compact, 0.65, 24}, std::tuple{&heavy, 1.05, 38}}) {
        const testing::Extent first = extentOf(*mesh, fins, fins + 12);
        const testing::Extent last = extentOf(*mesh, fins + 12 * (count - 1), fins + 12 * count);
        EXPECT_NEAR(first.centre().x, -(width - 0.1) / 2, 1e-5);
        EXPECT_NEAR(last.centre().x, (width - 0.1) / 2, 1e-5);
    }
}

TEST(LetteredPartModel, BatteriesDifferOnlyBySize)
{
    const MeshBuilder small = buildLetteredPartMesh(kindValue(PartKind::Battery45Ah));
    const MeshBuilder large = buildLetteredPartMesh(kindValue(PartKind::Battery100Ah));
    EXPECT_TRUE(materialsOf(small) == materialsOf(large));
    EXPECT_NEAR(extentOf(small).size().x, 0.25, 1e-5);
    EXPECT_NEAR(extentOf(large).size().x, 0.4, 1e-5);
    // The label is the front-most piece, on the +z face.
    const testing::Extent label = extentOf(small, triangleCount(small) - 44, triangleCount(small));
    EXPECT_EQ(small.vertices.back().color, packColor(239, 230, 190));
    EXPECT_NEAR(label.max.z, extentOf(small).max.z, 1e-7);
}

}  // namespace
}  // namespace korvale
