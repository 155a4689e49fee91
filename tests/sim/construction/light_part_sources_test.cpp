/*
 * Checks that the lights given by lightPartSources and World::lightSourcesNear, which may be
 * remembered between calls, equal bit for bit those worked out afresh. litRig builds a World whose
 * lights hang on a build, a bearing, a chain of parents and the jeep. Tests edit it, ask again and
 * compare with unstamped, a copy whose list revision is 0 so that nothing remembered applies.
 * expectSameLights reports which field differs, while identical gives one yes or no, used to prove
 * that an edit altered the lights. Copies of a World share its revision, so several tests ask such
 * copies in turn.
 */
#include "sim/construction/light_part_sources.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "sim/construction/light_sources.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/support/lighting_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::landmarkOfKind;
using test::lightPartOf;


// Part ids of litRig.
constexpr int32_t turnedBearing = 2;
constexpr int32_t spunTroffer = 3;   // hangs from the bearing's rotating face
constexpr int32_t chainedDome = 5;   // hangs from a plank that hangs from the bearing
constexpr int32_t freeLamp = 6;      // in the world frame
constexpr int32_t jeepPit = 7;       // on the jeep
constexpr int32_t plainPlank = 4;

// Beside the fuel station of seed 1977 with its switch on: a build turned and tilted
// holding a turned bearing with lights hung from it directly and through a plank, a
// lamp standing free and a fire pit riding the jeep, among planks.
struct LitRig {
    World world;
    // World position of the station; the rig is laid out around it and lightSourcesNear is asked
    // for lights within 60 of it.
    Vec3 point;
};

LitRig litRig()
{
    LitRig rig;
    World& world = rig.world;
    const PointOfInterest station = landmarkOfKind(world, 0);
    rig.point = {station.x, station.y, station.z};
    std::string message;
    // With the station's switch on, lightSourcesNear has building lights to report as well as
    // those of parts.
    world.toggleBuildingSwitch(station, message);
    int32_t build = 0;
    createAssembly(world, build, message, rig.point + Vec3{3.0, 1.0, 6.0});
    // Neither angle is zero, so a light pose that left out the build's rotation could not match.
    world.assemblies.back().yaw = 0.7f;
    world.assemblies.back().pitch = 0.05f;
    world.jeepPosition = rig.point + Vec3{-6.0, 0.5, 2.0};
    world.jeepYaw = -1.1f;

    Part hub = lightPartOf(turnedBearing, kindValue(PartKind::Bearing), {0.0, 1.0, 0.0}, false);
    // A position is read in the frame its part belongs to: the build's through assemblyId, the
    // jeep's through onJeep, the world's when neither is set. That is why only the lamp adds
    // rig.point.
    hub.assemblyId = build;
    hub.turnAngle = 0.4f;
    // The roll tilts the axis the bearing turns about, so the pose of a hung light depends on axis
    // and turnAngle together.
    hub.roll = 0.3f;
    Part spun = lightPartOf(spunTroffer, kindValue(PartKind::FluorescentTroffer), {1.0, 1.5, 0.5}, true);
    spun.assemblyId = build;
    spun.parentPartId = turnedBearing;
    spun.yaw = 0.25f;
    // Covers each sort of tube: working at 90 and 60, taken out at -1, dead at 0.
    spun.tubeCondition = {90.0f, -1.0f, 0.0f, 60.0f};
    Part arm = lightPartOf(plainPlank, kindValue(PartKind::WeatheredPlank), {0.0, 2.0, 1.0}, false);
    arm.assemblyId = build;
    arm.parentPartId = turnedBearing;
    Part chained = lightPartOf(chainedDome, kindValue(PartKind::DomeLight), {0.5, 2.5, 1.5}, true);
    chained.assemblyId = build;
    // The dome names the plank as its parent and the plank names the bearing, so a turn of the
    // bearing has to reach the dome through two links.
    chained.parentPartId = plainPlank;
    chained.pitch = -0.2f;
    Part lamp = lightPartOf(freeLamp, kindValue(PartKind::HangingCampLamp), rig.point + Vec3{-3.0, 2.0, -4.0}, true);
    lamp.yaw = 1.9f;
    Part pit = lightPartOf(jeepPit, kindValue(PartKind::StoneFirePit), {0.5, 0.8, -1.0}, true);
    pit.onJeep = true;
    // Lights are answered in list order, here parts 3, 5, 6 and 7. The plank in front is no light,
    // but erasing it shifts the index of every light.
    world.parts = {lightPartOf(1, kindValue(PartKind::WeatheredPlank), {0.0, 0.2, 0.0}, false), hub, spun, arm, chained, lamp, pit};
    world.parts[0].assemblyId = build;
    // Ids 1 to 7 are taken, so parts added by the cases below start at 8.
    world.nextPartId = 8;
    // Comes last, so the stamp belongs to the finished list.
    notePartListChanged(world);
    return rig;
}

