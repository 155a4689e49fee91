#pragma once

#include "sim/creatures/wildlife.h"
#include "world/vec.h"

namespace korvale {

// The behaviour call itself and the escape and retreat rules are World members
// (World::stepAnimalBehaviour, World::hasEscapeRoute, World::startRetreat).

// A point given in the frame of joint 0 of the animal's posed skeleton (model frame,
// metres at rest scale), in world coordinates; the heading's sine and cosine are taken in
// single precision.
Vec3 creaturePoint(const WildlifeAnimal& animal, const Vec3& local);

}  // namespace korvale
