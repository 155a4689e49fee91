#pragma once
// The pure rules of the reference roadster check and its parts layout: the site
// searches, the layout's kind table, offsets and labels, where a label may be drawn,
// and what the model report must show. No window, no App.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gfx/types.h"
#include "sim/construction/part.h"

namespace korvale {

struct RoadsterModelReport;

// Ground height (metres) at world (x, z).
using GroundSampler = std::function<float(double x, double z)>;

struct SiteChoice {
    double x = 4000.0;
    double z = 4000.0;
    double spread = 1e9;  // metres between the highest and lowest sample
};

// The flattest 16 x 16 candidate (32 m apart around (4000, 4000)) under the four tyre
// contacts, samples limited to -1e9..1e9; the first of equal spreads wins.
SiteChoice roadsterSpawnSite(const GroundSampler& ground);
// The flattest 17 x 17 candidate (32 m apart around (4000, 4000)) over 25 samples of a
// 20 x 16 m patch; the first of equal spreads wins.
SiteChoice partsLayoutSite(const GroundSampler& ground);

// Layout groups: 0 body and structure, 1 wheels and undercarriage, 2 services,
// controls and seats.
struct LayoutKind {
    int32_t kind = 0;
    int32_t group = 0;
    const char* label = "";
};
// The 27 kinds of the factory roadster in layout order.
const std::vector<LayoutKind>& roadsterLayoutKinds();
// The table's label of the part kind, else the short name of its item kind.
std::string layoutKindLabel(int32_t partKind);

// One laid-out part.
struct LayoutEntry {
    Part part;
    int32_t group = 0;
    std::string label;
    double halfX = 0.0;    // envelope half extents along world x and z, metres
    double halfZ = 0.0;
};

// Appends, in stock order, an entry for every stock part of the kind with the given
// group, the short name of its item kind as label and a zero envelope.
void appendLayoutEntries(std::vector<LayoutEntry>& layout, const std::vector<Part>& stock, int32_t kind,
                         int32_t group);

// Offset (metres, world x and z) of the o-th entry (from 0) of a group from the site.
struct GroundOffset {
    double dx = 0.0;
    double dz = 0.0;
};
GroundOffset layoutGroupOffset(int32_t group, int32_t o);

// "<i>  <label>", plus " <k>/<total>" when the kind has two or more entries.
std::string layoutLabelText(int32_t index, const std::string& label, int32_t occurrence, int32_t total);

// A label box under a projected anchor: readable when inside the frame between the
// header and footer; rect is where it is drawn.
struct LabelBox {
    bool readable = false;
    int left = 0;
    int top = 0;      // the anchor's truncated screen y
    int width = 0;
    Rectangle rect{};
};
// textWidth: the label measured at size 18, pixels.
LabelBox layoutLabelBox(float sx, float sy, int textWidth, int screenWidth, int screenHeight);
// Shared area; rectangles that only touch along an edge do not overlap.
bool labelsOverlap(const Rectangle& a, const Rectangle& b);
// A projected envelope corner clears the header, the footer and the edges.
bool cornerInsideLayoutView(const Vector2& point, int screenWidth, int screenHeight);

// What the check demands of the renderer's roadster model report.
bool roadsterPolygonBudget(const RoadsterModelReport& report);
bool roadsterStaticMeshesClean(const RoadsterModelReport& report);
bool roadsterWireWheel(const RoadsterModelReport& report);
bool roadsterSoftTopShapes(const RoadsterModelReport& report);
bool roadsterTopAnimation(const RoadsterModelReport& report);

}  // namespace korvale
