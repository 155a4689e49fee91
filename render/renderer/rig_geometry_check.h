#pragma once
// The coyote rigs' geometry measured for the creature self-test: triangle budgets,
// finite geometry and unit normals, flat shading, coat colour regions, one closed
// consistently wound fur shell, and a pose sweep that must keep welded joins together.

#include <cstdint>
#include <vector>

#include "render/models/creature_rig.h"

namespace korvale {

struct RigGeometryReport {
    int32_t detailedTriangles = 0;   // the revised rig, every part model
    int32_t preservedTriangles = 0;  // the preserved rig
    int32_t bones = 0;               // always 13
    int32_t degenerate = 0;          // triangles with no area
    int32_t flatFaces = 0;           // all three vertex normals within 0.001 of the face normal
    int32_t cream = 0;               // triangles by the coat colour of their first vertex
    int32_t tan = 0;
    int32_t saddle = 0;
    int32_t shellComponents = 0;     // connected pieces of the fur shell
    int32_t boundaryEdges = 0;       // shell edges used by one face
    int32_t nonmanifoldEdges = 0;    // shell edges not used by exactly two faces
    int32_t windingErrors = 0;       // shell edges not run once each way
    int32_t poseSamples = 0;
    float maximumWeldGap = 0.0f;     // metres between coat vertices of one rig vertex
    float maximumUvGap = 0.0f;
    float maximumColorGap = 0.0f;    // colour steps 0..255
    float poseSweepMs = 0.0f;
    bool posedFacesFinite = true;
    bool posedFacesNotDegenerate = true;
    bool geometryFinite = true;
    bool normalsUnit = true;         // every normal within 0.02 of unit length
};

// Adds the triangles of the rig's 13 part models to triangles; clears the report's
// geometry-finite flag on a non-finite position or normal and its unit-normal flag on
// a normal whose length is off by more than 0.02.
void tallyRigGeometry(RigGeometryReport& report, const CreatureRig& rig, int32_t& triangles);

// Counts the shell's components and its boundary, non-manifold and wrongly wound
// edges over the first shellFaces faces.
void tallyRigShell(RigGeometryReport& report, const std::vector<RigFace>& faces, uint64_t shellFaces);

}  // namespace korvale
