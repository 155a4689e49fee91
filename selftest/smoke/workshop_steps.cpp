/*
 * Holds the helpers the workshop step groups share: tolerant comparisons, totals over parts and
 * held items, aiming, and thin wrappers that pass the run's App and report on to the general test
 * support. They keep no state of their own; what lasts between calls lives in the WorkshopRun or
 * the App's world. A usual sequence is to load the staged world, place or aim, compare values and
 * then capture the view.
 */
#include "selftest/smoke/workshop_steps.h"

#include <cmath>
#include <numbers>

#include "app/core/app.h"
#include "save/save_store.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/placement_checks.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_geometry.h"
#include "world/item.h"
#include "world/world.h"

namespace korvale {

bool nearly(double a, double b, double tolerance)
{
    // Both values are narrowed first, so a stored 0.15f matches the double 0.15. The comparison is
    // strict, and NaN fails it. From 2048 upwards neighbouring floats lie more than the default
    // 2e-4 apart, so there only equal floats pass.
    return std::fabs(static_cast<float>(a) - static_cast<float>(b)) < static_cast<float>(tolerance);
}

bool nearlyAt(const Vec3& a, const Vec3& b, double tolerance)
{
    return nearly(a.x, b.x, tolerance) && nearly(a.y, b.y, tolerance) && nearly(a.z, b.z, tolerance);
}

double wheelTurn(float from, float to)
{
    // From 3.1 to -3.1 the plain difference is -6.2; remainder adds a full turn and gives about
    // 0.083. A real turn of more than half a circle between two readings would come out as the
    // shorter one.
    return std::remainder(static_cast<double>(to) - static_cast<double>(from), 2.0 * std::numbers::pi);
}

float partVolume(const World& world)
{
    float volume = 0.0f;
    for (const Part& part : world.parts) {
        const Vec3 size = partSize(part);
        // Each side is narrowed before multiplying; a size of 4 by 0.125 by 0.125 adds 0.0625. A
        // world without parts gives 0.
        volume += static_cast<float>(size.x) * static_cast<float>(size.y) * static_cast<float>(size.z);
    }
    return volume;
}

// Items inside storages and placed parts are not counted. A slot that keeps its kind with a count
// of zero adds nothing.
int32_t heldCount(const World& world, int32_t itemKind)
{
    int32_t count = 0;
    for (const ItemRecord& slot : world.hotbar) {
        if (slot.kind == itemKind) {
            count += slot.count;
        }
    }
    for (const InventoryEntry& entry : world.pack.entries) {
        if (entry.item.kind == itemKind) {
            count += entry.item.count;
        }
    }
    return count;
}

// The result points into listing, so the caller must keep that vector alive and unchanged while
// using it. Entries without saves are skipped, which lets callers take saves.front() directly.
const PlaythroughEntry* findJourney(const std::vector<PlaythroughEntry>& listing, const std::string& journeyPath)
{
    for (const PlaythroughEntry& entry : listing) {
        if (entry.id == journeyPath && !entry.saves.empty()) {
            return &entry;
        }
    }
    return nullptr;
}

void aimFrom(App& app, const Vec3& point, double dx, double h, double dz)
{
    World& world = app.world;
    // Cleared before the eye height and the camera are asked for, as both are worked out from the
    // world's state.
    world.inDriverSeat = false;
    world.playerPosition = Vec3{point.x + dx, point.y + h - eyeHeightOf(world), point.z + dz};
    // Standing off along z alone (dx 0, dz 1.5) gives yaw 0; standing off along x alone (dx 1.5,
    // dz 0) gives a quarter turn. Position and yaw must be set before aimCamera is read, because
    // the pitch is measured from where the camera really is.
    world.playerYaw = static_cast<float>(std::atan2(dx, dz));
    const Vec3 camera = app.aimCamera().position;
    const double distance = length(point - camera);
    // A point below the camera gives a negative pitch. The guard avoids dividing by zero when the
    // camera sits on the point.
    world.playerPitch = distance > 0.0 ? static_cast<float>(std::asin((point.y - camera.y) / distance)) : 0.0f;
}

void loadWorkshopWorld(App& app)
{
    loadStagedWorld(app, StagedLoad::WorkshopSmoke);
}

int32_t measuredPlacement(WorkshopRun& run, int32_t support, float yaw, float pitch, float roll,
                          const ItemRecord& item, const Vec3& position)
{
    return checkMeasuredPlacement(run.app, run.report, support, yaw, pitch, roll, item, position);
}

void placeAtPoint(WorkshopRun& run, int32_t support, const Vec3& point)
{
    placeAt(run.app, PlacementStand::WorkshopSmoke, support, point);
}

void captureView(WorkshopRun& run, const std::string& name)
{
    AppCaptureSteps steps;
    steps.frames = 2;
    steps.hideNotice = true;
    const CaptureRule rule{CaptureRecording::Require, "Workshop visual checkpoint produces a nonempty image",
                           CaptureCounting::None, true};
    captureApp(run.app, run.report, captureFolder(run.app, "workshop-views"), name, steps, rule);
    // Added only after captureApp returns, so a required check that ends the steps leaves the name
    // off the list.
    run.captures.push_back(name);
}

ItemRecord stock(int32_t kind, int32_t count, float length, float width, float thickness)
{
    ItemRecord item;
    item.kind = kind;
    item.count = count;
    item.sizeX = length;
    item.sizeY = width;
    item.sizeZ = thickness;
    return item;
}

}  // namespace korvale
