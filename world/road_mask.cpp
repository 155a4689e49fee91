// The road mask: each road piece evaluates coverage only over the cells of its
// own box, so the cost follows the length of road in the area, not the mask size.

#include "world/road_mask.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "world/ground_height.h"
#include "world/world.h"

namespace korvale {

namespace {

// Side of the square mask in metres. The origin is its low corner, so a piece is of use only if
// its box meets origin to origin + maskExtent on both axes.
constexpr float maskExtent = static_cast<float>(roadMaskSize) * roadMaskSpacing;

inline bool usablePosition(double x, double z)
{
    return std::isfinite(x) && std::isfinite(z) && std::fabs(x) <= 1000000.0 && std::fabs(z) <= 1000000.0;
}

// Position is tested after narrowing to float, the precision the boxes are worked in. An unusable
// point drops the pieces that share it, not the whole segment.
inline bool usablePoint(const RoadPoint& p)
{
    const float x = static_cast<float>(p.x);
    const float z = static_cast<float>(p.z);
    return std::isfinite(x) && std::isfinite(z) && std::fabs(x) <= 1000000.0f && std::fabs(z) <= 1000000.0f &&
           std::isfinite(p.halfWidth) && p.halfWidth > 0.0f && p.halfWidth <= 256.0f && std::isfinite(p.fade) &&
           p.fade >= 0.0f && p.fade <= 1.0f;
}

inline float cellCentre(int32_t base, int index)
{
    // The sum is taken in integers, so a given world cell gets the same centre from every mask
    // that covers it.
    return (static_cast<float>(base + index) + 0.5f) * roadMaskSpacing;
}

// Bytes so faint that the ground would rise by less than 0.1 mm are cleared.
void clearFaintCells(RoadMask& mask, int32_t bx, int32_t bz)
{
    for (int i = 0; i < roadMaskSize; ++i) {
        for (int j = 0; j < roadMaskSize; ++j) {
            uint8_t& cell = mask.cells[static_cast<std::size_t>(i) * roadMaskSize + static_cast<std::size_t>(j)];
            // Only 1 and 2 can be faint enough: at the deepest dip the factor is 0.01, and 0.01 *
            // 3 / 255 is already about 0.00012. A 1 is cleared where dip exceeds about 0.66, a 2
            // only above about 0.94.
            if (cell != 1 && cell != 2) {
                continue;
            }
            const float x = cellCentre(bx, j);
            const float z = cellCentre(bz, i);
            const float wave = std::sin(0.73f * x + 0.29f * z) * std::sin(0.63f * z - 0.17f * x);
            // Negative waves are cut to 0 first, since the even power would turn them into dips
            // too.
            const float dip = static_cast<float>(std::pow(static_cast<double>(std::max(0.0f, wave)), 12.0));
            if ((0.055f - 0.045f * dip) * (static_cast<float>(cell) / 255.0f) < 0.0001f) {
                cell = 0;
            }
        }
    }
}

}  // namespace

RoadMask buildRoadMask(const std::vector<RoadSegment>& segments, double x, double z)
{
    RoadMask mask;
    mask.cells.assign(static_cast<std::size_t>(roadMaskSize) * roadMaskSize, 0);
    // An unusable centre gives an all-zero mask of full size, with nothing drawn.
    if (!usablePosition(x, z)) {
        return mask;
    }
    mask.originX = std::floor(static_cast<float>(x) / roadMaskSpacing) * roadMaskSpacing - 1280.0f;
    mask.originZ = std::floor(static_cast<float>(z) / roadMaskSpacing) * roadMaskSpacing - 1280.0f;
    // The division can land just beside a whole number; truncating could then shift every cell
    // centre by one cell.
    const int32_t bx = static_cast<int32_t>(std::round(mask.originX / roadMaskSpacing));
    const int32_t bz = static_cast<int32_t>(std::round(mask.originZ / roadMaskSpacing));

    for (const RoadSegment& segment : segments) {
        for (std::size_t k = 1; k < segment.points.size(); ++k) {
            const RoadPiece piece{segment.points[k - 1], segment.points[k]};
            const RoadPoint& p0 = piece.a;
            const RoadPoint& p1 = piece.b;
            // A piece with one fully faded end is still drawn; only when both ends are faded is it
            // skipped.
            if (!usablePoint(p0) || !usablePoint(p1) || (p0.fade >= 1.0f && p1.fade >= 1.0f)) {
                continue;
            }
            // The wider end pads the box on all sides, so a tapering piece fits inside.
            const double w = std::max(p0.halfWidth, p1.halfWidth);
            const float minX = static_cast<float>(std::min(p0.x, p1.x) - w);
            const float maxX = static_cast<float>(std::max(p0.x, p1.x) + w);
            const float minZ = static_cast<float>(std::min(p0.z, p1.z) - w);
            const float maxZ = static_cast<float>(std::max(p0.z, p1.z) + w);
            if (maxX < mask.originX || minX >= mask.originX + maskExtent || maxZ < mask.originZ ||
                minZ >= mask.originZ + maskExtent) {
                continue;
            }
            // Centres sit half a cell in, hence the 0.5. A box from 2.2 to 4.6 cells gives
            // ceil(1.7) = 2 to floor(4.1) = 4, the centres 2.5, 3.5 and 4.5.
            const float firstColumn = std::max(0.0f, std::ceil((minX - mask.originX) / roadMaskSpacing - 0.5f));
            const float lastColumn =
                std::min(static_cast<float>(roadMaskSize - 1), std::floor((maxX - mask.originX) / roadMaskSpacing - 0.5f));
            const float firstRow = std::max(0.0f, std::ceil((minZ - mask.originZ) / roadMaskSpacing - 0.5f));
            const float lastRow =
                std::min(static_cast<float>(roadMaskSize - 1), std::floor((maxZ - mask.originZ) / roadMaskSpacing - 0.5f));
            // A box lying between two centres covers none: 2.6 to 3.4 cells gives first 3, last 2.
            if (firstColumn > lastColumn || firstRow > lastRow) {
                continue;
            }
            ++mask.piecesDrawn;
            const int c0 = static_cast<int>(firstColumn);
            const int c1 = static_cast<int>(lastColumn);
            for (int i = static_cast<int>(firstRow); i <= static_cast<int>(lastRow); ++i) {
                const float cz = cellCentre(bz, i);
                uint8_t* row = mask.cells.data() + static_cast<std::size_t>(i) * roadMaskSize;
                for (int j = c0; j <= c1; ++j) {
                    const float c = roadPieceCoverage(piece, cellCentre(bx, j), cz);
                    ++mask.cellsEvaluated;
                    // Capped before scaling so the byte cannot wrap; 0.5 becomes 128.
                    const uint8_t byte =
                        c < 0.0f ? uint8_t{0} : static_cast<uint8_t>(std::lround(std::min(c, 1.0f) * 255.0f));
                    // Overlapping pieces keep the strongest coverage instead of adding up, so the
                    // order of segments does not matter.
                    row[j] = std::max(row[j], byte);
                }
            }
        }
    }
    clearFaintCells(mask, bx, bz);
    return mask;
}

// Four queries, one per 1280 m quadrant, gather the roads. A quadrant's corner is about 905 m from
// its centre, within the 1000 m asked for.
RoadMask roadMaskForArea(const World& world, double x, double z)
{
    std::vector<RoadSegment> segments;
    if (usablePosition(x, z)) {
        const double cx = std::floor(x / 1.25) * 1.25;
        const double cz = std::floor(z / 1.25) * 1.25;
        std::set<uint64_t> seen;
        for (double oz : {-640.0, 640.0}) {
            for (double ox : {-640.0, 640.0}) {
                for (RoadSegment& segment : world.roadSegmentsNear(1000.0f, {cx + ox, 0.0, cz + oz})) {
                    // The query circles overlap, so one segment can come back several times; a
                    // repeat would only cost time and inflate the counters.
                    if (seen.insert(segment.id).second) {
                        segments.push_back(std::move(segment));
                    }
                }
            }
        }
    }
    return buildRoadMask(segments, x, z);
}

}  // namespace korvale
