/*
 * Drives the App through one ordered walk over a staged world, photographing it and checking it on
 * the way, and compares cockpit pictures pixel by pixel. The stages share the live World and a few
 * fields, and each builds on what the one before left behind: the open chest feeds the wardrobe,
 * the outfit put on there is what gets saved and reloaded, and the driver seat set for the last
 * posture shot serves the cockpit views. The image comparison and the terrain wait are free
 * functions that take their inputs as arguments, so they can run without an App.
 */
#include "selftest/actors/character_application_check.h"

// One guarded walk: every check is required, so the first failure throws out of the
// walk; the window, the cursor and the kept reference picture are put back after it
// whatever happened. The staging writes World fields directly only where a player
// could not (positions, the seat flag, the pack fill); the outfit changes, the chest,
// the postures, saving and loading all go through the App.

#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "save/save_store.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/character_view_checks.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/stream_settle.h"
#include "world/item_kind.h"
#include "world/rotation.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr uint32_t wholeJeep = 0x7ff;
// Absolute length of a difference vector; it serves for positions in metres and for unit
// directions alike.
constexpr double eyeTolerance = 1e-4;

// Angles are in radians. The look angles are relative to the jeep: cockpitPose rotates the look
// direction by the jeep's own yaw, pitch and roll to get the expected world direction.
struct CockpitPose {
    const char* name;
    float lookYaw;
    float lookPitch;
    float jeepYaw;
    float jeepPitch;
    float jeepRoll;
};

// The name "forward" is matched as text in cockpitPose and selects the pose used for the picture
// comparison, so renaming it would silently drop that comparison. The names also end up in the
// capture file names.
constexpr std::array<CockpitPose, 5> cockpitPoses{{
    {"forward", 0.0f, -0.04f, 0.0f, 0.0f, 0.0f},
    {"down", 0.0f, -0.9f, 0.0f, 0.0f, 0.0f},
    {"left", 0.85f, -0.04f, 0.0f, 0.0f, 0.0f},
    {"right", -0.85f, -0.04f, 0.0f, 0.0f, 0.0f},
    {"tilted", 0.0f, -0.04f, 0.55f, 0.22f, -0.18f},
}};

using Outfit = std::array<int32_t, clothingSlotCount>;

// Variant 0 is the first of each slot's pair, variant 1 the second; -1 is bare.
Outfit outfitOf(int variant)
{
    Outfit outfit{};
    if (variant >= 0) {
        for (std::size_t slot = 0; slot < clothingSlotCount; ++slot) {
            // Relies on the clothing kinds being numbered in slot order, two per slot, starting at
            // CanvasCap: slot 2 with variant 1 gives CanvasCap + 5.
            outfit[slot] = kindValue(ItemKind::CanvasCap) + 2 * static_cast<int32_t>(slot) + variant;
        }
    }
    return outfit;
}

// The height depends on the world's seed and generation, so ask with the World that is staged at
// that moment.
float groundAt(const World& world, double x, double z)
{
    return terrainHeight(world.seed, world.generation, x, z);
}

bool holdsKind(const InventoryGrid& grid, int32_t kind)
{
    for (const InventoryEntry& entry : grid.entries) {
        if (entry.item.kind == kind) {
            return true;
        }
    }
    return false;
}

// The last storage holding both the first cap and the scarf; 0 when none does.
int32_t findOutfitChest(const World& world)
{
    int32_t id = 0;
    for (const Storage& storage : world.storages) {
        if (holdsKind(storage.contents, kindValue(ItemKind::CanvasCap)) &&
            holdsKind(storage.contents, kindValue(ItemKind::DesertScarf))) {
            id = storage.id;
        }
    }
    return id;
}

// The pointer leads into world.storages and goes stale once that list changes or the World is
// replaced, so callers look the storage up again instead of keeping it.
const Storage* storageById(const World& world, int32_t id)
{
    for (const Storage& storage : world.storages) {
        if (storage.id == id) {
            return &storage;
        }
    }
    return nullptr;
}

// The last entry of the kind; null when none.
const InventoryEntry* lastEntryOf(const InventoryGrid& grid, int32_t kind)
{
    const InventoryEntry* found = nullptr;
    for (const InventoryEntry& entry : grid.entries) {
        if (entry.item.kind == kind) {
            found = &entry;
        }
    }
    return found;
}

