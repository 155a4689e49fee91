#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>

namespace korvale {

class App;
struct World;

// The switch the check works with: the first wall light switch whose build holds
// exactly six troffers; both ids 0 when there is none.
struct HighbaySwitch {
    int32_t partId = 0;
    int32_t buildId = 0;
};
HighbaySwitch findHighbaySwitch(const World& world);

// The troffers of a build as the check tallies them. The walk stops at the first
// troffer not in the wanted lit state; the counts are then partial and agreed false.
struct TrofferTally {
    bool agreed = true;  // every troffer walked was in the wanted state
    int32_t troffers = 0;
    int32_t fullTubes = 0;  // tube slots at exactly 100
};
TrofferTally tallyTroffers(const World& world, int32_t buildId, bool lit);
// Six troffers, all in the wanted state, with 24 tubes at exactly 100.
bool highbayIntact(const TrofferTally& tally);

// The highbay save's World, made with the production records: one grounded static build
// holding a lit wall switch and six lit four-tube troffers with every tube at 100, at
// night, the switch reachable from 1.45 m in front of it.
World highbaySaveWorld();

// Staging hook a test uses to break the loaded World on purpose; empty does nothing.
struct TestBayCheckHooks {
    std::function<void(World&)> loaded;
};

// The test bay check: the supplied highbay save loaded, its six lights turned off and on
// with the ordinary aim and E interaction, three screenshots beside the save root, the
// lights queried and the supplied file proved untouched. The App keeps the loaded World.
// False when a check failed.
bool runTestBayCheck(App& app, std::ostream& report, const std::filesystem::path& fixtureWorld,
                     const TestBayCheckHooks& hooks = {});

}  // namespace korvale
