// Connection profiles with 512 servers, each with a character and a history entry:
// written after every join and read whenever the menus open.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "hosting/connection_profiles.h"
#include "hosting/connection_profiles_file.h"

namespace {

namespace fs = std::filesystem;
using namespace korvale;

// Fills the profiles through the same calls for each server: remembering it yields the key under
// which its connection is then recorded. Addresses stay distinct because i is split by 250, so 511
// ends in 2 and 11.
ConnectionProfiles largeProfiles()
{
    ConnectionProfiles p;
    for (int i = 0; i < 512; ++i) {
        const std::string key = p.rememberServer("Server " + std::to_string(i),
                                                 "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250), "",
                                                 "");
        std::string identity(64, '0');
        const std::string digits = std::to_string(i);
        // Overwrites the tail of 64 zeros with the number, keeping the length at 64: 37 becomes 62
        // zeros followed by 37.
        identity.replace(64 - digits.size(), digits.size(), digits);
        p.recordConnection(key, "Character " + std::to_string(i), identity, 1700000000 + i);
    }
    return p;
}

fs::path benchFolder()
{
    // Both benchmarks get the same folder within one process, and each deletes it when done, so it
    // is created anew on every call.
    const fs::path folder = fs::temp_directory_path() / ("korvale-profiles-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    return folder;
}

void connectionProfilesWrite512(benchmark::State& state)
{
    const fs::path folder = benchFolder();
    const fs::path path = folder / "multiplayer-profiles.cfg";
    ConnectionProfiles p = largeProfiles();
    std::string message;
    int join = 0;
    // Each pass records a connection with a later time than the one before, starting at
    // 1800000001, which is beyond the 1700000511 that largeProfiles ends on. The content therefore
    // differs at every write, and the cost of recording is part of the measured time.
    for (auto _ : state) {
        // One join changes the history, as in play.
        p.recordConnection(p.history[0].key, "Character 0", p.history[0].identity, 1800000000 + ++join);
        const bool ok = writeConnectionProfiles(p, path, message);
        benchmark::DoNotOptimize(ok);
    }
    fs::remove_all(folder);
}
BENCHMARK(connectionProfilesWrite512)->Unit(benchmark::kMillisecond);

void connectionProfilesRead512(benchmark::State& state)
{
    const fs::path folder = benchFolder();
    const fs::path path = folder / "multiplayer-profiles.cfg";
    ConnectionProfiles p = largeProfiles();
    std::string message;
    // The file is written once before the loop, so only reading is timed, and each pass reads into
    // a new, empty object.
    writeConnectionProfiles(p, path, message);
    for (auto _ : state) {
        ConnectionProfiles read;
        const bool ok = readConnectionProfiles(read, path, message);
        benchmark::DoNotOptimize(ok);
    }
    fs::remove_all(folder);
}
BENCHMARK(connectionProfilesRead512)->Unit(benchmark::kMillisecond);

}  // namespace
