#include <chrono>
#include <cmath>
#include <vector>

#include "app/core/app.h"
#include "gfx/input.h"
#include "gfx/window.h"

// One frame of the App before it is drawn. The prologue (cursor, statistics, timers,
// audio) runs in every frame, also the smoke run's scripted ones; everything the player
// does (the session, chat, the keys of the screens, play and the inventory) runs only
// in frames that are not scripted. The order inside a frame is part of the behaviour:
// the chat line takes the keyboard before any screen key, and a screen's key that
// leaves it ends the frame before the world moves.

namespace korvale {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int32_t chatFieldId = 77;
// An opening the server did not answer with its storage is given up after this long.
constexpr float pendingStorageSeconds = 5.0f;
constexpr double storageReach = 6.0;  // metres, horizontally, from the player

double millisecondsSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

bool enterPressed()
{
    return IsKeyPressed(KEY_ENTER) || IsKeyPressed(KEY_KP_ENTER);
}

// Adds the frame's update time however the update is left.
struct UpdateTimer {
    PerformanceMonitor& monitor;
    SteadyClock::time_point start = SteadyClock::now();
    ~UpdateTimer() { monitor.addScopeTime(PerformanceScope::Update, millisecondsSince(start)); }
};

}  // namespace

void App::update(float dt, bool scripted, float sessionDt)
{
    updateCursorMode(false);
    performance.beginFrame(static_cast<double>(GetFrameTime()) * 1000.0);
    const UpdateTimer timer{performance};
    sampleProcessStats();
    const float wholeDt = sessionDt >= 0.0f ? sessionDt : dt;
    // A notice lives its seconds of real time from the frame that first shows it: whole
    // frames count from then on, however slow, and none that ended before it was on
    // screen (such as the first, which spans the start-up). A caller that passes only a
    // step counts the step.
    if (noticeTime > 0.0f) {
        if (sessionDt < 0.0f) {
            noticeTime -= dt;
        } else if (GetPresentedFrameCount() > noticeFirstFrame) {
            noticeTime -= sessionDt;
        }
    }
    screenshotToastTime = std::fmax(0.0f, screenshotToastTime - dt);
    chopCooldown = std::fmax(0.0f, chopCooldown - dt);
    chopSwing = std::fmax(0.0f, chopSwing - dt);
    updateAudio(dt);
    if (scripted) {
        return;
    }

    syncWeaponState(IsMouseButtonDown(MOUSE_BUTTON_RIGHT));
    const uint64_t noticesBeforeSession = serverNoticeCount;
    updateMultiplayer(wholeDt);
    for (net::ChatLine line; client.popChat(line);) {
        chatLog.push_back(ChatEntry{line.senderName, line.text, GetTime()});
        while (chatLog.size() > maxChatLogLines) {
            chatLog.pop_front();
        }
    }
    if (online && screen == Screen::Playing) {
        if (chatOpen) {
            sendPlayerInput(PlayerInput{});
            if (IsKeyPressed(KEY_ESCAPE)) {
                sendChat(false);
                textField.fieldId = -1;
            } else if (enterPressed()) {
                sendChat(true);
            }
            syncWeaponState(false);
            return;
        }
        if (enterPressed()) {
            chatOpen = true;
            hudHidden = false;
            chatDraft.clear();
            focusedFieldId = chatFieldId;
            textField.fieldId = -1;
            updateCursorMode(false);
            sendPlayerInput(PlayerInput{});
            syncWeaponState(false);
            return;
        }
    } else {
        chatOpen = false;
    }
    updatePendingStorages(dt, noticesBeforeSession);
    watchHostedServers(dt);
    updateHosting(dt);

    if (IsKeyPressed(KEY_F12)) {
        screenshotRequested = true;
    }
    if (IsKeyPressed(KEY_F10)) {
        hudHidden = !hudHidden;
    }
    if (IsKeyPressed(KEY_F11)) {
        setBorderlessFullscreen(!borderless, true);
    }
    updateScreenKeys(dt);
}

void App::updateAudio(float dt)
{
    const SteadyClock::time_point start = SteadyClock::now();
    const ViewCamera camera = viewCamera();
    const float listenerYaw = static_cast<float>(
        std::atan2(-(camera.target.x - camera.position.x), -(camera.target.z - camera.position.z)));
    const bool audible = worldOpen && (screen == Screen::Playing || screen == Screen::Inventory || online);
    const bool live = screen == Screen::Playing && !chatOpen;
    audio.update(world, options, audible, live, listenerYaw, dt, camera.position);
    actorSounds.clear();
    actorSounds.push_back(ActorSound{0, world.playerPosition, world.character.combat});
    for (const RemoteCharacterView& remote : remoteCharacters) {
        actorSounds.push_back(ActorSound{remote.id, remote.position, remote.character.combat});
    }
    audio.updateActorCues(world, actorSounds, audible, listenerYaw, camera.position);
    performance.addScopeTime(PerformanceScope::Audio, millisecondsSince(start));
}

