/*
 * Pins the rules that decide whether a finish is acceptable, whether two finishes are equal, which
 * item kinds carry one, and whether a cropped sheet needs too much stock. The checks are plain
 * functions without shared state, so the tests feed them tables of values on both sides of each
 * limit. isValidSheetCrop() also refuses a finish that breaks the general rules, whatever the
 * extents are.
 */
#include "save/finish_checks.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace korvale {
namespace {

// u and v are the crop origin, w and h its size, both as fractions of the full sheet, so 0, 0, 1,
// 1 means no crop.
Finish finishOf(uint32_t seed, float wearA, float wearB, double u, double v, double w, double h)
{
    Finish finish;
    finish.weatherSeed = seed;
    finish.wearA = wearA;
    finish.wearB = wearB;
    finish.cropOrigin = Vec2{u, v};
    finish.cropSize = Vec2{w, h};
    return finish;
}

constexpr double inf = std::numeric_limits<double>::infinity();
const float nanf = std::nanf("");

TEST(FinishChecks, ValidFinishRules)
{
    struct Case {
        const char* name;
        Finish finish;
        bool valid;
    };
    // Seed 0 stands for pristine and forbids wear, but it may still have a crop. A crop may end
    // exactly at 1, as 0.25 + 0.75 does, but 0.5 + 0.6 = 1.1 is refused. The not-a-number rows
    // matter because comparisons such as wear < 0 or wear > 1 are both false for NaN and would let
    // it through.
    const Case cases[] = {
        {"default", Finish{}, true},
        {"weathered", finishOf(7, 0.3f, 1.0f, 0.0, 0.0, 1.0, 1.0), true},
        {"cropped inside", finishOf(0, 0.0f, 0.0f, 0.25, 0.5, 0.75, 0.5), true},
        {"pristine with wear", finishOf(0, 0.2f, 0.0f, 0.0, 0.0, 1.0, 1.0), false},
        {"pristine with second wear", finishOf(0, 0.0f, 0.01f, 0.0, 0.0, 1.0, 1.0), false},
        {"wear above one", finishOf(7, 1.01f, 0.0f, 0.0, 0.0, 1.0, 1.0), false},
        {"negative wear", finishOf(7, 0.0f, -0.1f, 0.0, 0.0, 1.0, 1.0), false},
        {"wear not a number", finishOf(7, nanf, 0.0f, 0.0, 0.0, 1.0, 1.0), false},
        {"negative origin", finishOf(0, 0.0f, 0.0f, -0.1, 0.0, 0.5, 0.5), false},
        {"zero width", finishOf(0, 0.0f, 0.0f, 0.0, 0.0, 0.0, 1.0), false},
        {"zero height", finishOf(0, 0.0f, 0.0f, 0.0, 0.0, 1.0, 0.0), false},
        {"crop past the right edge", finishOf(0, 0.0f, 0.0f, 0.5, 0.0, 0.6, 1.0), false},
        {"crop past the bottom edge", finishOf(0, 0.0f, 0.0f, 0.0, 0.5, 1.0, 0.6), false},
        {"infinite crop", finishOf(0, 0.0f, 0.0f, 0.0, 0.0, inf, 1.0), false},
        {"crop not a number", finishOf(0, 0.0f, 0.0f, std::nan(""), 0.0, 1.0, 1.0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isValidFinish(c.finish), c.valid);
    }
}

TEST(FinishChecks, EqualityComparesEveryField)
{
    const Finish base = finishOf(3, 0.1f, 0.2f, 0.1, 0.2, 0.3, 0.4);
    EXPECT_TRUE(finishEquals(base, base));
    // One copy per number in a finish, each changed in a single place, so a field left out of the
    // comparison shows up.
    Finish changed[7] = {base, base, base, base, base, base, base};
    changed[0].weatherSeed = 4;
    changed[1].wearA = 0.11f;
    changed[2].wearB = 0.21f;
    changed[3].cropOrigin.x = 0.11;
    changed[4].cropOrigin.y = 0.21;
    changed[5].cropSize.x = 0.31;
    changed[6].cropSize.y = 0.41;
    for (const Finish& other : changed) {
        EXPECT_FALSE(finishEquals(base, other));
    }
    Finish notANumber = base;
    notANumber.wearA = nanf;
    // NaN differs from itself, so a finish holding one is unequal even to its own copy. Comparing
    // raw bytes would say the opposite.
    EXPECT_FALSE(finishEquals(notANumber, notANumber));
}

TEST(FinishChecks, KindsWithFinish)
{
    for (int32_t kind : {2, 10, 53, 57, 61, 63, 64, 73, 86, 97, 102, 110, 113, 115}) {
        EXPECT_TRUE(itemKindHasFinish(kind)) << kind;
    }
    // Several refused kinds sit right beside accepted ones, such as 9 and 11 around 10, so
    // replacing the list with ranges would be noticed.
    for (int32_t kind : {-1, 0, 1, 9, 11, 52, 62, 65, 72, 74, 85, 87, 96, 98, 101, 111, 112, 116, 117}) {
        EXPECT_FALSE(itemKindHasFinish(kind)) << kind;
    }
}

TEST(FinishChecks, SheetCropLimitsTheStock)
{
    struct Case {
        const char* name;
        double a;
        double b;
        Finish finish;
        bool valid;
    };
    // The stock along a side is the extent divided by the crop size on that side, with 16 as the
    // highest allowed: 2.0 / 0.125 = 16 passes and 2.0 / 0.1 = 20 does not. The first extent pairs
    // with the crop width, the second with the height. The lower limit is the float 0.01f, which
    // is slightly less than the double 0.01, so a limit written as a double would refuse the
    // smallest extent.
    const Case cases[] = {
        {"full sheet", 2.0, 1.5, Finish{}, true},
        {"exactly 16 m of stock", 2.0, 1.0, finishOf(0, 0.0f, 0.0f, 0.0, 0.0, 0.125, 1.0), true},
        {"20 m of stock across", 2.0, 1.0, finishOf(0, 0.0f, 0.0f, 0.0, 0.0, 0.1, 1.0), false},
        {"20 m of stock along", 1.0, 2.0, finishOf(0, 0.0f, 0.0f, 0.0, 0.0, 1.0, 0.1), false},
        {"smallest extent", static_cast<double>(0.01f), static_cast<double>(0.01f), Finish{}, true},
        {"below the smallest extent", 0.009, 1.0, Finish{}, false},
        {"infinite extent", inf, 1.0, Finish{}, false},
        {"extent not a number", 1.0, std::nan(""), Finish{}, false},
        {"invalid finish", 1.0, 1.0, finishOf(0, 0.5f, 0.0f, 0.0, 0.0, 1.0, 1.0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isValidSheetCrop(c.a, c.b, c.finish), c.valid);
    }
}

}  // namespace
}  // namespace korvale
