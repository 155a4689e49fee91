/*
 * Dead trees become log parts and log parts become sawn pieces. World::fellDeadTree is called once
 * per chop, keeping its count in treeDamage, and the last chop places a DeadwoodLog part.
 * World::processLog later takes such a part by id and replaces it with a grid of boards, beams or
 * panel blanks that together fill the log's volume. Both return false with the reason in message
 * when they refuse, and leave message empty on success.
 */
#include "sim/construction/log_processing.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "world/points_of_interest.h"
#include "world/rotation.h"
#include "world/terrain.h"
#include "world/world.h"

// A counted chop only records the tree's damage; the felling chop places the log,
// records the tree as gone and re-checks lamps that may have hung from it, all on a
// copy of the World. Both the damage map and the removed-resource history are bounded
// (saves and the server refuse a World beyond them), so a chop that would need room in
// a full one is refused instead. Milling checks every limit first, then makes each
// piece a loose build of its own on a copy.

namespace korvale {

namespace {

constexpr double maxTreeHorizontal = 1'000'000.0;
constexpr double maxTreeVertical = 10'000.0;
constexpr float logSide = 0.375f;
// Half of logSide, so the underside of a level log meets the terrain height under its centre.
constexpr float logLift = 0.1875f;
constexpr float minLogLength = 1.0f;
constexpr float maxLogLength = 4.0f;
constexpr float maxMillLength = 4.0001f;
// Just under 12.5 cm, so a side that lost a little to rounding still counts as one grid row.
constexpr float minMillSide = 0.12499f;
constexpr int32_t maxRecordCounter = maxRecordId + 1;

bool isValidTree(const WorldTree& tree)
{
    return std::isfinite(tree.x) && std::isfinite(tree.z) && std::fabs(tree.x) <= maxTreeHorizontal
        && std::fabs(tree.z) <= maxTreeHorizontal && std::isfinite(tree.y) && std::fabs(tree.y) <= maxTreeVertical
        && std::isfinite(tree.scale) && tree.scale > 0.0f;
}

}  // namespace

// True means the chop counted, not that the tree fell: the first three chops return it too.
bool World::fellDeadTree(const WorldTree& tree, std::string& message)
{
    message.clear();
    if (isResourceRemoved(tree.id)) {
        message = "This dead tree has already been felled.";
        return false;
    }
    if (!isValidTree(tree)) {
        message = "Invalid tree.";
        return false;
    }
    const auto damage = treeDamage.find(tree.id);
    if (damage == treeDamage.end()) {
        if (treeDamage.size() >= maxTreeDamageEntries) {
            message = "This world cannot record any more tree damage.";
            return false;
        }
        treeDamage.emplace(tree.id, 1);
        return true;
    }
    // The stored count runs 1, 2, 3; the fourth chop finds 3 and goes on to fell the tree. If
    // felling is refused the count stays at 3, so the next chop tries again.
    if (damage->second < chopsToFellTree - 1) {
        ++damage->second;
        return true;
    }

    World trial = *this;
    // Rounded down to whole eighths of a metre, then clamped: scale 1 gives 3.4 m, 27.2 eighths,
    // so 3.375 m.
    const float length = std::clamp(std::floor(tree.scale * 3.4f * 8.0f) / 8.0f, minLogLength, maxLogLength);
    const Vec3 base{tree.x, tree.y, tree.z};
    // The near end lies 0.4 m from the trunk's base along its yaw; a 3.375 m log is centred 2.0875
    // m out.
    const Vec3 offset = rotateYawPitchRoll(tree.yaw, 0.0f, 0.0f, Vec3{0.0, 0.0, 0.5f * length + 0.4f});
    Part log;
    log.kind = kindValue(PartKind::DeadwoodLog);
    log.position = {base.x + offset.x, 0.0, base.z + offset.z};
    log.position.y = terrainHeight(seed, generation, log.position.x, log.position.z) + logLift;
    log.yaw = tree.yaw;
    log.size = {logSide, logSide, length};
    log.condition = 100.0f;
    if (!trial.placePart(0, message, log)) {
        return false;
    }
    if (!trial.markResourceRemoved(tree.id)) {
        message = "This world cannot record any more felled trees.";
        return false;
    }
    trial.recheckLampSupportsNear(tree.scale * 3.6f, base);
    *this = std::move(trial);
    message.clear();
    return true;
}

bool World::processLog(int32_t partId, int32_t productKind, std::string& message)
{
    message.clear();
    const Part* found = findPart(partId);
    if (found == nullptr || found->kind != kindValue(PartKind::DeadwoodLog)) {
        message = "Select a felled log to process.";
        return false;
    }
    if (productKind != static_cast<int32_t>(LogProduct::Boards)
        && productKind != static_cast<int32_t>(LogProduct::Beams)
        && productKind != static_cast<int32_t>(LogProduct::PanelBlanks)) {
        message = "Logs can be sawn into boards, beams, or panel blanks.";
        return false;
    }
    if (!checkCutSupports(*found, message)) {
        return false;
    }
    const Vec3 size = partSize(*found);
    const float sx = static_cast<float>(size.x);
    const float sy = static_cast<float>(size.y);
    const float sz = static_cast<float>(size.z);
    if (sz > maxMillLength || sx < minMillSide || sy < minMillSide) {
        message = "This log cannot yield a full grid-sized section.";
        return false;
    }
    // The small addition keeps a side at minMillSide from flooring to zero: 0.99992 becomes
    // 1.00002, one row. A fresh 0.375 m log gives three rows, so three boards or nine beams.
    const int32_t rows = static_cast<int32_t>(std::floor(8.0f * sy + 1e-4f));
    const int32_t columns = productKind == static_cast<int32_t>(LogProduct::Beams)
                                ? static_cast<int32_t>(std::floor(8.0f * sx + 1e-4f))
                                : 1;
    const int32_t pieces = rows * columns;
    // The log's own slot in parts is freed, hence the minus one, but its build gets no such
    // credit. Subtracting pieces from the limit avoids overflowing nextPartId.
    if (pieces < 1 || parts.size() - 1 + static_cast<std::size_t>(pieces) > maxParts
        || assemblies.size() + static_cast<std::size_t>(pieces) > maxAssemblies || nextPartId < 1
        || nextPartId >= maxRecordCounter - pieces) {
        message = "No room for the processed material.";
        return false;
    }
    // Dividing the real size leaves no offcut: a 0.4 m side makes three rows of about 0.133 m.
    const float pieceWidth = sx / static_cast<float>(columns);
    const float pieceHeight = sy / static_cast<float>(rows);

    World trial = *this;
    const Part log = *found;
    trial.releaseCargoOnPart(partId);
    std::erase_if(trial.parts, [partId](const Part& p) { return p.id == partId; });
    notePartListChanged(trial);
    std::vector<Part> made;
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t j = 0; j < columns; ++j) {
            // The copy keeps the log's angles, condition and, for now, its build.
            Part piece = log;
            piece.id = trial.nextPartId++;
            piece.kind = productKind;
            piece.parentPartId = 0;
            piece.flags = 0;
            piece.size = {pieceWidth, pieceHeight, sz};
            // Centre of the piece in the log's own axes; three columns across 0.375 m sit at
            // -0.125, 0 and 0.125.
            const Vec3 local{-sx / 2.0f + (static_cast<float>(j) + 0.5f) * pieceWidth,
                             -sy / 2.0f + (static_cast<float>(i) + 0.5f) * pieceHeight, 0.0};
            piece.position = log.position + rotateYawPitchRoll(log.yaw, log.pitch, log.roll, local);
            made.push_back(piece);
        }
    }
    for (Part& piece : made) {
        int32_t buildId = 0;
        // The piece still carries the log's assemblyId here, so its world position must be taken
        // before reparentPart moves it to the new build.
        if (!createAssembly(trial, buildId, message, trial.partWorldPosition(piece))) {
            return false;
        }
        trial.reparentPart(piece, false, buildId);
        piece.attachPoint = {};  // no parent: no contact
        trial.parts.push_back(piece);
        notePartListChanged(trial);
        trial.updateAssemblyRest(buildId);
    }
    // The old build can go only after the loop, since the pieces were placed relative to it.
    trial.removeAssemblyIfEmpty(log.assemblyId);
    trial.recheckAssemblySupport(log.assemblyId);
    *this = std::move(trial);
    message.clear();
    return true;
}

}  // namespace korvale
