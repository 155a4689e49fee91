/*
 * Samples keyboard, mouse and pads each frame and turns them into calls on the App and the World.
 * updatePlayingScreen is the entry point and hands the end of the frame to one tool handler;
 * updateBuildModeKeys and updateOrdinaryTools are two of these. The handlers share placement,
 * stockDrag, storageFirstCorner and the selected slot, so leaving a mode has to clear what the
 * next one would misread. The small functions at the top hold the wheel arithmetic apart from any
 * App state.
 */
#include "app/core/playing_input.h"

// The playing screen's frame, in a fixed order that is part of the behaviour: a menu
// key ends the frame before the world moves; look, wheel and postures come before the
// world step (offline) or the input sent to the server (online); the tool modes act
// after it and exclude one another in the order connection mode, build mode, the
// ordinary tools. Every frame that reaches its end runs the autosave step.

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <numbers>

#include "app/core/app.h"
#include "app/interaction/saw_tool.h"
#include "gfx/input.h"
#include "gfx/window.h"
#include "sim/characters/combat_state.h"

namespace korvale {

namespace {

// Compared directly with an ItemRecord's kind, so these must stay equal to the kind numbers the
// items carry elsewhere.
constexpr int32_t assemblyToolItem = 18;
constexpr int32_t scrapAxeItem = 13;
constexpr int32_t handSawItem = 17;
constexpr int32_t macheteItem = 75;
constexpr float firstPersonLimit = 2.4f;  // metres; nearer chase distances snap
constexpr float chaseLimit = 12.0f;
// The distance F4 switches to on foot; 0 is first person.
constexpr float onFootChase = 4.0f;

bool eitherDown(int left, int right)
{
    return IsKeyDown(left) || IsKeyDown(right);
}

bool shiftHeld()
{
    return eitherDown(KEY_LEFT_SHIFT, KEY_RIGHT_SHIFT);
}

bool altHeld()
{
    return eitherDown(KEY_LEFT_ALT, KEY_RIGHT_ALT);
}

bool ctrlHeld()
{
    return eitherDown(KEY_LEFT_CONTROL, KEY_RIGHT_CONTROL);
}

// Gives 1, -1 or 0; both keys held together cancel out.
float keyAxis(int positive, int negative)
{
    return (IsKeyDown(positive) ? 1.0f : 0.0f) - (IsKeyDown(negative) ? 1.0f : 0.0f);
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Wheel forward brings the seated camera nearer by 0.8 m a step. Distances between 0 and 2.4 are
// skipped in the direction of travel: from 0 a step of -1 gives 0.8, which snaps out to 2.4, and
// from 2.4 a step of 1 gives 1.6, which snaps in to 0.
float seatedChaseAfterWheel(float distance, float w)
{
    if (!std::isfinite(w) || w == 0.0f) {
        return distance;
    }
    float d = std::clamp(distance - 0.8f * w, 0.0f, chaseLimit);
    if (d > 0.0f && d < firstPersonLimit) {
        d = w < 0.0f ? firstPersonLimit : 0.0f;
    }
    return d;
}

// Turning the wheel up moves to lower slots. A partial step still counts as one: 0.3 gives -1,
// -2.7 gives 2, and 20 is capped to give -7.
int32_t hotbarWheelStep(float w)
{
    if (!std::isfinite(w) || w == 0.0f) {
        return 0;
    }
    // The cap comes before the integer cast, because casting a float too large for the type is
    // undefined.
    const float whole = std::min(std::trunc(std::fabs(w)), 7.0f);
    const int32_t n = std::max(1, static_cast<int32_t>(whole));
    return w > 0.0f ? -n : n;
}

// The timer runs in online play and with autosave off as well; only the save depends on those. A
// setting of 0 or less turns autosave off.
void App::autosaveStep(float dt)
{
    autosaveTimer += dt;
    if (!online && options.autosaveSeconds > 0 && autosaveTimer >= static_cast<float>(options.autosaveSeconds)) {
        saveJourney(true);
    }
}

// Also runs in each full frame where the player is seated or holds another item, so it has to be
// harmless when the mode is already off.
void App::resetConnectionTool()
{
    connectionMode = false;
    linkSource = 0;
    cancelFuelHoseTool();
}

void App::updatePlayingScreen(float dt)
{
    // 1. Menu keys.
    if (IsKeyPressed(KEY_ESCAPE)) {
        // Drops a half-made link or hose, but leaves connectionMode as it is, so the tool is still
        // on after the pause.
        linkSource = 0;
        cancelFuelHoseTool();
        setScreen(Screen::Pause);
        return;
    }
    if (IsKeyPressed(KEY_I)) {
        openStorage(0);
        return;
    }
    if (IsKeyPressed(KEY_J)) {
        openCharacterScreen();
        return;
    }
    if (IsKeyPressed(KEY_P)) {
        openCraftingMenu();
        return;
    }
    // 2..9. Keys that act and go on, but for the field guide and the journey list.
    const bool seated = world.isPlayerSeated();
    if (IsKeyPressed(KEY_H)) {
        // The driver flag alone is not taken as proof of driving; the passenger flag must be clear
        // too, as for the dashboard click below.
        if (world.inDriverSeat && !world.inPassengerSeat) {
            soundHorn();
        } else {
            setScreen(Screen::FieldGuide);
            return;
        }
    }
    if (IsKeyPressed(KEY_Y)) {
        useIgnition();
    }
    if (IsKeyPressed(KEY_F3)) {
        if (shiftHeld()) {
            // With Shift the overlay is shown in any case and its page advances through 0 to 3,
            // then back to 0.
            performanceOverlayVisible = true;
            performancePage = (performancePage + 1) % 4;
        } else {
            performanceOverlayVisible = !performanceOverlayVisible;
        }
    }
    if (IsKeyPressed(KEY_F6)) {
        togglePerformanceRecording();
    }
    if (IsKeyPressed(KEY_F4) && !seated) {
        thirdPersonDistance = thirdPersonDistance > 0.0f ? 0.0f : onFootChase;
    }
    if (IsKeyPressed(KEY_F5)) {
        saveJourney(false);
    }
    if (IsKeyPressed(KEY_F9)) {
        if (online) {
            showNotice("Server worlds are managed by the host.");
        } else {
            setScreen(Screen::LoadJourney);
        }
        // Ends the frame online too, where only the notice appears, so no input is sent from this
        // frame.
        return;
    }
    if (IsKeyPressed(KEY_L)) {
        toggleHeadlights();
    }
    if (IsKeyPressed(KEY_K)) {
        cycleRadarChannel();
    }
    // 10, 11. Eating and the hotbar keys.
    if (IsKeyPressed(KEY_F) && !buildMode && !connectionMode) {
        eatOrDrink();
    }
    for (int32_t slot = 0; slot < static_cast<int32_t>(hotbarSlotCount); ++slot) {
        // Relies on the key codes of the number row being consecutive.
        if (IsKeyPressed(KEY_ONE + slot)) {
            selectHotbarSlot(slot);
        }
    }
    // 12, 13. The held vessel, then the look.
    resetHeldVesselState();
    Vector2 delta = GetMouseDelta();
    // Movement is ignored while the cursor is free, and for one frame on request, so that a jump
    // of the cursor does not swing the view.
    if (skipNextMouseDelta || !cursorMode.captured) {
        delta = Vector2{0.0f, 0.0f};
    }
    skipNextMouseDelta = false;
    if (buildMode) {
        // Build mode may use the movement itself; only what it returns goes on to turn the view.
        delta = handlePlacementMouse(delta);
    } else if (isHoldingLiquid() && IsMouseButtonDown(MOUSE_BUTTON_MIDDLE)) {
        rotateHeldItem(delta.x, delta.y);
        delta = Vector2{0.0f, 0.0f};
    }
    constexpr float pi = std::numbers::pi_v<float>;
    const float radiansPerPixel = options.sensitivity * pi / 180.0f;
    // The remainder keeps yaw within half a turn either way: 3.2 becomes about -3.08. Pitch stops
    // at 1.45, short of straight up or down at about 1.57.
    world.playerYaw = std::remainder(world.playerYaw - delta.x * radiansPerPixel, 2.0f * pi);
    world.playerPitch = std::clamp(world.playerPitch - delta.y * radiansPerPixel, -1.45f, 1.45f);

    // 14. Clicks in a seat: an aimed door or lid first, else the dashboard.
    const bool leftPressed = IsMouseButtonPressed(MOUSE_BUTTON_LEFT);
    bool opened = false;
    if (seated && leftPressed) {
        opened = toggleAimedOpening(true);
    }
    if (world.inDriverSeat && !world.inPassengerSeat && !opened && leftPressed) {
        useDashboardControl();
    }

    // 15. The wheel: the first rule that applies takes it.
    const float wheel = GetMouseWheelMove();
    const ItemRecord& selected = world.hotbar[static_cast<std::size_t>(std::clamp(selectedHotbarSlot, 0, 6))];
    if (seated && altHeld() && wheel != 0.0f) {
        seatedChaseDistance = seatedChaseAfterWheel(seatedChaseDistance, wheel);
    } else if (buildMode && shiftHeld() && wheel != 0.0f) {
        distanceOffset = std::clamp(distanceOffset + 0.25f * wheel, -11.0f, 11.0f);
    } else if (adjustHeldVessel(shiftHeld(), wheel)) {
        // The held vessel moved nearer or farther.
    } else if (!buildMode && sawMode != sawFilet && selected.kind == handSawItem && altHeld()) {
        // Unlike the seat and build mode rules above, this one is also taken when the wheel is
        // still, and then adds nothing.
        sawOffset += 0.125f * wheel;
    } else if (const int32_t step = hotbarWheelStep(wheel); step != 0) {
        // The sum is passed on unwrapped: slot 0 with a step of -1 asks for slot -1, so
        // selectHotbarSlot receives numbers outside the hotbar.
        selectHotbarSlot(selectedHotbarSlot + step);
    }

    // 16, 17. The input record from the keyboard, with the active pad merged in.
    DrivingValues keys;
    keys.forward = keyAxis(KEY_W, KEY_S);
    keys.steer = keyAxis(KEY_D, KEY_A);
    keys.sideways = keys.steer;
    keys.run = IsKeyDown(KEY_LEFT_SHIFT);
    keys.brake = IsKeyDown(KEY_SPACE);
    // A jump is the press itself, while the brake follows the held key; in a seat Space only
    // brakes.
    keys.jump = IsKeyPressed(KEY_SPACE) && !world.isPlayerSeated();
    const GamepadState pad = pollGamepads();
    const DrivingValues driving = applyGamepadDriving(keys, pad, IsWindowFocused());
    PlayerInput input;
    input.forward = driving.forward;
    input.right = driving.sideways;
    input.steer = driving.steer;
    input.run = driving.run;
    input.jumpHeld = driving.brake;
    input.jump = driving.jump;

    // 18. Postures; Space stands up rather than jumps, but still wakes a sleeper.
    if (!world.isPlayerSeated() && !buildMode && !connectionMode) {
        const int32_t posture = static_cast<int32_t>(world.character.posture);
        if (IsKeyPressed(KEY_C)) {
            changePosture(posture == 1 ? 0 : 1);
        }
        if (IsKeyPressed(KEY_Z)) {
            const int32_t target = ctrlHeld() ? 2 : 3;
            // Pressing the key of the current posture returns to 0, while the other combination
            // switches directly: in posture 3, Ctrl+Z gives 2.
            changePosture(posture == target ? 0 : target);
        }
        if (IsKeyPressed(KEY_N)) {
            // Steps through 4, 5, 6 and back to 0; every other posture enters at 4.
            changePosture(posture == 4 ? 5 : posture == 5 ? 6 : posture == 6 ? 0 : 4);
        }
        // The posture is read afresh, since the keys just above may have changed it in this same
        // frame.
        if (input.jump && static_cast<int32_t>(world.character.posture) != 0) {
            changePosture(0);
            input.jump = world.sleepingBed >= 0;
        }
    }

    // 19, 20. The weapon, then the world step or the input sent.
    syncWeaponState(IsMouseButtonDown(MOUSE_BUTTON_RIGHT));
    if (online) {
        sendPlayerInput(input);
    } else {
        const auto start = std::chrono::steady_clock::now();
        world.stepSinglePlayer(input, true, dt);
        // Rounds down rather than towards zero, so x = -1 falls in cell -1 and not in cell 0.
        // Wrecks and houses are then handled only on entering another 64-unit cell: moving from
        // 130 to 190 stays in cell 2.
        const int32_t cellX = static_cast<int32_t>(std::floor(world.playerPosition.x / 64.0));
        const int32_t cellZ = static_cast<int32_t>(std::floor(world.playerPosition.z / 64.0));
        if (cellX != lastWreckCellX || cellZ != lastWreckCellZ) {
            world.spawnRoadsideWrecks(world.playerPosition);
            world.stepTimberHouses(world.playerPosition);
            lastWreckCellX = cellX;
            lastWreckCellZ = cellZ;
        }
        performance.addScopeTime(PerformanceScope::Simulation, millisecondsSince(start));
    }

    // 21..23. Righting, build mode and the assembly tool's connection mode.
    rightOverturnedVehicle(IsKeyDown(KEY_V), dt);
    if (IsKeyPressed(KEY_B)) {
        toggleBuildMode();
    }
    // Asked again, because the earlier answer dates from before the world step and the keys that
    // act on the seat.
    const bool seatedNow = world.isPlayerSeated();
    const bool assemblyTool = world.hotbar[static_cast<std::size_t>(selectedHotbarSlot)].kind == assemblyToolItem;
    if (!seatedNow && !buildMode && assemblyTool && IsKeyPressed(KEY_F)) {
        // The new state is worked out before the reset, which clears connectionMode and would
        // otherwise make every press switch it on.
        const bool on = !connectionMode;
        resetConnectionTool();
        connectionMode = on;
        placement = PlacementState{};
    }
    if (!assemblyTool || seatedNow) {
        resetConnectionTool();
    }
    // Repeated because the world step and the mode keys may have changed what the first call saw.
    syncWeaponState(IsMouseButtonDown(MOUSE_BUTTON_RIGHT));
    updateHeldVesselTarget();

    if (connectionMode) {
        // 25.
        updateFuelHoseTool();
    } else if (buildMode) {
        // 26.
        updateBuildModeKeys(dt);
    } else {
        // 27.
        updateOrdinaryTools(dt, opened);
    }
    autosaveStep(dt);
}

// Adjusts the offsets first, then rebuilds the preview, then looks at the click, so a click
// commits a preview that already includes this frame's keys.
void App::updateBuildModeKeys(float dt)
{
    if (IsKeyPressed(KEY_Z)) {
        ++attachFaceIndex;
        stockDrag = StockDrag{};
    }
    if (IsKeyPressed(KEY_TAB)) {
        togglePlacementAltMode();
    }
    if (IsKeyPressed(KEY_G)) {
        gridSnap = !gridSnap;
    }
    if (IsKeyPressed(KEY_C)) {
        // Can only become true with a jeep present; without one, the key leaves it false.
        jeepAttachment = world.jeepPresent && !jeepAttachment;
        storageFirstCorner = false;
        stockDrag = StockDrag{};
    }
    if (IsKeyPressed(KEY_F)) {
        rotationAxisMode = (rotationAxisMode + 1) % 3;
    }
    // Scaled by frame time, so holding a key for one second moves 2 units at any frame rate until
    // the limit is reached.
    distanceOffset = std::clamp(distanceOffset + keyAxis(KEY_HOME, KEY_END) * dt * 2.0f, -11.0f, 11.0f);
    heightOffset = std::clamp(heightOffset + keyAxis(KEY_PAGE_UP, KEY_PAGE_DOWN) * dt * 0.6f, -4.0f, 6.0f);
    if (IsKeyPressed(KEY_R)) {
        distanceOffset = 0.0f;
        rotationAxisMode = 0;
        attachFaceIndex = 0;
        placementYaw = 0.0f;
        placementPitch = 0.0f;
        placementRoll = 0.0f;
        heightOffset = 0.0f;
        stockDrag = StockDrag{};
    }
    updateBuildPreview();
    // Clearing placement matters beyond this mode: the ordinary tools commit on a click whenever
    // it still names a jeep slot or an axle socket.
    const auto leaveBuildMode = [this] {
        buildMode = false;
        placement = PlacementState{};
        storageFirstCorner = false;
        stockDrag = StockDrag{};
    };
    if (IsKeyPressed(KEY_Q)) {
        dropSelectedItem(shiftHeld());
    } else if (IsMouseButtonReleased(MOUSE_BUTTON_LEFT) && consumeClick()) {
        // The count before and after tells whether an item was used. Online it does not change
        // here, so a sent command leaves the drag in place.
        const int32_t count = world.hotbar[static_cast<std::size_t>(selectedHotbarSlot)].count;
        confirmPlacement();
        if (world.hotbar[static_cast<std::size_t>(selectedHotbarSlot)].count != count || storageFirstCorner) {
            stockDrag = StockDrag{};
        }
    }
    if (IsKeyPressed(KEY_E)) {
        // The mode is left first, so that interact runs with build mode already off.
        leaveBuildMode();
        interact();
    }
    // Placing the last item of the slot also ends the mode, not just the right button.
    if (IsMouseButtonPressed(MOUSE_BUTTON_RIGHT) || world.hotbar[static_cast<std::size_t>(selectedHotbarSlot)].count <= 0) {
        leaveBuildMode();
    }
}

// seatClickUsed says that the click already worked a door or lid, so a held vessel must not act on
// it as well.
void App::updateOrdinaryTools(float dt, bool seatClickUsed)
{
    const bool seated = world.isPlayerSeated();
    const bool leftPressed = IsMouseButtonPressed(MOUSE_BUTTON_LEFT);
    // A copy, so the tests below keep to the item held at the start even if a call uses it up or
    // drops it.
    const ItemRecord selected = world.hotbar[static_cast<std::size_t>(selectedHotbarSlot)];
    if (isHoldingLiquid()) {
        if (IsKeyPressed(KEY_R)) {
            heldTilt = PoseAngles{};
            holdOffset = 0.0f;
            // The target was already computed earlier in this frame with the old tilt and offset,
            // so it is computed again.
            updateHeldVesselTarget();
        }
        // Called in each frame a vessel is held, button down or not, so the release of the button
        // is passed on too.
        useLiquidVessel(IsMouseButtonDown(MOUSE_BUTTON_LEFT) && !seatClickUsed, shiftHeld(), dt);
    }
    if (isWeaponKind(selected.kind) && !seated) {
        if (leftPressed) {
            useWeapon(0, false);
        } else if (selected.kind == macheteItem && IsMouseButtonPressed(MOUSE_BUTTON_RIGHT)) {
            useWeapon(0, true);
        }
        if (IsKeyPressed(KEY_R)) {
            useWeapon(1, false);
        }
    }
    if (!seated && selected.kind == handSawItem) {
        if (IsKeyPressed(KEY_R)) {
            // A sheet under the saw cannot be fileted: its R skips straight to the crosscut.
            const bool sheet = placement.sawPreview && placement.valid && isMetalSheetKind(placement.previewPart.kind);
            // The sheet test reads the preview left from before, as sawAimedStock refreshes it
            // only afterwards, in the new mode and ahead of any cut.
            sawMode = nextSawMode(sawMode, sheet);
            sawOffset = 0.0f;
        }
        sawAimedStock();
        if (leftPressed) {
            sawCut();
        }
    } else {
        updateBuildPreview();
    }
    // Jeep components and trailer wheels can be fitted without build mode, on the press rather
    // than the release.
    if ((placement.jeepSlot >= 0 || placement.axleSocketPart != 0) && leftPressed) {
        confirmPlacement();
    }
    if (!seated && selected.kind == assemblyToolItem) {
        if (leftPressed) {
            grabAssembly();
        }
        if (IsKeyPressed(KEY_T)) {
            toggleTrailerHitch();
        }
    }
    if (!seated && selected.kind == scrapAxeItem && leftPressed) {
        chopDeadTree();
    }
    if (IsKeyPressed(KEY_Q)) {
        dropSelectedItem(shiftHeld());
    }
    if (IsKeyPressed(KEY_E)) {
        interact();
    }
    if (IsKeyPressed(KEY_X) && !seated) {
        recoverAimed();
    }
    // R also serves the vessel, weapons and the saw above, so sleepKeyAvailable is asked before it
    // counts as the sleep key.
    if (IsKeyPressed(KEY_R) && sleepKeyAvailable()) {
        sleepUntilMorning();
    }
}

}  // namespace korvale
