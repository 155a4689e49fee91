#include "app/core/frame_view.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/core/app.h"
#include "gfx/draw2d.h"
#include "gfx/input.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "render/renderer/placement_preview.h"
#include "render/renderer/remote_actor.h"
#include "render/renderer/world_camera.h"

// One frame: the world through the renderer, the screen body, the notice strip, the
// toast and the pointer, then the presentation and the end-of-frame hooks. Self-tests
// call it without an update, so it opens its own performance sample when none is
// pending. Three of the sample's timings are taken here on the steady clock.

namespace korvale {

namespace {

// Layout units; the strip ends above the highest title line of any screen (45).
constexpr float noticeStripHeight = 44.0f;

using SteadyClock = std::chrono::steady_clock;

double millisecondsSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

std::vector<RemoteActor> remoteActors(const std::vector<RemoteCharacterView>& views)
{
    std::vector<RemoteActor> actors;
    actors.reserve(views.size());
    for (const RemoteCharacterView& view : views) {
        RemoteActor actor;
        actor.characterId = view.id;
        actor.position = view.position;
        actor.yaw = view.yaw;
        actor.pitch = view.pitch;
        actor.state = view.character;
        actor.seatAssemblyId = view.seatAssemblyId;
        actor.seatPartId = view.seatPartId;
        actor.seatSlot = view.seatSlot;
        actor.driverSeat = view.driver;
        actor.passengerSeat = view.passenger;
        actor.lantern = view.heldItem;
        actors.push_back(actor);
    }
    return actors;
}

}  // namespace

PlacementPreview heldVesselPreview(const App& app)
{
    PlacementPreview preview;
    if (app.selectedHotbarSlot < 0 || app.selectedHotbarSlot >= static_cast<int32_t>(hotbarSlotCount)) {
        return preview;
    }
    const ItemRecord& item = app.world.hotbar[static_cast<std::size_t>(app.selectedHotbarSlot)];
    preview.active = true;
    preview.allowed = true;
    preview.solid = true;
    preview.part = app.heldVesselPart;
    preview.item = item;
    preview.itemKind = item.kind;
    return preview;
}

WorldCamera mainMenuCamera()
{
    WorldCamera camera;
    camera.position = Vec3{23.0, 8.0, 25.0};
    camera.target = Vec3{3.0, 0.5, -5.0};
    camera.up = Vec3{0.0, 1.0, 0.0};
    camera.fovy = 55.0f;
    camera.projection = 0;
    return camera;
}

FrameView chooseFrameView(const App& app, const WorldCamera& viewCamera)
{
    FrameView view;
    if (app.screen == App::Screen::MainMenu && !app.worldOpen) {
        view.camera = mainMenuCamera();
        view.previewShown = false;
        view.thirdPerson = true;
        return view;
    }
    view.camera = viewCamera;
    view.previewShown = !app.hudHidden;
    const float chase = app.world.isPlayerSeated() ? app.seatedChaseDistance : app.thirdPersonDistance;
    view.thirdPerson = chase > 0.0f;
    return view;
}

void App::drawNoticeStrip()
{
    if (!(noticeTime > 0.0f) || screen == Screen::Playing || screen == Screen::Multiplayer) {
        return;
    }
    // Along the layout's top edge, above every screen's title, kicker and status lines.
    const float textWidth = MeasureTextEx(ui.font, notice.c_str(), 21.0f, 0.5f).x;
    const float w = std::min(textWidth + 40.0f, 1250.0f);
    DrawRectangleRec(ui.toScreen(Rectangle{720.0f - w * 0.5f, 0.0f, w, noticeStripHeight}), Color{17, 35, 32, 244});
    ui.text(notice, 740.0f - w * 0.5f, (noticeStripHeight - 21.0f) * 0.5f, 21.0f, uiSage, false);
}

void App::draw()
{
    if (!performance.samplePending) {
        performance.beginFrame(0.0);
    }
    updateCursorMode(false);
    // Layout for this window, default cursor, begin and clear.
    ui.beginFrame();

    PlacementPreview preview = placementPreview();
    const bool holdingVessel = isHoldingLiquid();
    if (holdingVessel) {
        updateHeldVesselTarget();
        preview = heldVesselPreview(*this);
    }
    const FrameView view = chooseFrameView(*this, viewCamera());
    const std::vector<RemoteActor> actors = online ? remoteActors(remoteCharacters) : std::vector<RemoteActor>{};

    const SteadyClock::time_point sceneStart = SteadyClock::now();
    renderer.drawFrame(world, view.camera, view.previewShown ? &preview : nullptr, options.quality, options.shadows,
                       view.thirdPerson, !hudHidden, &actors, online ? client.characterId() : 0, heldLanternLight());
    performance.addScopeTime(PerformanceScope::SceneSubmit, millisecondsSince(sceneStart));
    const SteadyClock::time_point uiStart = SteadyClock::now();

    if (screen == Screen::Playing && !hudHidden) {
        if (holdingVessel) {
            drawHeldVesselMarkers(view.camera);
        }
        if (connectionMode) {
            drawToolMarkers(view.camera);
        }
    }

    // Screens without a body, and values past the last screen, draw nothing over the world.
    if (const auto draw = screenHandlers(screenTable, static_cast<std::size_t>(screen)).draw) {
        draw(*this);
    }
    // The overlay of the screen the body left on show.
    if (const auto overlay = screenHandlers(screenTable, static_cast<std::size_t>(screen)).overlay) {
        overlay(*this);
    }
    drawNoticeStrip();
    if (screenshotToastTime > 0.0f && !screenshotRequested && !(hudHidden && screen == Screen::Playing)) {
        hud.drawScreenshotToast(ui.font);
    }
    performance.addScopeTime(PerformanceScope::UiSubmit, millisecondsSince(uiStart));

    if (cursorMode.drawnPointer && IsWindowFocused() && IsCursorOnScreen()) {
        drawPointer(ui.scale);
    }
    const SteadyClock::time_point presentStart = SteadyClock::now();
    EndDrawing();
    performance.addScopeTime(PerformanceScope::PresentWait, millisecondsSince(presentStart));
    performance.commitFrame();
    updatePerformanceRecording();
    if (screenshotRequested) {
        takeScreenshot();
    }
}

}  // namespace korvale
