/*
 * Poses the armed player, a practice dummy and a made-up second survivor, saves a picture of each
 * pose and checks what the renderer reports about the frame. Pictures come either from the
 * player's own view, through the first-person check, or from a fixed camera handed straight to the
 * renderer. The steps run in a set order, since weapon, clothing and parts carry over from one to
 * the next. Reports describe the latest frame, so each is read before another frame is drawn. The
 * shots at the end go through the real attack, and their effects are then aged by hand.
 */
#include "selftest/actors/combat_visual_check.h"

// A failed check never stops the run; only the effect checks of a shot that left no
// effect are skipped. Phases and timers are set directly so that each picture shows
// exactly the pose it is named after; shots go through the World's own attack.

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "render/renderer/remote_actor.h"
#include "render/renderer/renderer_reports.h"
#include "selftest/support/character_view_checks.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/world_staging.h"
#include "sim/characters/aim.h"
#include "sim/characters/combat_state.h"
#include "sim/construction/part_kind.h"
#include "world/item_kind.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace fs = std::filesystem;

namespace {

constexpr float pi = 3.14159265358979f;
constexpr SceneFrameSettings directView{2, true, false, 1};
const CaptureRule combatCapture{CaptureRecording::FixedSentence, "Combat visual checkpoint exports",
                                CaptureCounting::WhenPassed};

// What the run changes besides the World.
struct SavedApp {
    explicit SavedApp(const App& app)
        : world(app.world), screen(app.screen), options(app.options), remotes(app.remoteCharacters),
          placement(app.placement), buildMode(app.buildMode), hudHidden(app.hudHidden),
          distance(app.thirdPersonDistance), slot(app.selectedHotbarSlot)
    {
    }
    // Assigns in place, so references to the App's World stay good.
    void restore(App& app) const
    {
        app.world = world;
        app.screen = screen;
        app.options = options;
        app.remoteCharacters = remotes;
        app.placement = placement;
        app.buildMode = buildMode;
        app.hudHidden = hudHidden;
        app.thirdPersonDistance = distance;
        app.selectedHotbarSlot = slot;
    }
    World world;
    App::Screen screen;
    Options options;
    std::vector<RemoteCharacterView> remotes;
    PlacementState placement;
    bool buildMode;
    bool hudHidden;
    float distance;
    int32_t slot;
};

class CombatVisualRun {
public:
    // Binds a reference to the App's World. Later assignments replace its contents, not the
    // object, so the reference holds throughout.
    CombatVisualRun(App& app, std::ostream& stream, const fs::path& views)
        : app(app), world(app.world), report{stream}, views(views)
    {
    }

    // Empties the World and puts the player at a fixed spot facing -z, with a dummy three units
    // ahead and a shotgun in hand.
    void stage()
    {
        app.world = World{};
        world.campEnabled = false;
        world.jeepPresent = false;
        world.campPosition = Vec3{10000.0, 0.0, 10000.0};
        world.initialStockAdded = true;
        world.timeOfDay = 10.0f;
        world.elapsedSeconds = 12.0f;
        // Needs the fresh World's seed and generation, so it cannot move above the reset; every
        // position made by at() hangs on it.
        origin = Vec3{200.0, terrainHeight(world.seed, world.generation, 200.0, 200.0), 200.0};
        world.playerPosition = origin;
        world.playerYaw = 0.0f;
        world.playerPitch = 0.0f;
        AppendedPart dummy;
        dummy.kind = kindValue(PartKind::PracticeDummy);
        dummy.position = at(0.0, 0.925, -3.0);
        // Half a turn, so that the dummy faces the player.
        dummy.yaw = pi;
        appendPart(world, dummy);
        // The same key under which dummyAndSurvivor() later sets the flash and the marks.
        world.practiceTargets[1] = PracticeTarget{};
        combat() = CombatState{};
        // Weapon and slot are written into the combat state directly. The toolbar below has to
        // hold the same item, or the hand and the slot would disagree.
        combat().weaponKind = kindValue(ItemKind::PumpShotgun);
        combat().hotbarSlot = 0;
        world.hotbar[0] = heldItem(kindValue(ItemKind::PumpShotgun));

        app.screen = App::Screen::Playing;
        app.hudHidden = true;
        app.buildMode = false;
        app.placement = PlacementState{};
        app.thirdPersonDistance = 0.0f;
        app.options.headBob = 0.0f;
        app.options.shadows = 2;
        app.selectedHotbarSlot = 0;
        app.remoteCharacters.clear();
    }