// A zero vector stays zero instead of dividing by zero. In the view check it then lies a full unit
// away from the expected direction, so a camera whose target equals its position fails.
Vec3 unitOrZero(const Vec3& v)
{
    const double size = length(v);
    return size > 0.0 ? v * (1.0 / size) : Vec3{};
}

// Keeps references to the App and the hooks, which must both outlive run(). The fields carry
// results from one stage to later ones, so the stages cannot be reordered freely.
class ApplicationRun {
public:
    ApplicationRun(App& app, std::ostream& stream, const CharacterApplicationHooks& hooks)
        : app(app), report{stream}, hooks(hooks)
    {
    }

    bool run()
    {
        // Read before the walk, because the wardrobe stage removes the window border and changes
        // the size.
        entryWidth = GetScreenWidth();
        entryHeight = GetScreenHeight();
        entryUndecorated = IsWindowState(FLAG_WINDOW_UNDECORATED);
        runGuarded(report, stops::characterApplication, [this] { walk(); });
        // The kept picture is owned here rather than by cockpitPose, since later outfits still
        // need it; freeing it after the guarded walk also covers a walk that stopped halfway.
        if (referenceView.data != nullptr) {
            UnloadImage(referenceView);
            referenceView = Image{};
        }
        if (!entryUndecorated) {
            ClearWindowState(FLAG_WINDOW_UNDECORATED);
        }
        SetWindowSize(entryWidth, entryHeight);
        EnableCursor();
        writeSummary(report, SummaryForm::SemicolonCaptures, characterApplicationTitle);
        return report.failures == 0;
    }

private:
    App& app;
    // Its member report.report is the caller's stream, and its failure count decides what run()
    // returns.
    FixtureReport report;
    const CharacterApplicationHooks& hooks;
    int entryWidth = 0;
    int entryHeight = 0;
    bool entryUndecorated = false;
    bool journeyStarted = false;  // this run's journey began in a save slot of its own
    // 0 until journeyChecks has found the chest; the chest stage needs it set.
    int32_t chestId = 0;
    Outfit savedOutfit{};
    Image referenceView{};  // the base outfit's forward cockpit view, kept for the comparison
    // In jeep coordinates, so it can be compared between outfits without regard to where the jeep
    // stands.
    Vec3 referenceAnchor;

    World& world() { return app.world; }
    // Totals over the whole World: the checks expect 1 whether the garment lies in the chest, is
    // in the pack or is being worn, which is how both loss and duplication show up.
    int32_t owned(int32_t kind) { return countItemKind(app.world, kind); }
    const Outfit& worn() { return app.world.character.clothing; }

    // Both notices are hidden so that they do not cover part of the picture.
    void capture(const std::string& name)
    {
        AppCaptureSteps steps;
        steps.hideNotice = true;
        steps.hideScreenshotNotice = true;
        const CaptureRule rule{CaptureRecording::Require, "Character visual checkpoint exports a nonempty image",
                               CaptureCounting::WhenPassed, true};
        captureApp(app, report, captureFolder(app, "character-views"), name, steps, rule);
    }

    // fullPackChecks throws away the pack and hotbar contents and cockpitComparison overwrites the
    // clothing, so both must come after the checks that count garments and compare the saved
    // outfit.
    void walk()
    {
        stageJourney();
        journeyChecks();
        chestChecks();
        wardrobeChecks();
        saveAndLoadChecks();
        fullPackChecks();
        postureCaptures();
        cockpitComparison();
    }

    void stageJourney()
    {
        // Stays empty when no world is open, so that an id left over from a closed journey is not
        // taken for an open one.
        const std::string journeyBefore = app.worldOpen ? app.journeyId : std::string();
        // Clears selections, open storage and building state that an earlier fixture may have left
        // in the App.
        app.cancelHeldAssembly();
        app.selectionGrid = InventoryGridKind::None;
        app.selectionId = 0;
        app.openStorageId = 0;
        app.buildMode = false;
        app.placement = PlacementState{};
        app.newWorldName = "Character application validation";
        app.newSeedText = "1977";
        app.startNewJourney();
        // A journey left open by an earlier fixture must not pass for this one.
        journeyStarted = app.worldOpen && !app.journeyId.empty() && app.journeyId != journeyBefore;

        // Replaces only the World of the journey just started; app.journeyId stays, so later saves
        // go to that journey's slot. The seed is the same as the one typed above.
        World staged;
        staged.seed = 1977;
        staged.initialStockAdded = true;
        staged.weaponsCratePlaced = true;
        staged.addOutfitChest();
        staged.addCampLamp();
        staged.installCampFurniture();
        app.world = staged;
        if (hooks.staged) {
            hooks.staged(app);
        }
    }

