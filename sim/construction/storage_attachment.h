#pragma once

// Hanging a storage region on a part (World::attachStorage, declared in world/world.h):
// the region keeps its world pose, takes the part's frame and then moves and turns
// with the part. Part id 0 detaches it, leaving it in its build where it stands.