    // The file numbers do not follow the order of the run. The machete comes after the shotgun and
    // stays in hand for both contact checks, and shots() clears the parts, so the dummy pictures
    // must come before it.
    void run()
    {
        shotgunPoses();
        machetePoses();
        meleeContact(false);
        meleeContact(true);
        // The last contact check leaves the stab frozen at its hit; without this the player would
        // hold that pose in the dummy pictures.
        combat().phase = CombatPhase::Idle;
        combat().phaseTime = 0.0f;
        combat().phaseDuration = 0.0f;
        dummyAndSurvivor();
        shots();
        lineUp();
    }

    FixtureReport& counters() { return report; }

private:
    Vec3 at(double x, double y, double z) const { return origin + Vec3{x, y, z}; }
    CombatState& combat() { return world.character.combat; }

    // The first-person check comes first and the picture after it, so a report read next belongs
    // to the pose just captured.
    void poseAndCapture(const std::string& name)
    {
        checkFirstPerson(app, report);
        captureScene(report, views, name, combatCapture);
    }

    // The time is a moment within the duration, both in seconds: 0.3 of 0.6 shows a pump half
    // done. Idle uses zero for both.
    void setPhase(CombatPhase phase, float time, float duration)
    {
        combat().phase = phase;
        combat().phaseTime = time;
        combat().phaseDuration = duration;
    }

    // One frame straight through the renderer from a fixed camera, the player's body drawn.
    void directFrame(const Vec3& eye, const Vec3& target, float fovy, const std::vector<RemoteActor>* remotes = nullptr)
    {
        // The remote actors are passed by pointer and have to live until the frame is drawn; null
        // means there are none.
        SceneFrameExtras extras;
        extras.remotes = remotes;
        drawSceneFrame(app, perspectiveCamera(eye, target, fovy), directView, extras);
    }

    // Freezes the shotgun at one moment of each action. Aiming stays on through recoil, pump and
    // reload and is switched off for the pitch series.
    void shotgunPoses()
    {
        poseAndCapture("01-shotgun-ready.png");
        // Model counts and geometry do not depend on the pose, so one report after the first
        // picture is enough for these three checks.
        const FirstPersonReport models = app.renderer.firstPersonReport();
        expect(report, models.modelsFinite && models.modelNormalsValid,
               "Authored weapons, dummy and tools have finite positions and unit normals");
        expect(report, shotgunWithinBudget(models), "Shotgun has detailed furniture within the compact model budget");
        expect(report, combatModelsPresent(models), "Machete, dummy and all five existing tool models are present");

        combat().aiming = true;
        poseAndCapture("02-shotgun-aim.png");
        // A quarter of the way through the shot, while pump and reload below are caught at the
        // half.
        setPhase(CombatPhase::Shot, 0.04f, 0.16f);
        poseAndCapture("03-shotgun-recoil.png");
        setPhase(CombatPhase::Pump, 0.3f, 0.6f);
        poseAndCapture("04-shotgun-pump.png");
        setPhase(CombatPhase::Loading, 0.4f, 0.8f);
        poseAndCapture("05-shotgun-reload.png");

        setPhase(CombatPhase::Idle, 0.0f, 0.0f);
        combat().aiming = false;
        for (float pitch : {-1.2f, 0.0f, 1.2f}) {
            world.playerPitch = pitch;
            // The pitch becomes a whole number for the file name: -1.2 gives -12 and 1.2 gives 12.
            poseAndCapture("06-shotgun-pitch-" + scaledName(pitch, 10.0f) + ".png");
        }
        world.playerPitch = 0.0f;
        // Stays on for the rest of the run, so the later pictures show it and survivor() copies it
        // to the second figure.
        world.character.clothing = {30, 32, 34, 36, 38, 40};
        poseAndCapture("07-shotgun-jacket-gloves.png");
        world.character.posture = Posture::Crouching;
        poseAndCapture("08-shotgun-crouch.png");
        world.character.posture = Posture::Standing;
    }

