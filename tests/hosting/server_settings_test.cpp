/*
 * Covers the settings side of hosting: listing profiles, creating one, and saving edited settings
 * into an existing one. Profiles live in folders under serversRoot, each with its server.cfg and
 * world folder, and the tests damage or link these by hand before asking the manager again. Saving
 * goes through loadServer afterwards, so what is compared is the file on disk. A save depends on
 * the server's state, on two locks and on the checkpoint in the world folder, and a refused one
 * must leave server.cfg as it was.
 */
#include "hosting/hosting_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "net/protocol/server_files.h"
#include "net/protocol/wire_text.h"
#include "save/save_text_writer.h"
#include "tests/hosting/hosting_fixture.h"
#include "world/world.h"

namespace korvale::test {
namespace {

using ServerSettingsFiles = HostingFixture;

// Uses lstat, so a link would give its own mode and not that of its target. The mask drops the
// file type and keeps the permission and special bits: 0100600 becomes 0600. If the call fails,
// the test is marked as failed and the zeroed struct gives 0.
unsigned modeOf(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::vector<std::string> namesOf(const std::vector<ManagedServer>& servers)
{
    std::vector<std::string> names;
    for (const ManagedServer& server : servers) {
        names.push_back(server.settings.name);
    }
    return names;
}

// A root that does not exist yet is the normal first run and gives no message; a root that is a
// link is an error, even though its target is a real folder.
TEST_F(ServerSettingsFiles, AMissingRootListsNothingAndALinkedRootIsRefused)
{
    // Starts with text in it to show that the call clears the message and does not merely leave it
    // alone.
    std::string message = "stale";
    EXPECT_TRUE(manager.listServers(message).empty());
    EXPECT_EQ(message, "");

    fs::create_directories(folder() / "real");
    // The folder that is to hold the link has to exist first, since creating a link makes no
    // parent folders.
    fs::create_directories(data);
    fs::create_directory_symlink(folder() / "real", manager.serversRoot);
    EXPECT_TRUE(manager.listServers(message).empty());
    EXPECT_EQ(message, "Linked or special paths are not supported: " + manager.serversRoot.string());
}

// Two servers share a name so that the order between them rests on the identifier alone. A third
// name begins with the shared one, and the shorter name sorts first.
TEST_F(ServerSettingsFiles, ListsLoadableProfilesByNameThenIdentifier)
{
    const ManagedServer sea = create("Dune Sea");
    const ManagedServer first = create("Dune");
    const ManagedServer second = create("Dune");
    const ManagedServer basin = create("Basin");
    // Left out without a word: a linked profile, a linked server.cfg, a folder without
    // one, a stray file.
    fs::create_directory_symlink(first.profileDirectory, manager.serversRoot / "linked");
    fs::create_directories(manager.serversRoot / "cfglink");
    fs::create_symlink(first.configPath, manager.serversRoot / "cfglink" / "server.cfg");
    fs::create_directories(manager.serversRoot / "empty");
    plant(manager.serversRoot / "stray.txt", "x");

    std::string message = "stale";
    std::vector<ManagedServer> servers = manager.listServers(message);
    EXPECT_EQ(message, "");
    EXPECT_EQ(namesOf(servers), (std::vector<std::string>{"Basin", "Dune", "Dune", "Dune Sea"}));
    ASSERT_EQ(servers.size(), 4u);
    // Identifiers are not known in advance and need not follow the order of creation, so the
    // smaller one is expected first whichever server it belongs to.
    EXPECT_EQ(servers[1].id, std::min(first.id, second.id));
    EXPECT_EQ(servers[2].id, std::max(first.id, second.id));

    // A profile whose server.cfg does not load (bad text, or a directory in its place)
    // stays listed under its identifier with the reason, which its status shows.
    plant(basin.configPath, "format=1\n");
    fs::remove(first.configPath);
    fs::create_directory(first.configPath);
    servers = manager.listServers(message);
    // A broken profile has no readable name and is sorted by its identifier instead. Where that
    // falls among the names varies from run to run, so the expected list is sorted here too.
    std::vector<std::string> expected{"Dune", "Dune Sea", basin.id, first.id};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesOf(servers), expected);
    for (const ManagedServer* broken : {&basin, &first}) {
        const auto found = std::find_if(servers.begin(), servers.end(),
                                        [&](const ManagedServer& s) { return s.id == broken->id; });
        ASSERT_NE(found, servers.end());
        ManagedServer ignored;
        std::string loadMessage;
        EXPECT_FALSE(manager.loadServer(broken->id, ignored, loadMessage));
        EXPECT_FALSE(loadMessage.empty());
        EXPECT_EQ(found->loadProblem, loadMessage);
        EXPECT_EQ(found->profileDirectory, broken->profileDirectory);
        const ManagedServerStatus status = manager.pollServerStatus(broken->id);
        EXPECT_EQ(status.state, ManagedServerState::Error);
        EXPECT_EQ(status.message, loadMessage);
    }
    for (const ManagedServer& server : servers) {
        // The reason is set for exactly the two broken profiles and is empty for the healthy ones.
        EXPECT_EQ(server.loadProblem.empty(), server.id != basin.id && server.id != first.id) << server.id;
    }
    EXPECT_FALSE(message.empty());
}

TEST_F(ServerSettingsFiles, CreatesOwnerOnlyFoldersWithTheWorldInsideTheProfile)
{
    net::ServerSettings settings;
    settings.name = "Basin";
    // A world folder given by the caller is replaced with the one inside the new profile, and this
    // path must not even be created.
    settings.config.worldDirectory = folder() / "somewhere-else";
    // With a mask of 0 the system removes no bits, so 0700 and 0600 must come from the modes the
    // code itself sets. The old mask is put back before the first check that can leave the test.
    const mode_t old = ::umask(0);
    ManagedServer server;
    std::string message;
    const bool created = manager.createServer(settings, server, message);
    ::umask(old);
    ASSERT_TRUE(created) << message;
    EXPECT_EQ(server.worldDirectory, manager.serversRoot / server.id / "world");
    EXPECT_EQ(server.settings.config.worldDirectory, server.worldDirectory);
    EXPECT_FALSE(fs::exists(folder() / "somewhere-else"));
    for (const fs::path& folderMade : {manager.serversRoot, server.profileDirectory, server.worldDirectory}) {
        EXPECT_EQ(modeOf(folderMade), 0700u) << folderMade;
    }
    EXPECT_EQ(modeOf(server.configPath), 0600u);

    // Blanks alone do not count as a name, although three characters would fit the length limit.
    settings.name = "   ";
    EXPECT_FALSE(manager.createServer(settings, server, message));
    EXPECT_EQ(message, "Server name must contain 1 to 80 printable characters.");
}

// Gives each test one created server and the round trip around it: save writes a form, reload
// reads the file back, and edited supplies a form that changes many fields at once.
class SavingSettings : public HostingFixture {
protected:
    void SetUp() override { server = create("Dune", 31000); }
    // Returns the message, so "" stands for success. It also checks that the result and the
    // message agree: a failure has to give a reason, and a success must leave none.
    std::string save(const net::ServerSettings& settings)
    {
        std::string message;
        const bool ok = manager.saveServerSettings(server.id, settings, message);
        EXPECT_EQ(ok, message.empty()) << message;
        return message;
    }
    // Reads from disk through the manager, so a value that was accepted but not written shows up
    // as a difference.
    ManagedServer reload()
    {
        ManagedServer loaded;
        std::string error;
        EXPECT_TRUE(manager.loadServer(server.id, loaded, error)) << error;
        return loaded;
    }
    // The world folder points outside the profile on purpose; a save has to ignore it in favour of
    // the profile's own.
    static net::ServerSettings edited()
    {
        net::ServerSettings settings;
        settings.name = "Renamed";
        settings.config.port = 32000;
        settings.config.seed = 777;
        settings.config.experimentalCamp = false;
        settings.config.dayLengthMinutes = 20.0f;
        settings.config.nightShare = 0.3f;
        settings.config.heatSeverity = 3;
        settings.config.hungerEnabled = false;
        settings.config.thirstEnabled = false;
        settings.config.password = "sesame";
        settings.config.worldDirectory = "/tmp/not-this-one";
        return settings;
    }