    void journeyChecks()
    {
        require(report, journeyStarted, "Character validation owns a separate save slot");
        world().heatSeverity = 0;
        app.thirdPersonDistance = 0.0f;
        world().inDriverSeat = false;

        chestId = findOutfitChest(world());
        require(report, chestId != 0, "New journey has a stocked outfit chest");
        // Treats every kind from CanvasCap to DesertScarf as clothing; a kind inserted between
        // them would be expected in the chest too.
        for (int32_t kind = kindValue(ItemKind::CanvasCap); kind <= kindValue(ItemKind::DesertScarf); ++kind) {
            require(report, owned(kind) == 1, "Outfit chest supplies exactly one of each clothing variant");
        }
        require(report, storageById(world(), chestId)->contents.cellCount >= 100,
                "Outfit chest uses a large inventory");
    }

    // Stands the player `back` metres along +z from the chest's centre and aims at it.
    void aimAtChest(double back)
    {
        const Storage& chest = *storageById(world(), chestId);
        const Vec3 centre = world().storagePointToWorld(chest, (chest.minCorner + chest.maxCorner) * 0.5);
        world().playerPosition = Vec3{centre.x, groundAt(world(), centre.x, centre.z + back), centre.z + back};
        // Yaw 0 looks along -z. The player stands at the same x and `back` metres further along
        // +z, so atan2(0, back) gives 0 and the view faces the chest.
        world().playerYaw = static_cast<float>(
            std::atan2(world().playerPosition.x - centre.x, world().playerPosition.z - centre.z));
        // The eye is read only after position and yaw are set, since it moves with them. The pitch
        // is the arcsine of height difference over distance: a centre 1 m below an eye 2 m away
        // gives asin(-0.5), about -0.52, looking down.
        const Vec3 eye = app.aimCamera().position;
        const double d = length(centre - eye);
        world().playerPitch = d > 0.0 ? static_cast<float>(std::asin((centre.y - eye.y) / d)) : 0.0f;
    }

    void chestChecks()
    {
        // With the camera 4 m behind the player, the chest must be reachable from 2 m and out of
        // reach from 6 m, so the two cases together show that reach does not depend on the camera
        // distance.
        app.thirdPersonDistance = 4.0f;
        aimAtChest(2.0);
        require(report, app.aimedStorage() == chestId,
                "Third-person view keeps an aimed nearby chest within interaction reach");
        aimAtChest(6.0);
        require(report, app.aimedStorage() == 0,
                "Third-person camera does not extend the player's storage interaction reach");
        // The previous case left the player 6 m away, too far to interact.
        aimAtChest(2.0);
        app.interact();
        require(report, app.openStorageId == chestId && app.screen == App::Screen::Inventory,
                "The ordinary interact action opens the outfit chest while in third person");
        app.thirdPersonDistance = 0.0f;
        capture("01-outfit-chest.png");

        const Storage* chest = storageById(world(), app.openStorageId);
        const InventoryEntry* cap =
            chest != nullptr ? lastEntryOf(chest->contents, kindValue(ItemKind::CanvasCap)) : nullptr;
        require(report, cap != nullptr && app.quickTransferStack(InventoryGridKind::Storage, cap->id),
                "Clothing quick-transfers from the outfit chest into the pack");
        // Leaves an item selected and, below, a construction preview active on purpose:
        // wardrobeChecks then requires that opening the character screen clears them.
        if (const InventoryEntry* packed = lastEntryOf(world().pack, kindValue(ItemKind::CanvasCap))) {
            app.selectionGrid = InventoryGridKind::Pack;
            app.selectionId = packed->id;
            app.placeRotated = packed->rotated;
        }
        app.buildMode = true;
        app.placement.active = true;
    }

