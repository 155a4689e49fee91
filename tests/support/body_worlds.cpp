/*
 * Builds a bus with a skirt compartment and its closed door, both held in the bus's own frame, so
 * busYaw turns the whole and compartmentYaw only the two parts.
 */
#include "tests/support/body_worlds.h"

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "tests/support/collider_worlds.h"
#include "world/rotation.h"

namespace korvale {

World compartmentWorld(float busYaw, float compartmentYaw)
{
    World world;
    Assembly bus;
    bus.id = world.nextAssemblyId++;
    bus.position = {openGroundX, world.groundHeight(openGroundX, openGroundZ), openGroundZ};
    bus.yaw = busYaw;
    world.assemblies.push_back(bus);

    Part box;
    box.id = world.nextPartId++;
    box.kind = kindValue(PartKind::BusSkirtCompartment);
    box.assemblyId = bus.id;
    box.position = {1.0, 0.5, 0.0};
    box.yaw = compartmentYaw;
    world.parts.push_back(box);

    Part door;
    door.id = world.nextPartId++;
    door.kind = kindValue(PartKind::BusCompartmentDoor);
    door.assemblyId = bus.id;
    // The outward offset turns with the compartment so the door stays on its open face; at yaw 0
    // the door lands at (1.275, 0.5, 0).
    door.position = box.position + rotateYawPitchRoll(compartmentYaw, 0.0f, 0.0f, {0.275, 0.0, 0.0});
    door.yaw = compartmentYaw;
    world.parts.push_back(door);
    return world;
}

}  // namespace korvale
