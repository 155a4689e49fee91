#pragma once

// The boxes of everything built or driven (parts, free-standing storage regions, the
// built-in jeep and its installed components), optionally followed by the world
// colliders, are gathered by World members: World::gatherColliders with its Collider
// wrappers World::collidersNear, World::allColliders and World::collidersNearWithPoses.
// A part's boxes carry its id and its build (0 on the jeep, -1 free-standing); storage
// and jeep boxes carry part id 0. (CollisionBox and Collider: sim/collision/colliders.h.)