    void machetePoses()
    {
        // Combat state and toolbar are changed together, as in stage(); the contact checks rely on
        // this machete.
        combat().weaponKind = kindValue(ItemKind::Machete);
        world.hotbar[0] = heldItem(kindValue(ItemKind::Machete));
        poseAndCapture("09-machete-ready.png");
        // One picture with the controls shown has to go through the App's full draw, after which
        // the display is hidden again.
        app.hudHidden = false;
        app.draw();
        captureScene(report, views, "09-machete-hud-controls.png", combatCapture);
        app.hudHidden = true;
        for (float fraction : {0.2f, 0.43f, 0.75f}) {
            // The fraction is turned into seconds: 0.43 of 0.65 is about 0.28.
            setPhase(CombatPhase::Slash, 0.65f * fraction, 0.65f);
            poseAndCapture("10-machete-swing-" + scaledName(fraction, 100.0f) + ".png");
        }
    }

    // Freezes the blow at its hit time and measures the blade twice: in the player's own view
    // against the aim line, and on the body seen from outside against the point where the attack
    // lands. Leaves the phase frozen but the posture standing.
    void meleeContact(bool stab)
    {
        const MeleeAttackProfile profile = meleeAttackProfile(stab);
        const std::string action = stab ? "stab" : "slash";
        setPhase(stab ? CombatPhase::Stab : CombatPhase::Slash, profile.hitTime, profile.duration);
        poseAndCapture("17-machete-" + action + "-contact.png");
        // The held item's inner point is where the machete's blade ends; its tip point is the shotgun's muzzle.
        const Vec3 tip = app.renderer.firstPersonReport().heldItemInnerPoint;
        const Vec3 eye = app.renderer.characterEyePoint(world, 0.0f);
        // Yaw and pitch are zero here, so x and y are the distance from the aim line and -z is
        // straight ahead.
        const Vec3 local = tip - eye;
        report.report << "Melee " << action << " local tip=" << local.x << "," << local.y << "," << local.z
                      << "; reach=" << profile.reach << "\n";
        expect(report, std::hypot(local.x, local.y) < 0.035, "Machete contact crosses the camera aim line");
        // The blade lies towards -z, so eye minus tip gives a positive length. For a reach of 2.0
        // anything between 1.955 and 2.045 would pass.
        expect(report, std::fabs((eye.z - tip.z) - profile.reach) < 0.045,
               "Visible blade reach matches authoritative attack reach");

        world.character.posture = Posture::Crouching;
        // Draws the crouched view before the eye is read, so the point belongs to the new posture.
        checkFirstPerson(app, report);
        const Vec3 crouchedEye = app.renderer.characterEyePoint(world, 0.0f);
        const Vec3 head = characterHeadPoint(world);
        expect(report, crouchedEyeMeetsHead(crouchedEye, head), "Crouched weapon camera shares the server contact origin");
        world.character.posture = Posture::Standing;

        for (Posture posture : {Posture::Standing, Posture::Crouching}) {
            world.character.posture = posture;
            // Seen from the side, the machete is the one in the body's hand, whose tip is placed
            // separately from the first-person one and has to be checked on its own.
            directFrame(at(2.0, 1.6, -1.8), at(0.0, 1.15, -0.35), 46.0f);
            const Vec3 blade = app.renderer.firstPersonReport().heldItemInnerPoint;
            // The attack starts at the head and runs its reach along -z, the way the player faces.
            const Vec3 contact = characterHeadPoint(world) + Vec3{0.0, 0.0, -static_cast<double>(profile.reach)};
            const float error = static_cast<float>(length(blade - contact));
            report.report << "Melee world " << action << " posture=" << static_cast<int>(posture)
                          << " tip error=" << error << "\n";
            expect(report, bladeMeetsContact(error),
                   "World melee blade agrees with authoritative contact in standing and crouched poses");
            // Only the stab is saved, one picture for each posture; the slash is measured without
            // one.
            if (stab) {
                captureScene(report, views,
                             posture == Posture::Standing ? "18-local-stab-standing.png"
                                                          : "18-local-stab-crouching.png",
                             combatCapture);
            }
        }
        world.character.posture = Posture::Standing;
    }

