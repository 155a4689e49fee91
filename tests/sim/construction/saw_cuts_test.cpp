/*
 * Checks sawCut, which splits one part into two along its width, thickness or length. The cut
 * tests start from a stock world with a single piece, add what the case needs, cut, and look at
 * both results. The original id stays with the low piece, or with the one holding the attach point
 * when the part hangs on a parent; the other takes the next part id. A refused cut has to leave
 * the world unchanged.
 */
#include "sim/construction/saw_cuts.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/radio_beacon.h"
#include "tests/support/records.h"
#include "tests/support/vec_checks.h"
#include "tests/support/woodworking_worlds.h"
#include "world/storage.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::expectNear;

// The saw's cut types: a rip divides x, the width; a filet halves y, the thickness; a crosscut
// divides z, the length.
constexpr int32_t rip = 0;
constexpr int32_t filet = 1;
constexpr int32_t crosscut = 2;
// Width, thickness and length in metres. On the 0.125 m saw grid that is 3 by 1 by 16 units, so a
// rip can keep 1 or 2 units and a crosscut 1 to 15.
constexpr Vec3 defaultPlank{0.375, 0.125, 2.0};
constexpr Vec3 unitZ{0.0, 0.0, 1.0};
constexpr Vec3 unitY{0.0, 1.0, 0.0};

int32_t plank() { return kindValue(PartKind::WeatheredPlank); }

Storage regionIn(int32_t id, int32_t assemblyId, const Vec3& minCorner, const Vec3& maxCorner)
{
    Storage storage;
    storage.id = id;
    storage.assemblyId = assemblyId;
    storage.minCorner = minCorner;
    storage.maxCorner = maxCorner;
    storage.contents = gridShapeForCells(storageRegionCells(minCorner, maxCorner));
    return storage;
}