    void wardrobeChecks()
    {
        app.openCharacterScreen();
        require(report, app.screen == App::Screen::Character, "Character action opens the wardrobe screen");
        require(report, app.selectionGrid == InventoryGridKind::None && !app.buildMode && !app.placement.active,
                "Opening the wardrobe clears pending inventory selection and construction preview");
        SetWindowState(FLAG_WINDOW_UNDECORATED);
        SetWindowPosition(0, 0);
        SetWindowSize(1920, 1080);
        app.characterPreviewYaw = 0.0f;
        capture("02-base-front.png");
        // Half a turn shows the figure from behind.
        app.characterPreviewYaw = pi;
        capture("03-base-rear.png");
        app.characterPreviewYaw = 0.0f;

        // The cap was moved to the pack by chestChecks, so this covers equipping from the pack;
        // the remaining light garments come straight from the chest, which must still be open.
        require(report,
                app.equipClothing(kindValue(ItemKind::CanvasCap)) && worn()[0] == kindValue(ItemKind::CanvasCap),
                "Wardrobe equips clothing carried in the pack");
        require(report, owned(kindValue(ItemKind::CanvasCap)) == 1,
                "Equipping from the pack neither duplicates nor loses the item");
        const Outfit light = outfitOf(0);
        const Outfit work = outfitOf(1);
        for (std::size_t slot = 0; slot < clothingSlotCount; ++slot) {
            // Slot 0 already wears the cap and needs no second equip, but it still goes through
            // the check below.
            if (worn()[slot] != light[slot]) {
                require(report, app.equipClothing(light[slot]),
                        "Wardrobe equips an available item directly from the nearby open chest");
            }
            require(report, worn()[slot] == light[slot] && owned(light[slot]) == 1,
                    "Every clothing slot receives its own item without changing ownership totals");
        }
        capture("04-light-outfit.png");
        for (std::size_t slot = 0; slot < clothingSlotCount; ++slot) {
            require(report, app.equipClothing(work[slot]),
                    "Wardrobe replaces a worn item with the second clothing variant");
            // A total of 1 for both garments means the replaced one went back to some storage and
            // the new one was moved, not copied.
            require(report, worn()[slot] == work[slot] && owned(light[slot]) == 1 && owned(work[slot]) == 1,
                    "Slot replacement returns the previous garment without loss");
        }
        capture("05-work-outfit-front.png");
        app.characterPreviewYaw = pi;
        capture("06-work-outfit-rear.png");
        app.characterPreviewYaw = 0.0f;
        SetWindowSize(1280, 720);
        capture("07-character-720p.png");
        SetWindowSize(1920, 1080);
    }

    void saveAndLoadChecks()
    {
        // A copy of the full work outfit, compared again after loading and after the refused
        // unequip.
        savedOutfit = worn();
        const std::size_t storages = world().storages.size();
        const std::size_t parts = world().parts.size();
        const std::string journey = app.journeyId;
        require(report, app.saveJourney(false), "Equipped clothing and depleted outfit chest save through the app");

        SaveEntry firstSave;
        bool listed = false;
        for (const PlaythroughEntry& entry : SaveStore{app.saveRoot}.listPlaythroughs()) {
            if (entry.id == journey && !entry.saves.empty()) {
                firstSave = entry.saves.front();
                listed = true;
            }
        }
        require(report, listed, "Character save is discoverable through the load list");

        // Empties the World first, so that the matches below must come from the save and not from
        // what was still in memory.
        app.world = World{};
        app.loadJourney(firstSave, journey);
        require(report, worn() == savedOutfit, "Loading restores all six equipped clothing items");
        require(report, world().storages.size() == storages && world().parts.size() == parts,
                "Loading does not duplicate the outfit chest or its shell");
        for (int32_t kind = kindValue(ItemKind::CanvasCap); kind <= kindValue(ItemKind::DesertScarf); ++kind) {
            require(report, owned(kind) == 1, "Loading does not replenish or duplicate already removed clothing");
        }
    }

