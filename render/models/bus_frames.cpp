/*
 * Builds the running frames of two buses, each with floor, steps, skirt panels, bumper fittings
 * and exhaust. The conventional frame is written out in the bus's own coordinates and lowered into
 * the part's frame in a final pass over its vertices. The reference frame needs no such pass and
 * takes its rails, members and stepwell from box lists declared with the vehicle simulation,
 * adding trim around them. Both append to the caller's builder, and the finish affects only their
 * sheet panels.
 */
#include "render/models/bus_frames.h"

#include "gfx/math.h"
#include "render/models/bus_body_panel.h"
#include "render/models/bus_fittings.h"
#include "sim/vehicles/body_boxes.h"

namespace korvale {

namespace {

// Height (metres) of the compact bus frame part above its bus's origin.
constexpr float compactFrameHeight = 0.55f;

// Narrows the simulation's box coordinates to the float vectors the mesh builder takes.
Vector3 toVector(const Vec3& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// Fixes the paint, the 18 mm thickness and the upright V axis that the skirt and rear panels have
// in common; the caller picks the colour of the back.
void addPanel(MeshBuilder& mesh, const Finish& finish, uint32_t back, Vector3 centre, Vector3 axisU, float width,
              float height)
{
    addBodyPanel(mesh, busPaint, back, centre, axisU, {0, 1}, width, height, 0.018f, finish.weatherSeed,
                 finish.wearB);
}

// A bolt three times the standard size, as the bumpers carry.
void addBumperBolt(MeshBuilder& mesh, Vector3 base, Vector3 direction)
{
    // The washer and head lengths are the standard 0.0012 and 0.0048 times three as well, since
    // addBusBolt scales only the radii.
    addBusBolt(mesh, busBright, 21, base, direction, 3.0f, 0.0036f, 0.0144f);
}

// A bolt with a 0.0162 m washer and a 0.012 m head, as the reference frame's
// crossmembers and bumpers carry.
void addFrameBolt(MeshBuilder& mesh, Vector3 base, Vector3 direction)
{
    addBusBolt(mesh, busBright, 21, base, direction, 0.012f / 0.007f, 0.0016f, 0.008f);
}

}  // namespace

void addConventionalBusFrame(MeshBuilder& mesh, const Finish& finish)
{
    // The builder may already hold other geometry, so the lowering at the end starts from here.
    const std::size_t first = mesh.vertices.size();
    const Matrix id = MatrixIdentity();
    for (const float x : {-0.75f, 0.75f}) {
        mesh.addBevelledBox(busDarkMetal, 21, {x, 0.7f, -0.55f}, {0.13f, 0.2f, 8.95f}, 0.012f, id);
        // A rubber wear strip on the rail's outer face.
        const float outside = x < 0 ? -1.0f : 1.0f;
        mesh.addBevelledBox(busRubber, 22, {x + outside * 0.076f, 0.7f, -0.55f}, {0.022f, 0.065f, 0.8f}, 0.006f, id);
    }
    for (const float z : {-4.4f, -3.3f, -1.8f, -0.3f, 1.2f, 2.8f, 3.6f}) {
        mesh.addBox(busFrameMetal, 21, {0, 0.76f, z}, {2.3f, 0.12f, 0.09f}, id);
        // The plate lies flat on the crossmember's front face: 0.045 of half depth plus 0.004 of
        // half thickness.
        mesh.addBox(busMarkerPlate, 21, {0, 0.76f, z - 0.049f}, {0.12f, 0.026f, 0.008f}, id);
    }

    struct Plate { float x, z, width, length; };
    // The floor plates meet edge to edge and leave x 0..1.25, z -3.05..-1.95 open, which is
    // exactly the length of the entry steps. The outer plates end at z 1.55, just ahead of the
    // rear wheel houses, which begin at 1.6.
    const Plate plates[] = {
        {-0.4f, 0.2f, 0.8f, 7.3f}, {0.4f, 0.95f, 0.8f, 5.8f}, {0.625f, -3.225f, 1.25f, 0.35f},
        {-1.025f, -0.95f, 0.45f, 5.0f}, {1.025f, -0.2f, 0.45f, 3.5f},
    };
    for (const Plate& p : plates) {
        mesh.addBox(busBlack, 21, {p.x, 1.06f, p.z}, {p.width, 0.08f, p.length}, id);
    }
    for (const float x : {-0.52f, 0.0f, 0.52f}) {
        mesh.addBox(busBrightStrip, 21, {x, 1.105f, 1.0f}, {0.012f, 0.008f, 5.3f}, id);
    }
    // Ribs lying on the floor's top at 1.1. Each position is worked out from k rather than by
    // adding up, so rounding does not build up; the last of the 28 is at z 3.65.
    for (int k = 0;; ++k) {
        const float z = -1.75f + 0.2f * static_cast<float>(k);
        if (!(z < 3.7f)) {
            break;
        }
        mesh.addBox(busRubber, 22, {0, 1.103f, z}, {1.55f, 0.006f, 0.009f}, id);
    }

    // The entry steps climb from the kerb side (+x) toward the floor.
    for (int j = 1; j <= 6; ++j) {
        // Each step is 0.25 further in and 0.18 higher, from x 1.5, y 0.15 to x 0.25, y 1.05. The
        // nosing ends flush with the tread's outer edge, and both it and the ribs rest on the
        // tread's top, 0.03 above its centre.
        const float x = 1.5f - 0.25f * static_cast<float>(j - 1);
        const float y = 0.18f * static_cast<float>(j) - 0.03f;
        mesh.addBox(busBlack, 21, {x, y, -2.5f}, {0.25f, 0.06f, 1.1f}, id);
        mesh.addBox(busPaint, 26, {x + 0.1165f, y + 0.0375f, -2.5f}, {0.017f, 0.015f, 1.08f}, id);
        for (int k = 0;; ++k) {
            const float z = -2.94f + 0.065f * static_cast<float>(k);
            if (!(z < -2.04f)) {
                break;
            }
            mesh.addBox(busRubber, 22, {x - 0.01f, y + 0.0335f, z}, {0.2f, 0.007f, 0.014f}, id);
        }
    }

    // The rear and front axle positions. The heights addWheelHouse uses are in the bus's own
    // frame, so these calls must come before the lowering.
    for (const float z : {2.35f, -3.95f}) {
        addWheelHouse(mesh, -1.0f, z);
        addWheelHouse(mesh, 1.0f, z);
    }

    addPanel(mesh, finish, busDarkMetal, {-1.22f, 0.77f, 3.77f}, {0, 0, -1}, 0.22f, 0.65f);
    // Only the left side has a panel here; on the right the entry steps take up this stretch.
    addPanel(mesh, finish, busDarkMetal, {-1.22f, 0.77f, -2.55f}, {0, 0, -1}, 1.15f, 0.65f);
    addPanel(mesh, finish, busDarkMetal, {1.22f, 0.77f, 3.77f}, {0, 0, 1}, 0.22f, 0.65f);
    addPanel(mesh, finish, busDarkMetal, {0, 0.78f, 3.86f}, {1, 0, 0}, 2.44f, 0.58f);

    for (const float z : {-5.18f, 3.9f}) {
        mesh.addBevelledBox(busBlack, 21, {0, 0.7f, z}, {2.5f, 0.23f, 0.16f}, 0.045f, id);
        const float outward = z < 0 ? -1.0f : 1.0f;
        for (const float x : {-0.86f, 0.86f}) {
            // The bolt starts on the bumper's outer face, half of its 0.16 depth from the centre,
            // and points away from the bus.
            addBumperBolt(mesh, {x, 0.7f, z + outward * 0.08f}, {0, 0, outward});
        }
    }

    mesh.addTube(busDarkMetal, 21, 10, true, true, {0.8f, 0.43f, -3.0f}, {0.8f, 0.43f, 2.9f}, 0.045f, 0.045f);
    // Begins at the straight pipe's end with the same radius, so the exhaust runs on without a
    // step as it turns out toward +x.
    mesh.addSweptTube({{0.8f, 0.43f, 2.9f}, {0.98f, 0.43f, 3.2f}, {1.3f, 0.4f, 3.45f}}, busBlack, 21, 10, 0.045f);
    mesh.addBevelledBox(busDarkMetal, 21, {0.8f, 0.43f, 1.25f}, {0.28f, 0.21f, 0.8f}, 0.06f, id);
    mesh.addBevelledBox(busDarkMetal, 21, {-0.1f, 0.62f, 0.85f}, {0.9f, 0.4f, 1.1f}, 0.055f, id);

    // Laid out above in the bus's own frame, where the axles turn 0.64 m up; the frame
    // part stands at the cabin height in that frame, so the model moves down into the
    // part's frame and its wheel houses arch over the wheels.
    for (std::size_t i = first; i < mesh.vertices.size(); ++i) {
        // Takes 0.55 off every height, so the axle line at 0.64 ends up at 0.09 in the part's
        // frame. Normals stay as they are, since this is a pure shift.
        mesh.vertices[i].position.y -= compactFrameHeight;
    }
}

void addReferenceBusFrame(MeshBuilder& mesh, const Finish& finish)
{
    const Matrix id = MatrixIdentity();
    for (const LocalBox& box : referenceBusFrameRails()) {
        const Vector3 centre = toVector(box.centre);
        const Vector3 size = toVector(box.size);
        // Depth along z tells the boxes apart: those over 0.2 m get the lighter metal. Those under
        // 0.2 m and wider than 1.5 m are crossmembers and carry a bolt on top near each end.
        mesh.addBevelledBox(box.size.z > 0.2 ? busFrameMetal : busFrameBlack, 21, centre, size, 0.009f, id);
        if (box.size.x > 1.5 && box.size.z < 0.2) {
            const float top = centre.y + size.y / 2;
            for (const float x : {-0.74f, 0.74f}) {
                addFrameBolt(mesh, {x, top, centre.z}, {0, 1, 0});
            }
        }
    }
    for (const float x : {-0.14f, 0.14f}) {
        for (const float y : {0.087f, 0.267f}) {
            mesh.addTube(busBright, 21, 6, true, true, {x, y, 6.808f}, {x, y, 6.8094f}, 0.012f, 0.01128f);
        }
    }

    for (const LocalBox& box : referenceBusFrameMembers()) {
        const Vector3 centre = toVector(box.centre);
        const Vector3 size = toVector(box.size);
        mesh.addBox(busFrameBlack, 21, centre, size, id);
        // The pad takes its place and size from the member, 10 mm in from each edge, but its
        // height is a fixed number. If the members' tops move in the box list, this height must be
        // changed too.
        mesh.addBox(packColor(48, 47, 39), 22, {centre.x, 0.49505883f, centre.z},
                    {size.x - 0.02f, 0.004f, size.z - 0.02f}, id);
    }

    // The aisle: a ribbed mat between bright edge strips carrying a line of rivets.
    const float aisleZ = 2.3717f;
    const float aisleLength = 8.2566f;
    mesh.addBox(packColor(35, 36, 31), 22, {0, 0.49906f, aisleZ}, {0.57f, 0.008f, aisleLength}, id);
    for (int k = 0;; ++k) {
        // The ribs keep 0.1 m clear of both ends of the mat, from z -1.6566 up to at most 6.4, and
        // rest on its top at 0.50306.
        const float z = aisleZ - aisleLength / 2 + 0.1f + 0.2f * static_cast<float>(k);
        if (z > aisleZ + aisleLength / 2 - 0.1f) {
            break;
        }
        mesh.addBox(packColor(66, 65, 54), 22, {0, 0.50406f, z}, {0.55f, 0.002f, 0.012f}, id);
    }
    const float stripZ = 6.5f - 6.1269f / 2;
    for (const float x : {-0.294f, 0.294f}) {
        mesh.addBox(busBright, 21, {x, 0.49906f, stripZ}, {0.018f, 0.008f, 6.1269f}, id);
        for (int k = 0;; ++k) {
            const float z = -1.6766f + 0.45f * static_cast<float>(k);
            if (z > 6.5f) {
                break;
            }
            // Nothing over the floor's gap at the rear door, on its side of the aisle.
            if (x < 0 && z > 4.36f && z < 4.6f) {
                continue;
            }
            addBusBolt(mesh, packColor(136, 128, 99), 21, {x, 0.50306f, z}, {0, 1, 0}, 1.0f, 0.0012f, 0.0048f);
        }
    }
    for (const float z : {0.0f, 0.9f, 1.8f}) {
        mesh.addBox(packColor(57, 57, 46), 22, {-0.72f, 0.49706f, z}, {0.56f, 0.005f, 0.48f}, id);
    }

    // Stepwell treads, risers and landing, each once; treads and landing get a pad.
    for (const LocalBox& box : referenceBusStepwellBoxes()) {
        const Vector3 centre = toVector(box.centre);
        const Vector3 size = toVector(box.size);
        mesh.addBox(busFrameMetal, 21, centre, size, id);
        // Risers are thin along x, so this width separates them from the treads and landing. Here
        // the pad's height follows the box: half its 4 mm thickness above the top.
        if (size.x > 0.1f) {
            mesh.addBox(packColor(48, 47, 39), 22, {centre.x, centre.y + size.y / 2 + 0.002f, centre.z},
                        {size.x - 0.02f, 0.004f, size.z - 0.02f}, id);
        }
    }

    for (const float z : {4.68f, 5.52f, 6.28f}) {
        // The last panel is narrower so that it ends at z 6.6, ahead of the rear panel at 6.65.
        // The three panels cover 4.28..5.08, 5.12..5.92 and 5.96..6.6, with 40 mm between them.
        const float width = z > 6.0f ? 0.64f : 0.8f;
        addPanel(mesh, finish, busFrameMetal, {-1.19f, 0.15f, z}, {0, 0, -1}, width, 0.55f);
    }
    addPanel(mesh, finish, busFrameMetal, {-1.19f, 0.15f, -2.3366f}, {0, 0, -1}, 1.1f, 0.55f);
    for (const float z : {4.68f, 5.52f, 6.28f}) {
        const float width = z > 6.0f ? 0.64f : 0.8f;
        addPanel(mesh, finish, busFrameMetal, {1.19f, 0.15f, z}, {0, 0, 1}, width, 0.55f);
    }
    addPanel(mesh, finish, busFrameMetal, {0, 0.14f, 6.65f}, {1, 0, 0}, 2.38f, 0.55f);

    // The engine's sump box with its outlets and the exhaust run back along the frame.
    mesh.addBevelledBox(busFrameMetal, 21, {0, 0.06f, -3.45f}, {0.64f, 0.36f, 0.88f}, 0.035f, id);
    // Both outlets start on the sump's rear face, z -3.45 + 0.44 = -3.01.
    mesh.addTube(busFrameMetal, 21, 12, true, true, {0.15f, 0.02f, -3.01f}, {0.15f, 0.02f, -2.8f}, 0.055f, 0.055f);
    mesh.addTube(busFrameMetal, 21, 12, true, true, {-0.15f, 0.1f, -3.01f}, {-0.15f, 0.1f, -2.85f}, 0.04f, 0.04f);
    // Starts at the end of the first outlet, so the two must move together; the thinner pipe
    // leaves from within the outlet's wider end.
    mesh.addSweptTube({{0.15f, 0.02f, -2.8f}, {0.45f, -0.02f, -2.3f}, {0.5f, -0.02f, 0.5f}}, busFrameBlack, 21, 10,
                      0.04f);
}

}  // namespace korvale
