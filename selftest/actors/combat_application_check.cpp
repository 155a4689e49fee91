/*
 * Plays the player's weapon actions through the App and reads the result back from the combat
 * state, the toolbar, the part list and the audio counters. The sections share one World: the
 * shotgun section goes on from what the machete section leaves, while each placement empties
 * parts, builds, loose items and toolbar first. Time moves only when a check steps the combat
 * clock, so two calls without a step between them happen at the same instant. A copy of the App
 * state brackets the run and is put back before the summary.
 */
#include "selftest/actors/combat_application_check.h"

// Four sections on one staged World, in order: the machete and the holstering rules, the
// shotgun, placing and recovering each tool and weapon, and the audio cues. Every check
// is counted and the run goes on after a failure. Only the staging writes World fields
// directly (and the audio section's made-up actor, dummy hit and impacts, which stand
// for what a snapshot brings); everything else goes through the App's own calls. No
// frame is drawn: the placement and pick rays meet only ground the renderer has
// already streamed, which the combat check's visual fixture has done before this one.

#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

#include "app/core/app.h"
#include "platform/audio.h"
#include "selftest/smoke/smoke_aim.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/world_staging.h"
#include "sim/characters/combat_effect.h"
#include "sim/characters/combat_state.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "world/item_kind.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

// Serves both as the part's id and as its key in practiceTargets; the two must match for a hit to
// belong to the dummy.
constexpr int32_t dummyPartId = 900;
constexpr float combatStep = 0.05f;  // seconds per World::stepCombat
constexpr float pickReach = 3.2f;    // metres
// Index into the options' audio categories, raised to full and later muted by the audio section.
constexpr std::size_t effectsCategory = 2;
// The tools and weapons placed, in order.
constexpr std::array<int32_t, 7> placedKinds{4, 5, 13, 17, 18, 75, 76};

// The App state the run changes and puts back.
struct SavedState {
    World world;
    App::Screen screen = App::Screen::Playing;
    Options options;
    int32_t selectedSlot = 0;
    bool worldOpen = false;
    bool buildMode = false;
};

// Filled by position, so the order here must follow the order of the fields in SavedState.
SavedState saveState(const App& app)
{
    return SavedState{app.world, app.screen, app.options, app.selectedHotbarSlot, app.worldOpen, app.buildMode};
}

// The preview is emptied instead of brought back, because it was worked out against the staged
// World that has just been replaced.
void restoreState(App& app, const SavedState& saved)
{
    app.world = saved.world;
    app.screen = saved.screen;
    app.options = saved.options;
    app.selectedHotbarSlot = saved.selectedSlot;
    app.worldOpen = saved.worldOpen;
    app.buildMode = saved.buildMode;
    app.placement = PlacementState{};
    // The next synchronisation sends the selection afresh.
    app.weaponSelectionMemo = -2;
    app.sentWeaponKind = 0;
    app.sentAim = false;
}

// Puts a standing player with one machete at the origin and clears the App states that would block
// an attack, such as build mode, chat, a held build and connection mode. The reference taken below
// stays good because the World is replaced in place.
void stage(App& app)
{
    app.world = World{};
    World& world = app.world;
    world.campEnabled = false;
    world.jeepPresent = false;
    world.campPosition = Vec3{10000.0, 0.0, 10000.0};
    world.initialStockAdded = true;
    // Read after the reset, so that seed and generation are those of the new World.
    world.playerPosition = Vec3{0.0, terrainHeight(world.seed, world.generation, 0.0, 0.0), 0.0};
    world.timeOfDay = 11.0f;
    world.hotbar = Hotbar{};
    world.hotbar[0] = heldItem(kindValue(ItemKind::Machete), 1);
    world.character.combat = CombatState{};

    app.screen = App::Screen::Playing;
    app.worldOpen = true;
    app.buildMode = false;
    app.chatOpen = false;
    app.heldAssembly = 0;
    app.connectionMode = false;
    app.thirdPersonDistance = 0.0f;
    // With no head bob the eye stays put, so aiming at a point does not depend on the stride.
    app.options.headBob = 0.0f;
    app.selectedHotbarSlot = 0;
}

