// What the player does with their own body and the item in hand: eating and drinking,
// the held vessel's turn, reach, fills and pours, posture, sleep and the chat line.
// Held-button transfers gather frame time and act every 0.05 s of it, each covering at
// most 0.1 s, so the flow does not depend on the frame rate.

#include <algorithm>

#include "app/core/app.h"
#include "app/screens/text_field.h"
#include "gfx/input.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/snapping.h"
#include "sim/mechanics/fluid_mixture.h"

namespace korvale {

namespace {

constexpr float fillerReach = 3.5f;
constexpr float pourInterval = 0.05f;  // seconds of held button per transfer
// Caps both the time one frame adds and the step handed to a transfer, so a stall moves at most
// 0.1 s worth of liquid.
constexpr float pourStepLimit = 0.1f;  // seconds one transfer covers at most
constexpr float heldTurnRate = 0.012f; // radians per pixel
constexpr float heldReachStep = 0.12f; // metres per wheel step
// Bounds holdOffset on both sides of zero. From 0 the twelfth wheel step reaches 1.44 and the
// thirteenth is held at 1.5.
constexpr float heldReachLimit = 1.5f;
constexpr int32_t chatFieldId = 77;
constexpr std::size_t chatLimit = 240;

// True for an empty string as well, so sendChat closes the line on an empty draft without
// contacting the client.
bool isBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

}  // namespace

// The item in hand goes first: food, water or any vessel ends the choice there, even if eatFood
// then declines. The aimed vessel is tried when the hand holds none of these. selectedHotbarSlot
// must be a valid index, as it is not clamped here.
bool App::eatOrDrink()
{
    const ItemRecord& selected = world.hotbar[static_cast<std::size_t>(selectedHotbarSlot)];
    if (isFoodOrWaterKind(selected.kind) || itemLiquidCapacity(selected) > 0.0f) {
        return eatFood(false);
    }
    const VesselTarget target = pickReticleTarget();
    if (target.present) {
        return drinkWater(target.key);
    }
    return false;
}

// Two turns in a fixed order: the second starts from the angles the first produced, so swapping
// them gives a different pose. A drag of 100 pixels turns the item by 1.2 radians.
void App::rotateHeldItem(float dx, float dy)
{
    heldTilt = rotateAnglesAboutAxis(heldTilt.yaw, heldTilt.pitch, heldTilt.roll, -heldTurnRate * dx,
                                     Vec3{0.0, 1.0, 0.0});
    heldTilt = rotateAnglesAboutAxis(heldTilt.yaw, heldTilt.pitch, heldTilt.roll, heldTurnRate * dy,
                                     Vec3{1.0, 0.0, 0.0});
}

bool App::adjustHeldVessel(bool shiftHeld, float wheel)
{
    const ItemRecord& selected = world.hotbar[static_cast<std::size_t>(selectedHotbarSlot)];
    if (screen != Screen::Playing || buildMode || connectionMode || heldAssembly != 0 || world.isPlayerSeated() ||
        selected.count < 1) {
        return false;
    }
    if (wheel == 0.0f || !shiftHeld || !(itemLiquidCapacity(selected) > 0.0f)) {
        return false;
    }
    // Returns true even when the clamp leaves the offset unchanged, so the wheel still counts as
    // used at either end of the range.
    holdOffset = std::clamp(holdOffset + heldReachStep * wheel, -heldReachLimit, heldReachLimit);
    return true;
}

// Serves two transfers that share pourTimer: an aimed fuel filler first, otherwise the vessel
// target. Each branch returns, so one call makes at most one transfer, and releasing the button or
// losing the target drops the gathered time.
void App::useLiquidVessel(bool leftHeld, bool shiftHeld, float dt)
{
    const bool free = !buildMode && !connectionMode && heldAssembly == 0 && !world.isPlayerSeated();
    const ItemRecord& selected = world.hotbar[static_cast<std::size_t>(selectedHotbarSlot)];
    const bool carriesVessel = selected.count >= 1 && itemLiquidCapacity(selected) > 0.0f;
    int32_t filler = 0;
    if (free) {
        const AimHit hit = pickAimed(fillerReach);
        const Part* part = hit.partId != 0 ? world.findPart(hit.partId) : nullptr;
        if (part != nullptr && part->kind == kindValue(PartKind::RemoteFuelFiller)) {
            filler = part->id;
        }
    }
    siphonMode = shiftHeld;
    if (screen != Screen::Playing) {
        pourActive = false;
        pourTimer = 0.0f;
        return;
    }

    // True once enough held time has gathered; step is then the time to transfer.
    const auto gather = [this, dt](float& step) {
        // With frames of 0.02 s the timer reads 0.02, 0.04, then 0.06, which passes 0.05 and is
        // transferred whole. A 0.5 s frame adds just 0.1. A negative dt adds nothing.
        pourTimer += std::clamp(dt, 0.0f, pourStepLimit);
        if (pourTimer < pourInterval) {
            return false;
        }
        // The timer can exceed the limit: 0.04 already gathered plus a capped 0.1 gives 0.14, of
        // which 0.1 is transferred and the rest dropped by the reset.
        step = std::min(pourTimer, pourStepLimit);
        pourTimer = 0.0f;
        return true;
    };
    const LiquidEndpoint source{endpointHotbarSlot, selectedHotbarSlot, 0, 0};
    std::string message;

    if (filler != 0 && free && carriesVessel) {
        pourActive = false;
        float step = 0.0f;
        if (!leftHeld) {
            pourTimer = 0.0f;
            return;
        }
        if (!gather(step)) {
            return;
        }
        // Online this only sends the request and leaves the local world alone, so pourActive says
        // whether the command went out, not whether liquid moved.
        if (online) {
            ClientCommand command;
            command.type = commandNumber(CommandType::FillerTransfer);
            command.a0 = selectedHotbarSlot;
            command.a1 = filler;
            command.float0 = step;
            command.flag = shiftHeld;
            pourActive = sendCommand(command);
            return;
        }
        pourActive = world.handleFillerTransfer(filler, shiftHeld ? 1 : 0, message, nullptr, step, source);
        if (!pourActive) {
            showNotice(message);
        }
        return;
    }

    if (!(free && carriesVessel && vesselTarget.present && leftHeld)) {
        pourActive = false;
        pourTimer = 0.0f;
        return;
    }
    // Time held before the preview is ready does not count: the timer is cleared below, so the
    // first pour comes a full interval after readiness.
    pourActive = pourPreview.ready;
    if (!pourActive) {
        pourTimer = 0.0f;
        return;
    }
    float step = 0.0f;
    if (!gather(step)) {
        return;
    }
    if (online) {
        ClientCommand command;
        command.type = commandNumber(CommandType::Pour);
        command.a0 = selectedHotbarSlot;
        command.a6 = vesselTarget.key.kind;
        command.a1 = vesselTarget.key.id;
        command.worldId = vesselTarget.key.worldItemId;
        command.float0 = step;
        command.placement = heldVesselPart;
        pourActive = sendCommand(command);
        return;
    }
    pourActive = world.handlePourRequest(heldVesselPart, step, source, vesselTarget.key, message);
    if (!pourActive) {
        showNotice(message);
    }
}

bool App::changePosture(int32_t posture)
{
    // The range test must come before the cast and the world call. The world changes first, and
    // online a request is recorded just for a change that succeeded locally.
    if (posture < 0 || posture > static_cast<int32_t>(Posture::LyingOnSide) ||
        !world.changePosture(static_cast<Posture>(posture))) {
        showNotice("Cannot change posture here. Check overhead clearance and footing.");
        return false;
    }
    if (online) {
        postureRequest = PostureRequest{posture, true, 0.0f};
    }
    return true;
}

void App::sleepUntilMorning()
{
    const AimedFurnishing aimed = aimedFurnishing();
    const Part* bed = aimed.partId >= 0 ? world.findPart(aimed.partId) : nullptr;
    if (bed == nullptr ||
        (bed->kind != kindValue(PartKind::Bedroll) && bed->kind != kindValue(PartKind::CampCot))) {
        return;
    }
    const int32_t bedId = bed->id;
    if (online) {
        ClientCommand command;
        command.type = commandNumber(CommandType::SleepInBed);
        command.a0 = bedId;
        if (sendCommand(command)) {
            showNotice("Waiting for everyone to sleep. Space to wake.");
        }
        return;
    }
    std::string message;
    // The second call runs only if the first allows it, and both write to message, so the notice
    // carries the text of the one that refused.
    if (!world.canSleepInBed(bedId, message) || !world.sleepUntilMorning(message)) {
        showNotice(message);
        return;
    }
    // The autosave goes first so that its own notice does not hide the rest; only a
    // failed save's reason is worth more than the morning.
    notice.clear();
    // A good save replaces whatever notice it left. A failed save that gave a reason keeps it on
    // screen, while one that gave none still reports the morning.
    if (saveJourney(true) || notice.empty()) {
        showNotice("Rested until morning.");
    }
}

void App::sendChat(bool send)
{
    if (send) {
        // Without focus the cursor may belong to another field, so it is moved to the draft's end.
        // Equal caret and anchor leave nothing selected for the typed text to replace.
        if (focusedFieldId != chatFieldId) {
            textField.cursor.caret = chatDraft.size();
            textField.cursor.anchor = chatDraft.size();
        }
        const bool ctrl = IsKeyDown(KEY_LEFT_CONTROL) || IsKeyDown(KEY_RIGHT_CONTROL);
        // Characters still queued in this frame are taken in before sending, so the last letters
        // before the send key are not lost. The loop drains the queue even for characters it
        // skips.
        for (int codePoint = GetCharPressed(); codePoint != 0; codePoint = GetCharPressed()) {
            if (ctrl || codePoint < 32 || codePoint > 126) {
                continue;
            }
            insertTypedText(textField.cursor, chatDraft, std::string(1, static_cast<char>(codePoint)), chatLimit,
                            false);
        }
        // A failed send returns early with the line open and the draft intact, so the player can
        // try again. A blank draft skips the client and just closes.
        if (!isBlank(chatDraft) && !client.sendChat(chatDraft)) {
            showNotice("Chat was not sent. Check the connection or message length.");
            return;
        }
    }
    chatOpen = false;
    chatDraft.clear();
    focusedFieldId = -1;
    updateCursorMode(false);
}

}  // namespace korvale
