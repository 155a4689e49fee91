#pragma once
// The per-frame decision whether one distant structure is drawn on the horizon,
// with its fade and the height that puts it on the far terrain's surface.

#include <cstdint>
#include <unordered_set>

#include "gfx/types.h"
#include "render/renderer/renderer.h"

namespace korvale {

struct World;
struct PointOfInterest;

// Farthest a structure is drawn, metres; it fades out over the last kilometre.
constexpr float horizonDrawDistance = 8000.0f;

// The frame's view as the selection needs it; vectors are unit, relative to the
// render origin.
struct HorizonView {
    Vector3 camera{};        // camera position
    Vector3 forward{};
    Vector3 right{};
    Vector3 up{};
    float tanHalfFov = 1.0f; // tan(fovy / 2)
    float aspect = 1.0f;     // screen width over height
    float pixelScale = 1.0f; // screen height / (2 tanHalfFov): pixels per metre at 1 m
};

// The key that tells one structure from another across the lists it is offered
// from: its id, or its position's bits for a fixed site without one.
uint64_t horizonStructureKey(const PointOfInterest& site);

// Offers one structure: skipped when its key is already in seen (which then holds
// it), counted, and appended to renderer.horizonEntries when it is beyond the frame
// lists' reach, within 8 km, in view and at least 1.5 pixels tall. Main thread.
void selectHorizonStructure(const PointOfInterest& site, std::unordered_set<uint64_t>& seen,
                            Renderer::Impl& renderer, const World& world, const HorizonView& view);

}  // namespace korvale
