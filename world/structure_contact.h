#pragma once

namespace korvale {

// Whether a disc on the ground touches a wall of a site structure is the World member
// World::touchesStructureWalls: fixed wall plans for the landmark kinds 0..3, the
// building collision boxes for the other kinds.

// Largest disc radius the wall test accepts, metres.
constexpr float maxWallContactRadius = 10.0f;
// Sites within this horizontal distance of the disc are tested, metres.
constexpr float wallContactSearchRadius = 50.0f;

}  // namespace korvale
