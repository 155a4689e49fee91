#pragma once

#include <cstdint>
#include <filesystem>

namespace korvale {

class App;
struct World;

// The timing scene's stock: board j (0..511) and lamp i (0..31) appended with the
// World's next part ids, the lamps upside down and lit.
void appendTimingBoards(World& world);
void appendTimingLamp(World& world, int32_t index);

// The pickup regression (diagnose) or the draw timings (not diagnose) on the newest
// journey in the save root, a copied save. Writes directory/pickup-report.txt or
// directory/performance-report.txt itself, every line as it is written; no summary.
// Diagnose: false at the first failing step. Timings: true once the copied save loaded,
// the timings themselves unjudged. Either way false when the report could not be
// written whole.
bool runPickupPerformanceCheck(App& app, const std::filesystem::path& directory, bool diagnose);

}  // namespace korvale
