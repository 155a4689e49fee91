#pragma once
// Which generated items and props belong to a site: their ids share the site's bits 12..59,
// while the type tag (top four bits) and the serial (low twelve bits) differ.

#include <cstdint>

namespace korvale {

struct World;

// The serial of a generated identity: its low 12 bits.
uint32_t generatedSerial(uint64_t id);
// True when both ids are equal once the type tag and the serial are masked off.
bool isSiteItem(uint64_t itemId, uint64_t siteId);
// A site item that is authored stock at the World's content revision
// (World::isAuthoredPickup).
bool isAuthoredSiteStock(const World& world, uint64_t itemId, uint64_t siteId);

}  // namespace korvale
