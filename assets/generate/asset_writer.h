#pragma once
// Writes every generated client asset under one folder: the HUD atlas and flame,
// the moon texture and the sounds, in the layout the client reads.

#include <string>

namespace korvale::assets {

// False with the reason in message when a file could not be written.
bool writeGeneratedAssets(const std::string& folder, std::string& message);

}  // namespace korvale::assets
