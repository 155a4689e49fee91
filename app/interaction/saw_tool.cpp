/*
 * Splits sawing into a preview and a cut that share the placement state. sawAimedStock fills it
 * from the current aim through previewSawCut, and sawCut then uses the stored part, cut kind and
 * position without aiming again. sawMode and sawOffset carry the player's choices between calls;
 * the offset returns to 0 once a cut has been made or sent.
 */
#include "app/interaction/saw_tool.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/app.h"
#include "net/protocol/client_command.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/saw_cuts.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float sawReach = 4.0f;

}  // namespace

bool isMetalSheetKind(int32_t partKind)
{
    return partKind == kindValue(PartKind::CorrugatedMetalSheet) || partKind == kindValue(PartKind::FlatMetalSheet);
}

int32_t nextSawMode(int32_t mode, bool metalPreviewed)
{
    if (metalPreviewed) {
        return mode == sawCrosscut ? sawRip : sawCrosscut;
    }
    switch (mode) {
    case sawRip:
        return sawFilet;
    case sawFilet:
        return sawCrosscut;
    default:
        return sawRip;
    }
}

SawCutPreview previewSawCut(const World& world, const Part& part, const Vec3& hitPoint, int32_t cutKind,
                            float offset)
{
    SawCutPreview preview;
    preview.cutKind = cutKind;
    const Vec3 size = partSize(part);
    if (cutKind == sawFilet) {
        // A filet halves the thickness, so a 125 mm plank previews 62.5 mm. The aimed point and
        // the wheel offset play no part.
        preview.position = static_cast<float>(size.y * 0.5);
        preview.valid = isFiletablePlank(part);
        return preview;
    }
    const bool rip = cutKind == sawRip;
    const double length = rip ? size.x : size.z;
    const Vec3 axis = world.partVectorToWorld(part, rip ? Vec3{1.0, 0.0, 0.0} : Vec3{0.0, 0.0, 1.0});
    // Signed distance from the part's centre along the cut axis; adding half the length below
    // turns it into a distance from the negative end.
    const double along = dot(hitPoint - world.partWorldPosition(part), axis);
    // std::round takes halves away from zero, as the grid wants.
    const float snapped = static_cast<float>(std::round((0.5 * length + along) * 8.0) * 0.125);
    float position = snapped + offset;
    const float end = static_cast<float>(length);
    // std::clamp needs its lower bound not above its upper one. At 0.25 m both bounds meet at
    // 0.125, leaving a single possible cut; anything shorter skips the clamp and is invalid.
    if (length >= 0.25) {
        position = std::clamp(position, stockGridUnit, end - stockGridUnit);
    }
    preview.position = position;
    preview.valid = length >= 0.25 && position > 0.0f && position < end;
    return preview;
}

bool App::sawAimedStock()
{
    // Cleared first, so that an aim that misses leaves no old preview for sawCut to act on.
    placement = PlacementState{};
    const AimHit hit = pickAimed(sawReach);
    const Part* part = hit.partId != 0 ? world.findPart(hit.partId) : nullptr;
    if (part == nullptr || !isSawableStockKind(part->kind)) {
        return false;
    }
    // Changes the mode itself, so the crosscut stays selected after the aim leaves the sheet.
    if (isMetalSheetKind(part->kind) && sawMode == sawFilet) {
        sawMode = sawCrosscut;
    }
    const SawCutPreview cut = previewSawCut(world, *part, hit.point, sawMode, sawOffset);
    placement.active = true;
    placement.sawPreview = true;
    placement.sawPart = part->id;
    placement.previewPart = *part;
    placement.sawCutKind = cut.cutKind;
    placement.sawCutPosition = cut.position;
    placement.valid = cut.valid;
    return cut.valid;
}

void App::sawCut()
{
    if (!placement.sawPreview || !placement.valid) {
        showNotice(sawMode == sawFilet ? "Filet requires a 125 or 62.5 mm plank; 31.25 mm is the minimum."
                                       : "Aim across wood or sheet metal with room on both sides of the cut.");
        return;
    }
    if (online) {
        ClientCommand cut;
        cut.type = commandNumber(CommandType::SawCut);
        cut.a0 = placement.sawPart;
        cut.a4 = placement.sawCutKind;
        cut.float0 = placement.sawCutPosition;
        sendCommand(cut);
        sawOffset = 0.0f;
        placement = PlacementState{};
        return;
    }
    std::string message;
    // On refusal the preview and offset are kept, so the player can adjust the same cut.
    if (!world.sawCut(placement.sawPart, placement.sawCutKind, message, placement.sawCutPosition)) {
        showNotice(message);
        return;
    }
    audio.playEffect(SoundEffect::Wood, 1.0f);
    showNotice("Cut complete. Both pieces keep their size and can be reused.");
    sawOffset = 0.0f;
    placement = PlacementState{};
}

}  // namespace korvale