// Returns the live state, not a copy; a value to compare later has to be stored first, as
// phaseTime and shotCounter are below.
const CombatState& combatOf(const App& app)
{
    return app.world.character.combat;
}

// Steps of 0.05 seconds: a count of 20 is one second of combat time.
void steps(App& app, int count)
{
    for (int i = 0; i < count; ++i) {
        app.world.stepCombat(combatStep);
    }
}

// The aim button up unless aiming is asked for.
void sync(App& app, bool aimHeld = false)
{
    app.syncWeaponState(aimHeld);
}

// Takes the App through each state that forbids attacks and back again, syncing after the changes
// that affect the weapon in hand. In useWeapon() the first argument is 0 for an attack, and the
// flag asks for the right-click action.
void meleeChecks(App& app, FixtureReport& report)
{
    sync(app);
    expect(report, combatOf(app).weaponKind == kindValue(ItemKind::Machete),
           "Selecting a machete in an action slot equips it");
    expect(report, app.useWeapon(0, false), "The application begins a melee swing");

    // A short step puts the swing under way. No time passes between storing the clock and reading
    // it again, so exact equality is right here, and a restarted swing would show a smaller value.
    app.world.stepCombat(0.12f);
    const float elapsed = combatOf(app).phaseTime;
    sync(app);
    expect(report, combatOf(app).phase == CombatPhase::Slash && combatOf(app).phaseTime == elapsed,
           "Input synchronization does not restart a running swing");

    app.buildMode = true;
    sync(app);
    expect(report, combatOf(app).weaponKind == kindValue(ItemKind::Empty), "Placement mode holsters the weapon");
    expect(report, !app.useWeapon(0, false), "Placement clicks cannot attack");

    app.buildMode = false;
    app.chatOpen = true;
    sync(app);
    expect(report, !app.useWeapon(0, false), "Typing chat cannot attack");

    app.chatOpen = false;
    app.screen = App::Screen::Inventory;
    sync(app);
    expect(report, !app.useWeapon(0, false), "Inventory clicks cannot attack");

    app.screen = App::Screen::Playing;
    // Only the posture changes; the machete stays selected in its slot, which is why standing up
    // is enough to bring it back.
    app.world.character.posture = Posture::Prone;
    sync(app);
    expect(report, combatOf(app).weaponKind == kindValue(ItemKind::Empty), "Unsupported postures holster the weapon");

    app.world.character.posture = Posture::Standing;
    sync(app);
    expect(report, combatOf(app).weaponKind == kindValue(ItemKind::Machete),
           "Standing again restores the selected weapon");

    // One second lets the weapon settle after it is taken up again, so that the stab is not
    // refused for a wait still running.
    steps(app, 20);
    const bool stabbed = app.useWeapon(0, true);
    expect(report, stabbed && combatOf(app).phase == CombatPhase::Stab,
           "Machete right-click begins the distinct stab action");

    // No step separates these from the stab, so its cooldown is still running. The second stab is
    // tried only when the slash was refused; if a slash got through, the check has failed already.
    const bool slashed = app.useWeapon(0, false);
    const bool stabbedAgain = !slashed && app.useWeapon(0, true);
    expect(report, !slashed && !stabbedAgain, "Alternating slash/stab cannot bypass the attack cooldown");

    app.chatOpen = true;
    expect(report, !app.useWeapon(0, true), "Chat right-click cannot stab");
    app.chatOpen = false;
    app.buildMode = true;
    expect(report, !app.useWeapon(0, true), "Placement right-click cannot stab");
    app.buildMode = false;
}

// Takes the highest id as the newest, whatever the order of the list. Gives null for an empty
// list, and the pointer holds only until the list changes.
const LooseItem* newestLooseItem(const World& world)
{
    const LooseItem* newest = nullptr;
    for (const LooseItem& item : world.looseItems) {
        if (newest == nullptr || item.id > newest->id) {
            newest = &item;
        }
    }
    return newest;
}

