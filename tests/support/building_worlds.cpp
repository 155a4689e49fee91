#include "tests/support/building_worlds.h"

namespace korvale {

World tiltedFrameWorld()
{
    World world;
    world.campEnabled = false;
    world.jeepPresent = false;
    Assembly build;
    build.id = 1;
    build.position = {10.0, 1.0, -5.0};
    build.yaw = 0.7f;
    build.pitch = 0.2f;
    build.roll = -0.3f;
    world.assemblies.push_back(build);
    world.nextAssemblyId = 2;
    return world;
}

}  // namespace korvale