    // Describes a second figure beside the player with the given weapon and phase. Clothing and
    // posture are copied from the player, so they depend on the steps before.
    RemoteActor survivor(int32_t weapon, bool aiming, CombatPhase phase, float time, float duration)
    {
        RemoteActor actor;
        actor.characterId = 42;
        actor.position = at(1.1, 0.0, -1.5);
        actor.yaw = -0.5f;
        actor.state.clothing = world.character.clothing;
        actor.state.posture = world.character.posture;
        actor.state.combat.hotbarSlot = 0;
        actor.state.combat.weaponKind = weapon;
        actor.state.combat.aiming = aiming;
        actor.state.combat.phase = phase;
        actor.state.combat.phaseTime = time;
        actor.state.combat.phaseDuration = duration;
        return actor;
    }

    // Shows the marked dummy, then the second survivor in four armed poses, and last both weapons
    // lying in the World. The parts it adds stay until shots() clears them.
    void dummyAndSurvivor()
    {
        PracticeTarget& target = world.practiceTargets[1];
        // Flash and marks are written directly, so the picture does not depend on where a real
        // shot would land.
        target.flashTime = 0.7f;
        target.marks = {{-0.06f, 0.12f, -0.13f, 30.0f}, {0.06f, 0.08f, -0.13f, 30.0f}, {0.01f, 0.22f, -0.13f, 30.0f}};
        directFrame(at(1.1, 1.3, -0.8), at(0.0, 1.05, -3.0), 48.0f);
        captureScene(report, views, "11-practice-dummy.png", combatCapture);

        const auto survivorView = [&](const RemoteActor& actor, const std::string& name) {
            // Kept in a local, so the pointer given to the frame stays good until it has been
            // drawn.
            const std::vector<RemoteActor> remotes{actor};
            directFrame(at(3.4, 1.6, -3.1), at(1.1, 1.05, -1.5), 46.0f, &remotes);
            captureScene(report, views, name, combatCapture);
        };
        survivorView(survivor(kindValue(ItemKind::PumpShotgun), true, CombatPhase::Idle, 0.0f, 0.0f),
                     "12-remote-shotgun-aim.png");
        // Has to come before the next survivor view, which would replace the report.
        expect(report, app.renderer.localViewReport().remoteActorsDrawn == 1,
               "Observer sees a complete remote armed survivor");
        survivorView(survivor(kindValue(ItemKind::PumpShotgun), true, CombatPhase::Pump, 0.3f, 0.6f),
                     "13-remote-shotgun-pump.png");
        survivorView(survivor(kindValue(ItemKind::Machete), true, CombatPhase::Slash, 0.25f, 0.6f),
                     "14-remote-machete-swing.png");
        const MeleeAttackProfile stab = meleeAttackProfile(true);
        // Uses the attack's own hit time, so the remote figure shows the same moment as the
        // player's contact picture.
        survivorView(survivor(kindValue(ItemKind::Machete), true, CombatPhase::Stab, stab.hitTime, stab.duration),
                     "18-remote-machete-stab.png");

        AppendedPart shotgun;
        shotgun.kind = kindValue(PartKind::PumpShotgun);
        shotgun.position = at(2.0, 0.8, -4.0);
        appendPart(world, shotgun);
        AppendedPart machete;
        machete.kind = kindValue(PartKind::Machete);
        machete.position = at(2.0, 0.52, -4.0);
        appendPart(world, machete);
        // Reaches the machete because it was appended last. A quarter turn of roll shows its flat
        // side to the camera.
        world.parts.back().roll = pi / 2.0f;
        directFrame(at(3.2, 1.08, -3.8), at(2.0, 0.73, -4.0), 48.0f);
        captureScene(report, views, "16-weapons-side-profile.png", combatCapture);
    }

    // Puts a thin sheet upright across the line of fire. Only one may exist at a time, because its
    // id is fixed.
    void addPlywood(double z)
    {
        AppendedPart sheet;
        sheet.kind = kindValue(PartKind::PlywoodPanel);
        sheet.position = at(0.0, 1.2, z);
        // A quarter turn stands the sheet up: 2.2 becomes its height, so around the centre at 1.2
        // it covers 0.1 to 2.3 above the ground.
        sheet.pitch = pi / 2.0f;
        sheet.size = Vec3{2.4, 0.035, 2.2};
        // Fixes the id at 100, by which shots() finds the sheet again to change its material.
        world.nextPartId = 100;
        appendPart(world, sheet);
    }

    // A shot from the ready phase; true when it fired.
    bool fire()
    {
        // Phase and cooldown are cleared, so each shot can follow the last without stepping the
        // clock.
        setPhase(CombatPhase::Idle, 0.0f, 0.0f);
        combat().cooldown = 0.0f;
        std::string message;
        return world.attackWithWeapon(message, false);
    }

