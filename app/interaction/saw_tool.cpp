#include "app/interaction/saw_tool.h"

#include <algorithm>
#include <cmath>

#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/saw_cuts.h"
#include "world/world.h"

namespace korvale {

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
        preview.position = static_cast<float>(size.y * 0.5);
        preview.valid = isFiletablePlank(part);
        return preview;
    }
    const bool rip = cutKind == sawRip;
    const double length = rip ? size.x : size.z;
    const Vec3 axis = world.partVectorToWorld(part, rip ? Vec3{1.0, 0.0, 0.0} : Vec3{0.0, 0.0, 1.0});
    const double along = dot(hitPoint - world.partWorldPosition(part), axis);
    // std::round takes halves away from zero, as the grid wants.
    const float snapped = static_cast<float>(std::round((0.5 * length + along) * 8.0) * 0.125);
    float position = snapped + offset;
    const float end = static_cast<float>(length);
    if (length >= 0.25) {
        position = std::clamp(position, stockGridUnit, end - stockGridUnit);
    }
    preview.position = position;
    preview.valid = length >= 0.25 && position > 0.0f && position < end;
    return preview;
}

}  // namespace korvale
