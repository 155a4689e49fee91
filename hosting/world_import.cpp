/*
 * Makes a new server profile out of a private .sav file or the world of another dedicated server.
 * importWorld chooses by whether the source is a file or a directory. A save is loaded, its
 * character's belongings are moved into storages, and the world is written out as a checkpoint; a
 * server world is locked, inspected and copied. Both ways pick a port with takeFreePort, call
 * createServer, and rely on NewProfileGuard to undo the profile if a later step fails.
 */
#include <algorithm>
#include <cerrno>
#include <exception>
#include <set>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hosting/checkpoint_inspection.h"
#include "hosting/hosting_files.h"
#include "hosting/hosting_manager.h"
#include "net/protocol/server_files.h"
#include "net/protocol/wire_text.h"
#include "save/durable_file.h"
#include "save/save_text_reader.h"
#include "save/save_text_writer.h"
#include "world/terrain.h"
#include "world/world.h"

// An import builds or checks the whole world first and creates the new profile last.
// While the checkpoint goes in, the profile's server.cfg lies aside as server.importing,
// so a half-made profile is never listed or started; a failure from the creation on
// removes the new profile folder again, so nothing is left that no screen could show.

namespace korvale {

namespace fs = std::filesystem;

namespace {

// 64 MiB; the sentence in importWorld repeats this number and must change with it.
constexpr std::uintmax_t privateSaveLimit = 67108864;
// Six rows of six, matching the divisor 6 in addRecoveryStorage.
constexpr int recoveryPlaces = 36;
// Stays below the 2.0 step between candidate places, which leaves 0.5 between neighbouring
// storages.
constexpr double recoverySize = 1.5;  // metres, each side

// Type and size are taken from the open descriptor, so they describe the very file that is read.
// O_NONBLOCK keeps the open from hanging on a named pipe. Any failure throws, and importWorld
// turns that into its error.
std::string readPrivateSave(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    std::string text;
    struct stat info {};
    bool ok = fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<std::uintmax_t>(info.st_size) <= privateSaveLimit;
    if (ok) {
        text.resize(static_cast<std::size_t>(info.st_size));
        // A file that shrank after fstat gives a short read and is refused, not padded with zeros.
        ok = readUpTo(fd, text.data(), text.size()) == text.size();
    }
    if (fd >= 0) {
        ::close(fd);
    }
    if (!ok) {
        throw std::runtime_error("Could not read the private save.");
    }
    return text;
}

// What the character carries and wears, in the order the recovery storages take it.
std::vector<ItemRecord> carriedItems(const World& world)
{
    std::vector<ItemRecord> items;
    for (const InventoryEntry& entry : world.pack.entries) {
        items.push_back(entry.item);
    }
    for (const ItemRecord& held : world.hotbar) {
        if (held.count > 0) {
            items.push_back(held);
        }
    }
    // Clothing is kept as a kind and a condition per slot, with kind 0 for an empty slot, so an
    // item record of count 1 is built for each garment.
    for (std::size_t slot = 0; slot < clothingSlotCount; ++slot) {
        if (world.character.clothing[slot] != 0) {
            ItemRecord garment;
            garment.kind = world.character.clothing[slot];
            garment.count = 1;
            garment.condition = world.character.clothingCondition[slot];
            items.push_back(garment);
        }
    }
    return items;
}

// A new ground storage at the first candidate place the world accepts; its id, or 0.
int32_t addRecoveryStorage(World& world)
{
    const double baseX = world.playerPosition.x;
    const double baseZ = world.playerPosition.z;
    // Places run along x first, starting 3 from the player. For i = 8 the offsets are x + 3 + 2 *
    // 2 = 7 and z + 2 * 1 = 2; the last one, i = 35, lies at 13 and 10.
    for (int i = 0; i < recoveryPlaces; ++i) {
        const double x = baseX + 3.0 + 2.0 * static_cast<double>(i % 6);
        const double z = baseZ + 2.0 * static_cast<double>(i / 6);
        // The highest of the four corners carries the storage, so on a slope no corner of it sinks
        // into the ground. The extra 0.02 below keeps it just clear of the surface.
        float floor = terrainHeight(world.seed, world.generation, x, z);
        floor = std::max(floor, terrainHeight(world.seed, world.generation, x + recoverySize, z));
        floor = std::max(floor, terrainHeight(world.seed, world.generation, x, z + recoverySize));
        floor = std::max(floor, terrainHeight(world.seed, world.generation, x + recoverySize, z + recoverySize));
        const double bottom = static_cast<double>(floor) + 0.02;
        // Read before the call, because addStorage reports only success and the new storage takes
        // this identifier. A refused place is not an error; the next one is tried.
        const int32_t id = world.nextStorageId;
        std::string message;
        if (world.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, Vec3{x, bottom, z},
                             Vec3{x + recoverySize, bottom + recoverySize, z + recoverySize})) {
            return id;
        }
    }
    return 0;
}

// Moves what the character carries and wears into recovery storages beside it and
// leaves it holding, wearing and riding nothing. False with the sentence in error.
bool moveCarriedIntoRecovery(World& world, std::string& error)
{
    // First fit: each item goes into the earliest recovery storage that accepts it, and a new one
    // is added only when none does. Carrying nothing adds no storage. On failure the world is left
    // partly changed, so the caller must discard it.
    std::vector<int32_t> recovery;
    for (const ItemRecord& item : carriedItems(world)) {
        bool stored = false;
        for (const int32_t id : recovery) {
            if (world.findStorage(id)->contents.addItems(item)) {
                stored = true;
                break;
            }
        }
        if (stored) {
            continue;
        }
        const int32_t id = addRecoveryStorage(world);
        if (id == 0) {
            error = "There is no room for recovery storage in this world; private save was not imported.";
            return false;
        }
        recovery.push_back(id);
        // This storage is new and empty, so an item it refuses would not fit in another one
        // either.
        if (!world.findStorage(id)->contents.addItems(item)) {
            error = "A carried item cannot fit in recovery storage; private save was not imported.";
            return false;
        }
    }
    // The character is emptied only after every item has found a place. Seat, platform and motion
    // values come from a default World, so they follow its defaults; the player's position is left
    // as it was.
    const World fresh;
    world.pack = InventoryGrid{};
    world.hotbar = Hotbar{};
    world.character = CharacterState{};
    world.seatAssemblyId = fresh.seatAssemblyId;
    world.seatPartId = fresh.seatPartId;
    world.seatSlot = fresh.seatSlot;
    world.inDriverSeat = false;
    world.inPassengerSeat = false;
    world.platformOwner = fresh.platformOwner;
    world.platformLocalPosition = fresh.platformLocalPosition;
    world.platformYaw = fresh.platformYaw;
    world.verticalSpeed = fresh.verticalSpeed;
    world.heightAboveGround = fresh.heightAboveGround;
    return true;
}

// Overwrites what the caller chose for these rules with the values of the save, so the server goes
// on under the rules the world was played with. Name and port are not touched.
void copyWorldRules(const World& world, net::ServerConfig& config)
{
    config.seed = world.seed;
    config.experimentalCamp = world.campEnabled;
    config.hungerEnabled = world.hungerEnabled;
    config.thirstEnabled = world.thirstEnabled;
    config.dayLengthMinutes = world.dayMinutes;
    config.nightShare = world.nightShare;
    config.heatSeverity = world.heatSeverity;
}

// rename replaces an existing target in one step, so a reader finds server.cfg complete or not at
// all.
void renameOrThrow(const fs::path& from, const fs::path& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0) {
        throw std::system_error(errno, std::generic_category(), "Could not rename " + from.string());
    }
}

