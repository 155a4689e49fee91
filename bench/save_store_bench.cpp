#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "save/save_files.h"
#include "save/save_store.h"
#include "save/save_text_writer.h"
#include "save/upgrade_backups.h"
#include "tests/support/part_limit_world.h"
#include "world/world.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;

constexpr int manualSaves = 50;

// Two worlds of 50 manual saves of a World at the part limit under a temporary save
// root: one is saved into, the other only read, so its folder stays at 50 files.
struct FiftySaves {
    fs::path rootDirectory;
    SaveStore store;
    World world = test::partLimitWorld();
    std::string savedId;
    std::string readId;
    std::vector<fs::path> readFiles;

    FiftySaves()
    {
        std::string pattern = (fs::temp_directory_path() / "korvale-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary directory");
        }
        rootDirectory = pattern;
        store.root = rootDirectory / "saves";
        savedId = store.createWorld("Saved into");
        readId = store.createWorld("Read");
        std::string failure;
        for (const std::string& id : {savedId, readId}) {
            for (int i = 0; i < manualSaves; ++i) {
                if (!store.save(id, world, false, failure)) {
                    throw std::runtime_error(failure);
                }
            }
        }
        readFiles = listSaveFiles(store.root / readId, false);
    }
    ~FiftySaves()
    {
        std::error_code ignored;
        fs::remove_all(rootDirectory, ignored);
    }
};

FiftySaves& fiftySaves()
{
    static FiftySaves saves;
    return saves;
}

// The client's autosave beside 50 manual saves: validation, the backup pass over every
// save, the text, a durable commit and the rotation.
void saveStoreSaveBesideFiftyManualSaves(benchmark::State& state)
{
    FiftySaves& saves = fiftySaves();
    std::string failure;
    for (auto _ : state) {
        const bool saved = saves.store.save(saves.savedId, saves.world, true, failure);
        if (!saved || !failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
    }
}
BENCHMARK(saveStoreSaveBesideFiftyManualSaves)->Unit(benchmark::kMillisecond);

// The backup pass alone over 50 current saves; goal: within 1.5 times reading them.
void upgradeBackupsFiftyManualSaves(benchmark::State& state)
{
    FiftySaves& saves = fiftySaves();
    const fs::path directory = saves.store.root / saves.readId;
    std::string failure;
    for (auto _ : state) {
        const bool done = createUpgradeBackups(directory, false, failure);
        benchmark::DoNotOptimize(done);
    }
}
BENCHMARK(upgradeBackupsFiftyManualSaves)->Unit(benchmark::kMillisecond);

// The floor of the backup pass: each of the 50 files read whole once.
void readFileBoundedFiftyManualSaves(benchmark::State& state)
{
    FiftySaves& saves = fiftySaves();
    std::string contents;
    std::string failure;
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const fs::path& path : saves.readFiles) {
            const bool read = readFileBounded(path, contents, failure);
            benchmark::DoNotOptimize(read);
            bytes += contents.size();
        }
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["files"] = static_cast<double>(saves.readFiles.size());
}
BENCHMARK(readFileBoundedFiftyManualSaves)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvale
