#pragma once

#include <string>

namespace korvale {

struct World;

// The revision every save text is written as.
constexpr int SAVE_REVISION = 23;

// The World as save text of the newest revision, game version "0.7.43": every section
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

}  // namespace korvale
