#pragma once
// The server settings form is a set of App members (App::openServerSettingsForm,
// App::validateServerForm, App::saveServerSettings, App::drawServerSettingsForm); this is
// its number parsing and the ids its text fields take the keyboard focus under.

#include <cstdint>
#include <string>

namespace korvale {

constexpr int32_t serverPortFieldId = 40;
constexpr int32_t serverBindFieldId = 41;
constexpr int32_t serverPasswordFieldId = 42;
constexpr int32_t serverAutosaveFieldId = 43;
constexpr int32_t serverDescriptionFieldId = 76;
constexpr int32_t serverDirectoryFieldId = 77;

// The decimal digits of text (leading zeros allowed) as a number in minimum..maximum.
// Throws std::invalid_argument with the player's sentence: "Enter a valid <field>." for
// an empty text or any other character, "<field> must be <min> to <max>." out of range.
uint64_t parseFormNumber(const std::string& text, uint64_t minimum, uint64_t maximum, const std::string& fieldName);

}  // namespace korvale
