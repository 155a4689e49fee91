#pragma once
// A raider's outfit variant on the avatar's body and head meshes: own hair and
// headwear stripped, cloth dyed the variant's mottled colour, skin toned, head
// widened or narrowed, and the variant's scavenged gear added. Pure.

#include <cstdint>

namespace korvale {

struct SkinnedMeshBuilder;

// variant: 0, 1 or 2 (the Bandit validator allows no other); any other value changes
// nothing. Every added vertex gets a binding; no added vertex keeps cloth kind 5.
void applyRaiderOutfit(SkinnedMeshBuilder& body, SkinnedMeshBuilder& head, int32_t variant);

}  // namespace korvale
