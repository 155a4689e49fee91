/*
 * Drives the storage label form from opening to saving on a staged World with one stocked
 * container, and follows the name into the inventory header and a saw station's link. The
 * container is found by its id throughout, while labelStorageId tells whether the form is open: it
 * holds that id during editing and 0 after a save. The steps build on each other, since the link
 * needs the first name saved and the blank name is entered into the form that the refused one left
 * open. The App's World and view flags are copied before staging and put back before the summary.
 */
#include "selftest/world/storage_name_check.h"

// Keys reach the App as a player's would: pressed through the input playback, one
// update with no time passing, released. Only the staging writes the World directly;
// every change after it goes through the App's label form and the World's actions.

#include <string>

#include "app/core/app.h"
#include "app/screens/item_actions.h"
#include "gfx/input.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_kind.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {

namespace {

// Must match the field id the label form gives its text box, or the focus check fails.
constexpr int32_t labelFieldId = 81;
constexpr const char* firstName = "Radiators & Batteries";
constexpr const char* secondName = "Saw stock";

void pressKey(App& app, int key)
{
    // The release is played only after the update, so the key is still down while the App handles
    // it. Without the release the key would stay held during the presses that follow.
    PlayAutomationEvent(AutomationEvent{0, INPUT_KEY_DOWN, {key, 0, 0, 0}});
    app.update(0.0f, false);
    PlayAutomationEvent(AutomationEvent{0, INPUT_KEY_UP, {key, 0, 0, 0}});
}

void stageWorld(App& app, const StorageNameCheckHooks& hooks)
{
    World world = campFreeWorld();
    world.timeOfDay = 10.0f;
    // The container added later starts at x 35.3, so the player stands 0.3 m from its near side.
    world.playerPosition = Vec3{35.0, world.groundHeight(35.0, 35.0), 35.0};
    if (hooks.staged) {
        hooks.staged(world);
    }
    app.world = std::move(world);
    app.worldOpen = true;
    app.hudHidden = false;
    app.buildMode = false;
    // The held assembly, placement, drag and selection belong to the World just replaced, so they
    // are cleared before the App works on the new one.
    app.heldAssembly = 0;
    app.hold = App::AssemblyHold{};
    app.placement = PlacementState{};
    app.stockDrag = App::StockDrag{};
    app.selectionGrid = InventoryGridKind::None;
    app.selectionId = 0;
    app.moveQuantity = 0;
}

void openOnInventory(App& app, int32_t storageId)
{
    // The label form is closed and the selection emptied before the screen changes, so the
    // inventory opens in the same state both times; beginStorageLabel must follow to open the
    // form.
    app.openStorageId = storageId;
    app.selectionGrid = InventoryGridKind::None;
    app.selectionId = 0;
    app.moveQuantity = 0;
    app.labelStorageId = 0;
    app.setScreen(App::Screen::Inventory);
}

const Storage* storageOf(const App& app, int32_t id)
{
    // The result points into the App's World, so it is looked up afresh for each check and not
    // kept across changes. Null means no storage has this id.
    return app.world.findStorage(id);
}

bool storageNamed(const App& app, int32_t id, const std::string& name)
{
    const Storage* storage = storageOf(app, id);
    return storage != nullptr && storage->name == name;
}

}  // namespace