Part& partWithId(World& world, int32_t id)
{
    // The part is the one in the World's own list, so edits through the reference count at once;
    // it must not be kept across adding or erasing parts.
    Part* part = world.findPart(id);
    EXPECT_NE(part, nullptr);
    return *part;
}

// Bits and == disagree on two values that matter here: 0.0 == -0.0 is true though the sign bits
// differ, and a NaN is unequal to itself though its bits match.
bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

bool sameBits(const Vec3& a, const Vec3& b) { return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z); }

bool identical(const LightSource& a, const LightSource& b)
{
    // The fields compared here are the same ones expectSameLights checks; a field added to
    // LightSource belongs in both.
    bool tubes = true;
    for (std::size_t t = 0; t < a.tubeCondition.size(); ++t) {
        tubes = tubes && sameBits(a.tubeCondition[t], b.tubeCondition[t]);
    }
    return a.partId == b.partId && a.structure == b.structure && a.fixtureIndex == b.fixtureIndex
        && a.lightKind == b.lightKind && sameBits(a.position, b.position) && sameBits(a.axisX, b.axisX)
        && sameBits(a.axisY, b.axisY) && sameBits(a.axisZ, b.axisZ) && sameBits(a.condition, b.condition) && tubes
        && a.removed == b.removed && a.on == b.on && sameBits(a.intensity, b.intensity) && a.carried == b.carried;
}

bool identical(const std::vector<LightSource>& a, const std::vector<LightSource>& b)
{
    // The form with both end iterators gives false for lists of different length, so an added or
    // erased light counts as a difference.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const LightSource& x, const LightSource& y) { return identical(x, y); });
}

// Every field, numbers as bits. Copies: each answer lives in this thread's storage only
// until the next call.
void expectSameLights(std::vector<LightSource> a, std::vector<LightSource> b)
{
    // ASSERT leaves this helper when the sizes differ, so b[k] below is not read past its end; the
    // calling test carries on.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(a[k].partId, b[k].partId);
        EXPECT_EQ(a[k].structure, b[k].structure);
        EXPECT_EQ(a[k].fixtureIndex, b[k].fixtureIndex);
        EXPECT_EQ(a[k].lightKind, b[k].lightKind);
        EXPECT_TRUE(sameBits(a[k].position, b[k].position));
        EXPECT_TRUE(sameBits(a[k].axisX, b[k].axisX));
        EXPECT_TRUE(sameBits(a[k].axisY, b[k].axisY));
        EXPECT_TRUE(sameBits(a[k].axisZ, b[k].axisZ));
        EXPECT_TRUE(sameBits(a[k].condition, b[k].condition));
        for (std::size_t t = 0; t < a[k].tubeCondition.size(); ++t) {
            EXPECT_TRUE(sameBits(a[k].tubeCondition[t], b[k].tubeCondition[t]));
        }
        EXPECT_EQ(a[k].removed, b[k].removed);
        EXPECT_EQ(a[k].on, b[k].on);
        EXPECT_TRUE(sameBits(a[k].intensity, b[k].intensity));
        EXPECT_EQ(a[k].carried, b[k].carried);
    }
}

