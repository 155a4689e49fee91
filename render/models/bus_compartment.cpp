/*
 * Builds the compartment as five dark walls around a space left open at +x, edged with a painted
 * frame, and its door as a rusting panel with a handle and two hinge barrels. Each function
 * appends to the caller's builder in its own part's frame, and only the door reads the finish.
 */
#include "render/models/bus_compartment.h"

#include "gfx/math.h"
#include "render/models/bus_body_panel.h"
#include "render/models/bus_fittings.h"

namespace korvale {

void addBusSkirtCompartment(MeshBuilder& mesh)
{
    const Matrix id = MatrixIdentity();
    mesh.addBox(busDarkMetal, 21, {-0.19f, 0, 0}, {0.03f, 0.58f, 1.3f}, id);
    mesh.addBox(busDarkMetal, 21, {0, -0.275f, 0}, {0.5f, 0.03f, 1.3f}, id);
    mesh.addBox(busDarkMetal, 21, {0, 0.275f, 0}, {0.5f, 0.03f, 1.3f}, id);
    mesh.addBox(busDarkMetal, 21, {0, 0, -0.635f}, {0.5f, 0.58f, 0.03f}, id);
    mesh.addBox(busDarkMetal, 21, {0, 0, 0.635f}, {0.5f, 0.58f, 0.03f}, id);
    // Frame bars around the mouth; they leave 1.255 m by 0.545 m clear, slightly more than the
    // door's 1.24 m by 0.54 m panel.
    for (const float y : {-0.285f, 0.285f}) {
        mesh.addBevelledBox(busPaint, 20, {0.255f, y, 0}, {0.035f, 0.025f, 1.32f}, 0.004f, id);
    }
    for (const float z : {-0.645f, 0.645f}) {
        mesh.addBevelledBox(busPaint, 20, {0.255f, 0, z}, {0.035f, 0.58f, 0.035f}, 0.004f, id);
    }
    for (const float z : {-0.45f, 0.45f}) {
        mesh.addBevelledBox(busBright, 21, {-0.25f, 0.22f, z}, {0.04f, 0.09f, 0.09f}, 0.006f, id);
        // The bolt's base is the front face of the frame, 0.255 + 0.0175. The scale makes the
        // head's radius 0.012.
        addBusBolt(mesh, busBright, 21, {0.2725f, 0.27f, z}, {1, 0, 0}, 0.012f / 0.007f, 0.0015f, 0.0075f);
    }
    mesh.addBox(busRubber, 22, {0, -0.252f, 0}, {0.42f, 0.009f, 1.2f}, id);
}

void addBusCompartmentDoor(MeshBuilder& mesh, const Finish& finish)
{
    const Matrix id = MatrixIdentity();
    addBodyPanel(mesh, busPaint, busDarkMetal, {0.012f, 0, 0}, {0, 0, -1}, {0, 1}, 1.24f, 0.54f, 0.025f,
                 finish.weatherSeed, finish.wearB);
    // The bright grip sinks 3.5 mm into this dark plate, so no gap shows between them.
    mesh.addBevelledBox(busBlack, 21, {0.034f, -0.12f, 0}, {0.02f, 0.085f, 0.13f}, 0.014f, id);
    mesh.addBevelledBox(busBright, 21, {0.048f, -0.12f, 0}, {0.015f, 0.022f, 0.085f}, 0.004f, id);
    // The barrels are centred on the panel's top edge, half of 0.54 above the middle.
    mesh.addTube(busBright, 21, 10, true, true, {0, 0.27f, -0.5f}, {0, 0.27f, -0.36f}, 0.023f, 0.023f);
    mesh.addTube(busBright, 21, 10, true, true, {0, 0.27f, 0.36f}, {0, 0.27f, 0.5f}, 0.023f, 0.023f);
}

}  // namespace korvale
