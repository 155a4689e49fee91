/*
 * Turns gamepad state into driving values and carries out the seat, hotbar and radar controls that
 * go with them. pollGamepads compares the new reading with the one stored in padStates to pick a
 * single active pad, and applyGamepadDriving lays that pad over the keyboard values while the
 * player drives. Button presses end in the same ignition and brake methods that the dashboard
 * uses. Those controls send a command when online and act on the World directly when offline,
 * showing its message on refusal.
 */
#include "app/interaction/frame_input.h"

// The pads are read once a frame in a fixed order: every pad's state, then the choice
// of the active one, so that a pad taking over acts in the frame it took over. A pad
// that connected this frame reports no button press: a button already held while it
// was plugged in is no command.

#include <algorithm>
#include <cmath>

#include "app/core/app.h"
#include "app/interaction/commands.h"
#include "gfx/input.h"
#include "sim/characters/combat_state.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fluid_mixture.h"

namespace korvale {

namespace {

constexpr int padButtonX = 8;  // left face button
constexpr int padButtonY = 5;  // top face button
constexpr int padButtonB = 6;  // right face button
constexpr float stickMoveThreshold = 0.01f;
constexpr int32_t radarChannels = 8;

bool sameVector(const StickVector& a, const StickVector& b)
{
    return a.throttle == b.throttle && a.steer == b.steer;
}

// Decides whether a pad may take over from another. A stick held still away from the centre is not
// fresh, so a pad lying on its side claims control once at most, when it connects.
bool hasFreshInput(const GamepadState& now, const GamepadState& before)
{
    if (now.xPressed || now.yPressed) {
        return true;
    }
    // Only the change from released to held counts, or B already held on a pad that has just
    // connected.
    if (now.bHeld && (!before.bHeld || !before.available)) {
        return true;
    }
    // Drift inside the dead zone must not steal control, so it is ruled out before the axes are
    // compared.
    if (sameVector(gamepadStickVector(now), StickVector{})) {
        return false;
    }
    return !before.available || std::fabs(now.stickX - before.stickX) > stickMoveThreshold ||
           std::fabs(now.stickY - before.stickY) > stickMoveThreshold;
}

// These commands name no vehicle; the callers check the driver's seat before sending one.
ClientCommand typeOnly(CommandType type)
{
    ClientCommand command;
    command.type = commandNumber(type);
    return command;
}

// Food, drink, lamps, tools, weapons and vessels never open build mode.
bool leavesBuildModeOff(const ItemRecord& item)
{
    constexpr int32_t hangingCampLamp = 46;
    constexpr int32_t waterBottle = 51;
    constexpr int32_t cannedFood = 52;
    constexpr int32_t tomato = 71;
    constexpr int32_t jerky = 72;
    return item.kind == hangingCampLamp || isWeaponKind(item.kind) || isToolOrWeaponKind(item.kind) ||
           itemLiquidCapacity(item) > 0.0f || item.kind == waterBottle || item.kind == cannedFood ||
           item.kind == tomato || item.kind == jerky;
}

}  // namespace

StickVector gamepadStickVector(const GamepadState& pad)
{
    // NaN would pass through clamp and fail the dead zone comparison, so it has to be caught
    // before the arithmetic.
    if (!std::isfinite(pad.stickX) || !std::isfinite(pad.stickY)) {
        return StickVector{};
    }
    const float x = std::clamp(pad.stickX, -1.0f, 1.0f);
    const float y = std::clamp(pad.stickY, -1.0f, 1.0f);
    const float m = std::hypot(x, y);
    if (m <= stickDeadZone) {
        return StickVector{};
    }
    // Scales the whole vector, keeping its direction. A push of 0.575 straight ahead gives (0.575
    // - 0.15) / 0.85 = 0.5 throttle. A full diagonal has length 1.41, is capped at 1 and gives
    // about 0.71 on each axis. The division by m is sound because m is above the dead zone here.
    const float k = std::min((m - stickDeadZone) / (1.0f - stickDeadZone), 1.0f) / m;
    // The pad reports forward as negative y, hence the sign change for throttle.
    return StickVector{-y * k, x * k};
}

int32_t chooseActiveGamepad(const GamepadStates& now, const GamepadStates& before, int32_t previousActive)
{
    int32_t fallback = -1;
    if (previousActive >= 0 && previousActive < static_cast<int32_t>(gamepadCount) &&
        now[static_cast<std::size_t>(previousActive)].available) {
        fallback = previousActive;
    }
    for (std::size_t i = 0; i < gamepadCount; ++i) {
        if (!now[i].available) {
            continue;
        }
        // The lowest index wins when several pads have fresh input in one frame, even over the
        // previously active pad.
        if (hasFreshInput(now[i], before[i])) {
            return static_cast<int32_t>(i);
        }
        if (fallback == -1) {
            fallback = static_cast<int32_t>(i);
        }
    }
    return fallback;
}

GamepadState App::pollGamepads()
{
    GamepadStates now{};
    for (std::size_t i = 0; i < gamepadCount; ++i) {
        const int pad = static_cast<int>(i);
        GamepadState& state = now[i];
        state.available = IsGamepadAvailable(pad);
        if (!state.available) {
            continue;
        }
        state.stickX = GetGamepadAxisMovement(pad, 0);
        state.stickY = GetGamepadAxisMovement(pad, 1);
        const bool wasAvailable = padStates[i].available;
        state.xPressed = wasAvailable && IsGamepadButtonPressed(pad, padButtonX);
        state.yPressed = wasAvailable && IsGamepadButtonPressed(pad, padButtonY);
        state.bHeld = IsGamepadButtonDown(pad, padButtonB);
    }
    // padStates must still hold the last frame here, since it is what makes input fresh; storing
    // the new reading first would make every comparison equal.
    activePad = chooseActiveGamepad(now, padStates, activePad);
    padStates = now;
    return activePad >= 0 ? now[static_cast<std::size_t>(activePad)] : GamepadState{};
}

DrivingValues App::applyGamepadDriving(const DrivingValues& keyboard, const GamepadState& pad, bool padPresent)
{
    // Both flags are tested because a passenger must not drive, and the ignition, brake and horn
    // methods below use the same rule.
    const bool driving = world.inDriverSeat && !world.inPassengerSeat;
    if (!worldOpen || screen != Screen::Playing || !driving || chatOpen || heldAssembly != 0 || buildMode ||
        connectionMode || !padPresent || !pad.available) {
        return keyboard;
    }
    const StickVector stick = gamepadStickVector(pad);
    if (pad.xPressed) {
        useIgnition();
    }
    if (pad.yPressed) {
        toggleParkingBrake();
    }
    DrivingValues merged = keyboard;
    // The keyboard wins on each axis separately: with forward 1 from the keys and a stick at
    // (-0.5, 0.3), the result is forward 1 and steer 0.3. Braking is the exception, where either
    // device is enough.
    merged.forward = keyboard.forward != 0.0f ? keyboard.forward : stick.throttle;
    merged.steer = keyboard.steer != 0.0f ? keyboard.steer : stick.steer;
    merged.brake = keyboard.brake || pad.bHeld;
    return merged;
}

void App::sendPlayerInput(const PlayerInput& input)
{
    if (!online) {
        return;
    }
    // A posture change still waiting to take effect is sent in place of the character's current
    // posture, so the request goes out with the input.
    const int32_t posture =
        postureRequest.pending ? postureRequest.posture : static_cast<int32_t>(world.character.posture);
    client.sendInput(input, posture, world.playerYaw, world.playerPitch);
}

void App::selectHotbarSlot(int32_t slot)
{
    const int32_t slots = static_cast<int32_t>(hotbarSlotCount);
    // Wraps in both directions. The remainder of a negative number is negative in C++, so with n
    // slots, -1 becomes -1 + n and selects the last slot.
    selectedHotbarSlot = ((slot % slots) + slots) % slots;

    placement = PlacementState{};
    stockDrag = StockDrag{};
    attachFaceIndex = 0;
    // The previous item's push/pull and lift do not carry over to the new one.
    distanceOffset = 0.0f;
    heightOffset = 0.0f;
    placementYaw = 0.0f;
    placementPitch = 0.0f;
    placementRoll = 0.0f;
    sawOffset = 0.0f;
    connectionMode = false;
    cancelFuelHoseTool();

    const ItemRecord& item = world.hotbar[static_cast<std::size_t>(selectedHotbarSlot)];
    constexpr int32_t smallChestHardware = 3;
    constexpr int32_t campRadio = 16;
    // An empty slot or a seated player never enters build mode. The two item kinds named here open
    // it even when partKindForItem has no part for them.
    if (!world.isPlayerSeated() && item.count >= 1 && !leavesBuildModeOff(item)) {
        buildMode = partKindForItem(item.kind) != noPartKind || item.kind == smallChestHardware ||
                    item.kind == campRadio;
    } else {
        buildMode = false;
    }
    jeepAttachment = false;
}

void App::useIgnition()
{
    if (!world.inDriverSeat || world.inPassengerSeat) {
        return;
    }
    if (online) {
        sendCommand(typeOnly(CommandType::StartEngine));
        return;
    }
    std::string message;
    if (!world.startEngine(world.seatAssemblyId, message)) {
        showNotice(message);
    }
}

void App::toggleParkingBrake()
{
    if (!world.inDriverSeat || world.inPassengerSeat) {
        return;
    }
    if (online) {
        sendCommand(typeOnly(CommandType::ToggleParkingBrake));
        return;
    }
    std::string message;
    if (!world.toggleParkingBrake(world.seatAssemblyId, message)) {
        showNotice(message);
    }
}

void App::soundHorn()
{
    if (!world.inDriverSeat || world.inPassengerSeat) {
        return;
    }
    if (online) {
        sendCommand(typeOnly(CommandType::SoundHorn));
        return;
    }
    // A flat battery or a horn still sounding is said as plainly as the other controls'
    // refusals: a silent key reads as a broken one.
    std::string message;
    if (!world.soundHorn(world.seatAssemblyId, message)) {
        showNotice(message);
    }
}

void App::useDashboardControl()
{
    switch (aimedDashboardControl()) {
    case 1:
        useIgnition();
        break;
    case 2:
        toggleHeadlights();
        break;
    case 3:
        soundHorn();
        break;
    case 4:
        toggleParkingBrake();
        break;
    default:
        break;
    }
}

// Returns 0 when nothing was changed or sent. Offline the result is the new channel; online it is
// only 1 for a command that was sent, so callers must not read it as a channel there.
int32_t App::cycleRadarChannel()
{
    const int32_t radar = aimedRadarScreen();
    if (radar == 0) {
        return 0;
    }
    if (online) {
        ClientCommand command = typeOnly(CommandType::NextRadarChannel);
        command.a0 = radar;
        return sendCommand(command) ? 1 : 0;
    }
    // The sign of the aimed id selects the target: negative is the jeep's own radar, positive is a
    // part id.
    if (radar < 0) {
        // Channels run from 1 to 8: 3 % 8 + 1 gives 4, and 8 % 8 + 1 returns to 1.
        world.jeepRadioChannel = world.jeepRadioChannel % radarChannels + 1;
        return world.jeepRadioChannel;
    }
    Part* part = world.findPart(radar);
    if (part == nullptr) {
        return 0;
    }
    const int32_t channel = world.radarChannel(part) % radarChannels + 1;
    // The channel replaces the part's whole flags value rather than being merged into it.
    part->flags = static_cast<uint32_t>(channel);
    return channel;
}

std::string App::radarPromptText()
{
    const int32_t radar = aimedRadarScreen();
    if (radar == 0) {
        return "";
    }
    int32_t channel = world.jeepRadioChannel;
    if (radar > 0) {
        const Part* part = world.findPart(radar);
        // The aimed part may no longer be found, in which case no prompt is shown.
        if (part == nullptr) {
            return "";
        }
        channel = world.radarChannel(part);
    }
    return "Radar Channel (CH: " + std::to_string(channel) + ")";
}

}  // namespace korvale
