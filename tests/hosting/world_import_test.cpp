/*
 * Checks importWorld for its two kinds of source: a private .sav file, whose character's
 * belongings move into a recovery chest, and a dedicated server folder, whose checkpoint is copied
 * as it is. Helpers build a source world, write it as text and read the world back out of the new
 * profile's checkpoint, so the tests compare what reached the disk as well as the returned
 * ManagedServer. Ports are checked too, since copies must not share one. The refusal tests end by
 * checking that no profile is left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hosting/hosting_manager.h"
#include "net/protocol/wire_text.h"
#include "save/save_text_reader.h"
#include "save/save_text_writer.h"
#include "tests/hosting/hosting_fixture.h"
#include "world/item_kind.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale::test {
namespace {

using Import = HostingFixture;

// Sets the kind and count alone; the other fields, such as the condition, keep their defaults.
ItemRecord item(int32_t kind, int32_t count)
{
    ItemRecord record;
    record.kind = kind;
    record.count = count;
    return record;
}

// A world whose rules differ from every default, with a character carrying things.
World carryingWorld()
{
    World world;
    world.seed = 4242;
    world.campEnabled = false;
    world.hungerEnabled = false;
    world.dayMinutes = 30.0f;
    world.nightShare = 0.25f;
    world.heatSeverity = 1;
    // The import test derives the chest's place from this point: candidate 0 lies 3 m along x, at
    // 43, with the same z of -20.
    world.playerPosition = Vec3{40.0, 0.0, -20.0};
    EXPECT_TRUE(world.pack.addItems(item(1, 3)));
    EXPECT_TRUE(world.pack.addItems(item(2, 2)));
    // The same kind as the three in the pack, so the recovery chest must hold 3 + 1 = 4 of them,
    // which shows that the hotbar is emptied into it too.
    world.hotbar[4] = item(1, 1);
    world.character.clothing[1] = 31;
    // An uncommon condition, so that the test can tell a moved garment from a newly made one.
    world.character.clothingCondition[1] = 40.0f;
    world.seatAssemblyId = 0;
    // Both values are non-zero so that the import's reset of the movement state can be seen.
    world.verticalSpeed = 2.0f;
    world.heightAboveGround = 0.5f;
    return world;
}

std::string saveText(const World& world)
{
    std::string message;
    const std::string text = serializeWorld(world, message);
    EXPECT_FALSE(text.empty()) << message;
    return text;
}

// The world inside an imported profile's checkpoint.
World checkpointWorld(const ManagedServer& server, std::string* header = nullptr)
{
    // A checkpoint is two fixed lines followed by the whole serialized world as one quoted string,
    // so the world is unquoted first and then parsed.
    const std::string text = readFile(server.worldDirectory / "checkpoint.kvs");
    const std::string start = "KORVALE_SERVER 1\n1 0\n";
    if (header != nullptr) {
        *header = text.substr(0, start.size());
    }
    // Skips the 21 characters of the fixed lines by length, without comparing them; a caller that
    // cares passes header and compares it. The view points into text, which lives until the
    // function returns.
    net::WireReader reader(std::string_view(text).substr(start.size()));
    std::string quoted;
    reader.readQuoted(quoted);
    EXPECT_FALSE(reader.failed);
    // No further field may follow the quoted world.
    EXPECT_TRUE(reader.atEnd());
    World world;
    std::string message;
    EXPECT_TRUE(deserializeWorld(quoted, world, message)) << message;
    return world;
}

std::size_t profileCount(const HostingManager& manager)
{
    std::string message;
    return manager.listServers(message).size();
}

TEST_F(Import, APrivateSaveBecomesAServerWithItsCarriedThingsInRecoveryStorage)
{
    const World source = carryingWorld();
    const fs::path save = folder() / "journey.sav";
    plant(save, saveText(source));
    net::ServerSettings form;
    form.name = "Imported";
    // Differs from the save's 4242, so the check below proves that the world's own seed wins over
    // the form's, while the name comes from the form.
    form.config.seed = 1;
    ManagedServer server;
    std::string error;
    ASSERT_TRUE(manager.importWorld(save.string(), form, server, error)) << error;
    EXPECT_TRUE(server.hasCheckpoint);
    EXPECT_TRUE(server.itemsInRecoveryChests);
    EXPECT_EQ(server.settings.name, "Imported");
    const net::ServerConfig& rules = server.settings.config;
    EXPECT_EQ(rules.seed, 4242u);
    EXPECT_FALSE(rules.experimentalCamp);
    EXPECT_FALSE(rules.hungerEnabled);
    // The one rule checked here that carryingWorld leaves alone; it shows that switching hunger
    // off does not spill over to thirst.
    EXPECT_TRUE(rules.thirstEnabled);
    EXPECT_FLOAT_EQ(rules.dayLengthMinutes, 30.0f);
    EXPECT_FLOAT_EQ(rules.nightShare, 0.25f);
    EXPECT_EQ(rules.heatSeverity, 1);
    // The marker file must be gone once an import has succeeded.
    EXPECT_FALSE(fs::exists(server.profileDirectory / "server.importing"));

    std::string header;
    const World world = checkpointWorld(server, &header);
    EXPECT_EQ(header, "KORVALE_SERVER 1\n1 0\n");
    EXPECT_TRUE(world.pack.entries.empty());
    EXPECT_EQ(world.pack.width, 10);
    EXPECT_EQ(world.pack.height, 6);
    EXPECT_EQ(world.hotbar, Hotbar{});
    EXPECT_EQ(world.character, CharacterState{});
    EXPECT_EQ(world.verticalSpeed, 0.0f);
    EXPECT_EQ(world.heightAboveGround, 0.0f);
    // One chest is enough for everything carried, and it is appended, so back() finds it.
    ASSERT_EQ(world.storages.size(), source.storages.size() + 1);
    const Storage& chest = world.storages.back();
    EXPECT_DOUBLE_EQ(chest.minCorner.x, 43.0);  // candidate 0
    EXPECT_DOUBLE_EQ(chest.minCorner.z, -20.0);
    EXPECT_DOUBLE_EQ(chest.maxCorner.x - chest.minCorner.x, 1.5);
    int boards = 0;
    int sheets = 0;
    int garments = 0;
    for (const InventoryEntry& entry : chest.contents.entries) {
        // Counts are summed over the entries, so the result does not depend on whether pack and
        // hotbar items were merged into one stack.
        boards += entry.item.kind == kindValue(ItemKind::WeatheredPlank) ? entry.item.count : 0;
        sheets += entry.item.kind == kindValue(ItemKind::CorrugatedMetalSheet) ? entry.item.count : 0;
        if (entry.item.kind == kindValue(ItemKind::WorkShirt)) {
            ++garments;
            EXPECT_FLOAT_EQ(entry.item.condition, 40.0f);
        }
    }
    EXPECT_EQ(boards, 4);
    EXPECT_EQ(sheets, 2);
    EXPECT_EQ(garments, 1);
}

TEST_F(Import, ACharacterCarryingNothingAddsNoStorage)
{
    World source;
    // Emptied by hand so the test does not depend on what a new World puts in the hotbar.
    source.hotbar = Hotbar{};
    const fs::path save = folder() / "empty.sav";
    plant(save, saveText(source));
    ManagedServer server;
    std::string error;
    ASSERT_TRUE(manager.importWorld(save.string(), net::ServerSettings{}, server, error)) << error;
    // The flag is set even though no chest was added: it follows from importing a private save,
    // not from the number of things moved.
    EXPECT_TRUE(server.itemsInRecoveryChests);
    EXPECT_EQ(checkpointWorld(server).storages.size(), source.storages.size());
    EXPECT_EQ(server.settings.config.port, net::ServerConfig{}.port);
    // Zero means the wanted port was free and kept; otherwise this holds the port that was given
    // up, as for the second copy.
    EXPECT_EQ(server.replacedPort, 0);

    // A second copy does not share the first one's port.
    ManagedServer second;
    ASSERT_TRUE(manager.importWorld(save.string(), net::ServerSettings{}, second, error)) << error;
    EXPECT_EQ(second.settings.config.port, net::ServerConfig{}.port + 1);
    EXPECT_EQ(second.replacedPort, net::ServerConfig{}.port);
}

TEST_F(Import, RefusedPrivateSavesCreateNoProfile)
{
    // Every candidate place already taken by a storage of the same size.
    World crowded = carryingWorld();
    for (int i = 0; i < 36; ++i) {
        // The candidates form a grid of 6 by 6 places, 2 m apart: i = 7 gives x = 45 and z = -18.
        const double x = 43.0 + 2.0 * (i % 6);
        const double z = -20.0 + 2.0 * (i / 6);
        // Ground height is taken at the centre of the 1.5 m chest that would stand here, hence the
        // 0.75.
        const double ground = terrainHeight(crowded.seed, crowded.generation, x + 0.75, z + 0.75);
        std::string message;
        // Each blocker reaches 0.25 m past the chest on both sides and is 2 m wide, so neighbours
        // touch without overlapping: the first spans x 42.75 to 44.75 and the next starts at
        // 44.75.
        ASSERT_TRUE(crowded.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, Vec3{x - 0.25, ground - 1.0, z - 0.25},
                                       Vec3{x + 1.75, ground + 2.0, z + 1.75}))
            << message;
    }
    plant(folder() / "crowded.sav", saveText(crowded));
    // The content is a valid save, so the refusal can come from the upper-case extension alone.
    plant(folder() / "capital.SAV", saveText(World{}));
    plant(folder() / "checkpoint.kvs", "KORVALE_SERVER 1\n1 0\n\"\"\n");
    plant(folder() / "broken.sav", "not a save");
    const fs::path huge = folder() / "huge.sav";
    plant(huge, "");
    // One byte above 64 MiB. Resizing an empty file fills it with zeros, so no such amount of text
    // has to be built in memory.
    fs::resize_file(huge, 67108865);
    const fs::path limit = folder() / "limit.sav";
    plant(limit, "");
    // Exactly 64 MiB passes the size check and is then refused by the reader, which is why its row
    // accepts any sentence but the one about size.
    fs::resize_file(limit, 67108864);

    struct Case {
        fs::path source;
        std::string message;  // "" any reader sentence
    };
    const Case cases[] = {
        {folder() / "crowded.sav",
         "There is no room for recovery storage in this world; private save was not imported."},
        {folder() / "capital.SAV", "Select a private .sav snapshot or a dedicated server folder."},
        {folder() / "checkpoint.kvs", "Select a private .sav snapshot or a dedicated server folder."},
        {huge, "Private save exceeds the 64 MiB import limit."},
        {limit, ""},
        {folder() / "broken.sav", ""},
        {folder() / "missing", "Not a regular directory: " + (folder() / "missing").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.string());
        ManagedServer server;
        std::string error;
        EXPECT_FALSE(manager.importWorld(c.source.string(), net::ServerSettings{}, server, error));
        if (c.message.empty()) {
            EXPECT_NE(error, "");
            EXPECT_NE(error, "Private save exceeds the 64 MiB import limit.");
        } else {
            EXPECT_EQ(error, c.message);
        }
        EXPECT_EQ(profileCount(manager), 0u);
    }
    // The servers folder may be absent or empty; leftovers that listServers does not report would
    // still show here.
    EXPECT_FALSE(fs::exists(manager.serversRoot) && !fs::is_empty(manager.serversRoot));
}

// Builds a server folder with its config, checkpoint and backup; the world folder's name can vary
// because server.cfg records where it is.
class DedicatedImport : public HostingFixture {
protected:
    // A server folder as another manager or a package leaves it.
    fs::path sourceServer(const std::string& name, const std::string& worldFolder = "world")
    {
        const fs::path root = folder() / "source";
        fs::create_directories(root / worldFolder);
        World world;
        world.seed = 777;
        world.heatSeverity = 3;
        plant(root / worldFolder / "checkpoint.kvs",
              "KORVALE_SERVER 1\n1 0\n" + net::quotedText(saveText(world)) + "\n");
        // Not a valid checkpoint, so a copy that arrives unchanged shows that backups are copied
        // without being parsed.
        plant(root / worldFolder / "checkpoint.previous.kvs", "previous");
        net::ServerSettings settings;
        settings.name = name;
        settings.config.port = 31999;
        settings.config.password = "source-secret";
        settings.config.worldDirectory = root / worldFolder;
        std::string message;
        EXPECT_TRUE(net::saveServerConfig(root / "server.cfg", settings, message)) << message;
        return root;
    }
};

TEST_F(DedicatedImport, TakesTheSourcesSettingsAndTheFormsName)
{
    const fs::path root = sourceServer("Source name", "saved-world");
    net::ServerSettings form;
    form.name = "Form name";
    // The original keeps its port, and each copy takes the next port no other uses.
    uint16_t port = 32000;
    // Choosing the server folder or its world folder must lead to the same settings. The first
    // copy gets 32000, as the source holds 31999, and the second gets 32001.
    for (const fs::path& chosen : {root, root / "saved-world"}) {
        SCOPED_TRACE(chosen.string());
        ManagedServer server;
        std::string error;
        ASSERT_TRUE(manager.importWorld(chosen.string(), form, server, error)) << error;
        EXPECT_EQ(server.settings.name, "Form name");
        EXPECT_EQ(server.settings.config.port, port);
        EXPECT_EQ(server.replacedPort, 31999);
        ManagedServer reloaded;
        // Loads the profile again from disk to show that the replacement port was saved and not
        // just returned.
        ASSERT_TRUE(manager.loadServer(server.id, reloaded, error)) << error;
        EXPECT_EQ(reloaded.settings.config.port, port++);
        EXPECT_EQ(server.settings.config.password, "source-secret");
        // The source's config was given no seed or heat severity, so these values can come from
        // the checkpoint's world alone.
        EXPECT_EQ(server.settings.config.seed, 777u);
        EXPECT_EQ(server.settings.config.heatSeverity, 3);
        EXPECT_TRUE(server.hasCheckpoint);
        EXPECT_FALSE(server.itemsInRecoveryChests);
        EXPECT_EQ(readFile(server.worldDirectory / "checkpoint.kvs"),
                  readFile(root / "saved-world" / "checkpoint.kvs"));
        EXPECT_EQ(readFile(server.worldDirectory / "checkpoint.previous.kvs"), "previous");
        // The copy's folder is called world even though the source's is saved-world.
        EXPECT_EQ(server.worldDirectory, server.profileDirectory / "world");
    }
}

TEST_F(DedicatedImport, ARunningSourceOrAFailedCopyLeavesNoProfile)
{
    const fs::path root = sourceServer("Source");
    {
        // Held for this block alone; the second import below must get past the lock check to reach
        // the failing copy.
        net::ServerLock running;
        ASSERT_TRUE(running.acquire(root / "world"));
        ManagedServer server;
        std::string error;
        EXPECT_FALSE(manager.importWorld(root.string(), net::ServerSettings{}, server, error));
        EXPECT_EQ(error, "Stop the source server before importing its world; its directory is locked or "
                         "inaccessible.");
    }
    // A backup that is a folder fails the copy after the profile was made: it goes again.
    fs::create_directory(root / "world" / "checkpoint.before-x.kvs");
    ManagedServer server;
    std::string error;
    EXPECT_FALSE(manager.importWorld(root.string(), net::ServerSettings{}, server, error));
    EXPECT_EQ(error, "Not a regular file: " + (root / "world" / "checkpoint.before-x.kvs").string());
    EXPECT_EQ(profileCount(manager), 0u);
    // Looks at the folder itself, because a half-made profile need not appear in the list.
    EXPECT_TRUE(fs::is_empty(manager.serversRoot)) << "a half-made profile was left";
}

}  // namespace
}  // namespace korvale::test
