/*
 * Drives the App through one scripted session on a replaced World and records each outcome in a
 * FixtureReport, whose failure count decides the result. Placed parts and storages are known by
 * the id they were given, 0 meaning refused, and those ids serve later as supports and as the
 * values expected in the App's fields. The steps depend on their order: supports come before what
 * rests on them, lumber before the batch, and links before the output is counted. Because
 * workstationPartId, screen and the page flags carry over from step to step, the script sets them
 * itself where a step needs a known start.
 */
#include "selftest/world/workstation_check.h"

// The station is built with the production placement rules, piece by piece onto its
// support, so a refused piece shows as its own failed line and the steps that need it
// fail after it. The saw and the vise are reached by aiming at them and pressing use,
// as a player would; the links and the batch go through the workbench screen's actions.

#include <cmath>
#include <filesystem>
#include <numbers>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "save/save_text_reader.h"
#include "save/save_text_writer.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_kind.h"
#include "world/item_kind.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {


// The journey is started first and its World is then replaced, so the session is an ordinary open
// one but the site holds what is set here. The interface fields are reset too, because a page, a
// build mode or a placement left from earlier use would change what the aim and use steps do.
void stage(App& app)
{
    app.newWorldName = "Workstation patch validation";
    app.newSeedText = "1977";
    app.startNewJourney();

    World world = campFreeWorld();
    world.jeepPresent = false;
    world.outfitChestAdded = true;
    world.campLampAdded = true;
    world.timeOfDay = 9.0f;
    // Ground height at the origin, where the workbench will stand. The player starts 2 m from it
    // along z, at that same height.
    const float h0 = terrainHeight(world.seed, world.generation, 0.0, 0.0);
    world.playerPosition = Vec3{0.0, h0, 2.0};
    world.hotbar = Hotbar{};
    world.pack.entries.clear();
    app.world = std::move(world);

    app.selectedHotbarSlot = 0;
    app.buildMode = false;
    app.jeepAttachment = false;
    app.placement = PlacementState{};
    app.plywoodPageOpen = false;
    app.storagePageOpen = false;
    app.screen = App::Screen::Playing;
    app.hudHidden = false;
}

// Searches within 40 m of the player, so it has to run after stage and the staged hook: if the
// hook moves the player, the cleared circle moves too.
void clearLoosePickups(World& world)
{
    for (const WorldItem& item : world.worldItemsNear(40.0f, world.playerPosition)) {
        world.markResourceRemoved(item.id);
    }
}

// Fields not named here keep the defaults of Part. Workbench, saw and vise pass a default Vec3 as
// size, while plywood and beams pass real dimensions.
Part piece(int32_t kind, const Vec3& centre, const Vec3& size, float pitch = 0.0f)
{
    Part part;
    part.kind = kind;
    part.position = centre;
    part.size = size;
    part.pitch = pitch;
    return part;
}

// The eye at (x, eyeY, z) looking along yaw, pitched from the aiming camera at target.
void standAndAim(App& app, double x, double eyeY, double z, float yaw, const Vec3& target)
{
    // The player position is at the feet, so the eye height is taken off to bring the eye to eyeY.
    World& world = app.world;
    world.playerPosition = Vec3{x, eyeY - eyeHeightOf(world), z};
    world.playerYaw = yaw;
    // The camera is read after position and yaw are set, and only the pitch is worked out from it:
    // yaw must already face the target. For an eye 0.8 m above a target 1.2 m away, the distance
    // is 1.44 m and the pitch asin(-0.8 / 1.44), about -0.59 rad.
    const ViewCamera camera = app.aimCamera();
    const Vec3 d = target - camera.position;
    const double distance = length(d);
    world.playerPitch = distance > 0.0 ? static_cast<float>(std::asin(d.y / distance)) : 0.0f;
}

// Adds up the stacks of plywood whatever their dimensions. A missing storage counts as 0, so a
// storage that was refused earlier shows up as a wrong count, not a crash.
int32_t plywoodCount(const World& world, int32_t storageId)
{
    const Storage* storage = world.findStorage(storageId);
    if (storage == nullptr) {
        return 0;
    }
    int32_t count = 0;
    for (const InventoryEntry& entry : storage->contents.entries) {
        if (entry.item.kind == kindValue(ItemKind::PlywoodPanel)) {
            count += entry.item.count;
        }
    }
    return count;
}

}  // namespace

