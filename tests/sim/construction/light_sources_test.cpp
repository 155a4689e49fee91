/*
 * Checks what a World reports as light around a point: ceiling fixtures and switches of buildings,
 * light parts, and the lamp a character carries. A building's fixture state is worked out from the
 * world seed and the site's key until an entry in world.buildingLights replaces it, and
 * lightSourcesNear places those fixtures at the offsets of the site's kind. Tests on kept answers
 * change one input, or ask from several points in turn, and compare the result bit for bit with
 * one computed on a fresh thread. The last tests cover flicker and the carried lamp.
 */
#include "sim/construction/light_sources.h"

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "sim/characters/character_state.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/support/lighting_worlds.h"
#include "tests/support/records.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::landmarkOfKind;
using test::lightPartOf;
using test::lightsOf;
using test::switchesOf;


Vec3 positionOf(const PointOfInterest& site) { return {site.x, site.y, site.z}; }

// Leaves every other field of the fixture at its default. The four numbers are the tubes in order:
// 0 is a dead tube and -1 a place without one, and both add nothing to the light, while higher
// values up to 100 count in proportion.
BuildingFixture fixtureOf(float condition, float a, float b, float c, float d)
{
    BuildingFixture fixture;
    fixture.condition = condition;
    fixture.tubeCondition = {a, b, c, d};
    return fixture;
}

TEST(BuildingLightingDefaults, SeedAndSiteGiveTheSameFixturesOnEveryMachine)
{
    // Reference values worked out apart from this code for seed 1977.
    const PointOfInterest fuelStation{0, 48.0, 0.0, -65.0, 0};  // key 1
    // Fixtures are derived from seed and key for as long as nothing is stored, so a change in how
    // the values are drawn would alter every untouched building. The two false flags say that the
    // switch is off and still in place.
    const BuildingLighting expected{false,
                                    {fixtureOf(75, 68, 68, 37, -1), fixtureOf(79, 91, -1, 27, 94),
                                     fixtureOf(67, 91, 92, -1, 41), fixtureOf(68, 94, 71, -1, -1)},
                                    false};
    EXPECT_EQ(defaultBuildingLighting(1977, fuelStation), expected);

    // This site has an id of its own, so its key is that id and not kind plus one as for the fuel
    // station above.
    const PointOfInterest diner{1, 5.0, 0.0, 7.0, (uint64_t{1} << 60) | 12345};
    const BuildingLighting dinerExpected{false,
                                         {fixtureOf(57, 48, 0, 75, 52), fixtureOf(47, 0, 80, 68, 0),
                                          fixtureOf(47, 99, -1, -1, 35)},
                                         false};
    EXPECT_EQ(defaultBuildingLighting(1977, diner), dinerExpected);

    // The seed changes the wear but not the number of fixtures, which follows from the kind: still
    // four, with fixture 0 now at condition 87 where seed 1977 gave 75.
    const BuildingLighting otherSeed = defaultBuildingLighting(42, fuelStation);
    EXPECT_EQ(otherSeed.fixtures.size(), 4u);
    EXPECT_EQ(otherSeed.fixtures[0], fixtureOf(87, 64, -1, 58, 32));
    EXPECT_EQ(otherSeed.fixtures[1], fixtureOf(44, -1, -1, -1, -1));

    // A new World has seed 1977 and no stored state for the station, so buildingLightingState has
    // to fall back to the same default.
    World world;
    EXPECT_EQ(world.buildingLightingState(fuelStation), expected);
    // A kind without ceiling lights gets an empty fixture list, matching the empty offset list for
    // such kinds.
    EXPECT_TRUE(defaultBuildingLighting(1977, PointOfInterest{2, 0.0, 0.0, 0.0, 0}).fixtures.empty());
}

