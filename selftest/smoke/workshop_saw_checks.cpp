// The hand saw on a placed board: crosscut and rip on the 12.5 cm grid, the offcut
// recovered with its measurements and built again, and a board behind the station's
// wall that the saw must not reach.

#include <cmath>
#include <numbers>

#include "app/core/app.h"
#include "selftest/smoke/workshop_steps.h"
#include "selftest/support/eye_placement.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "world/item_kind.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {


// A missing part yields -1, which matches no real length, so the comparison fails instead of
// reading through a null pointer.
double lengthOf(const Part* part)
{
    return part != nullptr ? partSize(*part).z : -1.0;
}

// One board goes through the whole chain: crosscut, rip, recovery into the hands and building
// again. Each step works on the piece the previous one left, so the order cannot be changed.
void crosscutAndRip(WorkshopRun& run)
{
    App& app = run.app;
    loadWorkshopWorld(app);
    World& world = app.world;
    const int32_t board = measuredPlacement(run, 0, 0.0f, 0.0f, 0.0f, stock(kindValue(ItemKind::WeatheredPlank), 1),
                                            Vec3{20.0, 1.0, -10.0});
    app.selectedHotbarSlot = 0;
    // The 2 m board is centred at z = -10 and so starts at -11. Aiming at -10.5 marks a cut 0.5 m
    // from that end, which is four steps of the 0.125 grid.
    aimFrom(app, Vec3{20.0, 1.0, -10.5}, 1.5, 1.0, 0.0);
    app.sawAimedStock();
    require(run.report, app.placement.sawPreview && app.placement.valid && app.placement.sawPart == board,
            "Saw ray selects the actual board surface");
    expect(run.report, nearly(app.placement.sawCutPosition, 0.5), "Crosscut preview snaps the aimed location to 12.5 cm");
    captureView(run, "01-saw-crosscut.png");

    // Measured before the first cut and compared after both, so wood lost in either cut shows up.
    const float volume = partVolume(world);
    app.sawCut();
    require(run.report, world.parts.size() == 2, "Crosscut leaves two physical reusable pieces");
    expect(run.report, nearly(partVolume(world), volume), "Crosscut conserves physical material volume");
    // The first piece keeps the board's id and the remainder is added as the last part, which is
    // how the two are told apart.
    expect(run.report, nearly(lengthOf(world.findPart(board)), 0.5) && nearly(lengthOf(&world.parts.back()), 1.5),
           "A 2 m board yields the selected 0.5 m and remaining 1.5 m lengths");

    app.sawMode = 0;
    // The centre is read again because the shortened piece no longer has the middle of the
    // original board.
    Vec3 at = world.partWorldPosition(*world.findPart(board));
    // On a plank 0.375 wide the edge lies 0.1875 from the centre, so aiming 0.0625 to that side
    // leaves a strip of 0.125, the cut position expected below.
    aimFrom(app, Vec3{at.x - 0.0625, at.y, at.z}, 0.0, 1.8, 0.5);
    app.sawAimedStock();
    require(run.report,
            app.placement.sawPart == board && app.placement.valid && nearly(app.placement.sawCutPosition, 0.125),
            "Rip preview uses the width axis of the same board");
    app.sawCut();
    require(run.report, world.parts.size() == 3, "Rip leaves both beam and remaining board stock");
    // The strip stays under the board's id but changes kind, since a piece one grid step wide
    // counts as a beam.
    const Part* beam = world.findPart(board);
    expect(run.report,
           beam != nullptr && beam->kind == kindValue(PartKind::WoodenMbk) && nearly(partSize(*beam).x, 0.125) &&
               nearly(partVolume(world), volume),
           "One-grid-wide rip becomes a beam without deleting wood");

    world.inDriverSeat = false;
    // The eye height is subtracted so that the eye, not the feet, ends up at y = 1.85.
    world.playerPosition = Vec3{22.2, 1.85 - eyeHeightOf(world), -7.8};
    world.playerYaw = static_cast<float>(std::numbers::pi / 4.0);
    // Worked out after position and yaw are set, because the camera position it starts from
    // depends on the player.
    world.playerPitch = viewAnglesToward(app.aimCamera().position, Vec3{20.0, 1.0, -10.0}, false).pitch;
    captureView(run, "02-reusable-offcuts.png");

    at = world.partWorldPosition(*world.findPart(board));
    aimFrom(app, at, -0.8, 1.5, 0.0);
    app.recoverConstructionPiece(0);
    expect(run.report, world.findPart(board) == nullptr && heldCount(world, kindValue(ItemKind::WoodenMbk)) == 1,
           "Recovering a cut beam removes exactly its physical piece");
    const ItemRecord* offcut = nullptr;
    for (const ItemRecord& slot : world.hotbar) {
        if (slot.kind == kindValue(ItemKind::WoodenMbk)) {
            offcut = &slot;
        }
    }
    // Exact comparison works here because 0.5 and 0.125 have exact binary values. In the hands the
    // length is sizeX, while in the placed part it was z.
    require(run.report,
            offcut != nullptr && offcut->sizeX == 0.5f && offcut->sizeY == 0.125f && offcut->sizeZ == 0.125f,
            "Recovered stock carries the offcut's exact three dimensions");
    require(run.report, app.addItemToInventory(stock(kindValue(ItemKind::WoodenMbk), 1)),
            "A standard-length beam can be received alongside the offcut");
    // Counts slots and not items: merging the two lengths into one stack would give a single slot.
    int32_t beamSlots = 0;
    for (const ItemRecord& slot : world.hotbar) {
        beamSlots += slot.kind == kindValue(ItemKind::WoodenMbk) ? 1 : 0;
    }
    expect(run.report, beamSlots == 2, "App receive refuses to merge beams of different lengths");

    int32_t offcutSlot = -1;
    // Only the slots that can be selected below are searched. The 0.5 length tells the offcut from
    // the standard beam received a moment ago, and -1 remains if it is in none of them.
    for (const int32_t slot : {6, 5, 4}) {
        const ItemRecord& held = world.hotbar[static_cast<std::size_t>(slot)];
        if (held.kind == kindValue(ItemKind::WoodenMbk) && held.sizeX == 0.5f) {
            offcutSlot = slot;
            break;
        }
    }
    require(run.report, offcutSlot >= 0, "Recovered offcut is accessible in a held slot");

    app.selectedHotbarSlot = offcutSlot;
    app.buildMode = true;
    app.jeepAttachment = false;
    // Yaw and pitch are set to uneven non-zero values so that a rotation lost on the way to the
    // built part would show; the pitch is compared after confirming.
    app.placementYaw = 0.23f;
    app.placementPitch = 0.11f;
    world.playerPosition = Vec3{10.0, 0.0, 8.0};
    world.playerYaw = 0.0f;
    world.playerPitch = -0.65f;
    app.updateBuildPreview();
    // The length is checked in the preview as well as in the built part, so a failure shows at
    // which step the standard length came back.
    require(run.report, app.placement.valid && nearly(app.placement.previewPart.size.z, 0.5),
            "Rebuilding preview retains the short beam rather than restoring standard length");
    app.confirmPlacement();
    expect(run.report, nearly(lengthOf(&world.parts.back()), 0.5) && nearly(world.parts.back().pitch, 0.11),
           "Rebuilt offcut retains length and requested rotation");
}

// Places the board behind a station wall and aims straight at it from 3 m away at the same height.
// No saw preview may appear at all; selecting some other part would fail too.
void hiddenBoard(WorkshopRun& run)
{
    App& app = run.app;
    loadWorkshopWorld(app);
    const Vec3 board = defaultStartPosition() + Vec3{-7.0, 1.0, -10.0};
    measuredPlacement(run, 0, 0.0f, 0.0f, 0.0f, stock(kindValue(ItemKind::WeatheredPlank), 1), board);
    app.selectedHotbarSlot = 0;
    aimFrom(app, board, -3.0, 0.0, 0.0);
    app.draw();
    app.sawAimedStock();
    expect(run.report, !app.placement.sawPreview,
           "Saw selection cannot pass through a solid station wall to a hidden board");
}

}  // namespace

// The second check loads its own world, so the cuts and the build mode's new beam do not carry
// over into its parts.
void runSawChecks(WorkshopRun& run)
{
    crosscutAndRip(run);
    hiddenBoard(run);
}

}  // namespace korvale
