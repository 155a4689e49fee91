/*
 * Aims the player at loose items and asks the App which candidate its pickup would take, comparing
 * the answer with an expected index, or -1 for none. Open ground serves the two bottles, the long
 * stock, the blocking sheet and the third-person cases; a second World then supplies a generated
 * shelf. The aim lives in the World's player yaw and pitch, so each pick depends on the last aim
 * and on the item positions set before it. The runner saves the World, screen and chase distance
 * around the whole run.
 */
#include "selftest/world/targeting_check.h"

// Every check only counts. Candidates name loose items the staging appends, so the pick
// sees them as dropped items of this World; the picks are the App's own E targeting.

#include <array>
#include <cmath>
#include <ostream>
#include <vector>

#include "app/core/app.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/world_staging.h"
#include "sim/collision/posture_tables.h"
#include "sim/construction/loose_item.h"
#include "sim/construction/part_kind.h"
#include "world/building_layout.h"
#include "world/item_kind.h"
#include "world/points_of_interest.h"
#include "world/rotation.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {


// Offsets are single-precision values widened, as a drop stores them.
Vec3 offset(float x, float y, float z)
{
    // Widening keeps the single-precision error: 0.35f becomes about 0.349999994, not 0.35.
    return Vec3{static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)};
}

WorldItem candidate(int32_t looseId, int32_t modelKind, int32_t itemKind, const Vec3& position)
{
    WorldItem item;
    // The low bits hold the loose item's id and the tag above them marks a dropped item. looseId
    // must match an id given to appendLooseItem and must not be negative, since sign extension
    // would overwrite the tag bits.
    item.id = static_cast<uint64_t>(looseId) | (droppedItemTag << identityTagShift);
    item.partKind = modelKind;
    item.kind = itemKind;
    item.count = 1;
    item.condition = 100.0f;
    item.x = position.x;
    item.y = position.y;
    item.z = position.z;
    return item;
}

void place(WorldItem& item, const Vec3& position)
{
    // Moves only the candidate passed to the pick; the World's loose item with the same id keeps
    // its own position.
    item.x = position.x;
    item.y = position.y;
    item.z = position.z;
}

void appendLooseItem(World& world, int32_t id)
{
    LooseItem loose;
    loose.id = id;
    world.looseItems.push_back(loose);
}

// Holds the App and hooks by reference, so both must outlive it. The stagings replace the App's
// World and leave it replaced; putting it back is the caller's job.
class TargetingRun {
public:
    TargetingRun(App& app, std::ostream& out, const TargetingCheckHooks& hooks)
        : report{out}, app(app), hooks(hooks)
    {
    }