TEST(SawCut, RefusesInCheckOrderAndChangesNothing)
{
    struct Case {
        const char* name;
        int32_t kind;
        Vec3 size;
        std::function<void(World&)> setup;
        int32_t partId;
        int32_t cutType;
        float position;
        const char* sentence;
    };
    const auto none = [](World&) {};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Positions are rounded to the nearest 0.125 m, halves going up, before the room on each side
    // is checked. So 0.06 is 0.48 units and becomes 0; 1.9375 is 15.5 units and becomes 16, the
    // full 2 m; a rip at 0.3125 is 2.5 units and becomes 3, the whole width. A filet doesn't use
    // the position for its split but still refuses one that isn't finite, and that refusal has no
    // text.
    const Case cases[] = {
        {"no such part", plank(), defaultPlank, none, 9, crosscut, 0.5f, "No material selected."},
        {"cut type 3", plank(), defaultPlank, none, 1, 3, 0.5f, "Choose a crosscut, width rip, or thickness filet."},
        {"cut type -1", plank(), defaultPlank, none, 1, -1, 0.5f, "Choose a crosscut, width rip, or thickness filet."},
        {"hardware", kindValue(PartKind::SawMount), {0.375, 0.25, 0.375}, none, 1, crosscut, 0.125f,
         "Hardware cannot be cut with this saw."},
        {"position not finite", plank(), defaultPlank, none, 1, crosscut, nan, ""},
        {"filet position not finite", plank(), defaultPlank, none, 1, filet, nan, ""},
        {"hitched trailer", plank(), defaultPlank, [](World& w) { w.assemblies[0].hitched = true; }, 1, crosscut,
         0.5f, "Disconnect the towing joints before processing these parts."},
        {"tows a trailer", plank(), defaultPlank,
         [](World& w) {
             Assembly trailer;
             trailer.id = 2;
             trailer.hitched = true;
             // Here the stock build does the towing and isn't hitched itself; the trailer's link
             // to it is enough to refuse the cut.
             trailer.towParentId = stockrig::build;
             w.assemblies.push_back(trailer);
             w.nextAssemblyId = 3;
         },
         1, crosscut, 0.5f, "Disconnect the towing joints before processing these parts."},
        {"cargo region 10 cm away", plank(), defaultPlank,
         [](World& w) {
             // Half the plank's width is 0.1875 m, so a near face at 0.2875 leaves a gap of 10 cm.
             // No parent is set: nearness alone makes the region block the cut.
             w.storages.push_back(regionIn(1, stockrig::build, {0.2875, 0.0, -0.5}, {0.7875, 0.5, 0.5}));
             w.nextStorageId = 2;
         },
         1, crosscut, 0.5f, "Move the attached cargo region before cutting this support."},
        {"part attached to it", plank(), defaultPlank,
         [](World& w) {
             Part child = test::partOf(2, plank(), stockrig::build, {0.0, 0.1875, 0.0});
             child.parentPartId = stockrig::piece;
             w.parts.push_back(child);
             w.nextPartId = 3;
         },
         1, crosscut, 0.5f, "Remove attachments from this piece before cutting it."},
        {"storage hung from it", plank(), defaultPlank,
         [](World& w) {
             // Starting 3 m out, this region is too far away to be caught by nearness, so the
             // refusal comes from parentPartId and has its own sentence.
             Storage hung = regionIn(1, stockrig::build, {3.0, 0.0, -0.5}, {3.5, 0.5, 0.5});
             hung.parentPartId = stockrig::piece;
             w.storages.push_back(hung);
             w.nextStorageId = 2;
         },
         1, crosscut, 0.5f, "Move the attached storage region before cutting this support."},
        {"radio on it", plank(), defaultPlank,
         [](World& w) {
             RadioBeacon radio;
             radio.id = 1;
             radio.assemblyId = stockrig::build;
             radio.supportPartId = stockrig::piece;
             radio.position = {0.0, 0.125, 0.0};
             w.beacons.push_back(radio);
             w.nextBeaconId = 2;
         },
         1, crosscut, 0.5f, "Recover the attached radio before cutting this support."},
        {"filet of a 31.25 mm plank", plank(), {0.375, 0.03125, 2.0}, none, 1, filet, 0.0f,
         "Filet a 125 or 62.5 mm plank. The minimum finished thickness is 31.25 mm."},
        {"filet of a 100 mm plank", plank(), {0.375, 0.1, 2.0}, none, 1, filet, 0.0f,
         "Filet a 125 or 62.5 mm plank. The minimum finished thickness is 31.25 mm."},
        {"filet of a sheet", kindValue(PartKind::CorrugatedMetalSheet), {1.0, 0.125, 1.0}, none, 1, filet, 0.0f,
         "Filet a 125 or 62.5 mm plank. The minimum finished thickness is 31.25 mm."},
        {"filet of a log", kindValue(PartKind::DeadwoodLog), {0.375, 0.375, 4.0}, none, 1, filet, 0.0f,
         "Filet a 125 or 62.5 mm plank. The minimum finished thickness is 31.25 mm."},
        {"filet of a beam", kindValue(PartKind::WoodenMbk), {0.125, 0.125, 2.0}, none, 1, filet, 0.0f,
         "Filet a 125 or 62.5 mm plank. The minimum finished thickness is 31.25 mm."},
        {"crosscut at 0.06 rounds to 0", plank(), defaultPlank, none, 1, crosscut, 0.06f,
         "Leave at least one 12.5 cm grid unit on each side of the cut."},
        {"crosscut at 1.9375 rounds to the end", plank(), defaultPlank, none, 1, crosscut, 1.9375f,
         "Leave at least one 12.5 cm grid unit on each side of the cut."},
        {"negative crosscut", plank(), defaultPlank, none, 1, crosscut, -0.5f,
         "Leave at least one 12.5 cm grid unit on each side of the cut."},
        {"0.1875 on a 0.25 m plank rounds to its end", plank(), {0.375, 0.125, 0.25}, none, 1, crosscut, 0.1875f,
         "Leave at least one 12.5 cm grid unit on each side of the cut."},
        {"rip past the width", plank(), defaultPlank, none, 1, rip, 0.3125f,
         "Leave at least one 12.5 cm grid unit on each side of the cut."},
        {"2048 parts", plank(), defaultPlank,
         [](World& w) {
             // The stock piece has id 1, so filling ids 2 to maxParts reaches the limit exactly.
             // The extra parts stand more than 100 m out and belong to no build, which keeps them
             // out of the other checks.
             for (int32_t id = 2; id <= static_cast<int32_t>(maxParts); ++id) {
                 w.parts.push_back(test::partOf(id, plank(), 0, {100.0 + id, 1.0, 100.0}));
             }
             w.nextPartId = static_cast<int32_t>(maxParts) + 1;
         },
         1, crosscut, 0.5f, "Part limit reached."},
        {"part ids spent", plank(), defaultPlank, [](World& w) { w.nextPartId = maxRecordId + 1; }, 1, crosscut,
         0.5f, "Part limit reached."},
        {"2048 builds", plank(), defaultPlank,
         [](World& w) {
             // Together with stock build 1 this fills the limit. Parts still have room, so the
             // refusal concerns the build that the cut-off piece would need.
             for (int32_t id = 2; id <= static_cast<int32_t>(maxAssemblies); ++id) {
                 Assembly build;
                 build.id = id;
                 w.assemblies.push_back(build);
             }
             w.nextAssemblyId = static_cast<int32_t>(maxAssemblies) + 1;
         },
         1, crosscut, 0.5f, "Assembly limit reached."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = stockWorld(c.kind, c.size);
        c.setup(world);
        // The snapshot comes after setup. The message starts as stale text to show that a refusal
        // overwrites it, even when the result is the empty string.
        const World before = world;
        std::string message = "stale";
        EXPECT_FALSE(world.sawCut(c.partId, c.cutType, message, c.position));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(SawCut, CrosscutKeepsTheIdAtTheLowEndAndMakesANewBuild)
{
    World world = stockWorld(plank(), defaultPlank);
    // A copy, since the cut resizes the stored piece and grows the part list. Centre and direction
    // have to be taken before the cut as the reference for both results.
    const Part uncut = *world.findPart(stockrig::piece);
    const Vec3 centre = world.partWorldPosition(uncut);
    const Vec3 along = world.partVectorToWorld(uncut, unitZ);
    std::string message;
    ASSERT_TRUE(world.sawCut(stockrig::piece, crosscut, message, 0.5f)) << message;
    EXPECT_EQ(message, "");
    ASSERT_EQ(world.parts.size(), 2u);
    const Part& kept = world.parts[0];
    const Part& cut = world.parts[1];
    EXPECT_EQ(kept.id, stockrig::piece);
    EXPECT_EQ(kept.assemblyId, stockrig::build);
    EXPECT_EQ(kept.size, (Vec3{0.375, 0.125, 0.5}));
    EXPECT_EQ(cut.id, 2);
    EXPECT_EQ(world.nextPartId, 3);
    EXPECT_EQ(cut.kind, plank());
    EXPECT_EQ(cut.size.z, 1.5);
    EXPECT_EQ(cut.size.z + kept.size.z, 2.0);
    ASSERT_EQ(world.assemblies.size(), 2u);
    EXPECT_EQ(cut.assemblyId, world.assemblies[1].id);
    EXPECT_NE(cut.assemblyId, stockrig::build);
    // From the low end, the uncut centre is at 1.0 m. The kept piece covers 0 to 0.5 with its
    // centre at 0.25, a shift of -0.75; the other covers 0.5 to 2.0 with its centre at 1.25, a
    // shift of +0.25.
    expectNear(world.partWorldPosition(kept), centre - along * 0.75, 1e-5);
    expectNear(world.partWorldPosition(cut), centre + along * 0.25, 1e-5);
    expectNear(world.partVectorToWorld(cut, unitZ), along, 1e-6);
    // Both pieces still lie on the ground.
    EXPECT_FALSE(world.assemblies[0].falling);
    EXPECT_FALSE(world.assemblies[1].falling);
}

TEST(SawCut, ReleasesLooseItemsRidingOnThePiece)
{
    World world = stockWorld(plank(), defaultPlank);
    LooseItem cargo;
    cargo.id = 1;
    cargo.item = test::itemOf(kindValue(ItemKind::WeatheredPlank));
    cargo.carrierPartId = stockrig::piece;
    cargo.resting = true;
    world.looseItems.push_back(cargo);
    world.nextLooseItemId = 2;
    std::string message;
    ASSERT_TRUE(world.sawCut(stockrig::piece, crosscut, message, 1.0f)) << message;
    ASSERT_EQ(world.looseItems.size(), 1u);
    // Cargo doesn't block the cut. The item stays in the world but loses its carrier and its
    // resting state, because the piece it lay on no longer has the same shape or place.
    EXPECT_EQ(world.looseItems[0].carrierPartId, 0);
    EXPECT_FALSE(world.looseItems[0].resting);
}

TEST(SawCut, RoundsTheCutToTheGrid)
{
    struct Case {
        const char* name;
        double length;
        float position;
        double kept;  // length of the low piece
    };
    // These cuts succeed after rounding: 0.0625 is half a unit and goes up to 1, and 0.19 is 1.52
    // units and goes to 2, which keeps 0.25 m.
    const Case cases[] = {
        {"0.0625 on 2 m", 2.0, 0.0625f, 0.125},
        {"0.19 on 2 m", 2.0, 0.19f, 0.25},
        {"0.125 on 0.25 m", 0.25, 0.125f, 0.125},
        {"0.0625 on 0.25 m", 0.25, 0.0625f, 0.125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = stockWorld(plank(), {0.375, 0.125, c.length});
        std::string message;
        ASSERT_TRUE(world.sawCut(stockrig::piece, crosscut, message, c.position)) << message;
        EXPECT_EQ(world.findPart(stockrig::piece)->size.z, c.kept);
        EXPECT_EQ(world.findPart(2)->size.z, c.length - c.kept);
    }
}

TEST(SawCut, OneGridRipOfA125mmPlankGivesABeam)
{
    World world = stockWorld(plank(), defaultPlank);
    std::string message;
    ASSERT_TRUE(world.sawCut(stockrig::piece, rip, message, 0.125f)) << message;
    const Part& beam = *world.findPart(stockrig::piece);
    const Part& rest = *world.findPart(2);
    // One unit off a plank 0.125 m thick has a square section of 0.125 by 0.125, so that piece
    // changes kind to a beam, while the 0.25 m remainder stays a plank.
    EXPECT_EQ(beam.kind, kindValue(PartKind::WoodenMbk));
    EXPECT_EQ(beam.size, (Vec3{0.125, 0.125, 2.0}));
    EXPECT_EQ(rest.kind, plank());
    EXPECT_EQ(rest.size, (Vec3{0.25, 0.125, 2.0}));
}

TEST(SawCut, FiletsDownTo31mmAndNoFurther)
{
    World world = stockWorld(plank(), defaultPlank);
    const Vec3 centre = world.partWorldPosition(*world.findPart(stockrig::piece));
    std::string message;
    // A filet splits at half the thickness, so a position of 0 is accepted here although a
    // crosscut or rip would refuse it.
    ASSERT_TRUE(world.sawCut(stockrig::piece, filet, message, 0.0f)) << message;
    const Part& lower = *world.findPart(stockrig::piece);
    const Part& upper = *world.findPart(2);
    EXPECT_EQ(lower.size, (Vec3{0.375, 0.0625, 2.0}));
    EXPECT_EQ(upper.size, (Vec3{0.375, 0.0625, 2.0}));
    // Each half is 0.0625 thick, so its centre lies half of that, 0.03125, below or above the old
    // centre. Using unitY as a world direction relies on the stock lying level.
    expectNear(world.partWorldPosition(lower), centre - unitY * 0.03125, 1e-5);
    expectNear(world.partWorldPosition(upper), centre + unitY * 0.03125, 1e-5);

    // These cuts add parts and may move the list's storage, so lower and upper must not be used
    // from here on.
    ASSERT_TRUE(world.sawCut(stockrig::piece, filet, message, 0.0f)) << message;
    ASSERT_TRUE(world.sawCut(2, filet, message, 0.0f)) << message;
    ASSERT_EQ(world.parts.size(), 4u);
    double thickness = 0.0;
    for (const Part& piece : world.parts) {
        EXPECT_EQ(piece.kind, plank());
        EXPECT_EQ(piece.size, (Vec3{0.375, 0.03125, 2.0}));
        thickness += piece.size.y;
    }
    EXPECT_EQ(thickness, 0.125);

    const World before = world;
    EXPECT_FALSE(world.sawCut(3, filet, message, 0.0f));
    EXPECT_EQ(message, "Filet a 125 or 62.5 mm plank. The minimum finished thickness is 31.25 mm.");
    EXPECT_TRUE(world == before);
}

TEST(SawCut, SplitsTheCropOfSheets)
{
    struct Case {
        const char* name;
        int32_t kind;
        Vec3 size;
        int32_t cutType;
        float position;
        Vec2 cropOrigin, cropSize;  // of the uncut sheet
        Vec2 keptOrigin, keptSize, cutOrigin, cutSize;
    };
    // A cut divides the crop in the same ratio as the sheet, a rip along crop x and a crosscut
    // along crop y. In the first row 0.375 of 1.125 is one third. In the second 0.25 of 1.0 is a
    // quarter, so the crop height 0.8 becomes 0.2 and 0.6, and the second origin is 0.2 + 0.2 =
    // 0.4.
    const Case cases[] = {
        {"corrugated rip", kindValue(PartKind::CorrugatedMetalSheet), {1.125, 0.04, 1.0}, rip, 0.375f, {0.0, 0.0},
         {1.0, 1.0}, {0.0, 0.0}, {1.0 / 3.0, 1.0}, {1.0 / 3.0, 0.0}, {2.0 / 3.0, 1.0}},
        {"flat sheet crosscut", kindValue(PartKind::FlatMetalSheet), {1.0, 0.01, 1.0}, crosscut, 0.25f, {0.1, 0.2},
         {0.5, 0.8}, {0.1, 0.2}, {0.5, 0.2}, {0.1, 0.4}, {0.5, 0.6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = stockWorld(c.kind, c.size);
        world.parts[0].finish.cropOrigin = c.cropOrigin;
        world.parts[0].finish.cropSize = c.cropSize;
        std::string message;
        ASSERT_TRUE(world.sawCut(stockrig::piece, c.cutType, message, c.position)) << message;
        const Finish& kept = world.findPart(stockrig::piece)->finish;
        const Finish& cut = world.findPart(2)->finish;
        EXPECT_NEAR(kept.cropOrigin.x, c.keptOrigin.x, 1e-12);
        EXPECT_NEAR(kept.cropOrigin.y, c.keptOrigin.y, 1e-12);
        EXPECT_NEAR(kept.cropSize.x, c.keptSize.x, 1e-12);
        EXPECT_NEAR(kept.cropSize.y, c.keptSize.y, 1e-12);
        EXPECT_NEAR(cut.cropOrigin.x, c.cutOrigin.x, 1e-12);
        EXPECT_NEAR(cut.cropOrigin.y, c.cutOrigin.y, 1e-12);
        EXPECT_NEAR(cut.cropSize.x, c.cutSize.x, 1e-12);
        EXPECT_NEAR(cut.cropSize.y, c.cutSize.y, 1e-12);
    }
}

TEST(SawCut, ThePieceAtTheAttachPointKeepsIdAndParent)
{
    struct Case {
        const char* name;
        double attachZ;  // along the plank, from its centre
        double keptLength;
        double keptOffset;  // kept piece's centre along the plank, from the uncut centre
    };
    // A cut 0.5 m from the low end lies at -0.5 from the centre. An attach point at 0.9 is on the
    // high side, so the 1.5 m piece is kept, centred at +0.25; one at -0.9 is on the low side, so
    // the 0.5 m piece is kept.
    const Case cases[] = {
        {"hung by its high end", 0.9, 1.5, 0.25},
        {"hung by its low end", -0.9, 0.5, -0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = stockWorld(plank(), defaultPlank);
        world.parts.push_back(test::partOf(2, kindValue(PartKind::WoodenMbk), stockrig::build, {0.0, 0.5, 0.9}));
        world.nextPartId = 3;
        // Taken after the push_back above, which could move the list and leave an earlier
        // reference dangling.
        Part& hung = world.parts[0];
        hung.parentPartId = 2;
        hung.attachPoint = hung.position + Vec3{0.0, 0.0, c.attachZ};
        const Vec3 centre = world.partWorldPosition(hung);
        const Vec3 along = world.partVectorToWorld(hung, unitZ);
        std::string message;
        ASSERT_TRUE(world.sawCut(stockrig::piece, crosscut, message, 0.5f)) << message;
        const Part& kept = *world.findPart(stockrig::piece);
        // The support already uses id 2, so the new piece gets 3. It loses the parent and moves to
        // another build.
        const Part& cut = *world.findPart(3);
        EXPECT_EQ(kept.parentPartId, 2);
        EXPECT_EQ(kept.assemblyId, stockrig::build);
        EXPECT_EQ(kept.size.z, c.keptLength);
        expectNear(world.partWorldPosition(kept), centre + along * c.keptOffset, 1e-5);
        EXPECT_EQ(cut.parentPartId, 0);
        EXPECT_EQ(cut.size.z, 2.0 - c.keptLength);
        EXPECT_NE(cut.assemblyId, stockrig::build);
    }
}

TEST(SawCut, IsFiletablePlank)
{
    struct Case {
        int32_t kind;
        Vec3 size;
        bool filetable;
    };
    // The kind must be a plank and the thickness 125 or 62.5 mm. An all-zero size stands for the
    // kind's default; 0.03125 is already the minimum, and plywood is refused even at 125 mm.
    const Case cases[] = {
        {kindValue(PartKind::WeatheredPlank), {}, true},  // the default 125 mm
        {kindValue(PartKind::WeatheredPlank), {0.375, 0.0625, 1.0}, true},
        {kindValue(PartKind::WeatheredPlank), {0.375, 0.03125, 1.0}, false},
        {kindValue(PartKind::PlywoodPanel), {1.0, 0.125, 1.0}, false},
    };
    for (const Case& c : cases) {
        Part part = test::partOf(1, c.kind, 0, {});
        part.size = c.size;
        EXPECT_EQ(isFiletablePlank(part), c.filetable) << c.size.y;
    }
}

}  // namespace
}  // namespace korvale
