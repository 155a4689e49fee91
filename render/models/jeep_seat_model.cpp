/*
 * Builds one seat by appending bevelled boxes, swept tubes and bolt heads to the caller's builder,
 * from the pan up to the backrest and then the fixings below and behind. Positions are absolute
 * jeep-frame coordinates, shifted sideways by cx. The backrest's boxes share one turn about their
 * own centres, while the tubes take no turn and carry the recline in their points, so a change of
 * angle must be made in both.
 */
#include "render/models/jeep_seat_model.h"

#include <vector>

#include "gfx/math.h"
#include "render/models/jeep_fixings.h"

namespace korvale {

namespace {

const uint32_t metalColor = packColor(68, 72, 65);
const uint32_t canvasColor = packColor(76, 79, 60);
const uint32_t panelColor = packColor(84, 86, 66);
const uint32_t pipingColor = packColor(60, 63, 49);
const uint32_t boltColor = packColor(120, 122, 105);

// The backrest's recline, 0.13 rad about x: local y to (0, 0.9915619, 0.1296341),
// local z to (0, -0.1296341, 0.9915619).
Matrix backrestTurn()
{
    Matrix m = MatrixIdentity();
    m.m5 = 0.9915619f;
    m.m6 = 0.1296341f;
    m.m9 = -0.1296341f;
    m.m10 = 0.9915619f;
    return m;
}

}  // namespace

void buildJeepSeatModel(MeshBuilder& builder, int seatIndex)
{
    // Index 0 gives the driver's side; any other value, even a negative one, gives the
    // passenger's.
    const float cx = seatIndex == 0 ? -0.43f : 0.43f;
    const float tag = seatIndex == 0 ? -1.0f : 1.0f;
    const Matrix identity = MatrixIdentity();
    const Matrix turn = backrestTurn();
    builder.reserveRoom(2204 * 3);

    builder.addBevelledBox(metalColor, 21, {cx, 0.89f, 0.35f}, {0.625f, 0.035f, 0.605f}, 0.015f, identity);
    builder.addBevelledBox(canvasColor, 23, {cx, 0.97f, 0.35f}, {0.665f, 0.15f, 0.665f}, 0.055f, identity);
    for (int j = 0; j < 5; ++j) {
        // Five panels 0.102 wide at a pitch of 0.108 leave grooves of 0.006. Their tops reach
        // 1.049, just above the cushion's top at 0.97 + 0.075 = 1.045.
        builder.addBevelledBox(panelColor, 23, {cx - 0.216f + 0.108f * static_cast<float>(j), 1.04f, 0.335f},
                               {0.102f, 0.018f, 0.465f}, 0.008f, identity);
    }
    std::vector<Vector3> piping;
    for (const Vector2 p : roundedRectOutline(0.625f, 0.62f, 0.07f)) {
        piping.push_back({cx + p.x, 1.01f, 0.35f + p.y});
    }
    builder.addSweptTube(piping, pipingColor, 23, 5, 0.0034f);

    builder.addBevelledBox(canvasColor, 23, {cx, 1.26f, 0.72f}, {0.665f, 0.64f, 0.145f}, 0.048f, turn);
    for (int j = 0; j < 5; ++j) {
        builder.addBevelledBox(panelColor, 23, {cx - 0.216f + 0.108f * static_cast<float>(j), 1.281f, 0.65215f},
                               {0.102f, 0.49f, 0.018f}, 0.008f, turn);
    }
    piping.clear();
    for (const Vector2 p : roundedRectOutline(0.58f, 0.55f, 0.062f)) {
        // The outline is flat, so the recline is applied by hand, with p.y running along the
        // turned y axis. The fixed part is the backrest's centre moved 0.068 along its forward
        // normal: 1.26 + 0.068 * 0.1296341 = 1.268815 and 0.72 - 0.068 * 0.9915619 = 0.6525738.
        piping.push_back({cx + p.x, 1.268815f + 0.9915619f * p.y, 0.6525738f + 0.1296341f * p.y});
    }
    builder.addSweptTube(piping, pipingColor, 23, 5, 0.0034f);
    builder.addBevelledBox(packColor(62, 65, 51), 23, {cx, 1.2505f, 0.79238f}, {0.55f, 0.51f, 0.012f}, 0.005f, turn);

    for (const float r : {-1.0f, 1.0f}) {
        for (const float z : {0.15f, 0.59f}) {
            builder.addBevelledBox(metalColor, 21, {cx + 0.25f * r, 0.7875f, z}, {0.075f, 0.025f, 0.14f}, 0.004f,
                                   identity);
        }
        const float xr = cx + 0.263f * r;
        builder.addSweptTube(
            {{xr, 0.795f, 0.1f}, {xr, 0.82f, 0.1f}, {xr, 0.837f, 0.15f}, {xr, 0.837f, 0.6f}, {xr, 0.815f, 0.64f}},
            metalColor, 21, 8, 0.021f);
        for (const float z : {0.19f, 0.56f}) {
            // The posts end at y = 0.891, inside the pan, whose underside is at 0.89 - 0.0175 =
            // 0.8725, so no gap shows.
            builder.addTube(metalColor, 21, 8, true, true, {xr, 0.837f, z}, {xr, 0.891f, z}, 0.017f, 0.017f);
        }
        builder.addBevelledBox(metalColor, 21, {cx + 0.316f * r, 0.96f, 0.642f}, {0.026f, 0.105f, 0.12f}, 0.012f,
                               identity);
        addBoltHead(builder, {cx + 0.329f * r, 0.972f, 0.635f}, {r, 0, 0}, 0.012f, 0.008f, boltColor);
        builder.addSweptTube({{xr, 0.87f, 0.61f}, {xr, 0.97f, 0.77f}, {xr, 1.49f, 0.84f}}, metalColor, 21, 8, 0.015f);
        // Square to the frame's upper run, pointing to the rear.
        const Vector3 frameNormal{0, -0.13341f, 0.99106f};
        addBoltHead(builder, {cx + 0.246f * r, 1.0413f, 0.77309f}, frameNormal, 0.007f, 0.004f, boltColor);
        addBoltHead(builder, {cx + 0.246f * r, 1.4577f, 0.82754f}, frameNormal, 0.007f, 0.004f, boltColor);
    }

    builder.addSweptTube({{cx - 0.235f, 0.855f, 0.22f}, {cx - 0.286f, 0.855f, 0.16f}, {cx - 0.286f, 0.88f, 0.09f}},
                         boltColor, 21, 6, 0.008f);
    builder.addTube(packColor(34, 36, 31), 22, 8, true, true, {cx - 0.286f, 0.876f, 0.11f},
                    {cx - 0.286f, 0.886f, 0.06f}, 0.014f, 0.014f);

    // Multiplying x by tag mirrors the label, which a shift by cx would not: on both seats it
    // starts 0.105 outboard of the seat's centre.
    builder.addSweptTube({{0.535f * tag, 0.973f, 0.0162f}, {0.57f * tag, 0.974f, 0.0162f}, {0.604f * tag, 0.972f, 0.0162f}},
                         packColor(111, 108, 79), 23, 4, 0.0018f);
    builder.addSweptTube({{0.569f * tag, 0.98f, 0.0162f}, {0.598f * tag, 0.981f, 0.0162f}}, packColor(99, 100, 72), 23,
                         4, 0.0011f);
}

}  // namespace korvale