TEST(BuildingLightingDefaults, StoredStateReplacesTheDefaultForItsKey)
{
    World world;
    const PointOfInterest junkyard = landmarkOfKind(world, 3);
    // Both flags are set, unlike in the defaults above, so an answer that mixed stored fixtures
    // with default flags would fail the comparison.
    BuildingLighting stored{true, {fixtureOf(10, 100, -1, -1, -1), fixtureOf(20, -1, -1, -1, -1)}, true};
    world.buildingLights[structureLightingKey(junkyard)] = stored;
    EXPECT_EQ(world.buildingLightingState(junkyard), stored);
    // A structure of another kind without site id has its own key.
    EXPECT_NE(world.buildingLightingState(landmarkOfKind(world, 1)), stored);
}

TEST(BuildingLightingKey, SiteIdOrKindPlusOne)
{
    // Without a site id the key is the kind plus one: kind 3 gives 4 and kind 0 gives 1, so a key
    // of 0 does not arise for kind 0.
    EXPECT_EQ(structureLightingKey(PointOfInterest{3, 1.0, 2.0, 3.0, 0}), 4u);
    EXPECT_EQ(structureLightingKey(PointOfInterest{0, 0.0, 0.0, 0.0, 0}), 1u);
    // A site id that is not 0 is used unchanged as the key, and kind 5 plays no part in it.
    const uint64_t site = (uint64_t{1} << 60) | 77;
    EXPECT_EQ(structureLightingKey(PointOfInterest{5, 0.0, 0.0, 0.0, site}), site);
}

