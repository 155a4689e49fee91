/*
 * Tests the ground check, from its height tolerance up to complete runs on a copied journey. The
 * journey is first loaded directly to confirm the things the run depends on, so that a changed
 * fixture shows up there and not as a puzzling failure later. The full run then starts with no
 * world open, loads the journey from the save root, writes its report beside that root and adds a
 * save. The last test empties the save root, where the run can get no further than loading.
 */
#include "selftest/world/ground_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "render/renderer/aim_picking.h"
#include "save/save_store.h"
#include "tests/selftest/selftest_app.h"
#include "tests/selftest/world/copied_journey.h"
#include "tests/support/temp_dir.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;
using test::readFile;


TEST(GroundCheck, SupportAgreesOnlyWithAHitWithinThreeMillimetres)
{
    struct Case {
        const char* name;
        bool hit;
        double hitHeight;
        float rendered;
        bool agrees;
    };
    // A rendered height of 0 keeps the float side exact, so the hit height is the whole
    // difference. The limit is strict: 0.0029 agrees on either side and 0.003 already doesn't.
    // Without a hit, equal heights count for nothing.
    const Case cases[] = {
        {"no hit", false, 2.5, 2.5f, false},
        {"exact", true, 2.5, 2.5f, true},
        {"0.0029 above", true, 0.0029, 0.0f, true},
        {"0.0029 below", true, -0.0029, 0.0f, true},
        {"0.003 above", true, 0.003, 0.0f, false},
        {"0.003 below", true, -0.003, 0.0f, false},
    };
    for (const Case& c : cases) {
        AimHit hit;
        hit.hit = c.hit;
        hit.point = Vec3{1.0, c.hitHeight, 2.0};
        EXPECT_EQ(terrainSupportAgrees(hit, c.rendered), c.agrees) << c.name;
    }
}

// What the checks rely on in the copied journey.
TEST(GroundCheck, CopiedJourneyIsAnOldWorldWithALooseDomeLight)
{
    const SaveStore store{selftesttest::copiedJourneySource()};
    const std::vector<PlaythroughEntry> journeys = store.listPlaythroughs();
    ASSERT_EQ(journeys.size(), 1u);
    ASSERT_EQ(journeys[0].saves.size(), 1u);
    World world;
    std::string failure;
    ASSERT_TRUE(store.load(journeys[0].saves[0].path, world, failure)) << failure;
    EXPECT_EQ(world.gameVersion, "0.4.14");
    EXPECT_EQ(world.generation, 2);
    int domes = 0;
    for (const LooseItem& loose : world.looseItems) {
        // The distance is horizontal, from the world's origin, and leaves out height, so a buried
        // lamp is still counted. Exactly one must lie within 40, or it would be unclear which lamp
        // the run picks up.
        if (loose.item.kind == kindValue(ItemKind::DomeLight) &&
            std::hypot(loose.position.x, loose.position.z) < 40.0) {
            ++domes;
        }
    }
    EXPECT_EQ(domes, 1);
    // Builds, collected items, removed resources and clothing must all be present, since a check
    // that they survive saving would prove nothing on empty data.
    EXPECT_FALSE(world.parts.empty());
    EXPECT_FALSE(world.assemblies.empty());
    EXPECT_NE(world.collectedMask, 0u);
    EXPECT_FALSE(world.removedResources.empty());
    for (int32_t kind : world.character.clothing) {
        EXPECT_NE(kind, 0);
    }
}

TEST(GroundCheck, CopiedJourneyPassesTheSupportChecksAndSavesOnce)
{
    App& app = playingApp(320, 200);
    // Closes the world and forgets the journey that playingApp set up, so the world open at the
    // end can only come from the run's own load.
    app.worldOpen = false;
    app.journeyId.clear();
    selftesttest::layCopiedJourney(app.saveRoot);
    const std::filesystem::path directory = app.saveRoot.parent_path();
    const bool passed = runGroundCheck(app, directory);
    const std::string text = readFile(directory / "ground-report.txt");
    EXPECT_TRUE(passed) << text;
    EXPECT_EQ(countOf(text, "FAIL "), 0) << text;
    EXPECT_EQ(countOf(text, "PASS loose-item support agrees with actual terrain raycast across camera tiles\n"), 75)
        << text;
    for (const char* line : {"PASS copied 0.4.14 world loads\n", "PASS recovered lamp picked up through E interaction\n",
                             "PASS collected lamp disappears without duplication\n",
                             "PASS old buried dropped lamp rests above rendered terrain\n",
                             "PASS elevated saved drop is not pulled down\n", "PASS copied world saves successfully\n",
                             "PASS 0.4.15 snapshot reloads\n",
                             "PASS saved builds, collection state and equipped outfit preserved\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
    EXPECT_EQ(countOf(text, "FAIL existing build position unchanged"), 0) << text;
    EXPECT_NE(text.find("Checks="), std::string::npos) << text;
    const std::vector<PlaythroughEntry> journeys = SaveStore{app.saveRoot}.listPlaythroughs();
    ASSERT_EQ(journeys.size(), 1u);
    // The journey began with one save, so two means the run added one and left the original in the
    // list.
    EXPECT_EQ(journeys[0].saves.size(), 2u);
    EXPECT_TRUE(app.worldOpen);
    EXPECT_EQ(app.screen, App::Screen::Playing);
}

TEST(GroundCheck, EmptySaveRootWritesOnlyTheLoadFailure)
{
    App& app = playingApp(320, 200);
    app.worldOpen = false;
    app.journeyId.clear();
    selftesttest::clearSaveRoot(app.saveRoot);
    const std::filesystem::path directory = app.saveRoot.parent_path();
    EXPECT_FALSE(runGroundCheck(app, directory));
    // Compares the whole file, so neither a summary nor any later check may follow the failed
    // load.
    EXPECT_EQ(readFile(directory / "ground-report.txt"), "FAIL copied 0.4.14 world loads\n");
}

}  // namespace
}  // namespace korvale
