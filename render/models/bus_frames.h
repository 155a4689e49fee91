#pragma once
// The two bus frames with their floors and stepwells: the conventional bus's frame
// (part kind 31) and the full-length reference bus frame (kind 79), whose rails,
// floor plates and stepwell are the same boxes its collision uses.

#include "render/mesh/mesh_builder.h"
#include "world/finish.h"

namespace korvale {

// Kind 31 in its part frame (floor top 0.55 m up, as its collision boxes have it); the
// finish rusts its four skirt panels.
void addConventionalBusFrame(MeshBuilder& builder, const Finish& finish);

// Kind 79 in its part frame (11.77 m long, floor top at 0.493 m); the finish rusts
// its eight skirt panels.
void addReferenceBusFrame(MeshBuilder& builder, const Finish& finish);

}  // namespace korvale
