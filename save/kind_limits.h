#pragma once

#include <cstdint>

namespace korvale {

// Item and part kinds grew with the save revisions: a text of the revision may name
// only kinds at least 0 and below these. Every reader of item and part lines asks
// here, so the limits cannot drift apart between sections.
int32_t saveItemKindLimit(int32_t saveRevision);
int32_t savePartKindLimit(int32_t saveRevision);

}  // namespace korvale