// The answer worked out without anything remembered: a list never stamped.
World unstamped(const World& world)
{
    World copy = world;
    // Only the copy loses its stamp. The World under test keeps its own, along with whatever is
    // remembered for it.
    copy.partListRevision.value = 0;
    return copy;
}

TEST(LightPartSources, FreshAnswersAreThoseOfEachPartsPose)
{
    const LitRig rig = litRig();
    const World plain = unstamped(rig.world);
    const std::vector<LightSource> lights = lightPartSources(plain);
    ASSERT_EQ(lights.size(), 4u);
    std::size_t k = 0;
    for (const Part& part : plain.parts) {
        if (!isLightPartKind(part.kind)) {
            continue;
        }
        SCOPED_TRACE(part.id);
        // k moves on only at a light part, so the loop also checks that the lights come in the
        // order of the part list.
        const LightSource& light = lights[k++];
        EXPECT_EQ(light.partId, part.id);
        EXPECT_TRUE(sameBits(light.position, plain.partWorldPosition(part)));
        // Unit vectors carried into the world test the rotation apart from the position.
        EXPECT_TRUE(sameBits(light.axisX, plain.partVectorToWorld(part, {1.0, 0.0, 0.0})));
        EXPECT_TRUE(sameBits(light.axisY, plain.partVectorToWorld(part, {0.0, 1.0, 0.0})));
        EXPECT_TRUE(sameBits(light.axisZ, plain.partVectorToWorld(part, {0.0, 0.0, 1.0})));
    }
}