TEST(BuildingFixtureOffsets, KindsWithAndWithoutCeilingLights)
{
    struct Case { int32_t kind; std::size_t count; };
    // These counts must agree with the number of fixtures in the default state, because a
    // fixture's index picks its offset. An unknown kind such as -1 gives an empty list, just like
    // a known kind without lights.
    const Case cases[] = {{kindValue(SiteKind::FuelStation), 4},
                          {kindValue(SiteKind::Diner), 3},
                          {kindValue(SiteKind::WaterTower), 0},
                          {kindValue(SiteKind::Junkyard), 2},
                          {kindValue(SiteKind::Well), 0},
                          {kindValue(SiteKind::GabledHouse), 1},
                          {kindValue(SiteKind::GeneralStore), 2},
                          {kindValue(SiteKind::HoopHouse), 2},
                          {kindValue(SiteKind::OpenMetalBuilding), 2},
                          {kindValue(SiteKind::Oasis), 0},
                          {kindValue(SiteKind::PalletShack), 0},
                          {kindValue(SiteKind::LargeMetalShed), 4},
                          {kindValue(SiteKind::PorchBuilding), 3},
                          {kindValue(SiteKind::LongCounterBuilding), 3},
                          {kindValue(SiteKind::TimberHouse), 0},
                          {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(buildingFixtureOffsets(c.kind).size(), c.count);
    }
    const std::vector<Vec3> station = buildingFixtureOffsets(0);
    // The heights are float values widened to double. The comparison is exact, and 3.69f widened
    // is not the same number as the double 3.69, so the expected value must take the same route.
    EXPECT_EQ(station[0], (Vec3{-4.0, static_cast<double>(3.69f), -11.0}));
    EXPECT_EQ(station[3], (Vec3{5.0, static_cast<double>(4.21f), 7.0}));
}

TEST(LightSourcesNear, UnusableRadiiListNothingAndHugeOnesAreCut)
{
    World world;
    world.parts.push_back(lightPartOf(1, kindValue(PartKind::DomeLight), {48.0, 1.0, -60.0}, true));
    world.parts.push_back(lightPartOf(2, kindValue(PartKind::DomeLight), {48.0, 1.0, 1185.0}, true));  // 1250 m away
    const Vec3 point{48.0, 0.0, -65.0};
    // A negative, NaN or infinite radius gives an empty list. Infinity is not treated as a very
    // large radius: it is refused, while a finite 5000 further down is cut to 1200.
    const float unusable[] = {-1.0f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity()};
    for (float radius : unusable) {
        SCOPED_TRACE(radius);
        EXPECT_TRUE(world.lightSourcesNear(radius, point).empty());
        EXPECT_TRUE(world.lightSwitchesNear(radius, point).empty());
    }
    EXPECT_FALSE(world.lightSourcesNear(30.0f, point).empty());
    // One NaN coordinate is enough to make the query point unusable, even with a radius that found
    // lights just above.
    const Vec3 nowhere{std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0};
    EXPECT_TRUE(world.lightSourcesNear(30.0f, nowhere).empty());
    EXPECT_TRUE(world.lightSwitchesNear(30.0f, nowhere).empty());
    // Any radius above 1200 m acts as 1200 m. The second dome light is 1250 m from the point, so a
    // radius of 5000 taken as it stands would list it.
    const std::vector<LightSource> widest = world.lightSourcesNear(5000.0f, point);
    EXPECT_EQ(widest, world.lightSourcesNear(1200.0f, point));
    // Light parts come after building fixtures, so the near dome light must be the last entry. Had
    // the radius not been cut, part 2 would stand here.
    EXPECT_EQ(widest.back().partId, 1);
    EXPECT_EQ(world.lightSwitchesNear(5000.0f, point), world.lightSwitchesNear(1200.0f, point));
}

TEST(LightSourcesNear, BuildingFixturesComeFromTheKindAndTheState)
{
    World world;
    const PointOfInterest station = landmarkOfKind(world, 0);
    // The list can also hold lights of other sites or parts within 40 m, so lightsOf keeps those
    // belonging to this station.
    const std::vector<LightSource> lights = lightsOf(world.lightSourcesNear(40.0f, positionOf(station)), station);
    ASSERT_EQ(lights.size(), 4u);
    const BuildingLighting state = world.buildingLightingState(station);
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const LightSource& light = lights[static_cast<std::size_t>(i)];
        EXPECT_EQ(light.fixtureIndex, i);
        EXPECT_EQ(light.lightKind, kindValue(PartKind::FluorescentTroffer));
        // The fixture's index in the list, its offset and its stored state all go together. The
        // offset is added to the site's position without any turn, and the long axis of the light
        // stays on the world's x axis.
        EXPECT_EQ(light.position, positionOf(station) + buildingFixtureOffsets(0)[static_cast<std::size_t>(i)]);
        EXPECT_EQ(light.axisX, (Vec3{1.0, 0.0, 0.0}));
        EXPECT_EQ(light.condition, state.fixtures[static_cast<std::size_t>(i)].condition);
        EXPECT_EQ(light.tubeCondition, state.fixtures[static_cast<std::size_t>(i)].tubeCondition);
        // The default state has the switch off. Fixtures are still listed then, with intensity 0,
        // so a caller must look at the on flag or the intensity and not at presence in the list.
        EXPECT_FALSE(light.on);
        EXPECT_EQ(light.intensity, 0.0f);
    }
    const std::vector<LightSwitch> switches = switchesOf(world.lightSwitchesNear(40.0f, positionOf(station)), station);
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches[0].position, positionOf(station) + Vec3({1.4, 1.4, -4.675}));
    EXPECT_FALSE(switches[0].on);

    // The distance test is three-dimensional around the query point: only the two
    // fixtures at z - 11 lie within 3 m of a point between them.
    const Vec3 between = positionOf(station) + Vec3{0.0, 3.69, -11.0};
    // Fixture 0 hangs 4 m to the side of this point at the same height, so 4.5 m reaches it.
    // Fixture 3 is 18 m away along z alone and stays out.
    const std::vector<LightSource> near = lightsOf(world.lightSourcesNear(4.5f, between), station);
    ASSERT_EQ(near.size(), 2u);
    EXPECT_EQ(near[0].fixtureIndex, 0);
    EXPECT_EQ(near[1].fixtureIndex, 1);
}

