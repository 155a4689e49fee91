// The HUD information cache. A refresh first decides whether the cache is off or
// stale, then runs phases in order until a full cycle of six ends or the frame's
// budget is spent; the budget is checked after each phase, so one slow phase may
// exceed it. Phases 0..3 are the prompt groups, 4 the reticle target, 5 the card of
// the thing under the aim ray.

#include "app/screens/hud_information.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/core/app.h"
#include "app/screens/item_inspection.h"
#include "app/state/ui.h"
#include "gfx/text.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fluid_mixture.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/vehicles/dashboard_gauges.h"
#include "world/building_layout.h"
#include "world/jeep_components.h"
#include "world/points_of_interest.h"
#include "world/world.h"
#include "world/world_props.h"

namespace korvale {

namespace {

constexpr float aimedCardReach = 3.2f;     // metres
// The pick reports a prop by id and the prop is then looked up in this neighbourhood list. An id
// that is not in the list leaves the card empty, so keep the radius well above the aim reach.
constexpr float propSearchRadius = 6.2f;   // metres around the ray's origin
constexpr float itemSearchRadius = 12.0f;  // metres around the player

}  // namespace

// The stored key is left alone as well. prepareHudInformation replaces it only on a stale reset,
// and the next phase to run is whichever one was already due.
void clearHudInformation(HudInformation& information)
{
    for (std::string& line : information.promptLines) {
        line.clear();
    }
    information.aimedCard = TextPanel{};
    information.nextRefreshTime = 0.0;
}

HudInformationStatus prepareHudInformation(HudInformation& information, bool off, const HudInformationKey& key,
                                           double now, double informationTime)
{
    HudInformationStatus status;
    // Returns with due still false, so no phase runs, and neither the key nor informationTime
    // moves on. Being off for longer than the maximum age therefore makes the first frame back
    // count as stale.
    if (off) {
        clearHudInformation(information);
        status.cleared = true;
        return status;
    }
    const HudInformationKey& old = information.key;
    const Vec3 moved{key.position.x - old.position.x, key.position.y - old.position.y,
                     key.position.z - old.position.z};
    // Movement and turning are measured from the key of the last reset, not from the previous
    // frame, so slow drift adds up until it trips a limit. The squared limit 0.56 is about 0.75 m
    // of travel, and a dot product of 0.996 is a turn of about 5 degrees.
    const bool stale = key.saveSlot != old.saveSlot || key.seed != old.seed || key.selectedSlot != old.selectedSlot ||
                       key.partCount != old.partCount || key.looseItemCount != old.looseItemCount ||
                       dot(moved, moved) > hudInformationMoveSquared ||
                       dot(key.direction, old.direction) < hudInformationTurnDot ||
                       now - informationTime > hudInformationMaxAge;
    if (stale) {
        clearHudInformation(information);
        information.key = key;
        status.cleared = true;
    }
    // A reset has just put nextRefreshTime to 0, so stale texts start to be rebuilt in the same
    // frame. Within a cycle the time also stays in the past, which lets the next frame carry on
    // without a gap.
    status.due = information.nextRefreshTime <= now;
    return status;
}

void runHudInformationPhases(HudInformation& information, double now, double start,
                             const std::function<double()>& clock, const std::function<void(int32_t)>& runPhase,
                             double& informationTime)
{
    // At least one phase runs per call, whatever the budget. With phases of 1 ms each, the check
    // after the first sees 1.0 ms and goes on, the check after the second sees 2.0 ms, past 1.5
    // ms, and returns; the next frame resumes at phase 2.
    for (;;) {
        runPhase(information.phase);
        information.phase = (information.phase + 1) % hudInformationPhaseCount;
        informationTime = now;
        // Wrapping to 0 means phase 5 has just run. The gap is counted from the frame's now, not
        // from the moment the work finished.
        if (information.phase == 0) {
            information.nextRefreshTime = now + hudInformationCycleGap;
            return;
        }
        if (clock() - start >= hudInformationBudget) {
            return;
        }
    }
}

void AimedCardSearch::offerItem(float distance, TextPanel itemCard)
{
    // Accepting an item may push best back by up to 15 mm. After a surface at 2.000 m, an item at
    // 2.010 m is taken, and then one at 2.020 m passes too, because the limit has become 2.025 m.
    if (distance <= itemReach()) {
        best = distance;
        card = std::move(itemCard);
    }
}

void AimedCardSearch::offerLamp(float distance, TextPanel lampCard)
{
    // The wider margin lets a lamp win although the pick hit something just in front of it: with
    // best at 2.00 m, a lamp at 2.04 m takes the card and one at 2.05 m does not.
    if (distance <= best + 0.045f) {
        card = std::move(lampCard);
    }
}

namespace {

// On foot for the HUD: not building, wiring, holding an assembly or seated.
bool hudOnFoot(const App& app)
{
    // The refresh, the phases and hudCards share this test, so the cache is emptied in the same
    // states in which no card is shown. It does not look at the current screen; phases 4 and 5 and
    // hudCards check that themselves.
    return !app.buildMode && !app.connectionMode && app.heldAssembly == 0 && !app.world.isPlayerSeated();
}

}  // namespace

void App::refreshHudInformation()
{
    const double now = hudClock();
    const bool off = !hudOnFoot(*this);
    HudInformationKey key;
    // When off, the key keeps its initial values, which is fine because prepareHudInformation
    // returns before reading it.
    if (!off) {
        const ViewCamera camera = aimCamera();
        key.saveSlot = journeyId;
        key.seed = world.seed;
        key.selectedSlot = selectedHotbarSlot;
        // The two counts notice parts and items being added or removed. A change that leaves both
        // counts equal causes no reset and appears when the phase concerned next runs.
        key.partCount = world.parts.size();
        key.looseItemCount = world.looseItems.size();
        key.position = camera.position;
        const Vec3 d{camera.target.x - camera.position.x, camera.target.y - camera.position.y,
                     camera.target.z - camera.position.z};
        const double length = std::sqrt(dot(d, d));
        // Avoids dividing by zero when the camera's target coincides with its position; the key's
        // direction then stays at its initial value.
        if (length > 0.0) {
            key.direction = Vec3{d.x / length, d.y / length, d.z / length};
        }
    }
    const HudInformationStatus status = prepareHudInformation(hudInformation, off, key, now, hudInformationTime);
    // The reticle target lives in App, outside HudInformation, so it has to be dropped here to
    // stay in step with the emptied texts.
    if (status.cleared) {
        cachedReticleTarget.present = false;
    }
    if (!status.due) {
        return;
    }
    // Opened after the due check, so the early return cannot leave it without its endAimCache.
    renderer.beginAimCache();
    // Sampled anew rather than reusing now, so the budget is spent on phases and not on building
    // the key.
    const double start = hudClock();
    runHudInformationPhases(hudInformation, now, start, hudClock, [this](int32_t phase) { runHudInformationPhase(phase); },
                            hudInformationTime);
    renderer.endAimCache();
    // Frames that return early leave the previous measurement in place.
    hudQueryMs = static_cast<float>((hudClock() - start) * 1000.0);
}

void App::runHudInformationPhase(int32_t phase)
{
    const bool playing = screen == Screen::Playing;
    const bool onFoot = hudOnFoot(*this);
    // The clamp keeps a slot number outside 0..6 from indexing past the hotbar.
    const ItemRecord& selected = world.hotbar[static_cast<std::size_t>(std::clamp(selectedHotbarSlot, 0, 6))];
    const bool holdingVessel = selected.count > 0 && itemLiquidCapacity(selected) > 0.0f;
    if (phase < 4) {
        hudInformation.promptLines[static_cast<std::size_t>(phase)] = interactionPrompt(phase);
        return;
    }
    // Must come before phase 5, which gives up its card when a reticle target is present. While a
    // vessel is held on foot, the pour target is taken over instead of making a separate pick.
    if (phase == 4) {
        cachedReticleTarget = playing && onFoot && holdingVessel ? vesselTarget : pickReticleTarget();
        return;
    }
    // These are the cases in which hudCards shows the held and looking cards, or nothing, so the
    // ray work is skipped and an older card is dropped.
    if (!playing || !onFoot || holdingVessel || cachedReticleTarget.present) {
        hudInformation.aimedCard = TextPanel{};
        return;
    }
    const ViewRay ray = viewRay();
    AimedCardSearch search;
    bool jeepHit = false;
    int32_t partId = 0;
    int32_t jeepComponent = -1;
    uint64_t propId = 0;
    const AimHit hit = renderer.pickAimTarget(world, true, &jeepHit, &partId, aimedCardReach, ray.origin,
                                              ray.direction, -1, &jeepComponent, &propId);
    // Without a hit, best keeps its full reach, so items and lamps can still be found in front of
    // empty space.
    if (hit.hit) {
        search.best = hit.distance;
    }
    bool partMatched = false;
    // The sources are tried in the order prop, part, jeep component, dropped item, lamp, and a
    // later match overwrites the card of an earlier one.
    if (propId != 0) {
        for (const WorldProp& prop : world.propsNear(propSearchRadius, ray.origin)) {
            if (prop.id == propId) {
                search.card = TextPanel{propKindName(prop.kind), {"Condition: " + formatFixed(prop.condition, 0) + "%"}};
                break;
            }
        }
    }
    if (partId != 0) {
        for (const Part& part : world.parts) {
            if (part.id != partId) {
                continue;
            }
            // Set even if the part has no inspection card: a known part rules out the jeep
            // component fallback below.
            partMatched = true;
            if (hasPartInspectionCard(itemKindForPart(part.kind))) {
                search.card = describePartForInspection(part);
            }
            if (isGaugePartKind(part.kind)) {
                const GaugeReading reading = world.dashboardReadout(part);
                search.card.lines.push_back(reading.valid ? formatFixed(reading.value, 2) + " " + reading.unit
                                                          : std::string("Disconnected"));
                if (part.kind == kindValue(PartKind::Odometer)) {
                    // Without controls for the part's assembly the trip line is left out. The
                    // metres are divided as a double before narrowing to float, so 12340 reads
                    // "12.34 km".
                    if (const VehicleControls* controls = world.constVehicleControls(part.assemblyId)) {
                        // The trip line reads the distance since the trip reset: the
                        // odometer itself is already the gauge's own line above.
                        search.card.lines.push_back(
                            "Trip: " + formatFixed(static_cast<float>(controls->tripDistance / 1000.0), 2) + " km");
                    }
                }
            }
            break;
        }
    }
    // The range check guards the index into jeepComponentCondition; -1 is the value set before the
    // pick.
    if (!partMatched && jeepComponent >= 0 && jeepComponent <= 10) {
        // Built-in jeep components are described through a temporary item record. Its condition
        // comes from the world, but its charge is fixed at 100.
        ItemRecord component;
        component.kind = jeepComponentItemKind(static_cast<uint32_t>(jeepComponent));
        component.count = 1;
        component.condition = world.jeepComponentCondition[static_cast<std::size_t>(jeepComponent)];
        component.charge = 100.0f;
        search.card = describeItemForInspection(component);
    }
    // itemReach() is read again for each item, so every accepted hit sets the limit for the items
    // after it.
    for (const WorldItem& item : world.worldItemsNear(itemSearchRadius, world.playerPosition)) {
        const AimHit itemHit = renderer.pickWorldItem(world, item, search.itemReach(), ray.origin, ray.direction);
        if (!itemHit.hit) {
            continue;
        }
        // An item kind without an inspection card is still offered, with an empty card, so that it
        // hides the card of whatever lies behind it.
        TextPanel card;
        if (hasPartInspectionCard(item.kind)) {
            ItemRecord record = itemOfWorldItem(item);
            record.charge = 100.0f;
            card = describeItemForInspection(record);
        }
        search.offerItem(itemHit.distance, std::move(card));
    }
    const AimedLight light = aimedLight(aimedCardReach);
    if (light.found && !light.isSwitch) {
        // A throwaway part carrying just the fields copied from the light, so that lamps go
        // through the same description as parts. It never enters world.parts.
        Part lamp;
        lamp.kind = light.light.lightKind;
        lamp.condition = light.light.condition;
        lamp.tubeCondition = light.light.tubeCondition;
        TextPanel card = describePartForInspection(lamp);
        card.lines.push_back(light.light.on ? "Light: on" : "Light: off");
        search.offerLamp(light.distance, std::move(card));
    }
    // Replaced in one step at the end, also by an empty card, so a search that finds nothing
    // removes the previous text.
    hudInformation.aimedCard = std::move(search.card);
}

HudCards App::hudCards(int32_t fillerId) const
{
    HudCards cards;
    if (screen != Screen::Playing || !hudOnFoot(*this)) {
        return cards;
    }
    const ItemRecord& selected = world.hotbar[static_cast<std::size_t>(std::clamp(selectedHotbarSlot, 0, 6))];
    const bool holdingVessel = selected.count > 0 && itemLiquidCapacity(selected) > 0.0f;
    // With a vessel in hand the pour target is read directly, because the cached copy is only as
    // recent as the last run of phase 4.
    const VesselTarget& target = holdingVessel ? vesselTarget : cachedReticleTarget;
    if (holdingVessel || target.present || fillerId != 0) {
        if (holdingVessel) {
            cards.held = describeItemForInspection(selected);
            cards.held.title = "HELD / " + cards.held.title;
        }
        if (target.present) {
            cards.looking = describeItemForInspection(target.item);
            const char* prefix = target.key.kind == endpointRemoteFiller ? "CONNECTED TANK / " : "LOOKING / ";
            cards.looking.title = prefix + cards.looking.title;
        }
        const bool heldShown = !cards.held.title.empty();
        const bool lookingShown = !cards.looking.title.empty();
        const float heldHeight = heldShown ? textPanelHeight(cards.held, 330.0f) : 0.0f;
        const float lookingHeight = lookingShown ? textPanelHeight(cards.looking, 330.0f) : 0.0f;
        // Both cards share one top edge, set by the taller one so that it ends at 783. Heights of
        // 120 and 180 give y = 603.
        cards.y = 783.0f - std::max(heldHeight, lookingHeight);
        // The cards are 330 wide and centred on x = 720: one alone spans 555..885, two span
        // 370..700 and 740..1070 with room for the arrow between them.
        cards.heldX = lookingShown ? 370.0f : 555.0f;
        cards.lookingX = heldShown ? 740.0f : 555.0f;
        const bool aligned = pourPreview.ready;
        if (heldShown && lookingShown) {
            cards.arrow = true;
            cards.arrowColour = aligned ? uiSage : uiMuted;
            cards.statusColour = aligned ? uiSage : uiCream;
            // The order sets the priority: a filler's texts come before the pouring states, and
            // the preview's guidance appears only when it is neither pouring nor aligned.
            if (fillerId != 0) {
                cards.statusLine = pourActive ? (siphonMode ? "Siphoning" : "Filling tank")
                                              : "Hold LMB: fill | Shift + LMB: siphon";
            } else if (pourActive) {
                cards.statusLine = "Pouring";
            } else if (aligned) {
                cards.statusLine = "Hold LMB to pour";
            } else if (!pourPreview.guidance.empty()) {
                cards.statusLine = pourPreview.guidance;
            } else {
                cards.statusLine = "Move closer to the opening";
            }
        } else if (!lookingShown && fillerId != 0) {
            cards.statusColour = uiAccent;
            cards.statusLine = world.fillHoseTarget(fillerId) != 0
                                   ? "Hold LMB: fill | Shift + LMB: siphon"
                                   : "Filler disconnected / use Fuel Hose to connect its rear port to the tank fill "
                                     "opening";
        }
    }
    // Tested against the present state again, since the cached card may date from before a vessel
    // came into the hand.
    if (!holdingVessel && !cachedReticleTarget.present && !hudInformation.aimedCard.title.empty()) {
        cards.aimed = hudInformation.aimedCard;
        cards.aimedY = 783.0f - textPanelHeight(cards.aimed, 380.0f);
    }
    return cards;
}

void App::drawHudCards()
{
    drawHudCards(hudCards(aimedFuelFiller()));
}

void App::drawHudCards(const HudCards& cards)
{
    if (!cards.held.title.empty()) {
        drawTextPanel(cards.held, cards.heldX, cards.y, 330.0f);
    }
    if (!cards.looking.title.empty()) {
        drawTextPanel(cards.looking, cards.lookingX, cards.y, 330.0f);
    }
    if (cards.arrow) {
        ui.text(">", 706.0f, cards.y + 45.0f, 36.0f, cards.arrowColour, false);
    }
    if (!cards.statusLine.empty()) {
        // Measured with the size and spacing used for drawing, to centre the line on x = 720 above
        // the cards.
        const float width = MeasureTextEx(ui.font, cards.statusLine.c_str(), 18.0f, 0.5f).x;
        ui.text(cards.statusLine, 720.0f - width / 2.0f, cards.y - 26.0f, 18.0f, cards.statusColour, false);
    }
    if (!cards.aimed.title.empty()) {
        drawTextPanel(cards.aimed, 530.0f, cards.aimedY, 380.0f);
    }
}

std::string App::cachedPromptText() const
{
    // The lowest phase with a text wins, so the order of the prompt groups is also their priority.
    for (const std::string& line : hudInformation.promptLines) {
        if (!line.empty()) {
            return line;
        }
    }
    return std::string();
}

}  // namespace korvale
