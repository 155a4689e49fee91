/*
 * Makes the folding door by building each leaf about its own origin, then turning and moving that
 * leaf's vertices into the door's frame. The open fraction enters only through the leaf pose,
 * never the building of a leaf, which is what keeps vertex count and order fixed while the door
 * moves. The model function builds the same mesh and converts it.
 */
#include "render/models/bus_entry_door.h"

#include <cmath>

#include "gfx/math.h"
#include "render/models/bus_body_panel.h"
#include "render/models/bus_fittings.h"
#include "sim/vehicles/body_boxes.h"

namespace korvale {

namespace {

// These three repeat the values of busBright, busPanelBack and busBlack, so a change to the shared
// palette has to be made here as well.
constexpr uint32_t hingeColor = packColor(143, 147, 131);
constexpr uint32_t panelBack = packColor(166, 164, 143);
constexpr uint32_t headerColor = packColor(43, 47, 43);

// One leaf in its own frame: x through the thickness (outside +x), hinge edge at
// z -0.275, 0.55 wide and 2.7 tall about the origin.
void addLeaf(MeshBuilder& mesh, bool withHandle, const Finish& finish)
{
    const Matrix id = MatrixIdentity();
    for (const float z : {-0.2575f, 0.2575f}) {
        mesh.addBevelledBox(busPaint, 20, {0, 0, z}, {0.07f, 2.7f, 0.035f}, 0.007f, id);
    }
    for (const float y : {-1.32f, -0.35f, 1.32f}) {
        mesh.addBox(busPaint, 20, {0, y, 0}, {0.07f, 0.055f, 0.55f}, id);
    }
    // The panel's front is at x 0.03, 5 mm inside the frame's outer face, and its 0.5 m width
    // tucks 10 mm behind each upright.
    addBodyPanel(mesh, busPaint, panelBack, {0.03f, -0.85f, 0}, {0, 0, -1}, {0, 1}, 0.5f, 0.9f, 0.018f,
                 finish.weatherSeed, finish.wearB);
    addBusWindow(mesh, BusWindowFacing::Side, true, 0.45f, 1.52f, {0.014f, 0.48f, 0});
    mesh.addTube(hingeColor, 21, 10, true, true, {0, -1.01f, -0.275f}, {0, -0.89f, -0.275f}, 0.024f, 0.024f);
    mesh.addTube(hingeColor, 21, 10, true, true, {0, 0.84f, -0.275f}, {0, 0.96f, -0.275f}, 0.024f, 0.024f);
    if (withHandle) {
        mesh.addSweptTube({{0.065f, -0.2f, 0.15f}, {0.1f, -0.2f, 0.15f}, {0.1f, 0.1f, 0.15f}, {0.065f, 0.1f, 0.15f}},
                          hingeColor, 21, 8, 0.015f);
    }
}

}  // namespace

MeshBuilder buildOpeningPartMesh(int /*partKind*/, float openFraction, const Finish& finish)
{
    MeshBuilder mesh;
    mesh.reserveRoom(3 * static_cast<std::size_t>(busEntryDoorTriangles));
    for (int leaf = 0; leaf < 2; ++leaf) {
        // Marks where this leaf starts, so that posing the second leaf does not move the first
        // again.
        const std::size_t first = mesh.vertices.size();
        addLeaf(mesh, leaf == 1, finish);
        const DoorLeafPose pose = doorSwingOffset(leaf, openFraction);
        const float c = std::cos(pose.angle);
        const float s = std::sin(pose.angle);
        const float ox = static_cast<float>(pose.x);
        const float oy = static_cast<float>(pose.y);
        const float oz = static_cast<float>(pose.z);
        for (std::size_t i = first; i < mesh.vertices.size(); ++i) {
            MeshVertex& v = mesh.vertices[i];
            const Vector3 p = v.position;
            const Vector3 n = v.normal;
            // A turn about y, then the offset; a positive angle swings +z toward +x, so at 90
            // degrees (0, 0, 0.275) goes to (0.275, 0, 0). Normals take the turn without the
            // offset and keep their length.
            v.position = {p.x * c + p.z * s + ox, p.y + oy, -p.x * s + p.z * c + oz};
            v.normal = {n.x * c + n.z * s, n.y, -n.x * s + n.z * c};
        }
    }
    // The header stays on the door frame; the leaves fold below it.
    mesh.addBox(headerColor, 21, {0, 1.365f, 0}, {0.095f, 0.03f, 1.12f}, MatrixIdentity());
    return mesh;
}

Model buildOpeningPartModel(int partKind, float openFraction, const Finish& finish)
{
    return buildOpeningPartMesh(partKind, openFraction, finish).toModel(false);
}

}  // namespace korvale