    void fullPackChecks()
    {
        // Moves the player far from the chest and closes it, so that it cannot take in the
        // garment.
        world().playerPosition = Vec3{200.0, groundAt(world(), 200.0, 200.0), 200.0};
        app.openStorageId = 0;
        world().pack = InventoryGrid{};
        ItemRecord hammer;
        hammer.kind = kindValue(ItemKind::Hammer);
        hammer.count = 1;
        hammer.condition = 100.0f;
        int added = 0;
        // Ten columns at rows 0, 2 and 4 make 30 hammers; the count proves that each one found its
        // place.
        for (int32_t y = 0; y <= 4; y += 2) {
            for (int32_t x = 0; x < 10; ++x) {
                added += world().pack.placeAt(x, y, false, hammer) ? 1 : 0;
            }
        }
        require(report, added == 30, "Full-pack fixture leaves no space for another garment");

        ItemRecord sheets;
        sheets.kind = kindValue(ItemKind::CorrugatedMetalSheet);
        sheets.count = 5;
        sheets.condition = 100.0f;
        // Fills these hotbar slots as well, so that the cap cannot end up there instead of in the
        // pack.
        for (std::size_t slot = 4; slot < hotbarSlotCount; ++slot) {
            world().hotbar[slot] = sheets;
        }
        require(report, !app.unequipClothing(0) && worn() == savedOutfit,
                "Full storage rejects unequip while leaving the outfit intact");
        // The same call must now succeed, which shows that the lack of space was the reason for
        // the refusal. The cap stays off for the posture pictures.
        world().pack = InventoryGrid{};
        world().hotbar = Hotbar{};
        require(report, app.unequipClothing(0) && worn()[0] == 0, "Unequip succeeds after storage space is available");
    }

    CharacterState& body() { return app.world.character; }

    void postureCaptures()
    {
        app.screen = App::Screen::Playing;
        world().inDriverSeat = false;
        world().jeepPosition = Vec3{150.0, 0.0, 150.0};
        world().playerPosition = Vec3{30.0, groundAt(world(), 30.0, 30.0), 30.0};
        world().playerYaw = 0.0f;
        world().playerPitch = -0.08f;
        app.thirdPersonDistance = 4.0f;
        world().verticalSpeed = 0.0f;
        world().heightAboveGround = 0.0f;
        body().groundSpeed = 0.0f;
        body().running = false;

        // Indexed by posture number; the moving shots and eye-height checks below use the same
        // numbers.
        const char* stanceNames[7] = {"08-standing.png", "09-crouching.png",  "10-crawling.png", "11-prone.png",
                                      "12-sitting.png",  "13-lying-back.png", "14-lying-side.png"};
        for (int32_t posture = 0; posture < 7; ++posture) {
            require(report, app.changePosture(posture), "Posture command succeeds on open ground");
            body().groundSpeed = 0.0f;
            capture(stanceNames[posture]);
        }

        app.changePosture(0);
        body().stridePhase = 0.7f;
        body().groundSpeed = 3.0f;
        capture("15-walking.png");
        body().running = true;
        body().groundSpeed = 6.0f;
        capture("16-running.png");
        body().running = false;
        body().groundSpeed = 0.0f;
        world().verticalSpeed = 2.0f;
        world().heightAboveGround = 0.65f;
        // The position and heightAboveGround are raised by the same 0.65 so that they agree, and
        // both are undone after the picture, or the later shots would start in the air.
        world().playerPosition.y += 0.65;
        capture("17-jumping.png");
        world().playerPosition.y -= 0.65;
        world().verticalSpeed = 0.0f;
        world().heightAboveGround = 0.0f;

        const struct {
            int32_t posture;
            float speed;
            const char* name;
        } moving[3] = {{1, 1.5f, "18-crouch-walk.png"}, {2, 0.9f, "19-hands-knees-crawl.png"},
                       {3, 0.55f, "20-prone-crawl.png"}};
        for (const auto& move : moving) {
            app.changePosture(move.posture);
            body().groundSpeed = move.speed;
            capture(move.name);
        }

        app.changePosture(0);
        body().groundSpeed = 0.0f;
        app.thirdPersonDistance = 0.0f;
        world().playerPitch = -1.1f;
        capture("21-first-person-body.png");

        const double standing = app.viewCamera().position.y;
        app.changePosture(1);
        const double crouched = app.viewCamera().position.y;
        app.changePosture(3);
        const double prone = app.viewCamera().position.y;
        // Each step down must lower the eye by more than 0.2 m: with a standing eye at 1.6 the
        // crouched one must be below 1.4. The player does not move in between, so world heights
        // can be compared directly.
        require(report, crouched + 0.2 < standing && prone + 0.2 < crouched,
                "First-person eye height follows crouched and prone posture");
        world().playerPitch = -0.55f;
        capture("23-first-person-prone.png");
        app.changePosture(1);
        capture("24-first-person-crouch.png");
        app.changePosture(2);
        capture("25-first-person-crawl.png");
        app.changePosture(0);

        world().inDriverSeat = true;
        world().jeepComponentMask = wholeJeep;
        world().jeepPosition = Vec3{8.0, groundAt(world(), 8.0, -4.0), -4.0};
        world().playerPosition = world().jeepPosition;
        world().playerYaw = -0.65f;
        world().playerPitch = -0.12f;
        // A chase distance above zero shows the seated driver from outside; it goes back to 0 for
        // the cockpit views.
        app.seatedChaseDistance = 5.0f;
        capture("22-clothed-driver.png");
        app.seatedChaseDistance = 0.0f;
        app.thirdPersonDistance = 0.0f;
    }