// Follows one shotgun's shells through the whole section: 2 loaded, 1 after the shot, 4 after
// three more are loaded from the pack, and still 4 on the ground after the drop.
void shotgunChecks(App& app, FixtureReport& report)
{
    constexpr std::size_t shotgunSlot = 4;
    ItemRecord shotgun = heldItem(kindValue(ItemKind::PumpShotgun), 1);
    shotgun.loadedShells = 2;
    app.world.hotbar[shotgunSlot] = shotgun;
    app.selectedHotbarSlot = static_cast<int32_t>(shotgunSlot);
    sync(app);
    // Two seconds for the change from machete to shotgun to finish.
    steps(app, 40);
    expect(report, combatOf(app).weaponKind == kindValue(ItemKind::PumpShotgun),
           "Shotgun equips from a general toolbar slot");

    const uint32_t shots = combatOf(app).shotCounter;
    sync(app, true);
    const bool aiming = combatOf(app).aiming;
    // The right-click is tried only once aiming holds. The shot counter stored before aiming then
    // shows that neither the aim nor the click fired.
    const bool stabbed = aiming && app.useWeapon(0, true);
    expect(report, aiming && !stabbed && combatOf(app).shotCounter == shots,
           "Shotgun right-click aims without firing or starting a stab");

    // Reads the slot anew on each call, so the same expression serves before and after firing and
    // reloading.
    const auto loaded = [&app] { return app.world.hotbar[shotgunSlot].loadedShells; };
    const bool fired = app.useWeapon(0, false);
    expect(report, fired && loaded() == 1, "Application firing consumes exactly one loaded shell");
    const bool firedAgain = app.useWeapon(0, false);
    expect(report, !firedAgain && loaded() == 1, "Immediate second shot cannot bypass the pump cycle");

    // One and a half seconds let the pump finish; without them the reload could be refused for the
    // same reason as the second shot.
    steps(app, 30);
    app.world.pack.addItems(heldItem(kindValue(ItemKind::BuckshotShells), 3));
    // A first argument of 1 asks for the reload.
    expect(report, app.useWeapon(1, false), "R action begins reloading from carried shells");
    // Four and a half seconds, enough for three shells that go in one after another.
    steps(app, 90);
    expect(report, loaded() == 4, "Shell-by-shell reload transfers available ammunition");

    app.dropSelectedItem(false);
    const LooseItem* dropped = newestLooseItem(app.world);
    // The null test comes before the item is read, so a failed drop counts as a failure and does
    // not crash the run.
    expect(report,
           app.world.hotbar[shotgunSlot].count == 0 && dropped != nullptr && dropped->item.loadedShells == 4,
           "Q drops the loaded shotgun without losing its shells");
}

// Same rule as for loose items: highest id, or null when there are no parts.
const Part* newestPart(const World& world)
{
    const Part* newest = nullptr;
    for (const Part& part : world.parts) {
        if (newest == nullptr || part.id > newest->id) {
            newest = &part;
        }
    }
    return newest;
}

// One of the nine aim samples over the part's footprint picks it as a placed tool.
bool pickPlacedPart(App& app, int32_t partId, const Vec3& centre, const Vec3& size)
{
    // The offsets are fractions of the part's size: for a part 0.8 long in x, a quarter moves the
    // aim by 0.2. The centre comes first, and the others help where a thin or bent model leaves
    // the centre empty.
    for (const double a : {0.0, -0.25, 0.25}) {
        for (const double b : {0.0, -0.3, 0.3}) {
            aimAt(app, centre + Vec3{a * size.x, 0.0, b * size.z});
            if (app.buildMode || app.heldAssembly != 0 || app.world.isPlayerSeated()) {
                continue;
            }
            const AimHit hit = app.pickAimed(pickReach);
            const Part* picked = hit.partId != 0 ? app.world.findPart(hit.partId) : nullptr;
            // Another tool or the ground does not count; the hit has to be this very part and of a
            // kind that can be taken back.
            if (picked != nullptr && isToolOrWeaponKind(itemKindForPart(picked->kind)) && hit.partId == partId) {
                // Returning at once leaves the player aiming at the sample that worked, which the
                // later interact() depends on.
                return true;
            }
        }
    }
    return false;
}

