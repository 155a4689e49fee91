#pragma once
// The import form is App::drawImportForm and App::importHostedWorld; these are the ids
// its two text fields take the keyboard focus under.

#include <cstdint>

namespace korvale {

constexpr int32_t importPathFieldId = 50;
constexpr int32_t importNameFieldId = 51;

}  // namespace korvale