    void run()
    {
        stageOpenGround();
        const Vec3 p = app.world.playerPosition;
        // Player yaw 0 looks along negative z, so the bottles lie 0.65 m ahead and 0.24 m to
        // either side, about 20 degrees left and right of straight ahead.
        WorldItem a = candidate(1, kindValue(PartKind::WaterBottle), kindValue(ItemKind::WaterBottle),
                                p + offset(-0.24f, 0.35f, -0.65f));
        WorldItem b = candidate(2, kindValue(PartKind::WaterBottle), kindValue(ItemKind::WaterBottle),
                                p + offset(0.24f, 0.35f, -0.65f));
        WorldItem s =
            candidate(3, kindValue(PartKind::WoodenMbk), kindValue(ItemKind::WoodenMbk), p + offset(0.0f, 0.7f, -4.1f));
        s.measurements = Vec3f{4.0f, 0.125f, 0.125f};
        std::vector<WorldItem> pile{a, b};

        aimAtItem(a);
        expect(report, picks(pile, 0), "Close pile selects the left visible bottle under the reticle");
        aimAtItem(b);
        expect(report, picks(pile, 1), "Changing aim selects the right bottle without backing away");
        // This point is 1.5 m up and 3 m ahead, so the view passes over both bottles although they
        // are still the nearest items.
        aimAt(Vec3{p.x, p.y + 1.5, p.z - 3.0});
        expect(report, picks(pile, -1),
               "Looking away does not select whichever item is nearest the player's feet");

        // The box holds the least x, y, z and then the greatest. Index 5 is thus the greatest z,
        // the end facing the player, and the aim goes 2 cm inside it while the item's origin is
        // 4.1 m away.
        const std::array<double, 6> stockBox = app.renderer.worldItemBounds(app.world, s);
        aimAt(Vec3{p.x, p.y + 0.7, stockBox[5] - 0.02});
        expect(report, picks({s}, 0), "Reach uses the visible end of long stock instead of its distant origin");

        // The pile now holds a copy of the left bottle; the original is left unmoved and is handed
        // to the shelf check later.
        pile = {a};
        place(pile[0], p + offset(0.0f, 0.6f, -2.0f));
        aimAtItem(pile[0]);
        AppendedPart sheet;
        sheet.kind = kindValue(PartKind::CorrugatedMetalSheet);
        // The sheet stands halfway to the bottle and is 2 m wide and high, so it crosses the line
        // of sight. The aim is not changed between the next two picks, which leaves the sheet as
        // the difference between them.
        sheet.position = p + offset(0.0f, 1.0f, -1.0f);
        sheet.size = Vec3{2.0, 2.0, 0.06};
        appendPart(app.world, sheet);
        expect(report, picks(pile, -1), "Solid sheet blocks reticle pickup of a hidden item");
        app.world.parts.clear();
        expect(report, picks(pile, 0), "Removing the actual obstruction restores the same target");

        app.thirdPersonDistance = 2.5f;
        app.world.playerYaw = 0.0f;
        app.world.playerPitch = -0.2f;
        // Read only after the chase distance, yaw and pitch are set, since the view depends on
        // them.
        const ViewCamera camera = app.viewCamera();
        const Vec3 look = camera.target - camera.position;
        const Vec3 u = look * (1.0 / length(look));
        const Vec3 eye = app.renderer.characterEyePoint(app.world, app.options.headBob);
        // The camera's distance from the eye is added so the bottle lies on the camera's line yet
        // beyond the character. With the eye exactly on that line it is 1.4 m from the eye; 8 m
        // more puts it at least 9.4 m away wherever the eye is.
        const double reach = length(camera.position - eye) + 1.4;
        place(pile[0], camera.position + u * reach);
        expect(report, picks(pile, 0), "Third-person interaction converges onto the visible camera reticle");
        place(pile[0], camera.position + u * (reach + 8.0));
        expect(report, picks(pile, -1), "Third-person camera distance never extends pickup reach");
        // The shelf check aims from the eye, so the view returns to first person first.
        app.thirdPersonDistance = 0.0f;

        shelf(a);
    }

    // Public because the runner writes the summary and reads the failure count after the run.
    FixtureReport report;

private:
    // Staging 1: open ground at (200, 200) far from the camp, noon, first person.
    void stageOpenGround()
    {
        World world;
        world.campEnabled = false;
        world.jeepPresent = false;
        world.campPosition = Vec3{10000.0, 0.0, 10000.0};
        world.playerPosition = Vec3{200.0, terrainHeight(world.seed, world.generation, 200.0, 200.0), 200.0};
        world.timeOfDay = 12.0f;
        app.world = std::move(world);
        app.thirdPersonDistance = 0.0f;
        app.screen = App::Screen::Playing;
        app.buildMode = false;
        app.heldAssembly = 0;
        app.draw();
        // The ids 1 to 3 are the ones the two bottles and the stock candidate carry.
        for (int32_t id = 1; id <= 3; ++id) {
            appendLooseItem(app.world, id);
        }
        if (hooks.staged) {
            hooks.staged(app.world);
        }
    }

