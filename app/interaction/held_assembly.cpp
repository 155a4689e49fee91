#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "app/core/app.h"
#include "gfx/input.h"
#include "net/protocol/client_command.h"
#include "sim/characters/player_input.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/snapping.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/keeper_slot.h"
#include "world/rotation.h"
#include "world/world.h"

// A held build is moved in the App's own World every frame; nothing else may change
// it until it is placed or cancelled. Offline a copy of the World taken at the grab is
// the way back: a cancel restores only the construction side of it (parts, storages,
// radios, builds, links and hoses with their id counters), so the player, the clock and
// loose items keep what happened since. Online the server reserves the build; a place
// sends the move and then the restore request, which the server ignores once the move
// succeeded and carries out when it refused, so the build never stays half moved.

namespace korvale {

namespace {

constexpr float grabReach = 5.0f;
constexpr float minHoldDistance = 1.0f;
constexpr float maxHoldDistance = 12.0f;
constexpr float placementMaxDistance = 12.0f;

ClientCommand restoreRequest(int32_t partId)
{
    ClientCommand release;
    release.type = commandNumber(CommandType::FinishHeldAssembly);
    release.a0 = partId;
    release.flag = true;
    return release;
}

bool shiftDown()
{
    return IsKeyDown(KEY_LEFT_SHIFT) || IsKeyDown(KEY_RIGHT_SHIFT);
}

}  // namespace

bool App::grabAssembly()
{
    const AimHit hit = pickAimed(grabReach);
    if (hit.partId == 0 || world.findPart(hit.partId) == nullptr) {
        showNotice("Aim at a constructed part to grab its connected assembly.");
        return false;
    }
    const float distance = std::clamp(hit.distance, minHoldDistance, maxHoldDistance);
    if (online) {
        if (buildReservation.partId != 0) {
            return false;
        }
        ClientCommand grab;
        grab.type = commandNumber(CommandType::GrabBuild);
        grab.a0 = hit.partId;
        if (!sendCommand(grab)) {
            return false;
        }
        buildReservation = BuildReservation{hit.partId, false, 0.0f, hit.point, distance};
        return true;
    }

    heldRestoreWorld = world;
    std::string message;
    const int32_t build = world.grabBuild(hit.partId, message);
    const Assembly* held = build != 0 ? world.assemblyById(build) : nullptr;
    if (held == nullptr) {
        heldRestoreWorld.reset();
        showNotice(message);
        return false;
    }
    heldAssembly = build;
    stockDrag = StockDrag{};
    hold = AssemblyHold{};
    hold.partId = hit.partId;
    hold.point = world.worldPointToAssembly(false, build, hit.point);
    hold.distance = distance;
    placementYaw = held->yaw;
    placementPitch = held->pitch;
    placementRoll = held->roll;
    distanceOffset = 0.0f;
    heightOffset = 0.0f;
    buildMode = false;
    jeepAttachment = false;
    showNotice("Assembly held at the selected point. Left-click places; T hitches; right-click cancels.");
    return true;
}

void App::updateHeldAssembly(float dt)
{
    // 1. Mouse: turning, or a press that may become a drag; neither turns the view.
    const Vector2 look = handlePlacementMouse(GetMouseDelta());

    // 2. Look with what is left.
    constexpr float pi = std::numbers::pi_v<float>;
    const float degrees = options.sensitivity * pi / 180.0f;
    world.playerYaw = std::remainder(world.playerYaw - look.x * degrees, 2.0f * pi);
    world.playerPitch = std::clamp(world.playerPitch - look.y * degrees, -1.45f, 1.45f);

    // 3. Keys: the placement settings apply to the held build as to a preview.
    if (IsKeyPressed(KEY_F)) {
        rotationAxisMode = (rotationAxisMode + 1) % 3;
    }
    const float wheel = GetMouseWheelMove();
    if (shiftDown() && wheel != 0.0f) {
        distanceOffset = std::clamp(distanceOffset + wheel * 0.25f, -11.0f, 11.0f);
    }
    if (IsKeyDown(KEY_HOME)) {
        distanceOffset = std::clamp(distanceOffset + 2.0f * dt, -11.0f, 11.0f);
    }
    if (IsKeyDown(KEY_END)) {
        distanceOffset = std::clamp(distanceOffset - 2.0f * dt, -11.0f, 11.0f);
    }
    if (IsKeyDown(KEY_PAGE_UP)) {
        heightOffset = std::clamp(heightOffset + 0.6f * dt, -4.0f, 6.0f);
    }
    if (IsKeyDown(KEY_PAGE_DOWN)) {
        heightOffset = std::clamp(heightOffset - 0.6f * dt, -4.0f, 6.0f);
    }
    if (IsKeyPressed(KEY_C)) {
        jeepAttachment = world.jeepPresent && !jeepAttachment;
        stockDrag = StockDrag{};
    }
    if (IsKeyPressed(KEY_G)) {
        gridSnap = !gridSnap;
    }
    if (IsKeyPressed(KEY_TAB)) {
        surfaceSnap = !surfaceSnap;
    }
    if (IsKeyPressed(KEY_R)) {
        stockDrag = StockDrag{};
        distanceOffset = 0.0f;
        rotationAxisMode = 0;
        placementYaw = 0.0f;
        placementPitch = 0.0f;
        placementRoll = 0.0f;
        heightOffset = 0.0f;
    }

    // 4. Walking.
    PlayerInput input;
    input.forward = static_cast<float>(IsKeyDown(KEY_W)) - static_cast<float>(IsKeyDown(KEY_S));
    input.right = static_cast<float>(IsKeyDown(KEY_D)) - static_cast<float>(IsKeyDown(KEY_A));
    input.jump = IsKeyPressed(KEY_SPACE);
    stepWorldExcludingHeldAssembly(input, dt);

    // 5. The build follows the aim.
    updateAssemblyMove();
    world.updateCargoItems();

    // 6. Cancel, hitch, or a click that places.
    if (IsMouseButtonPressed(MOUSE_BUTTON_RIGHT) || IsKeyPressed(KEY_ESCAPE)) {
        cancelHeldAssembly();
        showNotice("Assembly restored to its original position.");
    } else if (IsKeyPressed(KEY_T)) {
        placeHeldAssembly(true);
    } else if (IsMouseButtonReleased(MOUSE_BUTTON_LEFT) && stockDrag.pressPending && consumeClick()) {
        placeHeldAssembly(false);
    }
}

void App::updateAssemblyMove()
{
    if (heldAssembly == 0) {
        return;
    }
    // 1. Where the grab point goes.
    const PlacementTarget target = computePlacementTarget(heldAssembly, hold.distance);
    const int32_t targetPart = target.partId;
    const Vec3 snapped = snapPlacementPoint(target);
    const bool snapping = surfaceSnap || gridSnap;

    // 2. The face under the aim decides the pivot flag and, when snapping, the normal.
    Vec3 normal = target.normal;
    bool pivot = true;
    if (const Part* part = targetPart != 0 ? world.findPart(targetPart) : nullptr) {
        const SnapResult face = world.snapToAttachFace(*part, gridSnap, target.point, target.normal);
        pivot = face.turnsWithPart;
        if (snapping) {
            normal = face.normal;
        }
    }

    // 3. First move: the grab point onto the snapped point.
    std::string message;
    Vec3 origin = snapped - rotateYawPitchRoll(placementYaw, placementPitch, placementRoll, hold.point);
    const bool moved = world.moveBuild(heldAssembly, message, placementYaw, placementPitch, placementRoll, origin);

    // 4. Against a surface the grabbed part is laid flush on it.
    if (moved && target.hitSurface && snapping) {
        if (const Part* grabbed = world.findPart(hold.partId)) {
            const Vec3 centre = world.partWorldPosition(*grabbed);
            const std::array<Vec3, 3> axes = world.partAxes(*grabbed);
            if (grabbed->kind == kindValue(PartKind::HangingCampLamp)) {
                const int32_t face = dot(axes[1], normal) > 0.0 ? 1 : 0;
                origin = origin + (world.attachFacePoint(*grabbed, face, false, snapped, normal) - centre);
            } else {
                const Vec3 anchor = world.assemblyPointToWorld(false, heldAssembly, hold.point);
                origin = origin
                         + flushOffsetAlongNormal(axes, partSize(*grabbed), centre, anchor, snapped, normal);
            }
        }
    }

    // 5. The distance and height offsets, then the final move.
    bool valid = false;
    if (moved) {
        const ViewCamera camera = aimCamera();
        const Vec3 ray = camera.target - camera.position;
        const double rayLength = length(ray);
        const Vec3 direction = rayLength > 0.0 ? ray * (1.0 / rayLength) : Vec3{};
        const double current = length(camera.position - target.point);
        const double nearest = target.hitSurface ? 0.02 : 0.8;
        const double wanted = std::clamp(current + static_cast<double>(distanceOffset), nearest,
                                         static_cast<double>(placementMaxDistance));
        origin = origin + direction * (wanted - current) + Vec3{0.0, static_cast<double>(heightOffset), 0.0};
        valid = world.moveBuild(heldAssembly, message, placementYaw, placementPitch, placementRoll, origin);
    }

    // 6. The preview describes the held build.
    placement = PlacementState{};
    placement.active = true;
    placement.heldAssemblyPreview = true;
    placement.heldAssemblyId = heldAssembly;
    placement.valid = valid;
    placement.previewPart.onRotatingFace = pivot;
    placement.markerVisible = true;
    placement.markerPoint = world.assemblyPointToWorld(false, heldAssembly, hold.point);
    placement.aimPoint = snapped;
    placement.targetPart = targetPart;
    if (const Part* part = targetPart != 0 ? world.findPart(targetPart) : nullptr) {
        placement.targetAssembly = part->assemblyId;
    }
}

bool App::placeHeldAssembly(bool couple)
{
    if (heldAssembly == 0 || !placement.valid) {
        return false;
    }
    // 1. What the build joins.
    const int32_t targetPart = placement.targetPart;
    const bool toJeep =
        targetPart == 0
        && (lastPlacementTarget.hitJeep || (!lastPlacementTarget.hitSurface && jeepAttachment && world.jeepPresent));
    const bool joins = targetPart != 0 || toJeep;

    // 2. The coupling, when asked for.
    CouplingChoice coupling;
    if (couple) {
        const Part* grabbed = world.findPart(hold.partId);
        const int32_t coupler =
            grabbed != nullptr && grabbed->kind == kindValue(PartKind::TrailerCoupler) ? hold.partId : 0;
        coupling = checkTrailerCoupling(heldAssembly, coupler, targetPart, toJeep);
        if (!coupling.ok) {
            showNotice(coupling.message);
            return false;
        }
    }
    const bool pivot = placement.previewPart.onRotatingFace;

    if (online) {
        // 3. The move, then the restore request that undoes a refused move.
        const Assembly* build = world.assemblyById(heldAssembly);
        if (build == nullptr) {
            return false;
        }
        ClientCommand move;
        move.type = commandNumber(couple  ? CommandType::HitchTrailer
                                  : joins ? CommandType::AttachHeldAssembly
                                          : CommandType::PlaceHeldAssembly);
        move.a0 = hold.partId;
        move.a1 = couple ? coupling.towingAssembly : targetPart;
        move.flag = toJeep;
        move.pointA = build->position;
        move.placement.yaw = build->yaw;
        move.placement.pitch = build->pitch;
        move.placement.roll = build->roll;
        move.pointB = placement.aimPoint;
        move.a4 = pivot ? 1 : 0;
        if (couple) {
            move.a5 = coupling.couplerPart;
            move.a6 = coupling.hitchPart;
        }
        if (!sendCommand(move)) {
            return false;
        }
        sendCommand(restoreRequest(hold.partId));
    } else {
        // 4. The World's own handlers; a refusal keeps the build held.
        std::string message;
        bool done = true;
        if (couple) {
            done = world.hitchTrailer(heldAssembly, coupling.towingAssembly, coupling.couplerPart,
                                      coupling.hitchPart, message);
        } else if (joins) {
            done = world.attachBuild(heldAssembly, targetPart, toJeep, message, hold.partId, placement.aimPoint,
                                     toJeep ? true : pivot);
        }
        if (!done) {
            showNotice(message);
            return false;
        }
        // 5. A build put down in the world comes to rest.
        if (!couple && !joins) {
            world.settleAssembly(heldAssembly);
        }
    }

    // 6. Holding ends.
    hold = AssemblyHold{};
    heldAssembly = 0;
    heldRestoreWorld.reset();
    placement = PlacementState{};
    stockDrag = StockDrag{};
    if (!online) {
        showNotice(couple         ? "Trailer coupled. Its cargo and frame remain a separate articulated assembly."
                   : toJeep       ? "Assembly joined to jeep. Cargo moves with the vehicle."
                   : joins        ? "Assembly joined to build. Cargo preserved."
                                  : "Assembly placed in world.");
    }
    return true;
}

void App::cancelHeldAssembly()
{
    if (online) {
        const int32_t part = hold.partId != 0 ? hold.partId : buildReservation.partId;
        if (part != 0) {
            sendCommand(restoreRequest(part));
        }
        buildReservation = BuildReservation{};
    } else if (heldRestoreWorld) {
        World& saved = *heldRestoreWorld;
        world.parts = std::move(saved.parts);
        world.storages = std::move(saved.storages);
        world.beacons = std::move(saved.beacons);
        world.assemblies = std::move(saved.assemblies);
        world.mechanicalLinks = std::move(saved.mechanicalLinks);
        world.fuelLines = std::move(saved.fuelLines);
        world.fillHoses = std::move(saved.fillHoses);
        world.nextPartId = saved.nextPartId;
        world.nextAssemblyId = saved.nextAssemblyId;
        notePartListChanged(world);
        world.updateCargoItems();
    }
    heldRestoreWorld.reset();
    hold = AssemblyHold{};
    heldAssembly = 0;
    placement = PlacementState{};
    stockDrag = StockDrag{};
}

void App::stepWorldExcludingHeldAssembly(const PlayerInput& input, float dt)
{
    // 1. Whatever the step does to construction is thrown away afterwards.
    std::vector<Part> parts = world.parts;
    std::vector<MechanicalLink> links = world.mechanicalLinks;
    std::vector<FuelLine> fuelLines = world.fuelLines;
    std::vector<FillHose> fillHoses = world.fillHoses;

    // 2. Items riding on the held build sit the step out.
    std::vector<int32_t> heldParts;
    for (const Part& part : world.parts) {
        if (heldAssembly != 0 && part.assemblyId == heldAssembly) {
            heldParts.push_back(part.id);
        }
    }
    const auto onHeldBuild = [&heldParts](int32_t partId) {
        return partId != 0 && std::find(heldParts.begin(), heldParts.end(), partId) != heldParts.end();
    };
    std::vector<LooseItem> riders;
    std::vector<LooseItem> others;
    others.reserve(world.looseItems.size());
    for (LooseItem& item : world.looseItems) {
        (onHeldBuild(item.carrierPartId) ? riders : others).push_back(std::move(item));
    }
    world.looseItems = std::move(others);

    // 3. The held build is not there for the step to collide with.
    std::erase_if(world.parts, [&](const Part& part) { return onHeldBuild(part.id); });
    notePartListChanged(world);

    // 4. The step itself.
    if (online) {
        const int32_t posture =
            postureRequest.pending ? postureRequest.posture : static_cast<int32_t>(world.character.posture);
        client.sendInput(input, posture, world.playerYaw, world.playerPitch);
    } else {
        // The keepers of the list without the held build apart from those of the whole list.
        const KeeperSlotScope withoutHeldBuild;
        world.stepSinglePlayer(input, false, dt);
    }

    // 5. Construction as it was, riders back at the end of the list.
    world.parts = std::move(parts);
    world.mechanicalLinks = std::move(links);
    world.fuelLines = std::move(fuelLines);
    world.fillHoses = std::move(fillHoses);
    notePartListChanged(world);
    for (LooseItem& item : riders) {
        world.looseItems.push_back(std::move(item));
    }
    world.updateCargoItems();
    if (!online) {
        world.materializePickupsNear(24.0f, world.playerPosition);
    }
}

}  // namespace korvale
