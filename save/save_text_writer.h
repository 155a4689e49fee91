#pragma once

#include <string>

namespace korvale {

struct World;

// The revision every save text is written as.
constexpr int SAVE_REVISION = 23;

// The World as save text of the newest revision, game version `gameVersion`: every section
// in its fixed order, reals with 17 significant digits so they read back exactly.
// Reads the World only and checks none of its values (the save path validates first).
// Empty text with one sentence in message when a section cannot record the World
// (more batteries than the vehicle service section can number).
std::string writeWorldText(const World& world, std::string& message);
// writeWorldText with every section written anew rather than taken from the texts kept
// per thread: the same text, for comparing the two.
std::string writeWorldTextAfresh(const World& world, std::string& message);
// writeWorldText under the name the snapshot and checkpoint code uses.
std::string serializeWorld(const World& world, std::string& message);
// The save text a snapshot carries: writeWorldText (afresh: writeWorldTextAfresh) but
// for the clocks that only pace the server's own bookkeeping, which peers never run. A
// resting loose item's support re-check clock (peerRestTimer) and the wildlife discovery
// and bandit clocks go out at the values their cycles start from, so a world lying
// still gives the same text tick after tick. It reads back as a valid World.
std::string writePeerWorldText(const World& world, std::string& message, bool afresh = false);

}  // namespace korvale