// The walls enclose the storage volume exactly. At bx = 2.125 the side walls' inner faces lie
// 0.90625 - 0.03125 = 0.875 from the centre, at x = 1.25 and 3.0, and the end walls' inner faces
// at z = -0.5 and 0.75. Outer faces are flush with the base edges. Change these numbers together
// with the corners given to addStorage.
std::vector<BinPiece> measuredBin(double bx, float h0)
{
    const double base = static_cast<double>(h0 + 0.03125f);
    const double wall = static_cast<double>(h0 + 0.65f);
    std::vector<BinPiece> bin{{Vec3{bx, base, 0.125}, Vec3{1.875, 0.0625, 1.375}}};
    for (const double s : {-1.0, 1.0}) {
        bin.push_back({Vec3{bx + 0.90625 * s, wall, 0.125}, Vec3{0.0625, 1.25, 1.375}});
        bin.push_back({Vec3{bx, wall, 0.125 + 0.65625 * s}, Vec3{1.875, 1.25, 0.0625}});
    }
    return bin;
}

bool runWorkstationCheck(App& app, std::ostream& stream, const WorkstationCheckHooks& hooks)
{
    FixtureReport report{stream};
    const std::filesystem::path views = captureFolder(app, "workstation-views");
    const auto capture = [&](const std::string& fileName) {
        AppCaptureSteps steps;
        steps.frames = 2;
        steps.hideNotice = true;
        captureApp(app, report, views, fileName, steps, CaptureRule{});
    };

    stage(app);
    if (hooks.staged) {
        hooks.staged(app.world);
    }
    World& world = app.world;
    clearLoosePickups(world);
    const float h0 = terrainHeight(world.seed, world.generation, 0.0, 0.0);
    // Heights are offsets from the ground at the origin, so the whole site is laid out on one
    // level.
    const auto at = [h0](double x, float dy, double z) { return Vec3{x, static_cast<double>(h0 + dy), z}; };

    std::string message;
    // Relies on placePart appending the new part, which makes the last entry the one just placed.
    // Support 0 is passed for what stands on the ground: the workbench and the bin bases.
    const auto place = [&](int32_t support, const Part& part) {
        const bool placed = world.placePart(support, message, part);
        return placed ? world.parts.back().id : 0;
    };
    const int32_t bench = place(0, piece(kindValue(PartKind::WorkbenchHardware), at(0.0, 0.95f, 0.0), Vec3{}));
    expect(report, bench != 0, "Physical workbench placed");
    const int32_t worktop =
        place(bench, piece(kindValue(PartKind::PlywoodPanel), at(0.0, 0.87f, 0.0), Vec3{2.0, 0.125, 1.0}));
    expect(report, worktop != 0, "Reusable plywood worktop placed");
    for (const double x : {-0.8, 0.8}) {
        for (const double z : {-0.35, 0.35}) {
            const Vec3 centre{static_cast<float>(x), static_cast<double>(h0 + 0.4f), static_cast<float>(z)};
            // A beam's length lies along z, so a quarter turn of pitch stands it upright. Centred
            // at 0.4 m and 0.8 m long, the leg reaches from the ground to 0.8 m, just under the
            // worktop's underside at 0.87 - 0.0625 = 0.8075 m.
            const Part leg = piece(kindValue(PartKind::WoodenMbk), centre, Vec3{0.125, 0.125, 0.8},
                                   std::numbers::pi_v<float> / 2.0f);
            expect(report, place(worktop, leg) != 0, "Reusable beam table leg placed");
        }
    }
    const int32_t saw = place(bench, piece(kindValue(PartKind::SawMount), at(0.0, 1.075f, 0.0), Vec3{}));
    expect(report, saw != 0, "Saw placed on platform");
    const Vec3 viseCentre{0.7f, static_cast<double>(h0 + 1.05f), 0.15f};
    const int32_t vise = place(worktop, piece(kindValue(PartKind::BenchVise), viseCentre, Vec3{}));
    expect(report, vise != 0, "Vise placed separately");

    const auto addStorage = [&](double minX, double maxX) {
        const bool added = world.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, at(minX, 0.0f, -0.5),
                                            at(maxX, 1.25f, 0.75));
        return added ? world.storages.back().id : 0;
    };
    const int32_t input = addStorage(-3.0, -1.25);
    expect(report, input != 0, "Input storage built");
    const int32_t output = addStorage(1.25, 3.0);
    expect(report, output != 0, "Output storage built");

    // The middle of each storage along x: (-3.0 - 1.25) / 2 = -2.125, and its mirror image.
    for (const double bx : {-2.125, 2.125}) {
        const std::vector<BinPiece> bin = measuredBin(bx, h0);
        const int32_t base = place(0, piece(kindValue(PartKind::PlywoodPanel), bin[0].centre, bin[0].size));
        expect(report, base != 0, "Measured bin has a real plywood base");
        // Index 0 is the base, which must be placed first because the walls rest on it. After it
        // side and end walls alternate, so odd indices are side walls.
        for (std::size_t wall = 1; wall < bin.size(); ++wall) {
            const bool placed =
                place(base, piece(kindValue(PartKind::PlywoodPanel), bin[wall].centre, bin[wall].size)) != 0;
            expect(report, placed,
                   wall % 2 == 1 ? "Measured bin has a recoverable side wall" : "Measured bin has a recoverable end wall");
        }
    }

    ItemRecord planks;
    planks.kind = kindValue(ItemKind::WeatheredPlank);
    planks.count = 8;
    Storage* inputStorage = world.findStorage(input);
    expect(report, inputStorage != nullptr && inputStorage->contents.addItems(planks),
           "Input contains actual usable lumber");

    const Vec3 sawCentre = at(0.0, 1.075f, 0.0);
    // The yaw is atan(0.7 / 1.5) = 0.4366, which turns the eye from its place right of the saw
    // towards the origin.
    standAndAim(app, 0.7f, sawCentre.y + 1.1f, 1.5f, 0.4366271f, sawCentre);
    app.draw();
    const bool sawUsed = app.useAimedPart();
    // stage left the plywood page closed and the screen on Playing, so a use that did nothing
    // cannot pass. Testing saw against 0 keeps a refused saw from matching an unset
    // workstationPartId.
    expect(report,
           sawUsed && app.workstationPartId == saw && saw != 0 && app.plywoodPageOpen &&
               app.screen == App::Screen::Workbench,
           "Interacting directly with saw opens panel UI without workbench submenu");

    app.plywoodLengthUnits = 32;
    app.plywoodWidthUnits = 2;
    app.plywoodThicknessIndex = 2;
    app.plywoodQuantity = 12;
    app.plywoodUseExisting = false;
    // Set by hand even though using the saw should have done so, so that the links and the batch
    // are still exercised when that step failed.
    app.workstationPartId = saw;
    app.screen = App::Screen::Workbench;
    app.plywoodPageOpen = true;
    // The argument picks the link and each call moves it on by one storage. The first link is
    // expected on the input after one call; the second needs two, to pass the input and reach the
    // output.
    app.setWorkstationStorageLinks(0);
    app.setWorkstationStorageLinks(1);
    app.setWorkstationStorageLinks(1);
    const Part* sawPart = world.findPart(saw);
    expect(report,
           sawPart != nullptr && input != 0 && output != 0 && sawPart->workstationStorageA == input &&
               sawPart->workstationStorageB == output,
           "UI links distinct nearby input/output containers");

    capture("0732-batch-panels.png");
    app.storagePageOpen = true;
    capture("0732-workstation-storage.png");
    app.storagePageOpen = false;

    // Read before the batch, so the exact comparison afterwards shows whether the boards or their
    // lumber went through the player's inventory.
    const float carried = world.carriedWoodUnits();
    app.makePlywoodPanels();
    expect(report, output != 0 && plywoodCount(world, output) == 12 && world.carriedWoodUnits() == carried,
           "App batch produces twelve 4m boards in output storage with personal inventory untouched");

    // The text is read into a separate World, so the steps below go on with the live one.
    std::string saveMessage;
    const std::string text = serializeWorld(world, saveMessage);
    World reread;
    expect(report, deserializeWorld(text, reread, saveMessage), "Workstation save roundtrip remains valid");

    // The workbench screen is still open from the batch; the vise has to open it again from play.
    app.screen = App::Screen::Playing;
    standAndAim(app, 0.7f, viseCentre.y + 0.8f, 1.35f, 0.0f, viseCentre);
    app.draw();
    const bool viseUsed = app.useAimedPart();
    // workstationPartId still held the saw, so finding the vise there proves that this use changed
    // it.
    expect(report, viseUsed && app.workstationPartId == vise && vise != 0 && app.screen == App::Screen::Workbench,
           "Placed vise opens its own interface directly");
    capture("0732-direct-vise.png");

    app.screen = App::Screen::Playing;
    app.plywoodPageOpen = false;
    app.storagePageOpen = false;
    app.hudHidden = true;
    const float viewLevel = h0 + 0.8f;
    // The yaw is atan(3.8 / 4.2) = 0.7354, facing the origin from a corner, with the eye 2.8 m
    // above the point looked at.
    standAndAim(app, 3.8f, viewLevel + 2.8f, 4.2f, 0.7354398f, Vec3{0.0, viewLevel, 0.0});
    for (int frame = 0; frame < 120; ++frame) {
        app.draw();
    }
    capture("0732-workstation-in-world.png");
    // The App lives on after the check, so the display hidden for the picture is switched back on.
    app.hudHidden = false;

    writeSummary(report, SummaryForm::Blank, "0.7.32 workstation application");
    return report.failures == 0;
}

}  // namespace korvale