    // The newest effect and the player's phase clock at one age.
    void ageShot(float age)
    {
        // Needs at least one effect, which the callers test first. Effect and body get the same
        // age, so that flash and recoil match in the picture.
        world.combatEffects.back().age = age;
        combat().phaseTime = age;
    }

    // Fires four real shots, at wood, metal, ground and a distant sheet, and looks at each one's
    // effects at chosen ages. The effect list is emptied between them, so the counts belong to one
    // shot.
    void shots()
    {
        // Removes the dummy and the weapons, leaving the sheet as the only part a pellet can meet.
        world.parts.clear();
        world.practiceTargets.clear();
        world.combatEffects.clear();
        world.character.posture = Posture::Standing;
        world.playerPitch = 0.0f;
        combat() = CombatState{};
        ItemRecord loaded = heldItem(kindValue(ItemKind::PumpShotgun));
        // Five shells cover the four shots without a reload.
        loaded.loadedShells = 5;
        world.hotbar[0] = loaded;
        std::string message;
        // The combat state was just reset, so the weapon has to be selected again before aiming
        // can hold.
        world.selectWeapon(0, message);
        world.setShotgunAim(true);

        addPlywood(-4.0);
        const bool woodShot = fire();
        expect(report, woodShot && !world.combatEffects.empty(),
               "Real shotgun attack publishes renderable pellet contacts");
        if (!world.combatEffects.empty()) {
            // Early enough for the flash and the pellet streaks to be there together.
            ageShot(0.012f);
            poseAndCapture("19-shotgun-muzzle-blast.png");
            FirstPersonReport seen = app.renderer.firstPersonReport();
            expect(report, seen.muzzleBlastsDrawn == 1 && seen.tracersDrawn == 9,
                   "Shot draws one barrel blast and all nine bounded pellet streaks");
            // Ten times as old: the flash has to be gone while debris and smoke are still in the
            // air.
            ageShot(0.12f);
            combat().aiming = false;
            poseAndCapture("20-shotgun-wood-impact.png");
            seen = app.renderer.firstPersonReport();
            expect(report, seen.muzzleBlastsDrawn == 0 && seen.impactsDrawn >= 1 && seen.smokePuffsDrawn >= 1,
                   "Flash expires while wood impact debris and smoke remain");
            // Only the effect ages here. Its record stays in the list on purpose, so that drawing
            // nothing has to follow from the age.
            world.combatEffects.back().age = 0.7f;
            checkFirstPerson(app, report);
            seen = app.renderer.firstPersonReport();
            expect(report, seen.muzzleBlastsDrawn == 0 && seen.tracersDrawn == 0 && seen.impactsDrawn == 0 &&
                               seen.smokePuffsDrawn == 0,
                   "Expired shot effects draw nothing even if an old snapshot record remains");
        }

        world.combatEffects.clear();
        // Turns the same sheet into metal where it stands, so that nothing but the material
        // differs from the first shot.
        for (Part& part : world.parts) {
            if (part.id == 100) {
                part.kind = kindValue(PartKind::CorrugatedMetalSheet);
            }
        }
        expect(report, fire(), "Metal surface test fires through the real attack path");
        if (!world.combatEffects.empty()) {
            ageShot(0.075f);
            poseAndCapture("21-shotgun-metal-impact.png");
            expect(report, app.renderer.firstPersonReport().impactsDrawn >= 1,
                   "Metal contacts produce visible spark and dust feedback");
        }

        world.combatEffects.clear();
        world.parts.clear();
        // Looks down with no sheet in the way, so that the pellets reach the terrain.
        world.playerPitch = -0.45f;
        expect(report, fire(), "Ground surface test fires through the real attack path");
        if (!world.combatEffects.empty()) {
            ageShot(0.09f);
            poseAndCapture("22-shotgun-ground-impact.png");
            expect(report, app.renderer.firstPersonReport().impactsDrawn >= 1,
                   "Terrain contacts produce visible dust feedback");
        }

        // Level again, with a new sheet at twice the distance, which gives the streaks room to be
        // seen from the side.
        world.playerPitch = 0.0f;
        world.combatEffects.clear();
        addPlywood(-8.0);
        expect(report, fire(), "Travel observation fires through the real attack path");
        if (!world.combatEffects.empty()) {
            // Young enough for the pellets to be on their way, and seen by a camera off to one
            // side.
            ageShot(0.03f);
            directFrame(at(5.4, 2.3, -3.6), at(0.0, 1.35, -3.8), 60.0f);
            captureScene(report, views, "23-shotgun-travel-observer.png", combatCapture);
            expect(report, app.renderer.firstPersonReport().tracersDrawn == 9,
                   "An observer sees nine short pellet paths between the real barrel and solid surface");
        }
        world.combatEffects.clear();
    }

