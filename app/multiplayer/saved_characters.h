#pragma once

#include <string>

namespace korvale {

// A saved character's name as the character name field shows it when restored: the
// placeholder names older profiles gave migrated characters read as "Wanderer".
std::string savedCharacterShownName(const std::string& name);

}  // namespace korvale