    void cockpitComparison()
    {
        // Time of day, place and jeep attitude are fixed so that clothing is the intended
        // difference between the forward pictures. The player is still seated from
        // postureCaptures.
        world().timeOfDay = 9.0f;
        world().jeepPosition = Vec3{200.0, groundAt(world(), 200.0, 200.0), 200.0};
        world().jeepYaw = 0.0f;
        world().jeepPitch = 0.0f;
        world().jeepRoll = 0.0f;
        world().playerPosition = world().jeepPosition;
        body().posture = Posture::Standing;
        body().groundSpeed = 0.0f;
        body().running = false;

        const char* outfitNames[3] = {"base", "light", "work"};
        for (int outfit = 0; outfit < 3; ++outfit) {
            // Outfit 0 becomes variant -1, the bare one, and must come first because it supplies
            // the reference eye and picture.
            body().clothing = outfitOf(outfit - 1);
            for (const CockpitPose& pose : cockpitPoses) {
                cockpitPose(outfit, outfitNames[outfit], pose);
            }
        }
        world().inDriverSeat = false;
        app.seatedChaseDistance = 0.0f;
    }

    void cockpitPose(int outfit, const std::string& outfitName, const CockpitPose& pose)
    {
        world().playerYaw = pose.lookYaw;
        world().playerPitch = pose.lookPitch;
        world().jeepYaw = pose.jeepYaw;
        world().jeepPitch = pose.jeepPitch;
        world().jeepRoll = pose.jeepRoll;

        const Vec3 anchor = app.renderer.driverEyeAnchor(world());
        const ViewCamera view = app.viewCamera();
        require(report, length(view.position - world().jeepPointToWorld(anchor)) < eyeTolerance,
                "First-person driver camera follows the posed eye anchor before rendering");
        const Vec3 forward = rotateYawPitchRoll(pose.jeepYaw, pose.jeepPitch, pose.jeepRoll,
                                                lookDirection(pose.lookYaw, pose.lookPitch));
        const Vec3 up = rotateYawPitchRoll(pose.jeepYaw, pose.jeepPitch, pose.jeepRoll, Vec3{0.0, 1.0, 0.0});
        // The distance from camera to target is arbitrary, so only the normalised direction is
        // compared.
        require(report,
                length(unitOrZero(view.target - view.position) - forward) < eyeTolerance &&
                    length(view.up - up) < eyeTolerance,
                "Cockpit view direction and up follow vehicle pitch and roll");

        const bool forwardPose = std::string(pose.name) == "forward";
        if (forwardPose) {
            if (outfit == 0) {
                require(report, length(anchor - Vec3{-0.4, 1.65, 0.4}) > 0.1,
                        "Driver viewpoint no longer uses the old neck-level camera position");
                report.report << "Driver eye local=" << anchor.x << ',' << anchor.y << ',' << anchor.z << '\n';
                referenceAnchor = anchor;
            } else {
                require(report, length(anchor - referenceAnchor) < eyeTolerance,
                        "Changing headwear and scarf does not move the driver's physical eyes");
            }
            // Terrain still streaming in would change pixels behind the windscreen and be counted
            // as an obstruction.
            const bool ready = waitForStableTerrainRing([this] { app.draw(); },
                                                        [this] { return app.renderer.streamingStats(); },
                                                        [] { return GetTime(); });
            require(report, ready, "Cockpit comparison waits for a complete stable terrain ring within its timeout");
        }

        capture("driver-" + outfitName + "-" + pose.name + ".png");
        if (!forwardPose) {
            return;
        }
        Image current = LoadImageFromScreen();
        if (outfit == 0) {
            // Ownership passes to referenceView, so this image must not be unloaded here.
            referenceView = current;
            return;
        }
        CockpitComparison comparison;
        // The comparison indexes both pictures alike, so their sizes must match. If they do not,
        // or an image is empty, the result stays 0 of 0, which fails the check below because 0 is
        // not less than 0.
        if (referenceView.data != nullptr && current.data != nullptr && referenceView.width == current.width &&
            referenceView.height == current.height) {
            Color* before = LoadImageColors(referenceView);
            Color* after = LoadImageColors(current);
            comparison = compareCockpitWindow(before, after, current.width, current.height);
            UnloadImageColors(before);
            UnloadImageColors(after);
        }
        // Freed before the check, since a failing require throws and would skip it.
        UnloadImage(current);
        report.report << "Cockpit forward comparison changed=" << comparison.changed << " / " << comparison.samples
                      << '\n';
        require(report, cockpitViewUnobstructed(comparison),
                "Equipped headwear and scarf leave the forward cockpit view unobstructed");
    }
};

}  // namespace