// Every change to what a remembered pose or light came from, made after the answer was
// remembered: the next answer equals the one worked out afresh, and differs from the
// remembered one, so a stale answer would show.
TEST(LightPartSources, RememberedLightsFollowEveryChangeBitForBit)
{
    struct Case {
        const char* name;
        // Applied to a copy whose lights were already asked for. Edits of single fields come
        // without notePartListChanged, so they have to be noticed from the values themselves.
        std::function<void(World&)> change;
    };
    const Case cases[] = {
        {"build moved", [](World& w) { w.assemblies[0].position.x += 0.5; }},
        {"build turned", [](World& w) { w.assemblies[0].yaw = 0.71f; }},
        {"build tilted", [](World& w) { w.assemblies[0].roll = -0.02f; }},
        {"jeep turned", [](World& w) { w.jeepYaw = -1.2f; }},
        {"jeep moved", [](World& w) { w.jeepPosition.y += 0.25; }},
        {"bearing turned", [](World& w) { partWithId(w, turnedBearing).turnAngle = -0.9f; }},
        {"bearing moved", [](World& w) { partWithId(w, turnedBearing).position.z += 0.1; }},
        {"bearing axis tilted", [](World& w) { partWithId(w, turnedBearing).roll = 0.5f; }},
        {"light moved in its build", [](World& w) { partWithId(w, spunTroffer).position.y += 0.75; }},
        {"light turned in its build", [](World& w) { partWithId(w, chainedDome).yaw = 0.3f; }},
        {"light on the bearing's fixed face", [](World& w) { partWithId(w, spunTroffer).onRotatingFace = false; }},
        {"light taken off its parent", [](World& w) { partWithId(w, spunTroffer).parentPartId = 0; }},
        {"parent moved to no build", [](World& w) { partWithId(w, plainPlank).assemblyId = 0; }},
        {"parent hung from the fixed face", [](World& w) { partWithId(w, plainPlank).onRotatingFace = false; }},
        {"free light moved", [](World& w) { partWithId(w, freeLamp).position.x -= 2.0; }},
        {"free light angle to negative zero", [](World& w) { partWithId(w, freeLamp).yaw = -0.0f; }},
        {"jeep light taken off the jeep", [](World& w) { partWithId(w, jeepPit).onJeep = false; }},
        {"light moved to no build", [](World& w) { partWithId(w, chainedDome).assemblyId = 0; }},
        {"build removed", [](World& w) { w.assemblies.clear(); }},
        {"light switched off", [](World& w) { partWithId(w, freeLamp).flags = 0; }},
        {"light worn", [](World& w) { partWithId(w, spunTroffer).condition = 12.5f; }},
        {"tube taken", [](World& w) { partWithId(w, spunTroffer).tubeCondition[0] = -1.0f; }},
        {"dead tube to negative zero", [](World& w) { partWithId(w, spunTroffer).tubeCondition[2] = -0.0f; }},
        {"light given another id", [](World& w) { partWithId(w, jeepPit).id = 40; }},
        {"light made another light kind", [](World& w) { partWithId(w, freeLamp).kind = kindValue(PartKind::DomeLight); }},
        {"building switched off",
         [](World& w) {
             // No part changes here, only the station's lights, so the difference shows in
             // lightSourcesNear and not in lightPartSources.
             std::string message;
             w.toggleBuildingSwitch(landmarkOfKind(w, 0), message);
         }},
        {"light added and noted",
         [](World& w) {
             // The jeep's position is just a spot in the world frame; the new light does not ride
             // the jeep.
             w.parts.push_back(lightPartOf(w.nextPartId++, kindValue(PartKind::DomeLight), w.jeepPosition, true));
             notePartListChanged(w);
         }},
        {"light added without a note",
         [](World& w) { w.parts.push_back(lightPartOf(w.nextPartId++, kindValue(PartKind::FluorescentTroffer), w.jeepPosition, true)); }},
        {"light erased and noted",
         [](World& w) {
             std::erase_if(w.parts, [](const Part& p) { return p.id == freeLamp; });
             notePartListChanged(w);
         }},
        {"light made a plank in place", [](World& w) { partWithId(w, freeLamp).kind = kindValue(PartKind::WeatheredPlank); }},
        {"plank made a light in place and noted",
         [](World& w) {
             // Part 4 lies between lights 3 and 5, so the new light has to appear in the middle of
             // the answer. Making a part a light in place is noted, while the case above, a light
             // made a plank, goes without a note.
             partWithId(w, plainPlank).kind = kindValue(PartKind::DomeLight);
             notePartListChanged(w);
         }},
        {"parent erased and noted",
         [](World& w) {
             // The dome's parentPartId now names no part, so the turn it got through the plank
             // must not linger.
             std::erase_if(w.parts, [](const Part& p) { return p.id == plainPlank; });
             notePartListChanged(w);
         }},
        {"part before every light erased and noted",
         [](World& w) {
             // One part goes and one comes, so the list still has 7 entries while every remaining
             // light moves down an index; comparing lengths would miss it.
             w.parts.erase(w.parts.begin());
             w.parts.push_back(lightPartOf(w.nextPartId++, kindValue(PartKind::HangingCampLamp), w.jeepPosition, false));
             notePartListChanged(w);
         }},
        {"copy of an edited copy",
         [](World& w) {
             // The edit arrives by assigning a whole World that carries the same stamp, so only
             // the changed roll tells the two apart.
             World edited = w;
             partWithId(edited, chainedDome).roll = 0.125f;
             w = edited;
         }},
        {"world replaced",
         [](World& w) {
             // A second run of litRig gives equal parts; moving its lamp by 1 is what makes the
             // answer differ from the remembered one.
             World other = litRig().world;
             partWithId(other, freeLamp).position.x += 1.0;
             w = other;
         }},
    };
    const LitRig rig = litRig();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each copy shares the rig's stamp, so what the case before left remembered is
        // met again and must not be taken for this copy's answer.
        World world = rig.world;
        const std::vector<LightSource> before = world.lightSourcesNear(60.0f, rig.point);
        // An unchanged World gives equal lists twice, so a difference found further down comes
        // from the change.
        EXPECT_EQ(world.lightSourcesNear(60.0f, rig.point), before);
        c.change(world);
        const std::vector<LightSource> after = world.lightSourcesNear(60.0f, rig.point);
        const World plain = unstamped(world);
        // Without this check, a case that altered no light would pass even on a stale answer. The
        // dead tube goes from 0.0 to -0.0, which == calls equal, so the comparison has to be by
        // bits.
        EXPECT_FALSE(identical(after, before));
        expectSameLights(after, plain.lightSourcesNear(60.0f, rig.point));
        // lightPartSources takes no point or range, so a light that a change carries beyond 60 is
        // still compared.
        expectSameLights(lightPartSources(world), lightPartSources(plain));
        // A second answer from what is now remembered is the same.
        expectSameLights(lightPartSources(world), lightPartSources(plain));
    }
}