void App::openPendingStorage(int32_t storageId)
{
    openStorageId = storageId;
    selectionGrid = InventoryGridKind::None;
    selectionId = 0;
    storeScreen(Screen::Inventory);
    updateCursorMode(false);
}

void App::updatePendingStorages(float dt, uint64_t noticesBeforeSession)
{
    if (!online || (pendingStoragePart == 0 && pendingPropStorageKey == 0)) {
        pendingStoragePart = 0;
        pendingPropStorageKey = 0;
        waitedStoragePart = 0;
        waitedPropStorageKey = 0;
        return;
    }
    if (pendingStoragePart != waitedStoragePart || pendingPropStorageKey != waitedPropStorageKey) {
        // Asked in an earlier frame: what the server said in this frame may answer it.
        waitedStoragePart = pendingStoragePart;
        waitedPropStorageKey = pendingPropStorageKey;
        pendingStorageWait = 0.0f;
        pendingStorageNoticeMark = noticesBeforeSession;
    }
    if (pendingStoragePart != 0) {
        if (const Storage* storage = world.findStorageOfPart(pendingStoragePart); storage != nullptr) {
            pendingStoragePart = 0;
            openPendingStorage(storage->id);
        } else if (world.findPart(pendingStoragePart) == nullptr) {
            pendingStoragePart = 0;
        }
    }
    if (pendingPropStorageKey != 0) {
        if (const auto found = world.searchedRegisters.find(pendingPropStorageKey);
            found != world.searchedRegisters.end()) {
            pendingPropStorageKey = 0;
            openPendingStorage(found->second);
        }
    }
    // A refused opening never brings its storage: its notice, or the wait, ends it.
    pendingStorageWait += std::isfinite(dt) && dt > 0.0f ? dt : 0.0f;
    if (serverNoticeCount > pendingStorageNoticeMark || pendingStorageWait >= pendingStorageSeconds) {
        pendingStoragePart = 0;
        pendingPropStorageKey = 0;
    }
    if (pendingStoragePart == 0 && pendingPropStorageKey == 0) {
        waitedStoragePart = 0;
        waitedPropStorageKey = 0;
    }
}

void App::updateScreenKeys(float dt)
{
    if (const auto update = screenHandlers(screenTable, static_cast<std::size_t>(screen)).update) {
        update(*this, dt);
    }
}

void App::updateInventoryScreen(float dt)
{
    if (worldOpen) {
        if (online) {
            sendPlayerInput(PlayerInput{});
        } else {
            const SteadyClock::time_point start = SteadyClock::now();
            world.stepSinglePlayer(PlayerInput{}, true, dt);
            performance.addScopeTime(PerformanceScope::Simulation, millisecondsSince(start));
            autosaveStep(dt);
        }
    }
    if (openStorageId != 0) {
        const Storage* storage = world.findStorage(openStorageId);
        bool reachable = storage != nullptr;
        if (reachable) {
            const Vec3 centre = world.storagePointToWorld(*storage, (storage->minCorner + storage->maxCorner) * 0.5);
            reachable = std::hypot(centre.x - world.playerPosition.x, centre.z - world.playerPosition.z) <=
                        storageReach;
        }
        if (reachable && world.storagePartOf(*storage) && !world.isCompartmentOpen(storage->parentPartId)) {
            reachable = false;
        }
        if (!reachable) {
            labelStorageId = 0;
            openStorageId = 0;
            focusedFieldId = -1;
            selectionGrid = InventoryGridKind::None;
            selectionId = 0;
            moveQuantity = 0;
            showNotice("Storage is no longer within reach.");
        }
    }
    if (labelStorageId != 0) {
        if (IsKeyPressed(KEY_ESCAPE)) {
            labelStorageId = 0;
            focusedFieldId = -1;
        } else if (enterPressed()) {
            labelStorage();
        }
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
    if (selectionGrid != InventoryGridKind::None) {
        if (IsKeyPressed(KEY_F)) {
            eatFood(true);
        }
        if (IsKeyPressed(KEY_R)) {
            placeRotated = !placeRotated;
        }
        const float wheel = GetMouseWheelMove();
        const int32_t notches = std::isfinite(wheel) ? static_cast<int32_t>(std::trunc(wheel)) : 0;
        if ((IsKeyDown(KEY_LEFT_CONTROL) || IsKeyDown(KEY_RIGHT_CONTROL)) && notches != 0) {
            const int32_t wanted = selectedItemWithQuantity().count + notches;
            moveQuantity = wanted > 0 ? std::min(selectedItemRecord().count, wanted) : 1;
        }
    }
    if (IsKeyPressed(KEY_ESCAPE) || IsKeyPressed(KEY_I)) {
        selectionGrid = InventoryGridKind::None;
        selectionId = 0;
        moveQuantity = 0;
        setScreen(Screen::Playing);
    }
}

}  // namespace korvale
