// Recovery at the edges of a build: the last frame member under a chest, the chest
// itself, and a trailer axle whose fitted wheels must come back with it or not at all.

#include "app/core/app.h"
#include "selftest/smoke/workshop_steps.h"
#include "selftest/support/world_staging.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {

namespace {


// The two lowest flag bits record the fitted wheels, one for each side: 0 means a bare axle and 3
// means both. Other flags are masked out.
uint32_t wheelMask(const Part& axle)
{
    return axle.flags & 3u;
}

// Removes the support first and the chest second. The assembly has to outlive its last part as
// long as a storage still belongs to it, and disappear with that storage.
void lastSupport(WorkshopRun& run)
{
    App& app = run.app;
    loadWorkshopWorld(app);
    World& world = app.world;
    const int32_t frame = measuredPlacement(run, 0, 0.0f, 0.0f, 0.0f, stock(kindValue(ItemKind::WeatheredPlank), 1),
                                            Vec3{35.0, 1.0, 15.0});
    // Kept as a number because the frame it is read from is recovered before the end of the check.
    const int32_t build = world.findPart(frame)->assemblyId;
    world.hotbar[4] = stock(kindValue(ItemKind::SmallChestHardware), 1);
    app.selectedHotbarSlot = 4;
    // The chest is set with two points 1 m apart on every axis. The first names the frame as its
    // support, which ties the chest to the frame's assembly.
    placeAtPoint(run, frame, Vec3{34.5625, 1.0625, 14.5});
    placeAtPoint(run, 0, Vec3{35.5625, 2.0625, 15.5});
    // The count is tested first, so front() is not evaluated on an empty list.
    require(run.report, world.storages.size() == 1 && world.storages.front().assemblyId == build,
            "Last-support recovery fixture has a supported empty chest");

    app.selectedHotbarSlot = 0;
    aimFrom(app, world.partWorldPosition(*world.findPart(frame)), 1.0, -0.3, 1.0);
    app.recoverConstructionPiece(0);
    require(run.report, world.findPart(frame) == nullptr && world.assemblies.size() == 1,
            "Recovering the last frame member retains an assembly while its chest exists");

    // The aim point is 0.7 above the chest's own origin, converted through its storage record,
    // since the chest is not in the part list.
    aimFrom(app, world.storagePointToWorld(world.storages.front(), Vec3{0.0, 0.7, 0.0}), 1.2, 0.2, 1.2);
    app.recoverAimed();
    expect(run.report, world.storages.empty() && world.assemblies.empty(),
           "Recovering the last empty chest removes its now-empty assembly");
    // Saving comes last to show that a world emptied of the assembly, its part and its chest is
    // still accepted.
    require(run.report, app.saveJourney(false), "A fully recovered assembly leaves a valid saveable world");
}

// Fits both wheels, tries a recovery that lacks room, then repeats it with enough room. The failed
// attempt must change nothing, because the second one starts from the same axle.
void axleWheels(WorkshopRun& run)
{
    App& app = run.app;
    loadWorkshopWorld(app);
    World& world = app.world;
    const int32_t axle = measuredPlacement(run, 0, 0.0f, 0.0f, 0.0f, stock(kindValue(ItemKind::TrailerAxle), 1),
                                           Vec3{25.0, 0.58, -10.0});
    // The side also gives the sign of the offset: with the axle at x = 25 the ends aimed at are
    // 23.9 and 26.1, and the eye moves outward with them.
    for (const int side : {-1, 1}) {
        // The slot is refilled with a single wheel on each pass, so a count of 0 after confirming
        // means that wheel was used.
        world.hotbar[4] = stock(kindValue(ItemKind::Wheel), 1);
        app.selectedHotbarSlot = 4;
        const Part& part = *world.findPart(axle);
        const Vec3 end = world.partWorldPosition(part) + world.partVectorToWorld(part, Vec3{1.1 * side, 0.0, 0.0});
        aimFrom(app, end, 1.6 * side, 0.6, 1.2);
        app.updateBuildPreview();
        require(run.report,
                app.placement.axleSocketPart == axle && app.placement.axleSocketSide == side && app.placement.valid,
                "Held wheel targets the intended free side of the custom axle");
        app.confirmPlacement();
        expect(run.report, world.hotbar[4].count == 0, "Installing an axle wheel consumes one wheel item");
    }
    require(run.report, wheelMask(*world.findPart(axle)) == 3u, "Both independently installed trailer wheels remain fitted");

    fillHandsWithHammersAndSheets(world);
    // With the hands filled, this frees one slot only. The axle hardware could go in, but its two
    // wheels could not, so the recovery has to take the hardware back out.
    world.hotbar[4] = ItemRecord{};
    app.selectedHotbarSlot = 0;
    aimFrom(app, world.partWorldPosition(*world.findPart(axle)), 0.0, 1.8, 1.5);
    app.recoverConstructionPiece(0);
    // Looked up again after the attempt, as a wrongly completed recovery would leave no axle to
    // point to.
    const Part* kept = world.findPart(axle);
    expect(run.report,
           kept != nullptr && wheelMask(*kept) == 3u && world.hotbar[4].count == 0 &&
               heldCount(world, kindValue(ItemKind::TrailerAxle)) == 0,
           "Axle recovery rolls back its initial inventory placement when fitted wheels will not fit");

    // Together with slot 4 this makes three empty slots, enough for the axle and two wheels even
    // if each takes its own. The aim is unchanged, so only the room differs from the failed
    // attempt.
    world.hotbar[6] = ItemRecord{};
    world.hotbar[5] = ItemRecord{};
    app.recoverConstructionPiece(0);
    expect(run.report,
           world.findPart(axle) == nullptr && heldCount(world, kindValue(ItemKind::TrailerAxle)) == 1 &&
               heldCount(world, kindValue(ItemKind::Wheel)) == 2,
           "Axle recovery returns its hardware and both wheels exactly once");
}

}  // namespace

// The two checks share the run's report but each starts from a freshly loaded world.
void runRecoveryChecks(WorkshopRun& run)
{
    lastSupport(run);
    axleWheels(run);
}

}  // namespace korvale
