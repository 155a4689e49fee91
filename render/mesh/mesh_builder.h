#pragma once
// The vertex record and the triangle list every procedural model is built in,
// with the primitives that append to it. The list is plain CPU memory; turning it
// into a drawable mesh is a separate, explicit step (toMesh).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/types.h"

namespace korvale {

struct TubeRing;

// What a surface is made of, as the world shader shades it. Stored as a float in
// `MeshVertex::materialKind`; builders pass kindValue(MaterialKind::X).
enum class MaterialKind : int32_t {
    Terrain = 0,  // the streamed ground
    Stone = 1,    // stone, earth, ash, slabs, light walls, plain tops
    Wood = 2,
    Steel = 3,   // steel and painted hardware
    Rubber = 4,  // grips, cables, black plastic, soles
    Fabric = 5,  // upholstery, rope, canvas; avatar pieces built with it become AvatarCloth
    Foliage = 6,
    Gloss = 7,  // glossy creature details: eyes, noses, claws
    Flame = 8,
    Screen = 9,         // lit screen
    GlowingGlass = 12,  // lamp globe, fluorescent tube, dome lens
    Tin = 13,           // tin and fixture plastic
    Skin = 14,          // avatar skin and the avatar's small hard parts
    AvatarCloth = 15,
    Water = 17,
    BottlePlastic = 18,  // bottle plastic and provision labels
    Fur = 19,            // creature fur
    PaintedMetal = 20,   // painted body and sheet metal, engine blocks, tank bodies
    BareMetal = 21,      // bright or bare metal, hardware, gauge and radiator metal
    BlackRubber = 22,    // tyres, black rubber and plastic, gauge faces
    SeatCanvas = 23,     // seat canvas, trim and soft-top cloth
    Glass = 24,          // glass, glints, amber lenses
    Rust = 25,           // hole rims, rusted borders, paint blotch rims
    TrimBeading = 26,
    PaleLens = 27,       // headlamp and pale lenses, badges
    Marking = 28,        // scales, numerals, glyphs, labels
    TailLens = 29,       // red tail-lamp lenses
    ReversingLens = 30,  // white reversing-lamp lenses
};

// The whole number a builder passes for a material kind.
constexpr int32_t kindValue(MaterialKind kind) { return static_cast<int32_t>(kind); }

// The float stored in `MeshVertex::materialKind` for a material kind.
constexpr float materialValue(MaterialKind kind) { return static_cast<float>(kind); }

// Eleven 32-bit words in the order the conversion reads them; no padding.
struct MeshVertex {
    Vector3 position{};      // metres, model frame
    Vector3 normal{};        // unit, or zero where a primitive met a degenerate face
    Vector2 uv{};
    float materialKind = 0;  // a MaterialKind stored as float
    uint32_t color = 0;      // packed 0xAABBGGRR (bytes R, G, B, A in memory)
    float extra = 0;         // shader scalar beside the kind; 0 unless a builder sets it
};

// Field for field, floats compared exactly.
bool operator==(const MeshVertex& a, const MeshVertex& b);

// Packs R, G, B, A into the 0xAABBGGRR form every primitive takes.
constexpr uint32_t packColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
}

// A non-indexed triangle list: vertices 3k..3k+2 are triangle k. Primitives only
// append whole triangles and never touch earlier vertices. Colours are packed
// (packColor); kinds are stored as floats; angles in radians; fronts are
// counter-clockwise seen from outside. Definitions: the base primitives in
// mesh_builder.cpp, the rounded solids in solid_primitives.cpp, rock, blotch and
// leaf in organic_primitives.cpp.
struct MeshBuilder {
    std::vector<MeshVertex> vertices;

