/*
 * Tests the slot search and the icon comparison used by the seat variant check, then the check
 * itself with staging that breaks one of its requirements. The helpers are tried on hand-built
 * hotbars and generated images. In the full runs a failed requirement must end the run, so each
 * case expects the failed line, a stop line repeating it and a summary with the checks made so
 * far.
 */
#include "selftest/vehicles/seat_variant_check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "gfx/gfx.h"
#include "tests/selftest/selftest_app.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

// Builds a stack of one. Condition is part of what makes two stacks equal, so a caller changes it
// to get the same kind as a different item.
ItemRecord seatItem(int32_t kind, float condition = 100.0f)
{
    ItemRecord item;
    item.kind = kind;
    item.count = 1;
    item.condition = condition;
    return item;
}

TEST(SeatHeldSlot, SearchesSlotsFiveToSevenForAnEqualStack)
{
    const ItemRecord bench = seatItem(100);
    struct Case {
        const char* name;
        int32_t index;       // hotbar index given the stack; -1 none
        ItemRecord stack;
        int32_t expected;
    };
    // Results are slot numbers counted from 1 while the hotbar is indexed from 0: index 4 is slot
    // 5, and 0 means not found. Only indexes 4 to 6 are searched.
    const Case cases[] = {
        {"slot five", 4, bench, 5},
        {"slot seven", 6, bench, 7},
        {"slot four is not searched", 3, bench, 0},
        {"worn stack is another item", 5, seatItem(100, 40.0f), 0},
        {"other kind", 5, seatItem(99), 0},
        {"nothing held", -1, bench, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hotbar hotbar{};
        if (c.index >= 0) {
            hotbar[static_cast<std::size_t>(c.index)] = c.stack;
        }
        EXPECT_EQ(seatHeldSlot(hotbar, bench), c.expected);
    }
    Hotbar both{};
    both[5] = bench;
    both[6] = bench;
    // With equal stacks in slots 6 and 7 the lower slot wins.
    EXPECT_EQ(seatHeldSlot(both, bench), 6);
}

TEST(DifferingIconPixels, CountsChangedPixelsAndRefusesOtherSizes)
{
    Image base = GenImageColor(16, 16, Color{10, 20, 30, 255});
    // The two counts sit on either side of the limit: 20 changed pixels are not yet a visible
    // difference, 21 are.
    for (const int32_t changed : {20, 21}) {
        SCOPED_TRACE(changed);
        // ImageCopy allocates its own pixels, so drawing leaves base unchanged for the next round,
        // and each copy has to be unloaded.
        Image other = ImageCopy(base);
        for (int32_t i = 0; i < changed; ++i) {
            // Alternate channels so that each one alone counts.
            Color colour{10, 20, 30, 255};
            if (i % 4 == 0) {
                colour.r = 11;
            } else if (i % 4 == 1) {
                colour.g = 21;
            } else if (i % 4 == 2) {
                colour.b = 31;
            } else {
                colour.a = 254;
            }
            // Changes run along rows of 16, so pixel 20 lands at x 4, y 1. The pixel is
            // overwritten without blending, which lets the alpha of 254 arrive as given.
            ImageDrawPixel(&other, i % 16, i / 16, colour);
        }
        EXPECT_EQ(differingIconPixels(base, other), changed);
        EXPECT_EQ(iconsDifferVisibly(differingIconPixels(base, other)), changed == 21);
        UnloadImage(other);
    }
    Image smaller = GenImageColor(16, 15, Color{0, 0, 0, 255});
    // A size mismatch gives -1 instead of a count, and the visibility rule must treat that as no
    // visible difference.
    EXPECT_EQ(differingIconPixels(base, smaller), -1);
    EXPECT_FALSE(iconsDifferVisibly(differingIconPixels(base, smaller)));
    UnloadImage(smaller);
    UnloadImage(base);
}

TEST(SeatVariantCheck, BrokenStagingStopsAtItsRequiredCheck)
{
    struct Case {
        const char* name;
        std::function<void(World&)> staged;
        const char* failLine;
        const char* summary;
    };
    const Case cases[] = {
        {"chair made equal to the low seat", [](World& world) { world.hotbar[5] = world.hotbar[4]; },
         "FAIL: Bench, dining chair and original low seat begin as three separate stock options\n",
         "Seat Variant App checks=1; failures=2\n"},
        {"held slot 7 taken, so the bench goes to the pack",
         [](World& world) {
             // Index 6 is slot 7. With a wrench in it the recovered bench finds no place there,
             // which breaks a later requirement than the first case does.
             world.hotbar[6].kind = kindValue(ItemKind::Wrench);
             world.hotbar[6].count = 1;
         },
         "FAIL: Normal recovery retains one complete bench beside the dining chair and low seat\n",
         "Seat Variant App checks=5; failures=2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App& app = playingApp(320, 200);
        SeatVariantCheckHooks hooks;
        hooks.staged = c.staged;
        std::ostringstream report;
        EXPECT_FALSE(runSeatVariantCheck(app, report, hooks));
        const std::string text = report.str();
        EXPECT_NE(text.find(c.failLine), std::string::npos) << text;
        // Adding 6 skips the "FAIL: " prefix, so the stop line must end in the same sentence and
        // line feed. A failLine with another prefix would break this.
        const std::string stop = std::string("FAIL: Seat variant diagnostic stopped: ") + (c.failLine + 6);
        EXPECT_NE(text.find(stop), std::string::npos) << text;
        EXPECT_EQ(countOf(text, "FAIL"), 2) << text;
        EXPECT_NE(text.find(c.summary), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace korvale