// Edits, one after another on one World, to fields no light reads and then to ones a
// light does read: what is kept after the first must still see the second.
TEST(LightPartSources, EditsInTurnAreFollowedBitForBit)
{
    struct Step {
        const char* name;
        // Whether the step should alter the answer; a wrong value fails in either direction.
        bool changesLights;
        std::function<void(World&)> change;
    };
    // The World is not reset between steps, so each starts from the edits before it. The plank's
    // own size and tilt do not reach the dome hung from it; the bearing's turn does, and moving
    // the plank to the fixed face cuts that off.
    const Step steps[] = {
        {"bearing worn", false, [](World& w) { partWithId(w, turnedBearing).condition = 40.0f; }},
        {"bearing turned", true, [](World& w) { partWithId(w, turnedBearing).turnAngle = 0.8f; }},
        {"plank resized", false, [](World& w) { partWithId(w, plainPlank).size = {0.5, 0.1, 2.0}; }},
        {"plank tilted", false, [](World& w) { partWithId(w, plainPlank).pitch = 0.15f; }},
        {"plank hung from the bearing's fixed face", true,
         [](World& w) { partWithId(w, plainPlank).onRotatingFace = false; }},
        {"light's wheel angle and paint", false,
         [](World& w) {
             // Neither field enters a light's answer. The later step that sets flags to 2 is
             // alike: the dome is already off at 0, and that other bit leaves it off.
             partWithId(w, chainedDome).spinAngle = 1.0f;
             partWithId(w, chainedDome).finish.wearA = 0.5f;
         }},
        {"light switched off", true, [](World& w) { partWithId(w, chainedDome).flags = 0; }},
        {"light's other state bits", false, [](World& w) { partWithId(w, chainedDome).flags = 2; }},
        {"nothing", false, [](World&) {}},
        {"jeep moved and light worn", true,
         [](World& w) {
             // Two changes at once from different places: the jeep shifts the pit's pose, and the
             // wear is the pit's own.
             w.jeepPosition.x += 3.0;
             partWithId(w, jeepPit).condition = 70.0f;
         }},
        {"free lamp tubes", true, [](World& w) { partWithId(w, freeLamp).tubeCondition[3] = 5.0f; }},
        {"build turned back", true, [](World& w) { w.assemblies[0].yaw = 0.7f + 1e-6f; }},
        {"plank made a troffer in place and noted", true,
         [](World& w) {
             // The note lets the plank join the lights. The next step turns it back without one,
             // and the answer must drop it again.
             partWithId(w, plainPlank).kind = kindValue(PartKind::FluorescentTroffer);
             notePartListChanged(w);
         }},
        {"troffer back to a plank in place", true, [](World& w) { partWithId(w, plainPlank).kind = kindValue(PartKind::WeatheredPlank); }},
    };
    LitRig rig = litRig();
    World& world = rig.world;
    std::vector<LightSource> before = lightPartSources(world);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(world);
        const std::vector<LightSource> after = lightPartSources(world);
        // Compares two booleans, so a missed change and an unwanted one both fail. The finest edit
        // adds 1e-6 to a yaw of 0.7, where neighbouring floats lie about 6e-8 apart: some 17
        // steps, enough to change the bits.
        EXPECT_EQ(step.changesLights, !identical(after, before));
        expectSameLights(after, lightPartSources(unstamped(world)));
        // The near list is checked on its own, since it brings in the building's lights and the
        // range besides the part lights.
        EXPECT_TRUE(test::sameLightBits(world.lightSourcesNear(60.0f, rig.point),
                                        test::freshThreadLightSourcesNear(world, 60.0f, rig.point)));
        // Steps add up, so the next one is measured against this answer and not against the first.
        before = after;
    }
}

