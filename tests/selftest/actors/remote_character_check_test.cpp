/*
 * Runs the remote character check on a live app at 320 by 200 and compares its report, its
 * pictures and the world it leaves behind with fixed expectations. One test covers a run in which
 * everything passes. The other blocks a single export to show that the failure stays on its own
 * line and the remaining checks still run.
 */
#include "selftest/actors/remote_character_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

// Listed in the order in which the check reports them. The joined text is compared whole, so a
// reordered or reworded sentence fails the test.
const char* const remoteSentences[] = {
    "Three remote characters render independently with local first-person head hidden",
    "060-remote-characters.png",
    "Duplicate remote IDs do not create duplicate bodies",
    "060-remote-prone-outfit.png",
    "060-remote-custom-seat.png",
    "Distant remote characters are culled without moving or dropping other rigs",
    "Invalid remote identifiers and non-finite positions are rejected",
    "Disconnected remote rigs are removed",
};

TEST(RemoteCharacterCheck, DrawsOneRigPerValidNearbyIdAndPutsTheWorldBack)
{
    App& app = playingApp(320, 200);
    const std::filesystem::path folder = app.saveRoot.parent_path();
    // A copy taken before the run, for the comparison at the end.
    const World before = app.world;
    std::ostringstream report;
    EXPECT_TRUE(runRemoteCharacterCheck(app, report));
    std::string expected;
    for (const char* sentence : remoteSentences) {
        expected += std::string("PASS: ") + sentence + "\n";
    }
    expected += "0.6.0 remote character visual checks=8; failures=0\n";
    EXPECT_EQ(report.str(), expected);
    for (const char* name : {"060-remote-characters.png", "060-remote-prone-outfit.png", "060-remote-custom-seat.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / name)) << name;
    }
    EXPECT_TRUE(app.world == before);
    // This count comes from the renderer, outside the world compared above, so rigs left behind
    // there need their own check.
    EXPECT_EQ(app.renderer.visibleRemoteActorCount(), 0);
}

TEST(RemoteCharacterCheck, AFolderInPlaceOfACaptureFailsThatCaptureOnly)
{
    App& app = playingApp(320, 200);
    const std::filesystem::path blocked = app.saveRoot.parent_path() / "060-remote-characters.png";
    // An earlier run may have left a picture of this name, and a directory cannot be created over
    // a file. Once the directory stands there, the export cannot write its file.
    std::filesystem::remove_all(blocked);
    std::filesystem::create_directories(blocked);
    std::ostringstream report;
    EXPECT_FALSE(runRemoteCharacterCheck(app, report));
    // Removed again so that the directory does not block a later export of the same name.
    std::filesystem::remove_all(blocked);
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: 060-remote-characters.png\n"), std::string::npos) << text;
    EXPECT_EQ(countOf(text, "FAIL: "), 1) << text;
    EXPECT_EQ(countOf(text, "PASS: "), 7) << text;
    EXPECT_NE(text.find("0.6.0 remote character visual checks=8; failures=1\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace korvale
