/*
 * Checks how a hosting manager places its roots and loads a profile by identifier. Tests on the
 * Profiles fixture get a manager over a data folder of their own; most let it create a valid
 * profile, change one thing on disk and load again, so a refusal can be traced to that change.
 * loadServer reports a refusal by returning false with a message, and the exact text shows which
 * check stopped it.
 */
#include "hosting/hosting_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hosting/hosting_files.h"
#include "tests/hosting/hosting_fixture.h"

namespace korvale::test {
namespace {

using Profiles = HostingFixture;

TEST(HostingRoots, LieBesideTheSaveRootAbsoluteAndNormal)
{
    const fs::path before = fs::current_path();
    TempDir temp;
    fs::current_path(temp.path);
    // Neither saves nor bin exists, yet "saves/.." must fold to the temporary folder itself, which
    // puts the roots directly under it.
    HostingManager manager("saves/..", "bin/./");
    fs::current_path(before);
    EXPECT_EQ(manager.serversRoot, temp.path / "servers");
    EXPECT_EQ(manager.exportsRoot, temp.path / "server-exports");
    // Joining a file name makes the comparison indifferent to a trailing slash on the directory,
    // which "bin/./" may leave after normalizing.
    EXPECT_EQ(manager.applicationDirectory / "korvale_server", temp.path / "bin" / "korvale_server");
    EXPECT_FALSE(fs::exists(temp.path / "servers"));  // nothing is made at construction
}

TEST_F(Profiles, IdentifiersOutsideTheAlphabetFailBeforeAnyFileIsTouched)
{
    struct Case {
        const char* name;
        std::string id;
    };
    // The last row holds two bytes above 127, which are negative where plain char is signed, so a
    // character test must not mistake them for letters.
    const Case cases[] = {
        {"empty", ""},          {"65 characters", std::string(65, 'a')}, {"dot", "a.b"},
        {"dot-dot", ".."},      {"slash", "a/b"},                        {"blank", "a b"},
        {"byte above 127", "a\xc3\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManagedServer server;
        std::string error;
        EXPECT_FALSE(manager.loadServer(c.id, server, error));
        EXPECT_EQ(error, "Invalid managed server identifier.");
    }
    EXPECT_FALSE(fs::exists(data));

    // 64 characters is a valid identifier: it gets as far as the missing folder.
    const std::string longest(64, 'Z');
    // Built by hand because createServer takes no identifier from its caller. The world path has
    // to be the profile's own world folder, or loading would refuse it for that reason instead.
    fs::create_directories(manager.serversRoot / longest);
    net::ServerSettings settings;
    settings.config.worldDirectory = manager.serversRoot / longest / "world";
    std::string error;
    ASSERT_TRUE(net::saveServerConfig(manager.serversRoot / longest / "server.cfg", settings, error)) << error;
    ManagedServer server;
    EXPECT_TRUE(manager.loadServer(longest, server, error)) << error;
    EXPECT_EQ(server.id, longest);
}

TEST_F(Profiles, LoadsTheLayoutAndRefusesALinkedProfile)
{
    const ManagedServer made = create("Dune", 31000);
    ManagedServer server;
    std::string error;
    ASSERT_TRUE(manager.loadServer(made.id, server, error)) << error;
    EXPECT_EQ(server.profileDirectory, manager.serversRoot / made.id);
    EXPECT_EQ(server.worldDirectory, server.profileDirectory / "world");
    EXPECT_EQ(server.configPath, server.profileDirectory / "server.cfg");
    EXPECT_EQ(server.settings.name, "Dune");
    EXPECT_EQ(server.settings.config.port, 31000);
    EXPECT_FALSE(server.hasCheckpoint);
    EXPECT_FALSE(server.itemsInRecoveryChests);

    // The link leads to a profile that has just loaded, so the link itself is the only ground for
    // refusal. A link would fail the directory check too; the message shows that the link check
    // comes first.
    fs::create_directory_symlink(server.profileDirectory, manager.serversRoot / "linked");
    EXPECT_FALSE(manager.loadServer("linked", server, error));
    EXPECT_EQ(error, "Linked or special paths are not supported: " + (manager.serversRoot / "linked").string());

    EXPECT_FALSE(manager.loadServer("absent", server, error));
    EXPECT_EQ(error, "Not a regular directory: " + (manager.serversRoot / "absent").string());

    fs::create_directory(manager.serversRoot / "nocfg");
    EXPECT_FALSE(manager.loadServer("nocfg", server, error));
    EXPECT_EQ(error, "Not a regular file: " + (manager.serversRoot / "nocfg" / "server.cfg").string());
}

TEST_F(Profiles, TheWorldMustBeTheProfilesOwnWorldFolder)
{
    const ManagedServer made = create();
    const fs::path cfg = made.configPath;
    const std::string text = readFile(cfg);
    // The offset is used with a length of 14 below: 6 for world=, 7 for the quoted name and 1 for
    // the newline.
    const std::size_t at = text.find("world=\"world\"\n");
    ASSERT_NE(at, std::string::npos) << text;
    struct Case {
        const char* name;
        std::string world;
        bool loads;
    };
    // Being inside the profile is not enough, as "saves" shows: the path must resolve to the world
    // folder itself. Relative values start at the profile folder, so control/../world folds back
    // to world and loads.
    const Case cases[] = {
        {"relative world", "world", true},
        {"absolute own world", made.worldDirectory.string(), true},
        {"dot-dot back in", "control/../world", true},
        {"another folder of the profile", "saves", false},
        {"the profile itself", ".", false},
        {"outside the profile", (folder() / "elsewhere").string(), false},
        {"a sibling profile", "../other/world", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row edits a copy of the original text, so the offset stays right whatever length
        // the previous world value had.
        std::string changed = text;
        changed.replace(at, 14, "world=\"" + c.world + "\"\n");
        plant(cfg, changed);
        ManagedServer server;
        std::string error;
        EXPECT_EQ(manager.loadServer(made.id, server, error), c.loads) << error;
        EXPECT_EQ(error, c.loads ? "" : "Managed world directory must remain inside its server profile.");
    }
}

TEST_F(Profiles, HasCheckpointOnlyForARegularFile)
{
    const ManagedServer made = create();
    const fs::path checkpoint = made.worldDirectory / "checkpoint.kvs";
    // Loads the profile afresh at each call, since the flag is worked out from what is on disk at
    // load time.
    auto has = [&] {
        ManagedServer server;
        std::string error;
        EXPECT_TRUE(manager.loadServer(made.id, server, error)) << error;
        return server.hasCheckpoint;
    };
    EXPECT_FALSE(has());
    fs::create_directory(checkpoint);
    EXPECT_FALSE(has());
    // The name has to be free before the next kind of entry can take it. Further down, the same
    // call removes the link and leaves real.kvs alone.
    fs::remove(checkpoint);
    // The link's target has the same content as the regular file planted last, so the two results
    // differ only because of the kind of entry.
    plant(folder() / "real.kvs", "KORVALE_SERVER 2\n");
    fs::create_symlink(folder() / "real.kvs", checkpoint);
    EXPECT_FALSE(has());
    fs::remove(checkpoint);
    plant(checkpoint, "KORVALE_SERVER 2\n");
    EXPECT_TRUE(has());
}

}  // namespace
}  // namespace korvale::test