    // Staging 2 and the two shelf checks.
    void shelf(WorldItem a)
    {
        World world;
        world.jeepPresent = false;
        world.timeOfDay = 12.0f;
        // Only the bottle with id 1 is used here, so it is the one loose item the new World is
        // given.
        appendLooseItem(world, 1);
        app.world = std::move(world);
        const WorldProp* found = nullptr;
        // Kept as a named local because found points into it. The first shelf in the list is
        // taken.
        const std::vector<WorldProp> props = app.world.propsNear(1000.0f, Vec3{300.0, 0.0, 300.0});
        for (const WorldProp& prop : props) {
            if (prop.kind == shelvingPropKind) {
                found = &prop;
                break;
            }
        }
        if (found != nullptr) {
            const WorldProp& prop = *found;
            // Item and eye are both set in the shelf's own frame and then turned with it: the eye
            // is 0.9 m out along the shelf's z and level with the item, so the view goes straight
            // into the bay whatever the yaw.
            place(a, prop.position + rotateYawPitchRoll(prop.yaw, prop.pitch, prop.roll, Vec3{0.0, -0.1, 0.0}));
            const Vec3 eye = prop.position + rotateYawPitchRoll(prop.yaw, prop.pitch, prop.roll, Vec3{0.0, -0.1, 0.9});
            const double eyeHeight =
                eyeHeightForPosture(static_cast<uint32_t>(app.world.character.posture));
            // The player's position is at the feet, so the eye height for the current posture is
            // subtracted to bring the eye to the chosen point.
            app.world.playerPosition = Vec3{eye.x, eye.y - eyeHeight, eye.z};
            app.draw();
            aimAtItem(a);
            expect(report, picks({a}, 0), "Visible stock can be targeted through the open bay of a real POI shelf");
        }
        // Without a shelf the pick above is skipped, and this check then fails so that the gap
        // does not pass unnoticed.
        expect(report, found != nullptr, "Reticle fixture exercises real shelf geometry");
    }

    // Six passes so the eye, which follows the head, settles.
    void aimAt(const Vec3& target)
    {
        // Turning moves the eye, which changes the direction to the target, so each pass starts
        // from the eye the last one left. A target 0.24 m to the left and 0.65 m ahead of the eye
        // gives a yaw of about 0.354; a target above the eye gives a positive pitch.
        for (int pass = 0; pass < 6; ++pass) {
            const Vec3 d = target - app.renderer.characterEyePoint(app.world, app.options.headBob);
            app.world.playerYaw = static_cast<float>(std::atan2(-d.x, -d.z));
            app.world.playerPitch = static_cast<float>(std::atan2(d.y, std::hypot(d.x, d.z)));
        }
    }

    void aimAtItem(const WorldItem& item)
    {
        // Aims at the middle of the drawn bounds rather than the item's origin, which need not be
        // at its centre.
        const std::array<double, 6> box = app.renderer.worldItemBounds(app.world, item);
        aimAt(Vec3{(box[0] + box[3]) * 0.5, (box[1] + box[4]) * 0.5, (box[2] + box[5]) * 0.5});
    }

    bool picks(const std::vector<WorldItem>& candidates, int32_t expected)
    {
        return app.aimedPickup(candidates) == expected;
    }

    App& app;
    const TargetingCheckHooks& hooks;
};

}  // namespace

bool runTargetingCheck(App& app, std::ostream& report, const TargetingCheckHooks& hooks)
{
    // Copied before the run because both stagings move a new World into the App.
    const World savedWorld = app.world;
    const App::Screen savedScreen = app.screen;
    const float savedChase = app.thirdPersonDistance;
    TargetingRun run(app, report, hooks);
    run.run();
    app.world = savedWorld;
    app.screen = savedScreen;
    app.thirdPersonDistance = savedChase;
    writeSummary(run.report, SummaryForm::Semicolon, "0.7.22 targeting");
    return run.report.failures == 0;
}

}  // namespace korvale