TEST(LightSourcesNear, UnlitKindsRemovedFixturesAndTakenSwitches)
{
    World world;
    // Kind 2 has no ceiling lights, and the query must then list no switch either.
    const PointOfInterest landmark = landmarkOfKind(world, 2);
    EXPECT_TRUE(lightsOf(world.lightSourcesNear(60.0f, positionOf(landmark)), landmark).empty());
    EXPECT_TRUE(switchesOf(world.lightSwitchesNear(60.0f, positionOf(landmark)), landmark).empty());

    const PointOfInterest junkyard = landmarkOfKind(world, 3);
    BuildingLighting state = world.buildingLightingState(junkyard);
    // Taking the switch away does not turn the lights off: the on flag is kept separately, and the
    // remaining fixture must still shine.
    state.on = true;
    state.switchRemoved = true;
    state.fixtures[0] = fixtureOf(90, 100, -1, -1, -1);
    // A removed fixture stays in the stored list with its flag set, so the other fixtures keep
    // their index and with it their offset.
    state.fixtures[1].removed = true;
    state.fixtures[1].tubeCondition = {-1, -1, -1, -1};
    world.buildingLights[structureLightingKey(junkyard)] = state;
    const std::vector<LightSource> lights = lightsOf(world.lightSourcesNear(60.0f, positionOf(junkyard)), junkyard);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0].fixtureIndex, 0);
    EXPECT_TRUE(lights[0].on);
    // Condition 90 gives 0.9, and one full tube out of four places gives 0.25, so the intensity is
    // 0.225.
    EXPECT_FLOAT_EQ(lights[0].intensity, 0.9f * 0.25f);
    EXPECT_TRUE(switchesOf(world.lightSwitchesNear(60.0f, positionOf(junkyard)), junkyard).empty());
}

TEST(LightSourcesNear, LightPartsTakeTheirOwnIntensity)
{
    struct Case { const char* name; int32_t kind; float condition; std::array<float, 4> tubes; bool on; float intensity; };
    // A troffer gives condition / 100 times a quarter for each full tube. The worn one has 0.5 *
    // 0.25 * 0.5 = 0.0625. The other kinds ignore tubes and scale a fixed brightness by condition:
    // a dome light at 50 gives 0.5 * 0.3 = 0.15. A light that is switched on but broken keeps its
    // on flag and has intensity 0.
    const Case cases[] = {
        {"troffer with two working tubes and a dead one", kindValue(PartKind::FluorescentTroffer), 100.0f, {100, 100, -1, 0}, true, 0.5f},
        {"troffer switched off", kindValue(PartKind::FluorescentTroffer), 100.0f, {100, 100, -1, 0}, false, 0.0f},
        {"troffer with dead tubes only", kindValue(PartKind::FluorescentTroffer), 100.0f, {0, 0, -1, -1}, true, 0.0f},
        {"worn troffer", kindValue(PartKind::FluorescentTroffer), 50.0f, {50, -1, -1, -1}, true, 0.0625f},
        {"fire pit", kindValue(PartKind::StoneFirePit), 100.0f, {-1, -1, -1, -1}, true, 0.8f},
        {"dome light", kindValue(PartKind::DomeLight), 50.0f, {-1, -1, -1, -1}, true, 0.15f},
        {"camp lamp", kindValue(PartKind::HangingCampLamp), 100.0f, {-1, -1, -1, -1}, true, 0.35f},
        {"broken camp lamp", kindValue(PartKind::HangingCampLamp), 0.0f, {-1, -1, -1, -1}, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        Part part = lightPartOf(7, c.kind, {500.0, 2.0, 500.0}, c.on);
        part.condition = c.condition;
        part.tubeCondition = c.tubes;
        // A quarter turn takes the part's x axis to world -z, which shows that axisX is turned
        // with the part and not left at its default.
        part.yaw = std::numbers::pi_v<float> / 2.0f;
        // The plank is nearer than the light and carries the same on flag, yet it must not be
        // listed, since its kind is no light.
        world.parts.push_back(lightPartOf(6, kindValue(PartKind::WeatheredPlank), {500.0, 1.0, 500.0}, true));
        world.parts.push_back(part);
        const std::vector<LightSource> lights = world.lightSourcesNear(3.0f, {500.0, 0.0, 500.0});
        ASSERT_EQ(lights.size(), 1u);
        const LightSource& light = lights[0];
        EXPECT_EQ(light.partId, 7);
        EXPECT_EQ(light.lightKind, c.kind);
        // A light that comes from a part names no building, so its structure stays at the default
        // value.
        EXPECT_EQ(light.structure, PointOfInterest{});
        EXPECT_EQ(light.position, (Vec3{500.0, 2.0, 500.0}));
        EXPECT_NEAR(light.axisX.z, -1.0, 1e-6);
        EXPECT_EQ(light.on, c.on);
        EXPECT_FLOAT_EQ(light.intensity, c.intensity);
        // The light is exactly 2 m above the point: a radius of 3 finds it and 1.9 does not.
        EXPECT_TRUE(world.lightSourcesNear(1.9f, {500.0, 0.0, 500.0}).empty());
    }
}

// The fuel station of seed 1977 with its switch on, a lamp beside it, a dome light just
// inside a 30 m query and a troffer on a build, all noted.
struct LitStation {
    World world;
    PointOfInterest station;
    // The station's own position, from which the tests query.
    Vec3 point;
};

constexpr int32_t stationLamp = 1;
// Placed 29.5 m away along x, so moving the light or the point by 1 m, or cutting the radius to 29
// m, puts it out of reach.
constexpr int32_t edgeDome = 2;
constexpr int32_t builtTroffer = 3;

LitStation litStation()
{
    LitStation lit;
    World& world = lit.world;
    lit.station = landmarkOfKind(world, 0);
    lit.point = positionOf(lit.station);
    std::string message;
    // Besides switching the lights on, the toggle leaves the station's state in
    // world.buildingLights. stationFixture relies on that entry being there.
    world.toggleBuildingSwitch(lit.station, message);
    int32_t build = 0;
    createAssembly(world, build, message, lit.point + Vec3{-8.0, 0.0, 3.0});
    world.assemblies.back().yaw = 0.4f;
    Part trofferPart = lightPartOf(builtTroffer, kindValue(PartKind::FluorescentTroffer), {1.0, 2.5, 0.0}, true);
    // From here the part's position counts in the frame of the build, so moving or turning the
    // build moves the light as well.
    trofferPart.assemblyId = build;
    trofferPart.tubeCondition = {80.0f, -1.0f, 0.0f, 35.0f};
    // The whole list is replaced at once with hand-given ids. That is why nextPartId must be set
    // past 3 and the change noted before the world is queried.
    world.parts = {lightPartOf(stationLamp, kindValue(PartKind::HangingCampLamp), lit.point + Vec3{0.0, 2.0, 6.0}, true),
                   lightPartOf(edgeDome, kindValue(PartKind::DomeLight), lit.point + Vec3{29.5, 0.0, 0.0}, true), trofferPart};
    world.nextPartId = 4;
    notePartListChanged(world);
    return lit;
}

// Gives direct access to the stored fixture, so a test can change it without going through any
// World method. Both at() calls throw if the station has no stored state or the index is past the
// end.
BuildingFixture& stationFixture(World& world, std::size_t index)
{
    return world.buildingLights.at(structureLightingKey(landmarkOfKind(world, 0))).fixtures.at(index);
}

// Returns the part itself and not a copy, so writes through it change the world without noting a
// change of the part list.
Part& partWithId(World& world, int32_t id)
{
    Part* part = world.findPart(id);
    EXPECT_NE(part, nullptr);
    return *part;
}

// Every change to what a kept answer came from (the lights, the building's stored state,
// the seed, the World, the query's point and radius), made after it was kept: the next
// answer equals a fresh thread's and differs from the kept one, so a stale one would show.
TEST(LightSourcesNear, KeptAnswersFollowEveryInputBitForBit)
{
    struct Case {
        const char* name;
        std::function<void(World&, float&, Vec3&)> change;
    };
    // The radius and point are passed by reference so that a case can alter the query instead of
    // the world. Cutting the radius to 10 m drops fixtures 0 and 1, about 12 m away, while fixture
    // 3 at about 9.6 m stays. Most edits to parts are made in place without a note, so the kept
    // answer has to be checked against the values themselves.
    const Case cases[] = {
        {"point moved the dome light out of reach", [](World&, float&, Vec3& p) { p.x -= 1.0; }},
        {"radius cut below the dome light", [](World&, float& r, Vec3&) { r = 29.0f; }},
        {"radius cut below two fixtures", [](World&, float& r, Vec3&) { r = 10.0f; }},
        {"dome light moved out of reach", [](World& w, float&, Vec3&) { partWithId(w, edgeDome).position.x += 1.0; }},
        {"lamp switched off", [](World& w, float&, Vec3&) { partWithId(w, stationLamp).flags = 0; }},
        {"build moved", [](World& w, float&, Vec3&) { w.assemblies[0].position.z += 2.0; }},
        {"building switched off",
         [](World& w, float&, Vec3&) {
             // litStation already used the switch once, so this second toggle turns the lights
             // off.
             std::string message;
             w.toggleBuildingSwitch(landmarkOfKind(w, 0), message);
         }},
        {"fixture tube changed", [](World& w, float&, Vec3&) { stationFixture(w, 0).tubeCondition[1] = 55.0f; }},
        {"fixture worn to negative zero", [](World& w, float&, Vec3&) { stationFixture(w, 3).condition = -0.0f; }},
        {"fixture removed", [](World& w, float&, Vec3&) { stationFixture(w, 1).removed = true; }},
        {"stored fixture list cut short",
         [](World& w, float&, Vec3&) { w.buildingLights.begin()->second.fixtures.pop_back(); }},
        {"stored state erased", [](World& w, float&, Vec3&) { w.buildingLights.clear(); }},
        {"light made a plank in place", [](World& w, float&, Vec3&) {
             // The number of parts stays the same and no change is noted, yet the lamp must drop
             // out of the answer.
             partWithId(w, stationLamp).kind = kindValue(PartKind::WeatheredPlank);
         }},
        {"light erased and noted",
         [](World& w, float&, Vec3&) {
             // Erasing the first part moves the later ones down a place, so positions in the list
             // held from before no longer fit. This change of the list is noted, unlike the edits
             // in place.
             w.parts.erase(w.parts.begin());
             notePartListChanged(w);
         }},
        {"another World with other lights and state",
         [](World& w, float&, Vec3&) {
             // Built the same way with the same seed and ids, so it differs from the copy under
             // test in just the dome light's flag and one fixture's tubes.
             World other = litStation().world;
             partWithId(other, edgeDome).flags = 0;
             stationFixture(other, 2).tubeCondition = {10.0f, 20.0f, 30.0f, 40.0f};
             w = other;
         }},
    };
    const LitStation lit = litStation();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each copy shares the base's stamp and sites, so what the case before left kept
        // is met again and must not be taken for this copy's answer.
        World world = lit.world;
        float radius = 30.0f;
        Vec3 point = lit.point;
        const std::vector<LightSource> before = world.lightSourcesNear(radius, point);
        // Four station fixtures and the three light parts.
        ASSERT_EQ(before.size(), 7u);
        // Nothing has changed since the first call, so a kept answer may be used here and must
        // match to the bit.
        EXPECT_TRUE(test::sameLightBits(world.lightSourcesNear(radius, point), before));
        c.change(world, radius, point);
        const std::vector<LightSource> after = world.lightSourcesNear(radius, point);
        // Guards the test itself: if a case had no effect on the lights, a stale answer would pass
        // the next check unnoticed.
        EXPECT_FALSE(test::sameLightBits(after, before));
        EXPECT_TRUE(test::sameLightBits(after, test::freshThreadLightSourcesNear(world, radius, point)));
        // Asked once more, because the new answer may now be the kept one and has to be as exact
        // as when it was computed.
        EXPECT_TRUE(test::sameLightBits(world.lightSourcesNear(radius, point), after));
    }
}

