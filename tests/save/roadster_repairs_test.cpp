/*
 * Checks how loading a save of an older revision changes its roadsters: missing soft tops are
 * added, a seat is shifted back and a fuel filler is turned. Each test edits a spawned roadster
 * into the state to be repaired, turns it into text with textAtRevision and loads that into
 * another World. The next newer revision serves as the control, since there the same state must
 * load unchanged.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "save/save_text_reader.h"
#include "save/save_text_writer.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/world.h"

// Old texts with roadsters: the current text of a World, relabelled with an older
// revision and cut to the sections that revision has.

namespace korvale {
namespace {

// Roadsters side by side on a World with no camp or jeep.
World roadsters(int count)
{
    World world;
    world.campEnabled = false;
    world.jeepPresent = false;
    world.contentRevision = 8;
    world.generation = 2;
    for (int i = 0; i < count; ++i) {
        EXPECT_GT(world.spawnRoadster(0.0f, 100.0f, {10.0 * i, 0.0, 0.0}), 0);
    }
    return world;
}

std::string textAtRevision(const World& world, int revision)
{
    std::string message;
    std::string text = writeWorldText(world, message);
    EXPECT_EQ(message, "");
    const std::string header = "KORVALE_SAVE 23\n";
    EXPECT_EQ(text.rfind(header, 0), 0u);
    text.replace(0, header.size(), "KORVALE_SAVE " + std::to_string(revision) + "\n");
    // Cuts from the line break before vehicle_animation up to the one before END, so END keeps its
    // own line. The section has to be present: with no match, erase would get npos and throw.
    if (revision < 21) {
        const std::size_t from = text.find("\nvehicle_animation");
        text.erase(from, text.find("\nEND") - from);
    }
    return text;
}

// The pointers refer to elements of world.parts, so they hold only while that World lives and its
// part list stays as it is.
std::vector<const Part*> partsOfKind(const World& world, PartKind kind)
{
    std::vector<const Part*> found;
    for (const Part& part : world.parts) {
        if (part.kind == kindValue(kind)) {
            found.push_back(&part);
        }
    }
    return found;
}

// The search result is used without a test, so the World must hold a part of this kind.
Part& firstOfKind(World& world, PartKind kind)
{
    return *std::find_if(world.parts.begin(), world.parts.end(),
                         [&](const Part& p) { return p.kind == kindValue(kind); });
}

void removeTops(World& world)
{
    std::erase_if(world.parts, [](const Part& p) { return p.kind == kindValue(PartKind::RoadsterSoftTop); });
    // The tops were erased straight from the list, so the change has to be announced separately.
    notePartListChanged(world);
}

TEST(RoadsterLoadRepairs, RevisionNineteenRoadstersGetTheirTops)
{
    World saved = roadsters(2);
    removeTops(saved);
    for (const int revision : {19, 20}) {
        SCOPED_TRACE(revision);
        World world;
        std::string message;
        ASSERT_TRUE(readWorldText(textAtRevision(saved, revision), world, message)) << message;
        const std::vector<const Part*> tops = partsOfKind(world, PartKind::RoadsterSoftTop);
        // At revision 19 each of the two bare floors gains a top; at revision 20 the floors stay
        // bare.
        ASSERT_EQ(tops.size(), revision == 19 ? 2u : 0u);
        for (const Part* top : tops) {
            EXPECT_EQ(world.findPart(top->parentPartId)->kind, kindValue(PartKind::RoadsterFloor));
            EXPECT_TRUE(top->isOpen());
        }
    }

    // Two bare floors among 2047 parts leave no room for both tops.
    World full = saved;
    // Both tops would bring the total to 2049 parts. The sheets stand in rows of 40, one unit
    // apart: i = 2046 gives x 206 and z 251.
    for (std::size_t i = full.parts.size(); i < 2047; ++i) {
        Part plank;
        plank.id = full.nextPartId++;
        plank.kind = kindValue(PartKind::CorrugatedMetalSheet);
        plank.position = {200.0 + static_cast<double>(i % 40), 0.5, 200.0 + static_cast<double>(i / 40)};
        full.parts.push_back(plank);
    }
    notePartListChanged(full);
    // The target already holds a roadster, so comparing it with its copy shows that a refused load
    // changes nothing.
    World world = roadsters(1);
    const World before = world;
    std::string message;
    EXPECT_FALSE(readWorldText(textAtRevision(full, 19), world, message));
    EXPECT_EQ(message, "Not enough part capacity to add the saved roadster's folding top");
    EXPECT_TRUE(world == before);
}

TEST(RoadsterLoadRepairs, RevisionTwentyCockpitsMoveBackUnlessMoved)
{
    World saved = roadsters(1);
    Part& driver = firstOfKind(saved, PartKind::DriverSeat);
    Part& passenger = firstOfKind(saved, PartKind::PassengerSeat);
    // The old factory seats stood 0.12 m further forward; a player then moved the driver's 1 cm.
    driver.position = {-0.31, 0.47, 0.17};
    passenger.position = {0.31, 0.47, 0.16};
    driver.attachPoint = driver.position;
    passenger.attachPoint = passenger.position;
    for (const int revision : {20, 21}) {
        SCOPED_TRACE(revision);
        World world;
        std::string message;
        ASSERT_TRUE(readWorldText(textAtRevision(saved, revision), world, message)) << message;
        // At revision 20 the passenger seat goes from z 0.16 to 0.28, while the driver's, 1 cm off
        // that old place, stays at 0.17. At revision 21 both stay.
        EXPECT_EQ(firstOfKind(world, PartKind::DriverSeat).position, driver.position);
        const double moved = firstOfKind(world, PartKind::PassengerSeat).position.z - passenger.position.z;
        EXPECT_NEAR(moved, revision == 20 ? 0.12 : 0.0, 1e-12);
    }
}

TEST(RoadsterLoadRepairs, RevisionTwentyOneFillersTurnUnlessSomethingHangsOnThem)
{
    struct Case {
        const char* name;
        int revision;
        bool hangBattery;
        bool turns;
    };
    // The fill hose that comes with the roadster does not keep the filler from turning, but a part
    // that names the filler as its parent does.
    const Case cases[] = {
        {"untouched filler with its fill hose", 21, false, true},
        {"battery hung on the filler", 21, true, false},
        {"revision 22", 22, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World saved = roadsters(1);
        Part& filler = firstOfKind(saved, PartKind::RemoteFuelFiller);
        filler.yaw = 0.0f;
        if (c.hangBattery) {
            firstOfKind(saved, PartKind::Battery45Ah).parentPartId = filler.id;
        }
        World world;
        std::string message;
        ASSERT_TRUE(readWorldText(textAtRevision(saved, c.revision), world, message)) << message;
        EXPECT_EQ(world.fillHoses.size(), 1u);
        const float yaw = firstOfKind(world, PartKind::RemoteFuelFiller).yaw;
        // Half a turn may come out as plus or minus pi, so only the size of the yaw is compared.
        EXPECT_NEAR(std::fabs(yaw), c.turns ? 3.14159265 : 0.0, 1e-6);
    }
}

}  // namespace
}  // namespace korvale
