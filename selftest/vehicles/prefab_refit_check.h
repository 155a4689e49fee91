#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

#include "world/inventory_grid.h"

namespace korvale {

class App;
struct World;

// One factory refit scenario on the roadster: the part kind and where the part sits in
// its parent's frame. side: -1 x < 0 (left), +1 x > 0 (right), 0 any; end: -1 z not
// above 0 (front), +1 z > 0 (rear), 0 any. steer: the turn (radians) given to the
// wheel's bearing before the refit; 0 leaves it.
struct RefitScenario {
    int32_t kind = 0;
    int32_t side = 0;
    int32_t end = 0;
    float steer = 0.0f;
};
constexpr int32_t refitScenarioCount = 11;
const std::array<RefitScenario, refitScenarioCount>& refitScenarios();

// The id of the first part, in part-list order, that the scenario names; 0 when none.
int32_t refitScenarioComponent(const World& world, const RefitScenario& scenario);

// Held slots. The user copy's wheel: the first of 6, 5, 4 holding exactly one item of
// the 60-spoke wheel's kind. A recovered component: the first non-empty slot of 0..6
// equal to item. The second recovery: the last of 4, 5, 6 equal to item. -1 for none.
int32_t userCopyWheelSlot(const Hotbar& hotbar);
int32_t recoveredItemSlot(const Hotbar& hotbar, const ItemRecord& item);
int32_t secondRecoverySlot(const Hotbar& hotbar, const ItemRecord& item);
// Only slots 4..6 count as where a recovered component should arrive.
bool acceptedRecoverySlot(int32_t slot);

// The flattest refit site: x = 4000 + 32 i (i -4..3), z = 3872 + 32 j (j 0..7), spread =
// highest minus lowest ground at (x +- 0.8, z +- 1.9); x ascending, z ascending within x,
// a strictly smaller spread wins over the start (4000, 4000) at 1e9.
struct RefitSite {
    double x = 4000.0;
    double z = 4000.0;
    double spread = 1e9;
};
RefitSite refitSite(const std::function<double(double, double)>& groundHeight);

// Reads the whole file for the user copy, read-only. False, with text empty, for a path
// that is missing, a symbolic link, not a regular file or unreadable.
bool readProtectedWorldText(const std::filesystem::path& path, std::string& text);

// Test hooks to break the run on purpose; empty ones do nothing.
struct PrefabRefitCheckHooks {
    // Changes the jeep engine World after it was staged, before any check of it.
    std::function<void(World&)> jeepWorld;
    // Changes a factory scenario's World (scenario index) right after the roadster spawned.
    std::function<void(World&, int32_t)> scenarioWorld;
};

// The prefab refit check: with a fixture world (absolute path; empty for none) its held
// 60-spoke wheel goes back on the vacant front-left kingpin of a read-only in-memory
// copy through aim, preview, press, release and confirm; then the jeep engine preview at
// 6.3 m and 7.3 m and every roadster factory refit on fresh worlds. Captures go into
// reportDirectory; the file is only read. The first failed check stops the run. The
// App's World and placement state are put back on every path. True when no check failed.
bool runPrefabRefitCheck(App& app, std::ostream& report, const std::filesystem::path& reportDirectory,
                         const std::filesystem::path& fixtureWorld, const PrefabRefitCheckHooks& hooks = {});

}  // namespace korvale