// A building nobody changed takes its fixtures from the seed.
TEST(LightSourcesNear, KeptFixturesFollowTheSeed)
{
    World world;
    const Vec3 point = positionOf(landmarkOfKind(world, 0));
    const std::vector<LightSource> before = world.lightSourcesNear(30.0f, point);
    ASSERT_EQ(before.size(), 4u);
    // The seed is the sole change: no state is stored and no part exists, so fixtures kept for the
    // same site under the old seed would be wrong.
    world.seed = 1978;
    const std::vector<LightSource> after = world.lightSourcesNear(30.0f, point);
    EXPECT_FALSE(test::sameLightBits(after, before));
    EXPECT_TRUE(test::sameLightBits(after, test::freshThreadLightSourcesNear(world, 30.0f, point)));
}

// Two fuel stations, the fixed one and a generated one, asked about in turn: each
// answer holds its own station's fixtures.
TEST(LightSourcesNear, KeptFixturesAreThoseOfTheSitesAsked)
{
    const World world;
    const PointOfInterest fixed = landmarkOfKind(world, 0);
    PointOfInterest generated;
    // The fixed station has id 0, so a fuel station with another id is a generated one. If several
    // are in range, the last one found is used.
    for (const PointOfInterest& site : world.pointsOfInterestNear(1200.0f, positionOf(fixed))) {
        if (site.kind == kindValue(SiteKind::FuelStation) && site.id != 0) {
            generated = site;
        }
    }
    ASSERT_NE(generated.id, 0u);
    // The second round comes back to each station after the other has been asked about, when
    // fixtures kept for the wrong site would show.
    for (int round = 0; round < 2; ++round) {
        for (const PointOfInterest& site : {fixed, generated}) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", site " << site.id);
            const std::vector<LightSource> lights = world.lightSourcesNear(30.0f, positionOf(site));
            EXPECT_EQ(lightsOf(lights, site).size(), 4u);
            EXPECT_TRUE(
                test::sameLightBits(lights, test::freshThreadLightSourcesNear(world, 30.0f, positionOf(site))));
        }
    }
}

