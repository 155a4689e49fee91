/*
 * Generates the part list of a small timber house and works out which of its parts touch. Each box
 * goes through addTimberHousePart, which chooses a rotation, reorders the extents to suit and
 * files the index under the name, so a parent has to be added before the parts that name it. The
 * contact lists are then derived from the finished parts by testing each pair as oriented boxes.
 * Both tables share the same indices, so reordering the entries renumbers both.
 */
#include "sim/construction/timber_house_layout.h"

#include <cassert>
#include <cmath>
#include <utility>

#include "sim/collision/oriented_box.h"
#include "world/rotation.h"

// The house is written down as axis-aligned boxes; each entry is stored in the canonical
// orientation of its kind so that a placed beam or sheet looks like one the player could
// have placed. Both tables are function-local statics: C++ guarantees that concurrent
// first callers wait for one initialisation, and an initialiser that throws leaves the
// static uninitialised so that the next caller tries again.

namespace korvale {

namespace {

constexpr float halfPi = 1.5707964f;
// gableHeight uses the same 0.375 as metres of fall per metre from the ridge, so the two have to
// change together.
constexpr float roofSlope = 0.35877067f;  // atan(0.375): rise of rafters and roof
// The utility panel relies on this: its near face lies 0.01875 m from the door jamb and still
// counts as touching.
constexpr float contactAllowance = 0.04f; // metres apart that still count as touching


// Index of a named entry; 0 (the floor) when the name is not yet known.
int32_t indexOf(const std::map<std::string, int32_t>& indexByName, const std::string& name)
{
    const auto found = indexByName.find(name);
    return found == indexByName.end() ? 0 : found->second;
}

std::string loopName(const char* stem, int a)
{
    return stem + std::to_string(a);
}

std::string loopName(const char* stem, int a, int b)
{
    // A negative index brings its own minus sign, which is why parents are spelt like "post--1-0"
    // for a = -1, b = 0.
    return stem + std::to_string(a) + "-" + std::to_string(b);
}

// Height of the gable strip at offset index m: the roof line over it, rounded up to whole
// 0.125 m steps.
double gableHeight(int m)
{
    // Works in eighths of a metre so that ceil rounds to the step. For m = 1 the line is at
    // 0.65625 m, or 5.25 eighths, which becomes 6 and gives 0.75 m; for m = 7 it is 0.75 eighths,
    // giving 0.125 m.
    const float rise = (0.75f - 0.375f * std::fabs(0.25f * static_cast<float>(m))) * 8.0f;
    return static_cast<double>(std::ceil(rise)) * 0.125;
}

std::vector<TimberHousePart> buildTimberHouseParts()
{
    std::vector<TimberHousePart> list;
    list.reserve(timberHousePartCount);
    std::map<std::string, int32_t> names;
    const auto add = [&](const std::string& name, int32_t kind, const std::string& parent, bool cladding,
                         float turn, const Vec3& position, const Vec3& extents) {
        // An empty parent gives -1, which marks the root and is used for the floor alone. Any
        // other name must already be registered, or the part ends up hanging on the floor with no
        // error.
        const int32_t parentIndex = parent.empty() ? -1 : indexOf(names, parent);
        return addTimberHousePart(list, names, name, kind, parentIndex, cladding, turn, position, extents);
    };
    // Values such as 2.7 have no exact binary form, and this keeps the double equal to the
    // single-precision number. The plain literals in the table are sums of binary fractions and
    // are exact either way.
    const auto f = [](float value) { return static_cast<double>(value); };

    // The top of the floor lies at y = 0, so the heights below are measured from it.
    add("floor", kindValue(PartKind::PlywoodPanel), "", false, 0.0f, {0.0, -0.0625, 0.0}, {4.0, 0.125, 4.0});
    for (int x : {-1, 1}) {
        for (int z : {-1, 1}) {
            add(loopName("foot-", x, z), kindValue(PartKind::WoodenMbk), "floor", false, 0.0f, {1.875 * x, -0.25, 1.875 * z},
                {0.125, 0.5, 0.125});
        }
    }
    for (int s : {-1, 1}) {
        for (int j = 0; j <= 4; ++j) {
            // No "post-1-2" is ever registered, so it cannot serve as a parent.
            if (s == 1 && j == 2) {
                continue;  // the window opening
            }
            add(loopName("post-", s, j), kindValue(PartKind::WoodenMbk), "floor", false, 0.0f, {1.9375 * s, 1.125, j - 2.0},
                {0.125, 2.25, 0.125});
        }
    }
    add("door-jamb-left", kindValue(PartKind::WoodenMbk), "floor", false, 0.0f, {-0.6875, 1.0625, -1.9375}, {0.125, 2.125, 0.125});
    add("door-jamb-right", kindValue(PartKind::WoodenMbk), "floor", false, 0.0f, {0.6875, 1.0625, -1.9375}, {0.125, 2.125, 0.125});
    add("door-header", kindValue(PartKind::WoodenMbk), "door-jamb-left", false, 0.0f, {0.0, 2.1875, -1.9375}, {1.5, 0.125, 0.125});
    add("front-top", kindValue(PartKind::WoodenMbk), "door-header", false, 0.0f, {0.0, 2.25, -1.9375}, {4.0, 0.125, 0.125});
    for (int s : {-1, 1}) {
        add(loopName("side-top-", s), kindValue(PartKind::WoodenMbk), loopName("post-", s, 0), false, 0.0f, {1.9375 * s, 2.25, 0.0},
            {0.125, 0.125, 4.0});
    }
    add("rear-top", kindValue(PartKind::WoodenMbk), "post--1-4", false, 0.0f, {0.0, 2.25, 1.9375}, {4.0, 0.125, 0.125});
    for (int x : {-1, 0, 1}) {
        add(loopName("rear-post-", x), kindValue(PartKind::WoodenMbk), "floor", false, 0.0f, {static_cast<double>(x), 1.125, 1.9375},
            {0.125, 2.25, 0.125});
    }
    // Wall sheets lie against the outside of the frame. The posts end at x = -2.0, and this sheet,
    // 0.0625 thick and centred on -2.03125, begins exactly there.
    add("left-wall", kindValue(PartKind::PlywoodPanel), "post--1-0", true, 0.0f, {-2.03125, 1.125, 0.0}, {0.0625, 2.25, 4.0});
    add("rear-wall", kindValue(PartKind::PlywoodPanel), "rear-top", true, 0.0f, {0.0, 1.125, 2.03125}, {4.0, 2.25, 0.0625});
    // The front sheets stop at x = -0.625 and 0.625, level with the inner faces of the door jambs,
    // and the strip over the door starts at y = 2.125, the underside of the header. Moving a jamb
    // or the header means moving the sheets too.
    add("front-left-wall", kindValue(PartKind::PlywoodPanel), "post--1-0", true, 0.0f, {-1.3125, 1.125, -2.03125}, {1.375, 2.25, 0.0625});
    add("front-right-wall", kindValue(PartKind::PlywoodPanel), "post-1-0", true, 0.0f, {1.3125, 1.125, -2.03125}, {1.375, 2.25, 0.0625});
    add("front-over-door", kindValue(PartKind::PlywoodPanel), "door-header", true, 0.0f, {0.0, 2.1875, -2.03125}, {1.25, 0.125, 0.0625});
    // The four window sheets leave a hole from z = -0.625 to 0.625 and y = 0.875 to 1.625. The top
    // of the sill and the underside of the window header lie at those same two heights.
    add("window-wall-front", kindValue(PartKind::PlywoodPanel), "post-1-0", true, 0.0f, {2.03125, 1.125, -1.3125}, {0.0625, 2.25, 1.375});
    add("window-wall-back", kindValue(PartKind::PlywoodPanel), "post-1-4", true, 0.0f, {2.03125, 1.125, 1.3125}, {0.0625, 2.25, 1.375});
    add("window-wall-bottom", kindValue(PartKind::PlywoodPanel), "floor", true, 0.0f, {2.03125, 0.4375, 0.0}, {0.0625, 0.875, 1.375});
    add("window-wall-top", kindValue(PartKind::PlywoodPanel), "side-top-1", true, 0.0f, {2.03125, 1.9375, 0.0}, {0.0625, 0.625, 1.375});
    add("window-sill", kindValue(PartKind::WoodenMbk), "post-1-1", false, 0.0f, {1.9375, 0.8125, 0.0}, {0.125, 0.125, 1.75});
    add("window-jamb-front", kindValue(PartKind::WoodenMbk), "window-sill", false, 0.0f, {1.9375, 1.25, -0.625}, {0.125, 0.875, 0.125});
    add("window-jamb-back", kindValue(PartKind::WoodenMbk), "window-sill", false, 0.0f, {1.9375, 1.25, 0.625}, {0.125, 0.875, 0.125});
    add("window-header", kindValue(PartKind::WoodenMbk), "window-jamb-front", false, 0.0f, {1.9375, 1.6875, 0.0}, {0.125, 0.125, 1.5});
    add("ridge-front-post", kindValue(PartKind::WoodenMbk), "door-header", false, 0.0f, {0.0, 2.625, -1.9375}, {0.125, 0.75, 0.125});
    add("ridge-rear-post", kindValue(PartKind::WoodenMbk), "rear-top", false, 0.0f, {0.0, 2.625, 1.9375}, {0.125, 0.75, 0.125});
    add("ridge", kindValue(PartKind::WoodenMbk), "ridge-front-post", false, 0.0f, {0.0, 3.0, 0.0}, {0.125, 0.125, 4.0});
    for (int s : {-1, 1}) {
        for (int m = 0; m <= 4; ++m) {
            // The turn changes sign with the side, so the two slopes mirror each other. The centre
            // height follows from the ridge at 3.0: one metre out, 3.0 - 0.375 = 2.625.
            add(loopName("rafter-", s, m), kindValue(PartKind::WoodenMbk), "ridge", false, static_cast<float>(-s) * roofSlope,
                {static_cast<double>(s), 2.625, m - 2.0}, {2.25, 0.125, 0.125});
        }
    }
    for (int s : {-1, 1}) {
        // The sheet clears the rafters by about 0.016 m measured square to the slope, which
        // contactAllowance still accepts as contact.
        add(loopName("roof-", s), kindValue(PartKind::PlywoodPanel), loopName("rafter-", s, 2), true, static_cast<float>(-s) * roofSlope,
            {1.0625 * s, 2.71875, 0.0}, {2.375, 0.0625, 4.0});
    }
    for (int s : {-1, 1}) {
        for (int m = -7; m <= 7; ++m) {
            const double h = gableHeight(m);
            // Centring at half the height stands each strip on y = 2.25, the top of the wall
            // sheets, whatever its height; for m = 4, h is 0.375 and the centre is at 2.4375.
            add(loopName("gable-", s, m), kindValue(PartKind::WeatheredPlank), s == -1 ? "front-top" : "rear-top", true, 0.0f,
                {0.25 * m, 2.25 + h / 2.0, 2.03125 * s}, {0.25, h, 0.0625});
        }
    }
    add("utility-panel", kindValue(PartKind::WeatheredPlank), "door-jamb-right", false, 0.0f, {1.3125, 1.25, f(-1.825f)}, {1.25, 0.375, 0.0625});
    add("interior-switch", kindValue(PartKind::WallLightSwitch), "utility-panel", false, 0.0f, {1.0, 1.25, f(-1.76875f)},
        {f(0.09f), f(0.14f), f(0.05f)});
    for (int n : {0, 1}) {
        const double z = n == 0 ? -1.0 : 1.0;
        const std::string hanger = loopName("light-hanger-", n);
        // The hanger spans y = 2.7375 to 2.9875, reaching past the ridge's underside at 2.9375 and
        // below the troffer's top at 2.76, so it is in contact with both.
        add(hanger, kindValue(PartKind::WoodenMbk), "ridge", false, 0.0f, {0.0, f(2.8625f), z}, {0.125, 0.25, 0.125});
        add(loopName("troffer-", n), kindValue(PartKind::FluorescentTroffer), hanger, false, 0.0f, {0.0, f(2.7f), z},
            {f(0.6096f), f(0.12f), f(1.2192f)});
    }
    // The table adds up to 88 entries. The check disappears when NDEBUG is defined, so keep the
    // constant in step with any entry added or removed.
    assert(list.size() == timberHousePartCount);
    return list;
}

// size is measured along the part's own axes, so turning the unit axes by the stored angles gives
// back the box as the table wrote it. The position is used as stored, so two parts can be compared
// only when they share a frame.
OrientedBox houseBox(const Part& part)
{
    OrientedBox box;
    box.centre = part.position;
    box.halfExtents = part.size * 0.5;
    box.axes = {rotateYawPitchRoll(part.yaw, part.pitch, part.roll, Vec3{1.0, 0.0, 0.0}),
                rotateYawPitchRoll(part.yaw, part.pitch, part.roll, Vec3{0.0, 1.0, 0.0}),
                rotateYawPitchRoll(part.yaw, part.pitch, part.roll, Vec3{0.0, 0.0, 1.0})};
    return box;
}

std::vector<std::vector<int32_t>> buildTimberHouseContacts()
{
    const std::vector<TimberHousePart>& list = timberHouseParts();
    std::vector<OrientedBox> boxes;
    boxes.reserve(list.size());
    for (const TimberHousePart& entry : list) {
        boxes.push_back(houseBox(entry.part));
    }
    std::vector<std::vector<int32_t>> contacts(list.size());
    for (std::size_t i = 1; i < list.size(); ++i) {
        // Each pair is tested once and recorded on both sides. A part never lists itself, and
        // every list comes out in ascending order.
        for (std::size_t j = 0; j < i; ++j) {
            if (boxes[i].overlaps(boxes[j], contactAllowance)) {
                contacts[i].push_back(static_cast<int32_t>(j));
                contacts[j].push_back(static_cast<int32_t>(i));
            }
        }
    }
    return contacts;
}

}  // namespace

// Takes extents along the house axes and stores them along the part's own: a beam's length ends up
// in size.z and a standing sheet's thickness in size.y. Boxes that match no case keep their
// extents as given, such as a beam already along z, a flat floor or a switch.
int32_t addTimberHousePart(std::vector<TimberHousePart>& list, std::map<std::string, int32_t>& indexByName,
                           const std::string& name, int32_t kind, int32_t parentIndex, bool cladding, float turn,
                           const Vec3& position, const Vec3& extents)
{
    const double e = extents.x, f = extents.y, g = extents.z;
    TimberHousePart entry;
    entry.name = name;
    entry.parentIndex = parentIndex;
    entry.cladding = cladding;
    Part& part = entry.part;
    part.kind = kind;
    part.position = position;
    part.roll = turn;
    part.size = extents;
    if (kind == kindValue(PartKind::WoodenMbk)) {
        // A post of {0.125, 2.25, 0.125} becomes {0.125, 0.125, 2.25}, tipped upright by the
        // pitch.
        if (e < f && f > g) {  // upright member
            part.pitch = -halfPi;
            part.size = {e, g, f};
        } else if (e > f && e > g) {  // member along x
            part.yaw = halfPi;
            // After the quarter yaw the length runs along the part's z, so the tilt has to be a
            // pitch instead of a roll. A rafter with turn -0.35877 gets pitch 0.35877 and roll 0.
            part.pitch = -turn;
            part.roll = 0.0f;
            part.size = {g, f, e};
        }
    } else if ((kind == kindValue(PartKind::WeatheredPlank) || kind == kindValue(PartKind::PlywoodPanel)) && turn == 0.0f) {
        if (f > g && e > g) {  // sheet standing across z
            part.pitch = halfPi;
            part.size = {e, g, f};
        } else if (e < f && e < g) {  // sheet standing across x
            // The left wall, {0.0625, 2.25, 4.0}, is stored as {2.25, 0.0625, 4.0}.
            part.roll = halfPi;
            part.size = {f, e, g};
        }
    }
    const int32_t index = static_cast<int32_t>(list.size());
    list.push_back(std::move(entry));
    // A repeated name points to the newer entry from here on, while the older one stays in the
    // list.
    indexByName[name] = index;
    return index;
}

const std::vector<TimberHousePart>& timberHouseParts()
{
    static const std::vector<TimberHousePart> list = buildTimberHouseParts();
    return list;
}

const std::vector<std::vector<int32_t>>& timberHouseContacts()
{
    // The first call also builds the part list if nothing has asked for it yet; that builder never
    // calls back here, so the two initialisations cannot wait on each other.
    static const std::vector<std::vector<int32_t>> contacts = buildTimberHouseContacts();
    return contacts;
}

bool timberHousePartsTouch(const Part& a, const Part& b)
{
    // Uses the same box and allowance as the contact table, so two parts posed as in the layout
    // get the same answer here.
    return houseBox(a).overlaps(houseBox(b), contactAllowance);
}

}  // namespace korvale