// More Worlds than one thread keeps tables for, asked in turn: each answer is its own.
TEST(LightPartSources, ManyWorldsAskedInTurnKeepTheirOwnLights)
{
    std::vector<World> worlds;
    for (int32_t k = 0; k < 7; ++k) {
        World world = litRig().world;
        // Gives each World lights of its own: for k = 3 the lamp stands 3 further along x and the
        // bearing is turned to 0.3.
        partWithId(world, freeLamp).position.x += static_cast<double>(k);
        partWithId(world, turnedBearing).turnAngle = 0.1f * static_cast<float>(k);
        // World 1 shares its stamp with 0, 3 with 2 and 5 with 4. Their poses differ all the same,
        // so a matching stamp alone must not settle the answer.
        if (k % 2 == 1) {
            // A copy sharing its stamp with the World before it.
            world.partListRevision = worlds.back().partListRevision;
        }
        worlds.push_back(world);
    }
    // The later rounds return to Worlds whose tables may have been given over to others in
    // between.
    for (int round = 0; round < 3; ++round) {
        for (std::size_t k = 0; k < worlds.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", world " << k);
            expectSameLights(lightPartSources(worlds[k]), lightPartSources(unstamped(worlds[k])));
        }
    }
}

// A copy sharing the World's stamp whose light is made a plank in place without a note
// (as an action's trial copy might be, before it is thrown away): the World's own answer,
// asked before and after the copy's, keeps every light.
TEST(LightPartSources, ACopysKindChangedInPlaceLeavesTheWorldsLightsWhole)
{
    const LitRig rig = litRig();
    const World plain = unstamped(rig.world);
    World trial = rig.world;
    // The copy keeps the shared stamp although it now has three lights where the World has four.
    partWithId(trial, freeLamp).kind = kindValue(PartKind::WeatheredPlank);
    // From the second round on the World is asked straight after the copy, when a light dropped
    // for the copy would be missing from its answer.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        expectSameLights(lightPartSources(rig.world), lightPartSources(plain));
        expectSameLights(lightPartSources(trial), lightPartSources(unstamped(trial)));
    }
    EXPECT_EQ(lightPartSources(rig.world).size(), 4u);
}

TEST(LightPartSources, CopiesSharingAStampKeepTheirOwnPoses)
{
    const LitRig rig = litRig();
    World turned = rig.world;
    // Turning the bearing from 0.4 to 1.5 moves the troffer and the dome, while the lamp and the
    // pit stay put; the part lists are otherwise the same.
    partWithId(turned, turnedBearing).turnAngle = 1.5f;
    const World plainRig = unstamped(rig.world);
    const World plainTurned = unstamped(turned);
    // Asking the two in turn makes each answer follow one for the other pose under the same stamp.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        expectSameLights(lightPartSources(rig.world), lightPartSources(plainRig));
        expectSameLights(lightPartSources(turned), lightPartSources(plainTurned));
    }
}

TEST(LightPartSources, OddPartFieldsAreComparedAsBits)
{
    LitRig rig = litRig();
    Part& lamp = partWithId(rig.world, freeLamp);
    // Checked with ==, a NaN would differ from itself and even a correct answer would fail; as
    // bits it can match.
    lamp.position.y = std::numeric_limits<double>::quiet_NaN();
    const World plain = unstamped(rig.world);
    expectSameLights(lightPartSources(rig.world), lightPartSources(plain));
    // Asked again so that this answer meets what the first call left remembered, NaN included.
    expectSameLights(lightPartSources(rig.world), lightPartSources(plain));
    // An edit through the reference with no note; the lamp's next answer must not keep the NaN.
    lamp.position.y = 2.0;
    expectSameLights(lightPartSources(rig.world), lightPartSources(unstamped(rig.world)));
}

}  // namespace
}  // namespace korvale