// Queries from several points and radii in turn on one World, each asked twice.
TEST(LightSourcesNear, QueriesInTurnEachGetTheirOwnAnswer)
{
    const LitStation lit = litStation();
    const Vec3 p = lit.point;
    struct Query {
        float radius;
        Vec3 point;
    };
    // Neighbouring queries differ in one respect, and the plain 30 m query returns after others
    // have taken its place. The points with y of -0.0 and 0.0 are equal under ==, yet each must
    // match its own fresh answer. Radius 0 and a radius above the 1200 m cut are included as edge
    // values.
    const Query queries[] = {{30.0f, p}, {29.0f, p}, {30.0f, p + Vec3{-1.0, 0.0, 0.0}}, {30.0f, p},
                             {10.0f, p}, {30.0f, {p.x, -0.0, p.z}}, {30.0f, {p.x, 0.0, p.z}}, {0.0f, p},
                             {5000.0f, p}, {30.0f, p}};
    for (int round = 0; round < 2; ++round) {
        for (const Query& q : queries) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", radius " << q.radius << ", x " << q.point.x);
            EXPECT_TRUE(test::sameLightBits(lit.world.lightSourcesNear(q.radius, q.point),
                                            test::freshThreadLightSourcesNear(lit.world, q.radius, q.point)));
        }
    }
}

