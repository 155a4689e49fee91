#pragma once

// Whether the acting player's body fits at a point, where it would come to stand, and
// whether a straight sight line is free are World members: World::isBodyBlocked,
// World::findStandingSurface, World::isLineClear, the reach test of items lying in the
// world that uses that line, World::isItemReachable, and the posture change that
// relies on them, World::changePosture. The body is the posture's height with its footprint
// at playerYaw (sim/collision/posture_tables.h); the eye is the feet raised by the posture's eye
// height.
