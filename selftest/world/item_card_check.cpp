/*
 * Stages a new camp World in the App and then checks two unrelated things on it: that a storage
 * with a diesel engine hangs on a live assembly, and that the inspection text of a mixed-fluid can
 * stays within the panel height. The chest is pictured in the world, the cards in a separate frame
 * on a plain background. The helpers build fixed sample items, so the card text does not depend on
 * what the camp holds.
 */
#include "selftest/world/item_card_check.h"

// Every check here is non-fatal; the App is left on the fresh camp for the pallet check
// that follows it on the same option.

#include <algorithm>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "app/screens/item_inspection.h"
#include "gfx/gfx.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "sim/construction/part_kind.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr const char* exportSentence = "Item validation screenshot exports";

ItemRecord mixedJerryCans()
{
    // Four different non-zero amounts let each fluid be told apart on the card, and a count of 2
    // with a condition of 63 gives quantity and wear a value to show.
    ItemRecord item;
    item.kind = kindValue(ItemKind::JerryCan);
    item.count = 2;
    item.condition = 63.0f;
    item.contents = FluidMixture{3.0f, 7.0f, 2.0f, 1.0f, true};
    item.charge = 100.0f;
    return item;
}

Part wornTroffer()
{
    Part part;
    part.kind = kindValue(PartKind::FluorescentTroffer);
    part.condition = 54.0f;
    part.tubeCondition = {80.0f, 30.0f, -1.0f, 0.0f};
    return part;
}

}  // namespace

bool itemCardFits(int32_t wrappedLines)
{
    // Fifteen lines give 21 * 15 + 66 = 381 and fit; sixteen give 402 and do not.
    return 21 * wrappedLines + 66 < 400;
}

const Storage* sparePartsChest(World& world)
{
    for (const Storage& storage : world.storages) {
        // A storage whose assembly cannot be found is passed over even if it holds the engine. The
        // pointer returned points into world.storages, so it must not be used after that list
        // changes.
        if (world.findAssembly(storage.assemblyId) == nullptr) {
            continue;
        }
        for (const InventoryEntry& entry : storage.contents.entries) {
            if (entry.item.kind == kindValue(ItemKind::DieselEngine5900)) {
                return &storage;
            }
        }
    }
    return nullptr;
}

bool runItemCardCheck(App& app, std::ostream& stream, const ItemCardCheckHooks& hooks)
{
    FixtureReport report{stream};
    app.cancelHeldAssembly();
    World world;
    world.setUpNewWorld(true);
    if (hooks.staged) {
        hooks.staged(world);
    }
    app.world = std::move(world);
    app.buildMode = false;
    app.connectionMode = false;
    app.placement = PlacementState{};
    app.noticeTime = 0.0f;
    app.screen = App::Screen::Playing;
    app.worldOpen = true;
    app.selectedHotbarSlot = 6;
    // The selected slot is emptied so that no held item enters the captures.
    app.world.hotbar[6] = ItemRecord{};
    app.thirdPersonDistance = 0.0f;
    app.world.timeOfDay = 10.0f;
    const std::filesystem::path directory = saveRootParent(app);
    const CaptureRule exportRule{CaptureRecording::FixedSentence, exportSentence};

    const Storage* chest = sparePartsChest(app.world);
    if (expect(report, chest != nullptr, "Camp spare-parts chest has a physical assembly")) {
        const Assembly* shell = app.world.findAssembly(chest->assemblyId);
        if (expect(report, shell != nullptr, "Storage references a live shell assembly")) {
            const Vec3 centre = shell->position;
            const WorldCamera camera = perspectiveCamera(
                centre + Vec3{3.0, static_cast<double>(1.8f), 3.0}, centre, 48.0f);
            drawSceneFrames(app, 3, camera, SceneFrameSettings{});
            captureScene(report, directory, "0728-spare-parts-chest.png", exportRule);
        }
    }

    const ItemRecord cans = mixedJerryCans();
    const TextPanel card = describeItemForInspection(cans);
    // Wrapped at 362, which is 48 less than the 410 the panel is drawn with. The check needs both
    // counts: the unwrapped lines show that no entry was dropped, the wrapped ones decide the
    // height.
    const std::vector<std::string> wrapped = app.wrapText(card, 362.0f);
    expect(report, card.lines.size() >= 7 && itemCardFits(static_cast<int32_t>(wrapped.size())),
           "Mixed vessel card keeps condition, quantity, volume and every fluid readable");

    app.draw();
    BeginDrawing();
    ClearBackground(Color{20, 25, 23, 255});
    app.ui.layOut(GetScreenWidth(), GetScreenHeight());
    app.drawTextPanel(card, 515.0f, 170.0f, 410.0f);
    // The second card starts 420 below the first, so a first card under the 400 limit does not run
    // into it.
    app.drawTextPanel(describePartForInspection(wornTroffer()), 515.0f, 590.0f, 410.0f);
    EndDrawing();
    captureScene(report, directory, "0728-item-cards.png", exportRule);

    writeSummary(report, SummaryForm::CountFirst, " item application");
    return report.failures == 0;
}

}  // namespace korvale
