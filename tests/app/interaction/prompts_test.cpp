#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "app/core/app.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/body_boxes.h"
#include "sim/vehicles/part_list_revision.h"
#include "sim/vehicles/roadster_panels.h"
#include "tests/app/interaction/aim_scene.h"
#include "tests/support/jeep_worlds.h"
#include "tests/support/records.h"
#include "world/item_kind.h"
#include "world/jeep_components.h"

namespace korvale {
namespace {

using aimtest::targetHeight;
using cameratest::lookAt;
using test::itemOf;

constexpr int32_t handSaw = 17;
constexpr int32_t machete = 75;
constexpr int32_t jerryCan = 80;
constexpr int32_t plankItem = 1;

// Offline, the saw in its third mode.
App& offlineApp(World world)
{
    App& app = cameratest::offlineApp(std::move(world));
    app.sawMode = 2;
    return app;
}

// Open ground with the one part of the kind 2 m ahead, looked at, and the item (kind 0:
// nothing) in the selected slot.
App& facingPart(int32_t kind, int32_t heldKind, Part** placed = nullptr)
{
    App& app = offlineApp(aimtest::openGroundAt(cameratest::openX, cameratest::openZ));
    if (heldKind != kindValue(ItemKind::Empty)) {
        app.world.hotbar[4] = itemOf(heldKind);
    }
    const int32_t id = app.world.nextPartId++;
    app.world.parts.push_back(test::partOf(id, kind, 0, app.world.playerPosition + Vec3{0.0, targetHeight, -2.0}));
    notePartListChanged(app.world);
    lookAt(app, app.world.partWorldPosition(app.world.parts.back()));
    if (placed != nullptr) {
        *placed = &app.world.parts.back();
    }
    return app;
}

TEST(InteractionPrompt, NamesWhatTheKeysWouldDoWithTheAimedPart)
{
    struct Case {
        const char* name;
        PartKind kind;
        int32_t held;
        const char* prompt;
    };
    const Case cases[] = {
        {"crate", PartKind::StorageCrate, 0, "E Open storage | X Recover when empty"},
        {"dew collector", PartKind::DewCollector, 0, "E Open dew collector"},
        {"register", PartKind::CashRegister, 0, "E Search register"},
        {"bedroll", PartKind::Bedroll, 0, "E Set spawn | R Sleep until morning"},
        {"cot with a saw", PartKind::CampCot, handSaw, "E Set spawn | Select another hotbar slot to sleep"},
        {"bedroll with a machete", PartKind::Bedroll, machete, "E Set spawn | Select another hotbar slot to sleep"},
        {"bedroll with a jerry can", PartKind::Bedroll, jerryCan, "E Set spawn | Select another hotbar slot to sleep"},
        {"pallet", PartKind::WoodenPallet, 0, "Wooden pallet | E Pick up intact | X Dismantle (saw / axe)"},
        {"filler with a can", PartKind::RemoteFuelFiller, jerryCan, "HOLD LMB  FILL TANK   |   SHIFT + LMB  SIPHON"},
        {"filler empty-handed", PartKind::RemoteFuelFiller, 0,
         "Select a liquid container, then hold LMB to fill or Shift + LMB to siphon."},
        {"radar", PartKind::RadarScreen, 0, "K  Radar Channel (CH: 1)"},
        {"driver seat", PartKind::DriverSeat, 0, "E DRIVE VEHICLE"},
        {"bus bench", PartKind::BusBench, 0, "E SIT IN PASSENGER SEAT"},
        {"bearing", PartKind::Bearing, 0, "E BEARING SETTINGS"},
        {"vise", PartKind::BenchVise, 0, "E USE VISE"},
        {"saw mount", PartKind::SawMount, 0, "E USE SAW / PANELS"},
        {"workbench", PartKind::WorkbenchHardware, 0, "E USE CUSTOM WORKBENCH"},
        {"log", PartKind::DeadwoodLog, 0, "FELLED LOG / EQUIP SAW TO PROCESS"},
        {"log with a saw", PartKind::DeadwoodLog, handSaw, "LMB CUT / R CROSSCUT / ALT + WHEEL OFFSET / E MILL LOG"},
        {"loose wheel with a wrench", PartKind::Wheel, kindValue(ItemKind::Wrench), "X REMOVE Wheel"},
        {"loose wheel", PartKind::Wheel, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App& app = facingPart(kindValue(c.kind), c.held);
        EXPECT_EQ(app.interactionPrompt(-1), c.prompt);
    }

    // A plank under the saw in filet mode.
    App& app = facingPart(kindValue(PartKind::WeatheredPlank), handSaw);
    app.sawMode = 1;
    EXPECT_EQ(app.interactionPrompt(-1), "LMB CUT / R FILET / HALVE THICKNESS");
    // A wheel of a build that cannot drive: one blank after REMOVE.
    App& build = offlineApp(aimtest::openGroundAt(cameratest::openX, cameratest::openZ));
    build.world.hotbar[4] = itemOf(kindValue(ItemKind::Wrench));
    test::addBuild(build.world, 1, build.world.playerPosition + Vec3{0.0, 0.0, -2.0});
    build.world.parts.push_back(test::partOf(build.world.nextPartId++, kindValue(PartKind::Wheel), 1,
                                             Vec3{0.0, targetHeight, 0.0}));
    notePartListChanged(build.world);
    lookAt(build, build.world.partWorldPosition(build.world.parts.back()));
    ASSERT_EQ(build.aimedDrivableBuild(), -1);
    EXPECT_EQ(build.interactionPrompt(-1), "X REMOVE Wheel");
    // A placed wrench is taken with E.
    App& tool = facingPart(kindValue(PartKind::Wrench), 0);
    EXPECT_EQ(tool.interactionPrompt(0).rfind("E  TAKE ", 0), 0u) << tool.interactionPrompt(0);
}

// Aims at the part: from where the player stands at its origin, else from 2 m off the
// broadest face of its box (of each of its collision boxes for a body panel, in
// turn), from above or from the side, until the aim ray meets the part.
void aimAtPart(App& app, int32_t id)
{
    lookAt(app, app.world.partWorldPosition(*app.world.findPart(id)));
    const Part& part = *app.world.findPart(id);
    std::vector<LocalBox> boxes = bodyPartColliderBoxes(part);
    if (boxes.empty()) {
        boxes.push_back(LocalBox{Vec3{}, partSize(part)});
    }
    const std::array<Vec3, 3> axes = app.world.partAxes(part);
    for (const LocalBox& box : boxes) {
        if (app.pickAimed(4.0f).partId == id) {
            return;
        }
        const double sizes[] = {box.size.x, box.size.y, box.size.z};
        const std::size_t thin = static_cast<std::size_t>(std::min_element(sizes, sizes + 3) - sizes);
        Vec3 n = axes[thin];
        if (n.y < -1e-6 || (std::fabs(n.y) <= 1e-6 && n.x + n.z < 0.0)) {
            n = n * -1.0;
        }
        const Vec3 target = app.world.partWorldPosition(part) + app.world.partVectorToWorld(part, box.centre);
        const Vec3 eye = app.renderer.characterEyePoint(app.world, app.options.headBob);
        app.world.playerPosition = target + n * 2.0 - (eye - app.world.playerPosition);
        lookAt(app, target);
    }
}

// Every hinged kind names the way E would move it, for each of its two states; the
// bus bonnet adds its headlights, the soft top speaks of folding, and a wrench adds
// the removal.
TEST(InteractionPrompt, HingedPartsOfferTheMoveForTheirState)
{
    struct Case {
        const char* name;
        PartKind kind;
        int32_t held;
        const char* closed;
        const char* open;
    };
    const Case cases[] = {
        {"hood", PartKind::Hood, 0, "E OPEN", "E CLOSE"},
        {"bus entry door", PartKind::BusEntryDoor, 0, "E OPEN", "E CLOSE"},
        {"trailer tailgate", PartKind::TrailerTailgate, 0, "E OPEN", "E CLOSE"},
        {"compartment door", PartKind::BusCompartmentDoor, 0, "E OPEN", "E CLOSE"},
        {"roadster bonnet", PartKind::RoadsterBonnet, 0, "E OPEN", "E CLOSE"},
        {"roadster right door", PartKind::RoadsterDoor, 0, "E OPEN", "E CLOSE"},
        {"roadster boot lid", PartKind::RoadsterBootLid, 0, "E OPEN", "E CLOSE"},
        {"roadster left door", PartKind::RoadsterLeftDoor, 0, "E OPEN", "E CLOSE"},
        {"door with a wrench", PartKind::BusEntryDoor, kindValue(ItemKind::Wrench), "E OPEN | X REMOVE", "E CLOSE | X REMOVE"},
        {"bus bonnet", PartKind::BusBonnet, 0, "E OPEN BONNET | L HEADLIGHTS", "E CLOSE BONNET | L HEADLIGHTS"},
        {"bus bonnet with a wrench", PartKind::BusBonnet, kindValue(ItemKind::Wrench), "E OPEN BONNET | L HEADLIGHTS | X REMOVE",
         "E CLOSE BONNET | L HEADLIGHTS | X REMOVE"},
        // Open means folded for the soft top.
        {"soft top", PartKind::RoadsterSoftTop, 0, "E FOLD TOP", "E RAISE TOP"},
        {"soft top with a wrench", PartKind::RoadsterSoftTop, kindValue(ItemKind::Wrench), "E FOLD TOP | X REMOVE",
         "E RAISE TOP | X REMOVE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Part* part = nullptr;
        App& app = facingPart(kindValue(c.kind), c.held, &part);
        const int32_t id = part->id;
        ASSERT_FALSE(part->isOpen());
        aimAtPart(app, id);
        ASSERT_EQ(app.pickAimed(4.0f).partId, id);
        EXPECT_EQ(app.interactionPrompt(-1), c.closed);
        ASSERT_TRUE(part->setOpen(true));
        aimAtPart(app, id);
        ASSERT_EQ(app.pickAimed(4.0f).partId, id);
        EXPECT_EQ(app.interactionPrompt(-1), c.open);
    }
}

// The built-in jeep's hood is no part of the World's list: its line comes from the
// jeep's own open flag.
TEST(InteractionPrompt, TheJeepsHoodOffersTheMoveForItsState)
{
    constexpr uint32_t hoodSlot = 7;
    World world = parkedJeepWorld();
    world.playerPosition = world.jeepPointToWorld(jeepComponentOffset(hoodSlot) + Vec3{0.0, 0.0, -3.0});
    App& app = offlineApp(world);
    lookAt(app, app.world.jeepPointToWorld(jeepComponentOffset(hoodSlot)));
    lookAt(app, app.world.jeepPointToWorld(jeepComponentOffset(hoodSlot)));
    ASSERT_EQ(app.aimedHingedPart(false), 0);
    EXPECT_EQ(app.interactionPrompt(3), "E OPEN BONNET");
    // Raised, the hood stands elsewhere: aim at it there.
    app.world.jeepBonnetOpen = true;
    lookAt(app, app.world.partWorldPosition(app.world.jeepHoodAsPart()));
    lookAt(app, app.world.partWorldPosition(app.world.jeepHoodAsPart()));
    ASSERT_EQ(app.aimedHingedPart(false), 0);
    EXPECT_EQ(app.interactionPrompt(3), "E CLOSE BONNET");
}

TEST(InteractionPrompt, LabelsLeadTheirStoragesLine)
{
    Part* crate = nullptr;
    App& app = facingPart(kindValue(PartKind::StorageCrate), 0, &crate);
    const Vec3 at = crate->position;
    Storage& chest = test::addRegion(app.world, 5, at - Vec3{0.2, 0.2, 0.2}, at + Vec3{0.2, 0.2, 0.2});
    chest.parentPartId = crate->id;
    chest.name = "Tools";
    EXPECT_EQ(app.interactionPrompt(1), "Tools / E Open storage | X Recover when empty");
    app.world.storages.back().name.clear();
    EXPECT_EQ(app.interactionPrompt(1), "E Open storage | X Recover when empty");
}

TEST(InteractionPrompt, GlobalRulesComeFirst)
{
    App& app = facingPart(kindValue(PartKind::Bedroll), 0);
    app.world.hotbar[4] = itemOf(plankItem);
    // In build mode nothing; waiting in a bed the wake line, even in build mode.
    app.buildMode = true;
    for (int32_t group : {-1, 0, 1, 2, 3, 7}) {
        EXPECT_EQ(app.interactionPrompt(group), "") << group;
    }
    app.world.sleepingBed = 0;
    for (int32_t group : {-1, 0, 3, 7}) {
        EXPECT_EQ(app.interactionPrompt(group), "Waiting for everyone to sleep | Space Wake") << group;
    }
    app.world.sleepingBed = -1;
    app.buildMode = false;
    // A group outside 0..3 asks for nothing.
    EXPECT_EQ(app.interactionPrompt(7), "");
    EXPECT_EQ(app.interactionPrompt(0), "");
    EXPECT_EQ(app.interactionPrompt(1), "E Set spawn | R Sleep until morning");

    // sleepKeyAvailable follows the bed line.
    EXPECT_TRUE(app.sleepKeyAvailable());
    app.world.hotbar[4] = itemOf(handSaw);
    EXPECT_FALSE(app.sleepKeyAvailable());
    app.world.hotbar[4] = itemOf(jerryCan);
    EXPECT_FALSE(app.sleepKeyAvailable());
    app.buildMode = true;  // R is no vessel key in build mode
    EXPECT_TRUE(app.sleepKeyAvailable());
    app.buildMode = false;
}

TEST(InteractionPrompt, TheJeepsLines)
{
    // The tipped jeep is named whatever is aimed at, only nearer than 6 m.
    for (const double distance : {5.99, 6.0}) {
        SCOPED_TRACE(distance);
        World world = overturnedJeepWorld();
        world.playerPosition = world.jeepPosition + Vec3{distance, 0.0, 0.0};
        App& app = offlineApp(world);
        lookAt(app, app.world.playerPosition + Vec3{10.0, targetHeight + 3.0, 0.0});
        EXPECT_EQ(app.interactionPrompt(3),
                  distance < 6.0 ? "HOLD V  RIGHT OVERTURNED JEEP / WAIT UNTIL STOPPED" : "");
    }

    // A wrench on the roll bar: the component by its short name.
    World world = parkedJeepWorld();
    world.hotbar = Hotbar{};
    world.hotbar[0] = itemOf(kindValue(ItemKind::Wrench));
    App& app = offlineApp(world);
    app.selectedHotbarSlot = 0;
    const Vec3 post{0.86, 1.5, 0.9};
    lookAt(app, app.world.jeepPointToWorld(post));
    lookAt(app, app.world.jeepPointToWorld(post));
    ASSERT_EQ(app.aimedJeepComponent(), 8);
    EXPECT_EQ(app.interactionPrompt(3), "X  REMOVE Rollbar");
    EXPECT_EQ(app.interactionPrompt(-1), "X  REMOVE Rollbar");
    app.selectedHotbarSlot = 4;
    EXPECT_EQ(app.interactionPrompt(3), "");

    // Seated, the seat's line.
    seatJeepDriver(app.world);
    EXPECT_EQ(app.interactionPrompt(3),
              "E  LEAVE   |   SPACE BRAKE   |   ALT + WHEEL CAMERA   |   L LIGHTS   |   K RADAR");
    app.world.inDriverSeat = false;
    app.world.inPassengerSeat = true;
    EXPECT_EQ(app.interactionPrompt(-1), "E LEAVE SEAT / ALT + WHEEL CAMERA");
    app.world.inPassengerSeat = false;
    app.selectedHotbarSlot = 4;
}

TEST(InteractionPrompt, OnlyAnEmptyDriverSeatSlotAsksForASeat)
{
    constexpr uint32_t driverSeatSlot = 5;
    App& app = offlineApp(parkedJeepWorld());
    // Half a metre above the seat: inside the chassis' seat spot, beside the seat itself.
    lookAt(app, app.world.jeepPointToWorld(jeepComponentOffset(driverSeatSlot) + Vec3{0.0, 0.5, 0.0}));
    ASSERT_TRUE(app.world.hasJeepComponent(driverSeatSlot));
    ASSERT_EQ(app.aimedJeepSeat(), -2);
    EXPECT_EQ(app.interactionPrompt(3), "");

    app.world.jeepComponentMask &= ~(1u << driverSeatSlot);
    EXPECT_EQ(app.interactionPrompt(3), "CHASSIS NEEDS A DRIVER SEAT / SELECT SEAT IN 5-7, THEN LMB");
}

// The HUD shows the prompt through its cache: the first four phases hold the groups' lines.
TEST(InteractionPrompt, TheHudCacheHoldsTheGroupsLines)
{
    App& app = facingPart(kindValue(PartKind::StorageCrate), 0);
    app.hudInformation = HudInformation{};
    for (int32_t phase = 0; phase < 4; ++phase) {
        app.runHudInformationPhase(phase);
        EXPECT_EQ(app.hudInformation.promptLines[static_cast<std::size_t>(phase)], app.interactionPrompt(phase));
    }
    EXPECT_EQ(app.cachedPromptText(), "E Open storage | X Recover when empty");
}

}  // namespace
}  // namespace korvale
