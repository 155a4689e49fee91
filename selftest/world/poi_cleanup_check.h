#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <vector>

namespace korvale {

class App;
struct Finish;
struct PointOfInterest;
struct SheetFinishStats;
struct World;
struct WorldItem;
struct WorldProp;

// Test hook to break the run on purpose; empty does nothing.
struct PoiCleanupCheckHooks {
    // Changes the staged World once the station is found.
    std::function<void(World&, const PointOfInterest&)> stationFound;
};

// What a station holds among the given items: supplies have serials 2300..2329, the
// salvage stack's sheets 2335..2337.
struct StationStock {
    int32_t supplies = 0;
    int32_t sheets = 0;
};
StationStock countStationStock(const std::vector<WorldItem>& items, uint64_t siteId);

// The top of the salvage stack's pallet (the first wooden pallet prop of serial 2723),
// metres, rounded to float; 0 when there is none.
float stackPalletTop(const std::vector<WorldProp>& props);

// How far a drawn width may stray at world x: the larger of 0.00001 m and three times the
// spacing of single-precision numbers at |x|.
double orientationTolerance(double x);

// The perforation rule: corrosion (wearB) of at least 0.58 and a probe through a hole in
// the sheet models of that finish; the statistics are only taken for corroded enough
// sheets.
bool showsPerforatedCorrosion(const Finish& finish, const std::function<SheetFinishStats()>& statistics);

// The gas station check: finds a generated station in a fresh generation-4 World staged
// in the App, proves its shelves, supplies and sheet stack as drawn, photographs it into
// "poi-views" and round-trips the save. The staged World stays in the App. False when a
// check failed, or at once with only the station line when no station is found.
bool runPoiCleanupCheck(App& app, std::ostream& report, const PoiCleanupCheckHooks& hooks = {});

}  // namespace korvale