// Looks in both toolbar and pack, since a recovered weapon may land in either.
int32_t loadedShellsCarried(const World& world)
{
    int32_t shells = 0;
    for (const ItemRecord& item : world.hotbar) {
        shells += item.loadedShells;
    }
    for (const InventoryEntry& entry : world.pack.entries) {
        shells += entry.item.loadedShells;
    }
    return shells;
}

// Takes one kind through preview, placement, picking and recovery. The lists are emptied first, so
// the newest part can only be the one just placed.
void placementChecks(App& app, FixtureReport& report, int32_t kind)
{
    World& world = app.world;
    const int32_t partKind = partKindForItem(kind);
    world.parts.clear();
    world.assemblies.clear();
    world.looseItems.clear();
    world.hotbar = Hotbar{};
    ItemRecord item = heldItem(kind, 1);
    if (kind == kindValue(ItemKind::PumpShotgun)) {
        // A number other than zero, so that a shotgun rebuilt without its shells would be noticed
        // at the end.
        item.loadedShells = 3;
    }
    world.hotbar[0] = item;
    app.selectedHotbarSlot = 0;
    app.buildMode = true;
    // Drops any drag left from the previous kind, which could otherwise shape this preview.
    resetPlacementDrag(app);

    // A spot on the ground two units in front of the player, within reach.
    aimAt(app, Vec3{0.0, terrainHeight(world.seed, world.generation, 0.0, -2.0), -2.0});
    // confirmPlacement() works from the preview, so the preview has to be brought up to date with
    // the new aim first.
    app.updateBuildPreview();
    expect(report,
           app.placement.valid && isNormalPlacementPreview(app.placement) && app.placement.previewPart.kind == partKind,
           "B produces a valid normal placement preview for each tool/weapon");
    app.confirmPlacement();
    const Part* placed = newestPart(world);
    expect(report, world.hotbar[0].count == 0 && placed != nullptr && placed->kind == partKind,
           "Confirming placement transfers the actual tool into the world");

    // With build mode still on, pickPlacedPart() would skip every sample and interact() would not
    // be a plain pick-up.
    app.buildMode = false;
    app.placement = PlacementState{};

    bool found = false;
    int32_t placedId = 0;
    if (placed != nullptr) {
        // The id is copied because recovery removes the part, after which the pointer must not be
        // read.
        placedId = placed->id;
        const Vec3 centre = world.partWorldPosition(*placed);
        const Vec3 size = partSize(*placed);
        found = pickPlacedPart(app, placedId, centre, size);
    }
    expect(report, found, "Placed tool is selectable through its visible model");
    // Works on the current aim. If no sample hit, the call is left out so that it cannot act on
    // something else.
    if (found) {
        app.interact();
    }
    expect(report, found && world.findPart(placedId) == nullptr,
           "E recovers placed tools without needing a second wrench");
    if (kind == kindValue(ItemKind::PumpShotgun)) {
        expect(report, loadedShellsCarried(world) == 3, "Placed shotgun recovery preserves its loaded ammunition");
    }
}

// Each call uses up a new effect id, so the audio sees a new event. Two equal metal impacts stand
// for pellets striking one surface together.
CombatEffect impactEffect(World& world)
{
    CombatImpact impact;
    impact.point = world.playerPosition;
    impact.normal = Vec3{0.0, 1.0, 0.0};
    impact.surfaceKind = SurfaceKind::Metal;
    CombatEffect effect;
    effect.id = world.nextCombatEffectId++;
    effect.kind = static_cast<int32_t>(CombatAction::Shot);
    effect.age = 0.0f;
    effect.position = world.playerPosition;
    effect.impacts = {impact, impact};
    return effect;
}