TEST(LightSource, OnlyWornTroffersFlicker)
{
    // Samples times from 0 to just under 10 in steps of 0.005 and reports whether the light dimmed
    // at least once. A drawn value is either the full intensity or 0.12 of it, so 0.5 can drop to
    // 0.06 and to nothing in between.
    auto flickers = [](LightSource light) {
        int dimmed = 0;
        for (int step = 0; step < 2000; ++step) {
            const float t = static_cast<float>(step) * 0.005f;
            const float drawn = light.flickeredIntensity(t);
            if (drawn != light.intensity) {
                EXPECT_FLOAT_EQ(drawn, 0.12f * light.intensity);
                ++dimmed;
            }
        }
        return dimmed > 0;
    };
    LightSource trofferLight;
    trofferLight.lightKind = kindValue(PartKind::FluorescentTroffer);
    trofferLight.partId = 12;
    trofferLight.intensity = 0.5f;
    // The limit for flicker lies at condition 45: 44.9 flickers, while 45.0 burns steadily.
    trofferLight.condition = 44.9f;
    EXPECT_TRUE(flickers(trofferLight));
    // With part id 0 the light is a building fixture, told apart by structure and index. It has to
    // flicker just like a troffer part.
    trofferLight.partId = 0;
    trofferLight.structure = PointOfInterest{0, 1.0, 2.0, 3.0, 0};
    trofferLight.fixtureIndex = 2;
    EXPECT_TRUE(flickers(trofferLight));
    trofferLight.condition = 45.0f;
    EXPECT_FALSE(flickers(trofferLight));

    LightSource dome;
    dome.lightKind = kindValue(PartKind::DomeLight);
    dome.intensity = 0.3f;
    // Far below the limit of 45, so it is the kind alone that keeps this light steady.
    dome.condition = 10.0f;
    EXPECT_FALSE(flickers(dome));

    trofferLight.condition = 10.0f;
    // A time that is not a number gives darkness, so NaN does not reach the drawn brightness.
    EXPECT_EQ(trofferLight.flickeredIntensity(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    trofferLight.intensity = 0.0f;
    EXPECT_EQ(trofferLight.flickeredIntensity(1.0f), 0.0f);
}

TEST(CarriedLamp, UsableLitAndItsLight)
{
    struct Case { const char* name; ItemRecord item; bool usable; };
    // Each item below is this good lamp with one field changed, so a refusal can be traced to that
    // field.
    ItemRecord lamp = test::itemOf(kindValue(ItemKind::HangingCampLamp), 1);
    lamp.condition = 60.0f;
    ItemRecord negativeZero = lamp;
    // Negative zero compares equal to 0, so it lies within the allowed range of 0 to 100 and the
    // lamp still counts as usable.
    negativeZero.condition = -0.0f;
    ItemRecord empty = lamp;
    empty.count = 0;
    ItemRecord nan = lamp;
    nan.condition = std::numeric_limits<float>::quiet_NaN();
    ItemRecord over = lamp;
    over.condition = 100.5f;
    ItemRecord pit = lamp;
    pit.kind = kindValue(ItemKind::StoneFirePit);
    const Case cases[] = {{"lamp", lamp, true},      {"negative zero", negativeZero, true},
                          {"no count", empty, false}, {"NaN", nan, false},
                          {"over 100", over, false},  {"fire pit item", pit, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isUsableCampLamp(c.item), c.usable);
    }

    CharacterState character;
    // Crouching leaves the lamp lit, while crawling puts it out, and so does a true third argument
    // even in a posture that allows it.
    character.posture = Posture::Crouching;
    EXPECT_TRUE(isCarriedLampLit(lamp, character, false));
    EXPECT_FALSE(isCarriedLampLit(lamp, character, true));
    character.posture = Posture::Crawling;
    EXPECT_FALSE(isCarriedLampLit(lamp, character, false));

    const LampPose pose{{1.0, 2.0, 3.0}, {0.0, 0.0, -1.0}, {0.0, 1.0, 0.0}, {1.0, 0.0, 0.0}};
    const LightSource light = carriedLampLight(lamp, pose);
    EXPECT_TRUE(light.carried);
    EXPECT_TRUE(light.on);
    EXPECT_EQ(light.partId, 0);
    EXPECT_EQ(light.lightKind, kindValue(PartKind::HangingCampLamp));
    EXPECT_EQ(light.position, pose.position);
    EXPECT_EQ(light.axisX, pose.axisX);
    EXPECT_EQ(light.condition, 60.0f);
    // Condition 60 scales the camp lamp's full 0.35 to 0.21, the same rule as for a lamp placed as
    // a part.
    EXPECT_FLOAT_EQ(light.intensity, 0.6f * 0.35f);
    // An unusable lamp still yields a light marked as carried, but switched off and with its NaN
    // condition replaced by 0, so later arithmetic on it stays finite.
    const LightSource dark = carriedLampLight(nan, pose);
    EXPECT_FALSE(dark.on);
    EXPECT_EQ(dark.condition, 0.0f);
    EXPECT_EQ(dark.intensity, 0.0f);
    EXPECT_TRUE(dark.carried);
}

}  // namespace
}  // namespace korvale
