#pragma once

namespace korvale {

// Litres of the four fluids a vessel holds, in the fixed index order
// 0 water, 1 gasoline, 2 diesel, 3 oil.
struct FluidMixture {
    float water = 0.0f;
    float gasoline = 0.0f;
    float diesel = 0.0f;
    float oil = 0.0f;
    // Set: the four amounts are the vessel's contents. Clear: the vessel holds the
    // factory contents of its kind and the four amounts are zero.
    bool stored = false;
    bool operator==(const FluidMixture&) const = default;
};

}  // namespace korvale
