#pragma once
// The pure rules of the workshop section's hidden-HUD and screenshot steps.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "gfx/types.h"

namespace korvale {

// Points sampled of the HUD band: x = 20, 22, ... below min(width, 420) and y = 20, 22,
// ... below min(height, 150) of the smaller of the two pictures. pixels: RGBA rows from
// the top-left.
int32_t hudBandSamples(int width, int height);
// Samples whose red, green or blue differ between a and b (alpha ignored).
int32_t differingHudSamples(const Color* a, int widthA, int heightA, const Color* b, int widthB, int heightB);
// Hiding the HUD changed the frame: more than 30 samples differ.
bool hudBandChanged(int32_t differingSamples);

// The folder's entries, in the order listed; empty when it does not exist.
std::vector<std::filesystem::path> folderListing(const std::filesystem::path& folder);
// The last entry of after that before does not hold; empty when there is none.
std::filesystem::path newListingEntry(const std::vector<std::filesystem::path>& before,
                                      const std::vector<std::filesystem::path>& after);

}  // namespace korvale