bool runStorageNameCheck(App& app, std::ostream& stream, const std::filesystem::path& reportDirectory,
                         const StorageNameCheckHooks& hooks)
{
    FixtureReport report{stream};
    const auto capture = [&](const std::string& fileName) {
        AppCaptureSteps steps;
        steps.frames = 6;
        captureApp(app, report, reportDirectory, fileName, steps,
                   CaptureRule{CaptureRecording::FixedSentence, "Actual production UI screenshot saved"});
    };

    // A full copy, because staging moves a new World over the App's own.
    const World savedWorld = app.world;
    const App::Screen savedScreen = app.screen;
    const bool savedWorldOpen = app.worldOpen;
    const bool savedHudHidden = app.hudHidden;
    stageWorld(app, hooks);
    World& world = app.world;
    const double g = world.groundHeight(35.0, 35.0);

    std::string message;
    // The two points are 1.5 m apart on each axis, giving a cube that rests at ground height
    // beside the player.
    const bool added = world.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, Vec3{35.3, g, 34.3},
                                        Vec3{36.8, g + 1.5, 35.8});
    expect(report, added, "Measured real container exists for application workflow");
    // The list is tested before back() is used, which is undefined on an empty vector.
    if (world.storages.empty()) {
        app.world = savedWorld;
        return false;
    }
    // The newest container is taken from the end of the list. From here on its id is what the
    // steps share.
    const int32_t storageId = world.storages.back().id;
    {
        // The reference is confined to this block, so none is held across the World actions that
        // follow.
        Storage& storage = world.storages.back();
        ItemRecord batteries;
        batteries.kind = kindValue(ItemKind::Battery100Ah);
        batteries.count = 2;
        storage.contents.addItems(batteries);
        ItemRecord radiators;
        radiators.kind = kindValue(ItemKind::CompactRadiator);
        radiators.count = 2;
        storage.contents.addItems(radiators);
    }

    openOnInventory(app, storageId);
    app.beginStorageLabel(storageId);
    expect(report,
           app.labelStorageId == storageId && app.focusedFieldId == labelFieldId &&
               app.selectionGrid == InventoryGridKind::None,
           "Label button enters focused text entry and cancels carried inventory selection");

    // Each key gets its own check straight after its press, so a shortcut that closes the form or
    // changes the screen is caught before the next key could hide it.
    for (const int key : {KEY_I, KEY_J, KEY_P, KEY_Q}) {
        pressKey(app, key);
        expect(report, app.labelStorageId == storageId && app.screen == App::Screen::Inventory,
               "Inventory and gameplay shortcuts do not escape the focused label form");
    }

    // Replaces whatever the field holds after the four key presses, so the saved name does not
    // depend on whether they typed anything.
    app.labelText = firstName;
    capture("0742-storage-label-entry.png");

    // An accepted save shows in two places: the form closes, setting labelStorageId to 0, and the
    // container carries the new name.
    pressKey(app, KEY_ENTER);
    expect(report, app.labelStorageId == 0 && storageNamed(app, storageId, firstName),
           "Save uses the real inventory rename action");

    const Storage* named = storageOf(app, storageId);
    expect(report, named != nullptr && storageTitle(app.world, *named) == firstName,
           "Inventory storage header displays shared custom label");
    capture("0742-storage-named-inventory.png");

    // The saw stands 1 m from the player and 1.3 m from the container's near side along x.
    Part saw;
    saw.kind = kindValue(PartKind::SawMount);
    saw.position = Vec3{34.0, g + 0.9, 35.0};
    saw.condition = 100.0f;
    expect(report, app.world.placePart(0, message, saw), "Real nearby saw station exists");

    // An empty part list yields 0, so back() is not called on it.
    const int32_t sawId = app.world.parts.empty() ? 0 : app.world.parts.back().id;
    // The same container is given as both input and output; the check after the rename reads the
    // input side back.
    expect(report, app.world.linkWorkstationStorage(sawId, storageId, storageId, message),
           "Station links the exact named input/output identity");

    const std::string link = app.storageLinkLabel(storageId);
    expect(report, link.find(firstName) != std::string::npos && link.find("[#") != std::string::npos,
           "Selection shows the name and a disambiguating stable ID");

    // The station and its storage page are chosen before the screen changes, so the capture shows
    // the saw's links.
    app.workstationPartId = sawId;
    app.storagePageOpen = true;
    app.setScreen(App::Screen::Workbench);
    capture("0742-storage-named-workstation.png");

    openOnInventory(app, storageId);
    app.beginStorageLabel(storageId);
    app.labelText = secondName;
    // Saves by calling the form's action directly, where the first name went through the Enter
    // key. The link is compared by id, so a new name must leave it untouched.
    app.labelStorage();
    expect(report,
           storageNamed(app, storageId, secondName) && !app.world.parts.empty() &&
               app.world.parts.back().workstationStorageA == storageId,
           "Renaming after linking retains the station input identity");

    app.beginStorageLabel(storageId);
    // The line break makes the name invalid. A refusal shows as the opposite of a save:
    // labelStorageId keeps the container's id and the second name stays.
    app.labelText = std::string("bad\nname");
    app.labelStorage();
    expect(report, app.labelStorageId == storageId && storageNamed(app, storageId, secondName),
           "Invalid input remains editable without changing saved label");

    // The form is not reopened here, because the refused name left it open on this container; this
    // step fails if the refusal ever closes it.
    app.labelText.clear();
    app.labelStorage();
    expect(report, storageNamed(app, storageId, ""), "Blank name restores default storage label");

    app.world = savedWorld;
    app.screen = savedScreen;
    app.worldOpen = savedWorldOpen;
    app.hudHidden = savedHudHidden;
    // These ids name the staged container and saw, which the restored World need not hold, so they
    // are cleared along with the text focus.
    app.openStorageId = 0;
    app.labelStorageId = 0;
    app.workstationPartId = 0;
    app.storagePageOpen = false;
    app.focusedFieldId = -1;
    writeSummary(report, SummaryForm::Semicolon, "Storage Names App");
    return report.failures == 0;
}

}  // namespace korvale
