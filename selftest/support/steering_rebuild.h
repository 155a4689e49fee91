#pragma once
// The front steering of a factory bus rebuilt with the ordinary tools, as the bus
// checks do it: the front wheel and its steering bearing recovered, the bearing refitted
// through the build preview at the captured aim a placement press would leave and wired
// to the driver seat with the connection tool, then the wheel refitted on the new
// bearing's rotating side. Eight checks through the owner's report; none stops the run.

#include <cstdint>

#include "sim/construction/part.h"
#include "world/vec.h"

namespace korvale {

class App;
struct FixtureReport;
struct World;

// Metres between a preview and the part it stands in for.
constexpr double refitPreviewTolerance = 0.003;

// Copies of the bus parts the rebuild starts from, with their world positions taken
// while they still stood on the bus.
struct SteeringCorner {
    int32_t busId = 0;
    Part frame;     // id 0 when the bus has no frame of the kind
    Part bearing;   // the bus's first bearing
    Part wheel;     // the first wheel hanging from that bearing
    Vec3 bearingPoint;
    Vec3 wheelPoint;
};

// The bus bench both checks stage: a default World without camp or jeep, its start at
// (10000, 0, 10000), the stock counted as added, a Wrench alone in the hands, an empty
// pack, 13:00; the App playing in build mode with surface snap on, snap mode 1, hotbar
// slot 4 selected and no placement, drag, held build or inventory selection.
void stageSteeringBench(App& app);

// The first part of the kind on build busId; null when none.
const Part* firstBusPart(const World& world, int32_t busId, int32_t kind);
// The corner of bus busId whose frame is of frameKind.
SteeringCorner steeringCorner(const World& world, int32_t busId, int32_t frameKind);

// The hands and the placement set as a placement press on partId at point would leave
// them: no drag, the aim captured there with that surface normal.
void captureAimOn(App& app, int32_t partId, const Vec3& point, const Vec3& normal);

// A route of the link type from one part to another stands in the World.
bool holdsRoute(const World& world, int32_t from, int32_t to, int32_t type);

// The rebuild, on the App's World; the id of the refitted bearing (0 when the bearing
// was not confirmed). The selected slot must be hotbar slot 4.
int32_t rebuildFrontSteering(App& app, FixtureReport& report, const SteeringCorner& corner);

}  // namespace korvale
