#pragma once

#include <cstdint>

#include "sim/creatures/bandit.h"
#include "world/world.h"

namespace korvale {

// Open desert of seed 1977 with no collider within 30 m and gentle ground: a bandit
// here sees 27 m in every direction.
constexpr double banditFieldX = -80.0;
constexpr double banditFieldZ = 0.0;
constexpr uint64_t banditFieldSite = 77;  // the used site the field bandits belong to

// Sites of seed 1977 (generation 2) and the size of their bandit roll.
constexpr uint64_t twoBanditSite = 0x1020000100003000ULL;    // diner, kind 1, two bandits
constexpr Vec3 twoBanditSitePosition{136.4, 0.7, 807.9};
constexpr uint64_t oneBanditSite = 0x10200000fffff200ULL;    // kind 8, one bandit
constexpr Vec3 oneBanditSitePosition{177.2, 0.0, -302.7};
constexpr uint64_t emptyRollSite = 0x101ffffd00003000ULL;    // fuel station, roll k = 3
constexpr Vec3 emptyRollSitePosition{-395.4, 0.7, 869.0};
constexpr uint64_t oasisSite = 0x1020000100000202ULL;        // kind 9
constexpr Vec3 oasisSitePosition{100.1, -0.9, -271.1};
constexpr uint64_t kindFourSite = 0x101ffffd00001200ULL;     // kind 4, roll k = 7
constexpr Vec3 kindFourSitePosition{-778.2, 0.5, 853.3};
constexpr uint64_t kindTwoSite = 0x101ffffb00003000ULL;      // kind 2, roll k = 7
constexpr Vec3 kindTwoSitePosition{-583.5, -0.2, 945.6};
// The first layout's landmarks share site id 0; the first listed is the fuel station
// at (48, 0, -65), 81 m from the default camp, with a roll of three bandits.
constexpr Vec3 landmarkFuelStation{48.0, 0.0, -65.0};

// A living bandit at rest on the ground at (x, z): home, goal and last seen there too.
Bandit restingBandit(const World& world, uint64_t id, double x, double z, float heading = 0.0f);

// A default World holding one resting bandit (id 1, heading 0: facing -z) in the
// field, its site used.
World fieldBanditWorld();

// A player target of character id 5 on the ground at (x, z).
BanditTarget playerAt(const World& world, double x, double z);

// fieldBanditWorld with a flat 2 x 2 m box 0.25 m high (part 1) under the bandit,
// which stands on its top facing a player 5 m away on the ground.
World banditOnBoxWorld();

// fieldBanditWorld on a level 16 x 16 m platform (part 1) laid over the field, the
// bandit in its middle facing +x, and a wall (part 2) 0.2 m thick, 3 m long across z
// and `wallHeight` tall standing on it 1.5 m in front of the bandit. Mirror-symmetric
// in z. A bandit sees over a wall 0.6 m tall but cannot step over it.
World walledPlatformWorld(double wallHeight = 2.0);

// The point on the ground at (x, z).
Vec3 groundPoint(const World& world, double x, double z);

// A default World whose bandits number `count`, all alive and far from everything,
// each of its own used site.
World crowdedBanditWorld(std::size_t count);

}  // namespace korvale