    // CPU arrays for the vertex range [first, min(last, size)), not uploaded; an
    // empty range (or a failed allocation) gives an all-zero mesh. The arrays are
    // MemAlloc'd and belong to the mesh.
    Mesh toMesh(std::size_t first, std::size_t last) const;
    // The whole list converted, uploaded (dynamic: its buffers are rewritten in
    // place later) and wrapped in a one-mesh model with one default material; an
    // empty list gives the all-zero model, nothing uploaded. Main thread only;
    // defined with the other upload steps in mesh_upload.cpp.
    Model toModel(bool dynamic) const;

    // Flat normal (b - a) x (c - a) normalised, zero when degenerate.
    void addTriangle(uint32_t color, int kind, Vector3 a, Vector3 b, Vector3 c);
    // Triangles (a, b, c) and (a, c, d), both with the normal of (a, b, c).
    void addQuad(uint32_t color, int kind, Vector3 a, Vector3 b, Vector3 c, Vector3 d);
    // Full size; each corner is centre + transform(corner). 12 triangles.
    void addBox(uint32_t color, int kind, Vector3 centre, Vector3 size, const Matrix& transform);

    // Tube or cone with radial side normals; radiusEnd < 0 means radiusStart.
    // 2 triangles per segment plus 1 per segment and cap; nothing for segments <= 0.
    void addTube(uint32_t color, int kind, int segments, bool capStart, bool capEnd, Vector3 start, Vector3 end,
                 float radiusStart, float radiusEnd);
    // Torus about the x axis through (centreX, centreY, 0); elliptic tube section
    // of half-width tubeHalfWidth along x and tubeRadius radially.
    void addTorus(uint32_t color, int kind, int segments, int sides, float centreX, float centreY, float majorRadius,
                  float tubeRadius, float tubeHalfWidth);
    // Eight-sided slab, outline in the x-z plane, full size; 32 triangles.
    void addChamferedSlab(uint32_t color, int kind, Vector3 centre, Vector3 size, float chamfer);
    // Box with flat bevels; bevel clamped to [0, 0.95 x smallest half size]; under
    // 0.00001 exactly addBox. 44 triangles otherwise.
    void addBevelledBox(uint32_t color, int kind, Vector3 centre, Vector3 size, float bevel, const Matrix& transform);
    // Tube swept along a polyline; a path whose ends meet is closed (no caps).
    void addSweptTube(const std::vector<Vector3>& points, uint32_t color, int kind, int sides, float radius);
    // Latitude-longitude ellipsoid, latitude 0 at +y; nothing when a step count <= 0.
    void addEllipsoid(uint32_t color, int kind, int longitudeSteps, int latitudeSteps, Vector3 centre,
                      Vector3 radii);

    // Nine-sided rock standing on centre (size: x and z base radii, y height);
    // advances the xorshift32 state by 36 steps. 27 triangles, kind 1, open base.
    void addRock(uint32_t& state, Vector3 centre, Vector3 size);
    // Seven-lobed rust spot just above a surface, facing along normal; 7 triangles,
    // 14 when seed is not a multiple of 3.
    void addBlotch(int seed, Vector3 centre, Vector3 axisU, Vector3 axisV, Vector3 normal, float radiusU,
                   float radiusV);
    // Two-sided lobed leaf with a thin stem; tint 0..255 (callers use 0..2).
    void addLeaf(int tint, Vector3 base, Vector3 tip, float halfWidth);
    // Tube lofted through ringCount rings (ring_tube.h), no end caps: 2 x segments
    // x (ringCount - 1) triangles of kind 19 shaded from the belly through the base
    // to the back colour; nothing for fewer than two rings or no segments.
    void addRingTube(const TubeRing* rings, int ringCount, uint32_t baseColor, uint32_t backColor,
                     uint32_t bellyColor, int segments);

    // Makes room for count more vertices, growing the capacity geometrically.
    void reserveRoom(std::size_t count);
    // Appends one finished triangle as it stands.
    void appendTriangle(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c);
};

// Closed rounded rectangle centred on the origin: 20 points counter-clockwise,
// five per corner, then the first point again (21).
std::vector<Vector2> roundedRectOutline(float width, float height, float radius);

}  // namespace korvale