// The first port from wanted upward (wrapping past 65535 to 1) that is not in taken;
// wanted itself when every port is taken.
uint16_t firstFreePort(uint16_t wanted, const std::set<uint16_t>& taken)
{
    // With 7777 and 7778 taken, a wanted 7777 gives 7779; a taken 65535 goes on to 1. For a wanted
    // port other than 0, the 65535 tries visit each port once.
    uint16_t port = wanted;
    for (uint32_t tried = 0; tried < 65535u; ++tried) {
        if (port != 0 && taken.count(port) == 0) {
            return port;
        }
        port = port == 65535 ? 1 : static_cast<uint16_t>(port + 1);
    }
    return wanted;
}

// Removes a profile this import created unless it was completed.
struct NewProfileGuard {
    // Empty until createServer has succeeded, so an earlier failure removes nothing. The
    // destructor passes an error code to remove_all so that a failed removal is not thrown.
    fs::path profile;
    bool kept = false;
    ~NewProfileGuard()
    {
        if (!kept && !profile.empty()) {
            std::error_code ignored;
            fs::remove_all(profile, ignored);
        }
    }
};

}  // namespace

// Changes config.port and returns the port it replaced, or 0 when the wanted one was kept. If 7777
// is in use and 7778 is free, config gets 7778 and the result is 7777. The caller passes in taken
// any ports that the listing may not know.
uint16_t HostingManager::takeFreePort(net::ServerConfig& config, std::set<uint16_t> taken) const
{
    std::string ignored;
    for (const ManagedServer& other : listServers(ignored)) {
        // The settings of a profile that failed to load say nothing reliable about its port.
        if (other.loadProblem.empty()) {
            taken.insert(other.settings.config.port);
        }
    }
    const uint16_t wanted = config.port;
    if (wanted == 0) {
        return 0;  // the system picks a free port at each start
    }
    config.port = firstFreePort(wanted, taken);
    return config.port == wanted ? 0 : wanted;
}

