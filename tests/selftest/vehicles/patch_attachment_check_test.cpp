/*
 * Tests the attachment check at two levels: the distance rule that compares a committed part with
 * its preview, and the two-pass run on a playing App. The full run must pass and hand back the
 * World, build settings and notice it was given. The other run fills the part list before pass 2
 * to show which checks are skipped when the deck cannot be placed.
 */
#include "selftest/vehicles/patch_attachment_check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "selftest/support/world_staging.h"
#include "sim/construction/part_kind.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

TEST(AtPreviewSpot, OnlyTheHorizontalOffsetCounts)
{
    const Vec3 preview{0.0, 1.0, 0.0};
    struct Case {
        const char* name;
        Vec3 committed;
        bool at;
    };
    // The horizontal distance must be below 2 mm. The diagonal row moves 1.5 mm on each axis,
    // which is about 2.12 mm together and so fails, while half a metre of height changes nothing.
    const Case cases[] = {
        {"same point", preview, true},
        {"2 mm along x", preview + Vec3{0.002, 0.0, 0.0}, false},
        {"1.9 mm along z", preview + Vec3{0.0, 0.0, -0.0019}, true},
        {"2 mm diagonally", preview + Vec3{0.0015, 0.0, 0.0015}, false},
        {"half a metre higher", preview + Vec3{0.0, 0.5, 0.0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(atPreviewSpot(c.committed, preview), c.at);
    }
}

TEST(PatchAttachmentCheck, BothPassesAttachWhereTheyAimAndTheAppComesBack)
{
    App& app = playingApp();
    // These App fields are set by hand so that the comparisons after the run show whether the
    // check put them back.
    app.buildMode = false;
    app.jeepAttachment = true;
    app.selectedHotbarSlot = 1;
    app.thirdPersonDistance = 3.0f;
    app.notice = "kept";
    app.noticeTime = 2.0f;
    const World world = app.world;
    std::ostringstream report;
    EXPECT_TRUE(runPatchAttachmentCheck(app, report));
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "PASS "), 85) << text;
    EXPECT_EQ(countOf(text, "FAIL"), 0) << text;
    // One such line comes from each of the two passes.
    EXPECT_EQ(countOf(text, "PASS A radio follows its vehicle after placement\n"), 2) << text;
    EXPECT_TRUE(text.ends_with("0.7.14 attachment App checks=85 failures=0\n")) << text;
    EXPECT_TRUE(app.world == world);
    EXPECT_FALSE(app.buildMode);
    EXPECT_TRUE(app.jeepAttachment);
    EXPECT_EQ(app.selectedHotbarSlot, 1);
    EXPECT_EQ(app.thirdPersonDistance, 3.0f);
    EXPECT_EQ(app.notice, "kept");
    EXPECT_EQ(app.noticeTime, 2.0f);
}

TEST(PatchAttachmentCheck, ADeckThatCannotBePlacedSkipsItsItemsButNotTheGroundCheck)
{
    App& app = playingApp();
    PatchAttachmentCheckHooks hooks;
    hooks.staged = [](World& world, int32_t pass) {
        // Pass 1 keeps its normal World, so its checks still succeed and the failures can be tied
        // to pass 2.
        if (pass != 2) {
            return;
        }
        AppendedPart filler;
        filler.kind = kindValue(PartKind::CorrugatedMetalSheet);
        filler.position = Vec3{500.0, 0.0, 500.0};
        // The list is filled to exactly maxParts, leaving no room for the deck. The loop ends
        // because each append adds a part.
        while (world.parts.size() < maxParts) {
            appendPart(world, filler);
        }
    };
    std::ostringstream report;
    EXPECT_FALSE(runPatchAttachmentCheck(app, report, hooks));
    const std::string text = report.str();
    // Pass 1 whole (42), the deck, then straight to the ground check, which a full part
    // list refuses as well.
    EXPECT_TRUE(text.ends_with("FAIL Attachment fixture deck creates a real custom assembly\n"
                               "FAIL A real ground hit overrides stale jeep mounting mode\n"
                               "0.7.14 attachment App checks=44 failures=2\n"))
        << text;
    // The total of 44 is the 42 checks of pass 1 plus the deck and the ground check, and those
    // last two are the failures.
    EXPECT_EQ(countOf(text, "FAIL"), 2) << text;
}

}  // namespace
}  // namespace korvale
