#pragma once
// The world settings panel shared by the new-journey screen and a hosted server's
// settings screen is an App member (App::drawWorldSettingsPanel); these are the field
// ids its two text fields take the keyboard focus under.

#include <cstdint>

namespace korvale {

constexpr int32_t worldNameFieldId = 30;
constexpr int32_t worldSeedFieldId = 31;

}  // namespace korvale
