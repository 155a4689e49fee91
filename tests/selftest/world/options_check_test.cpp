/*
 * Tests taking a favourite server out of the connection profiles, first on a plain list and then
 * through the App and its profiles file, and then how the options check ends when that file cannot
 * be read. The fixture points the App at a temporary save folder and sets the state of a favourite
 * being edited, so a test starts with its own files and known form fields. A successful removal
 * goes through the file and back into the App's profiles, while a failed read must leave both the
 * disk and the form alone. Two tests force that failure by putting a directory at the file's path.
 */
#include "selftest/world/options_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "hosting/connection_profiles.h"
#include "hosting/connection_profiles_file.h"
#include "save/options.h"
#include "tests/selftest/selftest_app.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

// Reduces favourites to their names in list order, so one vector comparison checks both which
// entries are left and their order.
std::vector<std::string> names(const std::vector<FavoriteServer>& favorites)
{
    std::vector<std::string> out;
    for (const FavoriteServer& f : favorites) {
        out.push_back(f.name);
    }
    return out;
}

TEST(EraseFavoritesAt, ErasesEveryEntryOfTheEndpointAndKeepsTheOthersInOrder)
{
    struct Case {
        const char* name;
        std::vector<FavoriteServer> favorites;
        std::vector<std::string> left;
    };
    // The other entries use the same port with another address, so a match on the port alone would
    // fail the cases. In "several" the list e1, a, e2, b must come out as a, b, which needs both
    // matches gone and not just the first.
    const std::string e = "192.0.2.40:27840";
    const Case cases[] = {
        {"none of it", {{"a", "10.0.0.1:27840", ""}, {"b", "10.0.0.2:27840", ""}}, {"a", "b"}},
        {"one in the middle", {{"a", "10.0.0.1:27840", ""}, {"e", e, ""}, {"b", "10.0.0.2:27840", ""}}, {"a", "b"}},
        {"several", {{"e1", e, ""}, {"a", "10.0.0.1:27840", ""}, {"e2", e, ""}, {"b", "10.0.0.2:27840", ""}},
         {"a", "b"}},
        {"only it", {{"e", e, ""}}, {}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases are const and the erase works in place, so it gets a copy.
        std::vector<FavoriteServer> favorites = c.favorites;
        eraseFavoritesAt(favorites, e);
        EXPECT_EQ(names(favorites), c.left);
    }
}

class RemoveEditedFavorite : public ::testing::Test {
protected:
    test::TempDir directory;
    // Members are initialised in the order they are declared: savedRoot reads app.saveRoot, so app
    // has to stay above it.
    App& app = selftesttest::playingApp();
    std::filesystem::path savedRoot = app.saveRoot;

    void SetUp() override
    {
        std::filesystem::create_directories(directory.path / "saves");
        app.saveRoot = directory.path / "saves";
        // Starts with no profiles in memory. Favourites found there after a removal must therefore
        // have come from the file.
        app.connectionProfiles = ConnectionProfiles{};
        // Matches the endpoint the first test writes to the file. A successful removal empties
        // this and favoriteName; a failed one keeps both.
        app.editingFavorite = "192.0.2.40:27840";
        app.favoriteName = "Friends' desert";
    }
    void TearDown() override { app.saveRoot = savedRoot; }
};

TEST_F(RemoveEditedFavorite, WritesTheFileWithoutTheFavouriteAndKeepsTheCharacters)
{
    ConnectionProfiles profiles;
    // The character shares its endpoint with the favourite to be removed, so finding it afterwards
    // shows that the removal takes favourites and not everything stored for the endpoint.
    profiles.addCharacterForServer("192.0.2.40:27840", "Night explorer", std::string(64, 'e'));
    profiles.favorites.push_back(FavoriteServer{"Friends' desert", "192.0.2.40:27840", ""});
    profiles.favorites.push_back(FavoriteServer{"Other", "10.0.0.1:27840", ""});
    std::string message;
    // Goes to disk without touching app.connectionProfiles, so the removal has to read the file to
    // know about "Other".
    ASSERT_TRUE(writeConnectionProfiles(profiles, app.multiplayerProfilesPath(), message)) << message;

    removeEditedFavorite(app);

    ConnectionProfiles read;
    ASSERT_TRUE(readConnectionProfiles(read, app.multiplayerProfilesPath(), message)) << message;
    EXPECT_EQ(names(read.favorites), std::vector<std::string>{"Other"});
    EXPECT_EQ(read.characters.size(), 1u);
    EXPECT_EQ(names(app.connectionProfiles.favorites), std::vector<std::string>{"Other"});
    EXPECT_TRUE(app.favoriteName.empty());
    EXPECT_TRUE(app.editingFavorite.empty());
    EXPECT_EQ(app.notice, "Favorite removed; characters are kept.");
}

TEST_F(RemoveEditedFavorite, AFailedReadShowsItsReasonAndWritesNothing)
{
    // A directory where the file belongs cannot be read as profiles.
    std::filesystem::create_directories(app.multiplayerProfilesPath());
    // Cleared so that a notice found after the call must come from the call.
    app.notice.clear();

    removeEditedFavorite(app);

    EXPECT_FALSE(app.notice.empty());
    EXPECT_NE(app.notice, "Favorite removed; characters are kept.");
    EXPECT_TRUE(std::filesystem::is_directory(app.multiplayerProfilesPath()));
    // Still a directory and still empty: nothing replaced it and no partly written file was left
    // inside.
    EXPECT_TRUE(std::filesystem::is_empty(app.multiplayerProfilesPath()));
    EXPECT_EQ(app.editingFavorite, "192.0.2.40:27840");
    EXPECT_EQ(app.favoriteName, "Friends' desert");
}

TEST_F(RemoveEditedFavorite, ProfilesThatCannotBeReadFailTheirChecksAndTheOptionsComeBack)
{
    // The fixture's own staging: a directory where the profiles file belongs.
    std::filesystem::create_directories(app.multiplayerProfilesPath());
    // The test window was made without multisampling.
    app.startupAntiAliasing = IsWindowState(FLAG_MSAA_4X_HINT) ? 4 : 0;
    // Copies taken before the run, because the check works on the App itself and must put its
    // options and screen back even when checks fail.
    const Options before = app.options;
    const App::Screen screen = app.screen;
    std::ostringstream report;

    EXPECT_FALSE(runOptionsCheck(app, report));

    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: App connection profiles load after previous networking smoke\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("FAIL: Two selectable test characters persist on one endpoint\n"), std::string::npos);
    // The total is fixed at 28 but the text stops before the failure count, so the test demands
    // that the run reaches its summary without fixing how many checks fail.
    EXPECT_NE(text.find("\n0.6.1 App UI checks=28; failures="), std::string::npos);
    EXPECT_EQ(app.options, before);
    EXPECT_EQ(app.screen, screen);
    EXPECT_FALSE(app.borderless);
}

}  // namespace
}  // namespace korvale
