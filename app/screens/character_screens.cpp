/*
 * Draws the character screen, with its portrait and clothing choices, and the vessels screen, with
 * its paged list and contents panel. The free functions prepare data for them:
 * characterPreviewState poses a copy of the character, and vesselCandidates gathers the liquid
 * containers the player can get at. The vessels screen looks up its selection in that fresh list
 * by LiquidEndpoint, so page changes and reordering do not disturb it. Both screens use
 * openStorageId and accept the open storage's contents just while it is within reach.
 */
#include "app/screens/character_screens.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/core/app.h"
#include "app/screens/menu_backdrop.h"
#include "app/state/ui.h"
#include "gfx/collision.h"
#include "gfx/input.h"
#include "gfx/window.h"
#include "sim/characters/clothing.h"
#include "sim/construction/part_geometry.h"
#include "world/item_kind.h"
#include "world/world.h"

// Both screens rebuild what they list from the World every frame and keep only the
// identity of what is selected, so a vessel or a chest that leaves reach disappears
// at once. Clicks go to the App's actions, which report their own refusals.

namespace korvale {

namespace {

// The order is that of the preview numbers in characterPreviewState: 0 to 6 are postures, 7 is
// walking and 8 is running.
constexpr std::array<const char*, previewPostureCount> previewPostureNames{"Stand", "Crouch", "Crawl", "Prone", "Sit",
                                                                           "Back",  "Side",   "Walk",  "Run"};
// One row per clothing slot, holding the item kinds of its two buttons from top to bottom.
constexpr std::array<std::array<int32_t, 2>, clothingSlotCount> clothingOptions{
    {{29, 30}, {31, 32}, {33, 34}, {35, 36}, {37, 38}, {39, 40}}};
constexpr Color slotCardFlat{30, 42, 39, 255};
constexpr Color vesselPanelFlat{22, 32, 29, 245};
constexpr Rectangle portrait{75.0f, 245.0f, 450.0f, 480.0f};

double distance3(const Vec3& a, const Vec3& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The midpoint is taken in the storage's own coordinates and then converted to world space, so
// distances can be compared with the player's position.
Vec3 storageCentre(const World& world, const Storage& storage)
{
    const Vec3 middle{(storage.minCorner.x + storage.maxCorner.x) * 0.5, (storage.minCorner.y + storage.maxCorner.y) * 0.5,
                      (storage.minCorner.z + storage.maxCorner.z) * 0.5};
    return world.storagePointToWorld(storage, middle);
}

// Resolving the reference also fills in the contents and capacity. A reference that does not
// resolve is left out, so the screen can use both values of a listed vessel without checking
// again.
void addCandidate(const World& world, std::vector<VesselCandidate>& list, const LiquidEndpoint& reference,
                  std::string label)
{
    VesselCandidate candidate;
    candidate.reference = reference;
    candidate.label = std::move(label);
    if (world.resolveLiquidEndpoint(reference, candidate.contents, candidate.capacity)) {
        list.push_back(std::move(candidate));
    }
}

// The flag comes first so that a leftover reference cannot match while nothing is selected.
bool sameVessel(const LiquidEndpoint& a, bool aValid, const LiquidEndpoint& b)
{
    return aValid && a == b;
}

// The open storage holds an entry of the kind.
bool storageHolds(const World& world, int32_t storageId, int32_t kind)
{
    // A storage id that finds nothing counts as holding nothing.
    const Storage* storage = world.findStorage(storageId);
    if (storage == nullptr) {
        return false;
    }
    return std::any_of(storage->contents.entries.begin(), storage->contents.entries.end(),
                       [&](const InventoryEntry& entry) { return entry.item.kind == kind && entry.item.count > 0; });
}

}  // namespace

const char* previewPostureName(int32_t previewPosture)
{
    // Out of range numbers are clamped, so -1 gives "Stand" and 20 gives "Run".
    return previewPostureNames[static_cast<std::size_t>(std::clamp(previewPosture, 0, previewPostureCount - 1))];
}

// Changes a copy, so previewing a posture leaves the real character alone. Speed and running are
// cleared first, which keeps a character that is really moving from striding in a still pose.
CharacterState characterPreviewState(const CharacterState& character, int32_t previewPosture, double seconds)
{
    CharacterState state = character;
    const int32_t preview = std::clamp(previewPosture, 0, previewPostureCount - 1);
    state.groundSpeed = 0.0f;
    state.running = false;
    float strideRate = 6.0f;  // radians per second
    // The cast relies on the first seven Posture values having the same order as the preview
    // buttons.
    if (preview <= 6) {
        state.posture = static_cast<Posture>(preview);
    } else {
        // Walking and running are the standing posture with a ground speed, 3 for a walk and 6 for
        // a run.
        state.posture = Posture::Standing;
        state.groundSpeed = preview == 7 ? 3.0f : 6.0f;
        state.running = preview == 8;
        strideRate = preview == 8 ? 10.0f : 6.0f;
    }
    // The phase follows the clock instead of being accumulated, so it needs no stored state. At 6
    // radians per second a full cycle takes about 1.05 seconds, and at the running rate of 10
    // about 0.63.
    state.stridePhase = static_cast<float>(seconds * strideRate);
    return state;
}

// Just the upper bound is checked, so callers must pass a kind that is not negative.
std::string clothingName(int32_t itemKind)
{
    return itemKind >= itemKindCount ? std::string("Unknown") : std::string(itemKindInfo(itemKind).name);
}

// Neither index is checked: slot must be below clothingSlotCount and option must be 0 or 1. Slot 2
// with option 1 gives kind 34.
int32_t clothingOption(int32_t slot, int32_t option)
{
    return clothingOptions[static_cast<std::size_t>(slot)][static_cast<std::size_t>(option)];
}

// Lists hotbar, pack, nearby placed parts, the loose item being looked at and the open storage, in
// that order. A hotbar reference names the slot, so a selection there stays with the slot if
// another vessel is put into it, while pack and storage references use the entry's id.
std::vector<VesselCandidate> vesselCandidates(const World& world, const VesselTarget& looking, int32_t openStorageId)
{
    std::vector<VesselCandidate> list;
    for (std::size_t m = 0; m < world.hotbar.size(); ++m) {
        const ItemRecord& item = world.hotbar[m];
        if (itemLiquidCapacity(item) > 0.0f) {
            addCandidate(world, list, LiquidEndpoint{endpointHotbarSlot, static_cast<int32_t>(m), 0, 0},
                         "Held " + std::to_string(m + 1) + " / " + itemDisplayName(item));
        }
    }
    for (const InventoryEntry& entry : world.pack.entries) {
        if (itemLiquidCapacity(entry.item) > 0.0f) {
            addCandidate(world, list, LiquidEndpoint{endpointPackEntry, entry.id, 0, 0},
                         "Pack #" + std::to_string(entry.id) + " / " + itemDisplayName(entry.item));
        }
    }
    // Sight is tested from eye height, but reach is measured from the player's position itself.
    const Vec3 eye{world.playerPosition.x, world.playerPosition.y + nearbyVesselEyeHeight, world.playerPosition.z};
    for (const Part& part : world.parts) {
        if (!(partLiquidCapacity(part) > 0.0f)) {
            continue;
        }
        const Vec3 at = world.partWorldPosition(part);
        // The distance test comes first, so the line of sight is checked just for parts within
        // reach.
        if (distance3(at, world.playerPosition) <= nearbyVesselReach &&
            world.isLineClear(part.id, nearbyVesselSightLength, eye, at)) {
            addCandidate(world, list, LiquidEndpoint{endpointPlacedPart, part.id, 0, 0},
                         "Nearby #" + std::to_string(part.id) + " / " + itemDisplayName(itemFromPart(part)));
        }
    }
    // Only a loose world item is taken from the reticle. A placed part being looked at must pass
    // the reach and sight tests above, which also keeps it from being listed twice.
    if (looking.present && looking.key.kind == endpointWorldItem) {
        addCandidate(world, list, looking.key, "Looking / " + itemDisplayName(looking.item));
    }
    // The distance is tested again here because openStorageId can still be set after the player
    // has walked away. An id that finds no storage is skipped.
    if (const Storage* storage = world.findStorage(openStorageId);
        storage != nullptr && distance3(storageCentre(world, *storage), world.playerPosition) <= vesselStorageReach) {
        for (const InventoryEntry& entry : storage->contents.entries) {
            if (itemLiquidCapacity(entry.item) > 0.0f) {
                addCandidate(world, list, LiquidEndpoint{endpointStorageEntry, entry.id, storage->id, 0},
                             "Storage #" + std::to_string(entry.id) + " / " + itemDisplayName(entry.item));
            }
        }
    }
    return list;
}

// The limit counts bytes, not characters, and a shorter label comes back whole.
std::string clippedLabel(const std::string& label, std::size_t bytes)
{
    return label.substr(0, std::min(bytes, label.size()));
}

// Rounds up, with one page as the minimum so that an empty list still shows "1 / 1". If a page
// held 8, 17 candidates would give (17 + 7) / 8 = 3.
int32_t vesselPageCount(std::size_t candidates)
{
    const std::size_t perPage = static_cast<std::size_t>(vesselsPerPage);
    return std::max(1, static_cast<int32_t>((candidates + perPage - 1) / perPage));
}

void App::drawCharacterScreen()
{
    drawMenuBackdrop(ui, 251);
    drawScreenHeader("THE WANDERER", "CHARACTER",
                     "Choose clothing from your pack or the nearby open chest. Drag the portrait to rotate.");

    const Rectangle portraitOnScreen = ui.toScreen(portrait);
    // Turning needs the pointer over the portrait as well as the button held, so a drag stops
    // having effect once it leaves the frame. A 100 pixel move to the right adds 1.2 to the yaw.
    if (CheckCollisionPointRec(GetMousePosition(), portraitOnScreen) && IsMouseButtonDown(MOUSE_BUTTON_LEFT)) {
        characterPreviewYaw += 0.012f * GetMouseDelta().x;
    }
    const double seconds = GetTime();
    renderer.drawCharacterPreview(characterPreviewState(world.character, characterPreviewPosture, seconds),
                                  portraitOnScreen.x, portraitOnScreen.y, portraitOnScreen.width,
                                  portraitOnScreen.height, characterPreviewYaw, static_cast<float>(seconds));
    ui.text("Permanent base: tank top and boxers", 75.0f, 735.0f, 19.0f, uiMuted, false);

    // Read once, so the clothing buttons, the source line and the inventory button agree within a
    // frame.
    const bool chestInReach = openStorageInReach();
    for (int32_t s = 0; s < static_cast<int32_t>(clothingSlotCount); ++s) {
        // Cards fill two columns row by row: slot 3 goes to column 1 and row 1, at x 969 and y
        // 402.
        const float x = 560.0f + 409.0f * static_cast<float>(s % 2);
        const float y = 235.0f + 167.0f * static_cast<float>(s / 2);
        drawMenuCard(ui, Rectangle{x, y, 393.0f, 155.0f}, 255, slotCardFlat);
        ui.label(clothingSlotName(static_cast<uint32_t>(s)), x + 16.0f, y + 12.0f);
        // Zero means that nothing is worn in the slot and the base outfit shows. The value is read
        // before the buttons, so this card reflects a click on the next frame.
        const int32_t worn = world.character.clothing[static_cast<std::size_t>(s)];
        if (worn != 0) {
            ui.text(clothingName(worn) + " / " +
                        formatFixed(world.character.clothingCondition[static_cast<std::size_t>(s)], 0) + "%",
                    x + 16.0f, y + 36.0f, 19.0f, uiCream, false);
        } else {
            ui.text("Base outfit", x + 16.0f, y + 36.0f, 19.0f, uiMuted, false);
        }
        if (ui.button("Remove", x + 279.0f, y + 10.0f, 100.0f, 34.0f, worn != 0, false)) {
            unequipClothing(s);
        }
        for (int32_t option = 0; option < 2; ++option) {
            const int32_t kind = clothingOption(s, option);
            const bool wearing = worn == kind;
            // A piece can come from what the player carries or from the open chest, and the chest
            // counts just while in reach.
            const bool available =
                carriesItem(kind) || (chestInReach && storageHolds(world, openStorageId, kind));
            // The piece being worn is highlighted but cannot be clicked. Taking it off goes
            // through Remove.
            if (ui.button(wearing ? "Wearing: " + clothingName(kind) : clothingName(kind), x + 16.0f,
                          y + 66.0f + 42.0f * static_cast<float>(option), 363.0f, 36.0f, !wearing && available,
                          wearing)) {
                equipClothing(kind);
            }
        }
    }
    ui.text(chestInReach ? "SOURCE: PACK + OPEN CHEST" : "SOURCE: PACK / open nearby storage to equip its clothing",
            560.0f, 740.0f, 19.0f, uiSage, false);

    // These buttons change the portrait's pose, not the posture of the character in the world.
    for (int32_t i = 0; i < previewPostureCount; ++i) {
        if (ui.button(previewPostureName(i), 75.0f + 143.0f * static_cast<float>(i), 770.0f, 135.0f, 40.0f, true,
                      i == characterPreviewPosture)) {
            characterPreviewPosture = i;
        }
    }
    if (ui.button("RETURN / J", 75.0f, 822.0f, 230.0f, 44.0f, true, false)) {
        setScreen(Screen::Playing);
    }
    if (ui.button("INVENTORY / I", 320.0f, 822.0f, 230.0f, 44.0f, true, false)) {
        // A chest out of reach is forgotten before the inventory opens, so that screen does not
        // start with it as the open storage. The grid selection and move quantity are reset as
        // well.
        if (!chestInReach) {
            openStorageId = 0;
        }
        selectionGrid = InventoryGridKind::None;
        moveQuantity = 0;
        setScreen(Screen::Inventory);
    }
    ui.text("F4 camera   C crouch   Z prone   Ctrl+Z crawl   N sit / lie   Space stand", 575.0f, 834.0f, 18.0f,
            uiMuted, false);
}

void App::drawVesselsScreen()
{
    drawMenuBackdrop(ui, 247);
    drawScreenHeader("VESSELS & FUEL", "FLUID CONTENTS",
                     "Aim at a vessel. MMB drag to tip, Shift + wheel to move nearer / farther, and hold LMB to pour.");
    // Built once per frame and used for the page count, the rows and the contents panel, so these
    // agree with each other.
    const std::vector<VesselCandidate> candidates = vesselCandidates(world, pickReticleTarget(), openStorageId);
    const int32_t pages = vesselPageCount(candidates.size());
    // The list can shrink between frames. If page index 2 was showing and two pages remain, it
    // moves back to index 1.
    vesselListPage = std::clamp(vesselListPage, 0, pages - 1);

    drawMenuCard(ui, Rectangle{70.0f, 240.0f, 820.0f, 482.0f}, 245, vesselPanelFlat);
    drawMenuCard(ui, Rectangle{916.0f, 240.0f, 450.0f, 482.0f}, 245, vesselPanelFlat);
    ui.label("CARRIED / OPEN STORAGE / VISIBLE WITHIN REACH", 94.0f, 258.0f);
    const std::size_t first = static_cast<std::size_t>(vesselListPage * vesselsPerPage);
    // The first bound stops a partly filled last page, the second ends a full one.
    for (std::size_t i = first; i < candidates.size() && i < first + static_cast<std::size_t>(vesselsPerPage); ++i) {
        const VesselCandidate& candidate = candidates[i];
        const float y = 290.0f + 48.0f * static_cast<float>(i - first);
        ui.text(clippedLabel(candidate.label, vesselListLabelBytes), 94.0f, y, 19.0f, uiCream, false);
        ui.text(describeMixture(candidate.contents) + " / " + formatFixed(candidate.capacity, 1) + " L", 94.0f,
                y + 22.0f, 15.0f, uiMuted, false);
        if (ui.button("VIEW", 760.0f, y + 4.0f, 110.0f, 38.0f, true,
                      sameVessel(selectedVessel, selectedVesselValid, candidate.reference))) {
            // Keeps the reference and not the row number, since rows shift when vessels come and
            // go.
            selectedVessel = candidate.reference;
            selectedVesselValid = true;
        }
    }
    if (candidates.empty()) {
        ui.text("No accessible vessels. Carry a bottle or can, or approach a tank.", 94.0f, 300.0f, 19.0f, uiMuted,
                false);
    }
    // The rows above are already drawn, so a page change shows in the list on the next frame. The
    // enabled conditions keep the index between 0 and pages - 1.
    if (ui.button("<", 94.0f, 678.0f, 60.0f, 34.0f, vesselListPage > 0, false)) {
        --vesselListPage;
    }
    ui.text(std::to_string(vesselListPage + 1) + " / " + std::to_string(pages), 170.0f, 684.0f, 19.0f, uiMuted,
            false);
    if (ui.button(">", 240.0f, 678.0f, 60.0f, 34.0f, vesselListPage + 1 < pages, false)) {
        ++vesselListPage;
    }

    ui.label("CONTENTS", 940.0f, 258.0f);
    // Searches the whole list, not just the visible page, so the contents stay on show while
    // paging. If the vessel drops out, the prompt appears but the selection is kept, and the
    // contents return once it is listed again.
    const auto shown = std::find_if(candidates.begin(), candidates.end(), [&](const VesselCandidate& c) {
        return sameVessel(selectedVessel, selectedVesselValid, c.reference);
    });
    if (shown == candidates.end()) {
        ui.text("Select a vessel to inspect.", 940.0f, 292.0f, 20.0f, uiMuted, false);
    } else {
        ui.text(clippedLabel(shown->label, vesselContentsLabelBytes), 940.0f, 292.0f, 21.0f, uiCream, false);
        ui.text(formatFixed(mixtureVolume(shown->contents), 2) + " / " + formatFixed(shown->capacity, 1) + " L",
                940.0f, 326.0f, 24.0f, uiSage, false);
        FluidMixture contents = shown->contents;
        float y = 370.0f;
        for (int32_t f = 0; f < 4; ++f) {
            // Fluids with no volume are skipped and y advances just for printed ones, so the lines
            // leave no gaps.
            const float litres = fluidAmount(contents, f);
            if (litres > 0.0f) {
                ui.text(std::string(fluidName(f)) + "  " + formatFixed(litres, 2) + " L", 940.0f, y, 19.0f, uiMuted,
                        false);
                y += 28.0f;
            }
        }
        // The purity test comes first, so for other mixtures the button is neither drawn nor
        // clickable. The action receives the vessel's reference, not the contents copied for this
        // frame.
        if (isPureWaterMixture(shown->contents) &&
            ui.button("DRINK WATER", 940.0f, 640.0f, 402.0f, 50.0f, true, false)) {
            drinkWater(shown->reference);
        }
    }
    ui.text("Release LMB or straighten the vessel to stop. Misaligned openings and full vessels stop the flow.", 70.0f,
            740.0f, 19.0f, uiMuted, false);
    // Goes back to the screen stored in vesselReturnScreen, unlike the character screen, whose
    // return button leads to play.
    if (ui.button("BACK", 70.0f, 800.0f, 260.0f, 50.0f, true, false)) {
        setScreen(vesselReturnScreen);
    }
}

}  // namespace korvale
