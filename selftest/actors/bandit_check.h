#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>

namespace korvale {

class App;
struct EnemyRigReport;

// A raider's stride animates when the eight run frames show at least six poses.
bool strideAnimates(std::size_t distinctPoses);
// Three settled bodies, and no rebuild between the two reports.
bool settledBodiesQuiet(const EnemyRigReport& before, const EnemyRigReport& after);

// Three raiders staged in front of the player, photographed through the App's own frames:
// line-up, outfits, windup, swing, the running stride, the collapse, the defeated group
// by day and night. Then settled bodies cost no more skinning, removed corpses free their
// rigs, the World validates, and the encounter is saved as a ready-to-play world in the
// directory's "test-saves". Failures only are counted. The App keeps the staged World.
// afterStaging (if any) runs once the World is staged.
bool runBanditCheck(App& app, const std::filesystem::path& directory, std::ostream& report,
                    const std::function<void(App&)>& afterStaging = {});

}  // namespace korvale
