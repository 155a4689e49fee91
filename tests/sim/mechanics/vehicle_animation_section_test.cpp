/*
 * Checks the text form of swing animations in a world: writing, reading back, refusing bad input,
 * and validating in memory. A mid-swing world is written to a string by one helper and read by
 * another into a second world, so the tests can compare worlds, texts and error messages. The
 * header holds version, hood open flag, hood fraction and entry count; one entry follows per
 * swinging part, and -1 stands for at rest.
 */
#include "sim/mechanics/vehicle_animation_section.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "save/number_text.h"
#include "sim/construction/part.h"
#include "tests/support/hinge_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

std::string writeSection(const World& world)
{
    detail::WorldTextOutput out;
    // Seventeen significant digits bring a float back exactly; with fewer, 0.123456789f could
    // return as a neighbouring value and the equality checks in RoundTrip would fail.
    out.precision(17);
    writeVehicleAnimationSection(out, world);
    return out.str();
}

// Reads the keyword, as the save reader does, then the section.
bool readSection(const std::string& text, World& world, std::string& message)
{
    detail::WorldTextInput in(text.data(), text.size());
    std::string keyword;
    in >> keyword;
    // The section reader starts after the keyword, so it must be consumed first. EXPECT is used
    // because ASSERT returns without a value, which a bool function cannot do.
    EXPECT_EQ(keyword, "vehicle_animation");
    return readVehicleAnimationSection(in, world, message);
}

// The door and the boot lid in mid swing, the jeep hood opening.
World swingingWorld()
{
    World world = hingeWorld();
    World::startHingeSwing(world.parts[0], 0.30000001f);
    World::startHingeSwing(world.parts[1], 0.7f);
    world.parts[1].flags = 1u;
    world.jeepBonnetOpen = true;
    world.jeepBonnetAnimation = 0.123456789f;
    return world;
}

TEST(VehicleAnimationSection, RoundTrip)
{
    const World world = swingingWorld();
    const std::string text = writeSection(world);
    World read = hingeWorld();
    // The section carries only animation state, so the other part fields, such as the flags set on
    // parts[1], must match beforehand for the worlds to compare equal.
    read.parts = world.parts;
    for (Part& part : read.parts) {
        // Clears the copied swings so that a match can only come from the text.
        part.openAnimation = -1.0f;
    }
    // Starts non-empty to show that a successful read clears the message.
    std::string message = "stale";
    ASSERT_TRUE(readSection(text, read, message)) << message;
    EXPECT_TRUE(message.empty());
    EXPECT_TRUE(read == world);
    EXPECT_EQ(writeSection(read), text);
}

TEST(VehicleAnimationSection, WorldAtRestWritesCountZero)
{
    EXPECT_EQ(writeSection(hingeWorld()), "vehicle_animation 1 0 -1 0\n");
    // Starts in mid swing: parts without an entry must be put back to -1, not left as they were.
    World read = swingingWorld();
    std::string message;
    ASSERT_TRUE(readSection("vehicle_animation 1 0 -1 0\n", read, message));
    for (const Part& part : read.parts) {
        EXPECT_EQ(part.openAnimation, -1.0f);
    }
    EXPECT_EQ(read.jeepBonnetAnimation, -1.0f);
    EXPECT_FALSE(read.jeepBonnetOpen);
}

TEST(VehicleAnimationSection, RefusesDamagedTextAndChangesNothing)
{
    struct Case {
        const char* name;
        const char* text;
        const char* sentence;
    };
    // A count of 2 with part 1 listed twice fails only at the second entry, after a valid first
    // one, so nothing may reach the world before the whole section is accepted.
    const Case cases[] = {
        {"other version", "vehicle_animation 2 0 -1 0\n", "Invalid vehicle animation header"},
        {"open flag 2", "vehicle_animation 1 2 -1 0\n", "Invalid vehicle animation header"},
        {"count beyond the parts", "vehicle_animation 1 0 -1 6\n", "Invalid vehicle animation header"},
        {"short header", "vehicle_animation 1 0\n", "Invalid vehicle animation header"},
        {"entry at rest", "vehicle_animation 1 0 -1 1\n1 -1\n", "Invalid vehicle animation entry"},
        {"entry above 1", "vehicle_animation 1 0 -1 1\n1 1.5\n", "Invalid vehicle animation entry"},
        {"entry not a number", "vehicle_animation 1 0 -1 1\n1 nan\n", "Invalid vehicle animation entry"},
        {"entry missing", "vehicle_animation 1 0 -1 2\n1 0.5\n", "Invalid vehicle animation entry"},
        {"two entries for one part", "vehicle_animation 1 0 -1 2\n1 0.5\n1 0.6\n", "Invalid vehicle animation entry"},
        {"no such part", "vehicle_animation 1 0 -1 1\n42 0.5\n", "Animation refers to a missing movable part"},
        {"part not hinged", "vehicle_animation 1 0 -1 1\n3 0.5\n", "Animation refers to a missing movable part"},
        {"hood beyond open", "vehicle_animation 1 1 2.5 0\n", "Invalid Jeep bonnet animation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = swingingWorld();
        const World before = world;
        std::string message;
        EXPECT_FALSE(readSection(c.text, world, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(VehicleAnimationSection, ValidatorSentences)
{
    struct Case {
        const char* name;
        void (*damage)(World&);
        const char* sentence;
    };
    // Captureless lambdas convert to the plain function pointer in Case. The plank's 0.5 is within
    // range and is refused only because that part cannot swing.
    const Case cases[] = {
        {"valid", [](World&) {}, ""},
        {"hood not finite", [](World& w) { w.jeepBonnetAnimation = std::numeric_limits<float>::quiet_NaN(); },
         "Invalid Jeep bonnet animation"},
        {"hood between -1 and 0", [](World& w) { w.jeepBonnetAnimation = -0.5f; }, "Invalid Jeep bonnet animation"},
        {"hood above 1", [](World& w) { w.jeepBonnetAnimation = 1.01f; }, "Invalid Jeep bonnet animation"},
        {"part above 1", [](World& w) { w.parts[0].openAnimation = 1.5f; }, "Invalid movable part animation"},
        {"part infinite", [](World& w) { w.parts[1].openAnimation = std::numeric_limits<float>::infinity(); },
         "Invalid movable part animation"},
        {"plank swinging", [](World& w) { w.parts[2].openAnimation = 0.5f; }, "Invalid movable part animation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = swingingWorld();
        c.damage(world);
        std::string message = "stale";
        // An empty sentence marks the case expected to pass, which must also clear the stale
        // message.
        EXPECT_EQ(validateVehicleAnimation(world, message), std::string(c.sentence).empty());
        EXPECT_EQ(message, c.sentence);
    }
}

}  // namespace
}  // namespace korvale