    // Draws nine items on a plain background without the World, five to a row. Item 7 falls in the
    // second row, third column: x is 32 + 190 * 2 = 412 and y is 40 + 220 = 260.
    void lineUp()
    {
        const int32_t kinds[9] = {75, 76, 77, 78, 4, 5, 13, 17, 18};
        BeginDrawing();
        ClearBackground(Color{32, 35, 31, 255});
        for (int i = 0; i < 9; ++i) {
            const RenderTexture2D thumbnail = app.renderer.renderItemThumbnail(heldItem(kinds[i]));
            expect(report, thumbnail.id != 0, "World-authored item has a cached inventory thumbnail");
            const float x = static_cast<float>(32 + 190 * (i % 5));
            const float y = static_cast<float>(40 + 220 * (i / 5));
            // The source height is negative because a render texture is stored bottom row first;
            // without it the items would stand on their heads.
            DrawTexturePro(thumbnail.texture,
                           Rectangle{0.0f, 0.0f, static_cast<float>(thumbnail.texture.width),
                                     -static_cast<float>(thumbnail.texture.height)},
                           Rectangle{x, y, 160.0f, 160.0f}, Vector2{0.0f, 0.0f}, 0.0f, WHITE);
            DrawText(itemKindInfo(kinds[i]).name, static_cast<int>(x), static_cast<int>(y) + 165, 15,
                     Color{245, 245, 245, 255});
        }
        EndDrawing();
        // Taken after the frame has ended, so the picture holds all nine items.
        captureScene(report, views, "15-model-inventory-lineup.png", combatCapture);
    }

    App& app;
    World& world;
    FixtureReport report;
    fs::path views;
    Vec3 origin;
};

}  // namespace

// Cuts towards zero and does not round, so the same digits come out for both signs; 0.75 at a
// scale of 100 gives 75.
std::string scaledName(float value, float scale)
{
    return std::to_string(static_cast<int>(std::trunc(value * scale)));
}

bool shotgunWithinBudget(const FirstPersonReport& models)
{
    // Both ends are included: more than 700 triangles for the detail and fewer than 9000 for the
    // cost.
    return models.shotgunTriangles >= 701 && models.shotgunTriangles <= 8999;
}

bool combatModelsPresent(const FirstPersonReport& models)
{
    // Lower limits show that machete and dummy are real models and not bare boxes, while the tool
    // count has to match exactly.
    return models.macheteTriangles >= 101 && models.dummyTriangles >= 501 && models.toolModels == 5;
}

bool crouchedEyeMeetsHead(const Vec3& eye, const Vec3& head)
{
    // Leaves out x, so only height and depth are compared, to within 0.002.
    return std::hypot(eye.y - head.y, eye.z - head.z) < 0.002;
}

bool bladeMeetsContact(float tipError)
{
    // Wider than the 0.035 allowed off the aim line in first person, as it takes in the error
    // along all three axes of the body's pose.
    return tipError < 0.085f;
}

// The copy is taken before staging and put back before the summary. The hook runs between staging
// and the first picture, so whatever it spoils shows up in the checks.
bool runCombatVisualCheck(App& app, std::ostream& stream, const std::function<void(App&)>& afterStaging)
{
    const fs::path views = captureFolder(app, "combat-views");
    const SavedApp saved(app);
    CombatVisualRun run(app, stream, views);
    run.stage();
    if (afterStaging) {
        afterStaging(app);
    }
    run.run();
    saved.restore(app);
    // Refers to the report inside the run, which still exists here; restoring the App does not
    // touch it.
    FixtureReport& report = run.counters();
    writeSummary(report, SummaryForm::SemicolonCaptures, "Combat visual");
    return report.failures == 0;
}

}  // namespace korvale