    ManagedServer server;
};

TEST_F(SavingSettings, WritesTheGivenSettingsIntoTheProfilesOwnWorld)
{
    ASSERT_EQ(save(edited()), "");
    const ManagedServer loaded = reload();
    EXPECT_EQ(loaded.settings.name, "Renamed");
    EXPECT_EQ(loaded.settings.config.seed, 777u);  // no world yet: the form's seed stands
    EXPECT_FALSE(loaded.settings.config.experimentalCamp);
    EXPECT_EQ(loaded.settings.config.password, "sesame");
    EXPECT_EQ(loaded.settings.config.worldDirectory, server.worldDirectory);
}

// Seed and camp belong to a world once it exists, so the checkpoint's values win over the form's:
// 4242 over 777, and camp on over camp off. The other settings still come from the form.
TEST_F(SavingSettings, AnExistingWorldKeepsItsSeedAndCamp)
{
    World world;
    world.seed = 4242;
    world.campEnabled = true;
    std::string message;
    std::string text = "KORVALE_SERVER 2\n1 0\n";
    // The serialized world is stored as one quoted text after the header lines, so it has to be
    // quoted here for the save to read it back.
    net::appendQuoted(text, serializeWorld(world, message));
    plant(server.worldDirectory / "checkpoint.kvs", text + "\n");

    ASSERT_EQ(save(edited()), "");
    const net::ServerConfig saved = reload().settings.config;
    EXPECT_EQ(saved.seed, 4242u);
    EXPECT_TRUE(saved.experimentalCamp);
    // Compared exactly, so the number's text form in the file must read back to the same float.
    EXPECT_EQ(saved.dayLengthMinutes, 20.0f);
    EXPECT_EQ(saved.nightShare, 0.3f);
    EXPECT_EQ(saved.heatSeverity, 3);
    EXPECT_FALSE(saved.hungerEnabled);
    EXPECT_FALSE(saved.thirstEnabled);
    EXPECT_EQ(saved.port, 32000);

    // A checkpoint with a header that is not accepted leaves the seed unknown, so the save is
    // refused and the settings file must keep every byte.
    plant(server.worldDirectory / "checkpoint.kvs", "KORVALE_SERVER 9\n");
    const std::string before = readFile(server.configPath);
    EXPECT_EQ(save(net::ServerSettings{}), "Select a dedicated server checkpoint directory.");
    EXPECT_EQ(readFile(server.configPath), before);
}

TEST_F(SavingSettings, RefusedWhileRunningOrLockedAndTheFileStaysUntouched)
{
    const std::string before = readFile(server.configPath);
    const fs::path control = server.profileDirectory / "control";
    fs::create_directories(control);
    {
        LiveChild live;
        plant(control / "process.txt", std::to_string(live.pid) + " 0\n");
        plant(control / "status.txt", "pid=" + std::to_string(live.pid) + "\nstate=running\n");
        EXPECT_EQ(save(edited()), "Save & Stop the server before editing its settings.");
        plant(control / "status.txt", "pid=" + std::to_string(live.pid) + "\nstate=error\n");
        // The child is still alive here. The state has to be Error for the next refusal to come
        // from the world lock and not from the running check.
        EXPECT_EQ(manager.pollServerStatus(server.id).state, ManagedServerState::Error);
        // The error state allows editing, but not while the world is still held.
        net::ServerLock world;
        ASSERT_TRUE(world.acquire(server.worldDirectory));
        EXPECT_EQ(save(edited()),
                  "Save & Stop the server before editing its settings; its world is in use or inaccessible.");
    }
    // Without these files the server counts as stopped, which leaves the operation lock as the
    // only reason for the next refusal.
    fs::remove(control / "process.txt");
    fs::remove(control / "status.txt");
    {
        net::ServerLock operation;
        ASSERT_TRUE(operation.acquire(manager.serversRoot / ".operations" / server.id));
        EXPECT_EQ(save(edited()), "Another hosting operation is in progress for this server.");
    }
    // Covers the three refusals above together. The save after it shows that nothing else stood in
    // the way once both locks were released.
    EXPECT_EQ(readFile(server.configPath), before);
    EXPECT_EQ(save(edited()), "");
    EXPECT_EQ(modeOf(manager.serversRoot / ".operations"), 0700u);
}

}  // namespace
}  // namespace korvale::test