// Changes counters as a snapshot would and checks how many sounds the audio has started since the
// beginning. The expected total only grows: shot 1, dummy hit 2, world impact 3, stab 4.
void audioChecks(App& app, FixtureReport& report)
{
    World& world = app.world;
    Audio& audio = app.audio;
    audio.init(app.assetsDirectory);
    // Almost silent but not zero, so the cues still count as played.
    app.options.volume = 0.01f;
    app.options.audioCategories[effectsCategory] = 1.0f;
    const Vec3 listener = world.playerPosition;
    // The options reach the audio through this call alone; cues() does not pass them.
    const auto frame = [&] { audio.update(world, app.options, true, true, 0.0f, 0.02f, listener); };
    frame();

    std::vector<ActorSound> actors{ActorSound{0, listener, CombatState{}}};
    // Refers into the vector, which must not grow while the section uses it.
    CombatState& actor = actors[0].combat;
    const auto cues = [&](bool tracking = true) { audio.updateActorCues(world, actors, tracking, 0.0f, listener); };
    // A first pass with all counters at zero gives the audio something to compare the later
    // changes with.
    cues();

    const AudioStats stats = audio.effectStats();
    // With no device nothing would be counted and every check below would fail for no fault of the
    // weapons.
    if (!stats.ready) {
        report.report << "Audio device unavailable; combat audio checks skipped\n";
        audio.shutdown();
        return;
    }
    // Later totals are measured from here, so sounds played during the setup do not matter.
    const uint64_t before = stats.effectsPlayed;
    const auto played = [&](uint64_t more) { return audio.effectStats().effectsPlayed == before + more; };

    actor.actionCounter = 1;
    actor.shotCounter = 1;
    actor.lastAction = CombatAction::Shot;
    cues();
    expect(report, played(1), "Confirmed shot emits one audio cue");
    // Nothing changed since the last call, so the total must stand still.
    cues();
    expect(report, played(1), "Repeated snapshots cannot replay a shotgun report");

    Part dummy;
    dummy.id = dummyPartId;
    dummy.kind = kindValue(PartKind::PracticeDummy);
    dummy.position = listener;
    world.parts.push_back(dummy);
    PracticeTarget target;
    target.hitSequence = 1;
    target.totalHits = 1;
    target.flashTime = 0.7f;
    world.practiceTargets[dummyPartId] = target;
    cues();
    expect(report, played(2), "A new target hit emits one impact cue");
    // A pass without tracking stands for an open menu; the hit that is still on record must not
    // sound again when tracking returns.
    cues(false);
    cues();
    expect(report, played(2), "Resuming from a menu does not replay an old target impact");

    world.combatEffects.push_back(impactEffect(world));
    cues();
    expect(report, played(3), "Pellets hitting one material produce a bounded world-impact cue");
    cues();
    expect(report, played(3), "Repeated impact snapshots cannot replay the sound");
    cues(false);
    cues();
    expect(report, played(3), "Existing world impacts stay silent when resuming");

    // Only the action counter rises. The shot counter stays, so the cue has to come from the stab.
    ++actor.actionCounter;
    actor.lastAction = CombatAction::Stab;
    cues();
    expect(report, played(4), "A confirmed stab emits its weapon swish");

    app.options.audioCategories[effectsCategory] = 0.0f;
    // Carries the muted category to the audio before the new shot and impact arrive.
    frame();
    ++actor.shotCounter;
    world.combatEffects.push_back(impactEffect(world));
    cues();
    expect(report, played(4), "Effects volume mutes weapon and impact audio");
    audio.shutdown();
}

}  // namespace

bool isNormalPlacementPreview(const PlacementState& placement)
{
    // Zero means no axle socket but a negative number means no jeep slot, since slot 0 is a real
    // one.
    return placement.active && !placement.looseItemPreview && !placement.storageRegion &&
           !placement.heldAssemblyPreview && placement.axleSocketPart == 0 && placement.jeepSlot < 0;
}

bool runCombatApplicationCheck(App& app, std::ostream& out, const CombatApplicationHooks& hooks)
{
    FixtureReport report{out};
    // Set before the first check, so that all lines of the run share one form.
    report.form = CheckForm::Older;
    // Has to come before stage(), which overwrites the World at once.
    const SavedState saved = saveState(app);
    stage(app);
    if (hooks.staged) {
        hooks.staged(app);
    }
    meleeChecks(app, report);
    shotgunChecks(app, report);
    for (const int32_t kind : placedKinds) {
        placementChecks(app, report, kind);
    }
    // Runs last because it changes volume options and adds effects; restoreState() follows
    // directly.
    audioChecks(app, report);
    restoreState(app, saved);
    writeSummary(report, SummaryForm::Blank, combatApplicationTitle);
    return report.failures == 0;
}

}  // namespace korvale