// For a save, settings supplies everything but the world's rules. For a server with a server.cfg,
// that file is loaded over the copy and only the name is taken back from settings. On success
// server describes the new profile.
bool HostingManager::importWorld(const std::string& sourcePath, const net::ServerSettings& settings,
                                 ManagedServer& server, std::string& error) const
{
    error.clear();
    NewProfileGuard guard;
    try {
        fs::path source = normalPath(sourcePath);
        requireSafePath(source);
        net::ServerSettings copy = settings;
        if (isRegularEntry(source, false)) {
            requireRegularEntry(source, false);
            if (source.extension() != ".sav") {
                error = "Select a private .sav snapshot or a dedicated server folder.";
                return false;
            }
            // Checked here for the sake of a clear sentence; readPrivateSave applies the limit
            // again to the file it opens.
            if (fs::file_size(source) > privateSaveLimit) {
                error = "Private save exceeds the 64 MiB import limit.";
                return false;
            }
            World world;
            if (!deserializeWorld(readPrivateSave(source), world, error)) {
                return false;
            }
            if (!moveCarriedIntoRecovery(world, error)) {
                return false;
            }
            copyWorldRules(world, copy.config);
            // The world is written, read back and written again before any profile exists, which
            // proves that the text can be loaded. The checkpoint is built from the second writing.
            const std::string text = serializeWorld(world, error);
            World reread;
            if (text.empty() || !deserializeWorld(text, reread, error)) {
                return false;
            }
            const std::string rewritten = serializeWorld(reread, error);
            if (rewritten.empty()) {
                return false;
            }
            const std::string checkpoint = "KORVALE_SERVER 1\n1 0\n" + net::quotedText(rewritten) + "\n";
            // Chosen before createServer: afterwards the new profile would be in the listing and
            // its own port would count as taken.
            const uint16_t replaced = takeFreePort(copy.config, {});
            if (!createServer(copy, server, error)) {
                return false;
            }
            guard.profile = server.profileDirectory;
            const fs::path config = server.configPath;
            const fs::path aside = server.profileDirectory / "server.importing";
            renameOrThrow(config, aside);
            writeManagedFile(server.worldDirectory / "checkpoint.kvs", checkpoint);
            renameOrThrow(aside, config);
            // createServer filled server before the checkpoint was in place, so these fields are
            // set by hand.
            server.hasCheckpoint = true;
            server.itemsInRecoveryChests = true;
            server.replacedPort = replaced;
            // Set last, so that a throw from either rename or from the write still removes the
            // folder.
            guard.kept = true;
            return true;
        }

        requireRegularEntry(source, true);
        // The source may be a profile folder, with server.cfg inside, or its world directory, with
        // server.cfg one level up. With neither, the caller's settings are used and the source
        // itself is taken as the world.
        fs::path config;
        if (isRegularEntry(source / "server.cfg", false)) {
            config = source / "server.cfg";
        } else if (isRegularEntry(source.parent_path() / "server.cfg", false)) {
            config = source.parent_path() / "server.cfg";
        }
        std::set<uint16_t> sourcePorts;
        // The source server need not be among the listed ones, so its port is handed to
        // takeFreePort separately.
        if (!config.empty()) {
            if (!net::loadServerConfig(config, copy, error)) {
                return false;
            }
            // The original may run beside its copy.
            sourcePorts.insert(copy.config.port);
            // No checkpoint here means the chosen folder is not the world itself, so the world
            // directory named in its configuration is used.
            if (!isRegularEntry(source / "checkpoint.kvs", false)) {
                source = normalPath(copy.config.worldDirectory);
            }
            copy.name = settings.name;
        }
        // source may have been replaced by a path from the configuration, so it is checked again
        // before use.
        requireSafePath(source);
        requireRegularEntry(source, true);
        // Held until this block is left, so the source server cannot take its world and change the
        // files during the inspection and the copy.
        net::ServerLock world;
        if (!world.acquire(source)) {
            error = "Stop the source server before importing its world; its directory is locked or inaccessible.";
            return false;
        }
        // Done before createServer, so a checkpoint that is refused leaves no new profile.
        if (!inspectServerCheckpoint(source / "checkpoint.kvs", copy, error)) {
            return false;
        }
        const uint16_t replaced = takeFreePort(copy.config, sourcePorts);
        if (!createServer(copy, server, error)) {
            return false;
        }
        guard.profile = server.profileDirectory;
        const fs::path aside = server.profileDirectory / "server.importing";
        renameOrThrow(server.configPath, aside);
        copyCheckpointFiles(source, server.worldDirectory, true);
        renameOrThrow(aside, server.configPath);
        // Only the port and checkpoint fields are set on this path: no carried items were moved
        // into recovery storages.
        server.hasCheckpoint = true;
        server.replacedPort = replaced;
        guard.kept = true;
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

}  // namespace korvale
