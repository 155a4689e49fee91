#pragma once
// Where the physical dashboard panels (three buttons each) and parking-brake levers
// of the vehicles are in the world, for drawing and for first-person aiming. Pure
// queries on the World.

#include <cstdint>
#include <vector>

#include "world/vec.h"

namespace korvale {

struct Part;
struct World;

// A placed control. Panel buttons lie on its x axis at -0.085, 0 and 0.085 and 0.035
// along z; a lever's grip at (0, 0.045, -0.26), pitched by 0.65 rad while applied.
struct ControlFrame {
    int32_t vehicle = 0;  // 0 the built-in jeep (and parts on it), else the build's id
    int32_t seat = 0;     // the driver-seat part it belongs to; 0 = shared by the vehicle
    Vec3 origin;          // world position, metres
    Vec3 xAxis{1.0, 0.0, 0.0};  // world directions of the control's frame
    Vec3 yAxis{0.0, 1.0, 0.0};
    Vec3 zAxis{0.0, 0.0, 1.0};
    bool operator==(const ControlFrame&) const = default;
};

// One panel per vehicle with a fixed dashboard (the jeep, a roadster dashboard, a bus
// windshield and dashboard), in that order, then one in front of every non-standard
// driver seat of a vehicle without one.
std::vector<ControlFrame> collectDashboardPanels(const World& world);

// The jeep's lever, then one per driver seat on a vehicle, in part order.
std::vector<ControlFrame> collectSeatedParkingLevers(const World& world);

// Appends a frame at offset (in the part's axes) from the part's centre, its axes the
// part's turned by pitch (radians) about the part's x axis; vehicle from the part.
void addPartControlFrame(std::vector<ControlFrame>& list, const World& world, const Part& part, int32_t seat,
                         float pitch, const Vec3& offset);

}  // namespace korvale