CockpitComparison compareCockpitWindow(const Color* reference, const Color* current, int width, int height)
{
    CockpitComparison comparison;
    // At 1920 by 1080 this covers y from 270 below 626 and x from 672 below 1248: 119 rows of 192
    // samples, 22848 in all.
    for (int y = height * 25 / 100; y < height * 58 / 100; y += 3) {
        for (int x = width * 35 / 100; x < width * 65 / 100; x += 3) {
            const Color& a = reference[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                       static_cast<std::size_t>(x)];
            const Color& b = current[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                     static_cast<std::size_t>(x)];
            // The channels are widened to int, so the differences can be negative before abs.
            // Alpha is ignored. Differences of 5, 4 and 4 add up to 13 and count; a sum of 12 does
            // not.
            const int difference = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            ++comparison.samples;
            comparison.changed += difference >= 13 ? 1 : 0;
        }
    }
    return comparison;
}

bool cockpitViewUnobstructed(const CockpitComparison& comparison)
{
    // For 22848 samples the limit is 228, so 227 changed samples pass and 228 fail.
    return comparison.changed < comparison.samples / 100;
}

bool waitForStableTerrainRing(const std::function<void()>& drawFrame,
                              const std::function<TerrainStreamStats()>& stats, const std::function<double()>& clock)
{
    constexpr double stillLimit = 20.0;
    const double start = clock();
    StreamStillness stillness;
    // Starting at 0 makes the first frame unstable if builds have already completed. With a steady
    // count of 5, frame 1 only sets the baseline, frames 2 to 4 are stable, and frame 4 can
    // succeed once 1 s has passed.
    uint32_t previousBuilds = 0;
    int stableFrames = 0;
    for (int frame = 0; frame < 720; ++frame) {
        drawFrame();
        const TerrainStreamStats now = stats();
        const bool stable = now.activeTiles == 16 && now.pendingUploads == 0 && !now.preparing &&
                            now.completedBuilds == previousBuilds;
        stableFrames = stable ? stableFrames + 1 : 0;
        previousBuilds = now.completedBuilds;
        const double t = clock();
        // Tested before the time limits, so a ring that settles on the very frame a limit is
        // reached still succeeds.
        if (t - start >= 1.0 && stableFrames >= 3) {
            return true;
        }
        if (stillness.stillFor(now, t, stable) >= stillLimit || t - start >= stillLimit * stillWaitOverallFactor) {
            return false;
        }
    }
    return false;
}

bool runCharacterApplicationCheck(App& app, std::ostream& report, const CharacterApplicationHooks& hooks)
{
    // The temporary lives until run() has returned, which keeps its references to the arguments
    // valid throughout.
    return ApplicationRun(app, report, hooks).run();
}

}  // namespace korvale
