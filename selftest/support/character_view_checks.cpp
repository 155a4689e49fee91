/*
 * Turns what the renderer recorded about the player's own body into recorded pass or fail results.
 * The two check functions draw through App first and then hand the renderer's reports to the write
 * functions, which work on plain data and need no App. The item count is separate and only reads
 * the World.
 */
#include "selftest/support/character_view_checks.h"

#include <cmath>

#include "app/core/app.h"
#include "selftest/support/fixture_report.h"
#include "world/world.h"

namespace korvale {

namespace {

bool finiteVector(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}


int32_t gridCount(const InventoryGrid& grid, int32_t itemKind)
{
    int32_t count = 0;
    for (const InventoryEntry& entry : grid.entries) {
        if (entry.item.kind == itemKind) {
            count += entry.item.count;
        }
    }
    return count;
}

}  // namespace

void writeFirstPersonChecks(FixtureReport& report, const FirstPersonReport& firstPerson, const LocalViewReport& view)
{
    expect(report, firstPerson.firstPersonWeapon && firstPerson.armsDrawn,
           "First person draws equipped weapon and arms");
    // The radius comparison is strict here: exactly 0.24 m fails, while the pose checks below
    // accept it.
    expect(report,
           !view.localHeadDrawn && !view.exteriorLimbsDrawn && view.protectionRadius > bodyProtectionRadius,
           "Armed first person preserves head, neck and torso protection");
    // The limit alone already rejects NaN and plus infinity; isfinite also rejects minus infinity,
    // which would pass as a small error.
    expect(report, std::isfinite(firstPerson.gripReachError) && firstPerson.gripReachError < gripReachLimit,
           "Weapon grip targets stay within natural arm reach");
}

void writeCameraPoseChecks(FixtureReport& report, const WorldCamera& camera, const LocalViewReport& view,
                           bool seated)
{
    expect(report, finiteVector(camera.position) && finiteVector(camera.target) && finiteVector(camera.up),
           "Posed camera is finite in every stance and seat orientation");
    expect(report, length(camera.position - view.eyePosition) < lensEyeTolerance,
           "First-person lens coincides with the eyes of the rendered posed rig");
    expect(report, !view.localHeadDrawn && view.protectionRadius >= bodyProtectionRadius,
           "Local head/neck are hidden and near-eye body protection is active");
    // An equality, so it fails both ways: limbs drawn on foot, or limbs missing while seated.
    expect(report, view.exteriorLimbsDrawn == seated,
           "On-foot first-person view stays clear while seated views retain exterior legs and arms");
    expect(report, view.shadowBodyDrawn, "First-person survivor retains the complete head in shadow passes");
}

void checkFirstPerson(App& app, FixtureReport& report)
{
    // The reports are fetched after both draws because drawing fills them; fetched earlier they
    // would describe an older frame.
    app.draw();
    app.draw();
    writeFirstPersonChecks(report, app.renderer.firstPersonReport(), app.renderer.localViewReport());
}

std::ostream& checkCameraPoses(App& app, FixtureReport& report)
{
    // Copied before the draw and compared with the eye position that the draw reports, so the pose
    // must not change in between.
    const WorldCamera camera = app.viewCamera();
    app.draw();
    writeCameraPoseChecks(report, camera, app.renderer.localViewReport(), app.world.isPlayerSeated());
    return report.report;
}

int32_t countItemKind(const World& world, int32_t itemKind)
{
    int32_t count = 0;
    for (const ItemRecord& slot : world.hotbar) {
        if (slot.kind == itemKind) {
            count += slot.count;
        }
    }
    count += gridCount(world.pack, itemKind);
    for (const Storage& storage : world.storages) {
        count += gridCount(storage.contents, itemKind);
    }
    for (const int32_t worn : world.character.clothing) {
        // A worn slot stores the kind itself and no amount, so it adds one. The test against 0
        // keeps slots holding 0 out of the sum even when itemKind is 0.
        if (worn != 0 && worn == itemKind) {
            ++count;
        }
    }
    return count;
}

}  // namespace korvale
