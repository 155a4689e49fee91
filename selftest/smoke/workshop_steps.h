#pragma once
// What the workshop section's step groups share: the App, the section's own report and
// capture list, the journey every save goes to, and the ways the steps aim, count,
// place and capture.

#include <cstdint>
#include <string>
#include <vector>

#include "selftest/support/fixture_report.h"
#include "world/vec.h"

namespace korvale {

class App;
struct ItemRecord;
struct PlaythroughEntry;
struct SaveEntry;
struct World;

struct WorkshopRun {
    App& app;
    FixtureReport report;
    std::vector<std::string> captures;  // file names in the order saved, no folder
    std::string journeyPath;            // the section's journey identifier under the save root
};

// Single-precision equality within tolerance: |a - b| < tolerance.
bool nearly(double a, double b, double tolerance = 2e-4);
// The same on each of x, y and z.
bool nearlyAt(const Vec3& a, const Vec3& b, double tolerance = 2e-4);

// The turn (radians) from one wrapped wheel angle to the next, taken the short way
// round: in -pi..pi.
double wheelTurn(float from, float to);

// Sum of x * y * z of every part's size, accumulated in single precision.
float partVolume(const World& world);
// Items of the kind in the held slots and the pack.
int32_t heldCount(const World& world, int32_t itemKind);

// The journey's entry with at least one save, matched by its exact identifier; null
// when the listing has none.
const PlaythroughEntry* findJourney(const std::vector<PlaythroughEntry>& listing, const std::string& journeyPath);

// Stands the player off point by (dx, h, dz), the eye h above the point, and turns the
// look through the point from the aim camera. The driving flag is cleared.
void aimFrom(App& app, const Vec3& point, double dx, double h, double dz);

// The section's fresh world: seed 1977, no parts or storages, the jeep away at
// (100, 100) and a hand saw in slot 0; the play state reset.
void loadWorkshopWorld(App& app);

// One unit of item in slot 4 placed as given and confirmed ("App placement creates one
// measured building part ..." is required); the id the new part received.
int32_t measuredPlacement(WorkshopRun& run, int32_t support, float yaw, float pitch, float roll,
                          const ItemRecord& item, const Vec3& position);
// A click at an explicit point from the workshop stand (storage corners and the like).
void placeAtPoint(WorkshopRun& run, int32_t support, const Vec3& point);

// Two App frames, the window saved as workshop-views/<name> beside the save root, the
// nonempty-image check required; the name joins the capture list.
void captureView(WorkshopRun& run, const std::string& name);

// An item stack of the kind: count, measured length, width, thickness (0 = defaults).
ItemRecord stock(int32_t kind, int32_t count, float length = 0.0f, float width = 0.0f, float thickness = 0.0f);

// The step groups, in the order the section runs them.
void runSawChecks(WorkshopRun& run);
void runBenchChecks(WorkshopRun& run);
void runRecoveryChecks(WorkshopRun& run);
void runTrailerChecks(WorkshopRun& run);
void runScreenshotChecks(WorkshopRun& run);

}  // namespace korvale
