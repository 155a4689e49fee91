#pragma once
// Scene mesh uploads' records: which side's hub a bearing shows.

#include <cstdint>

namespace korvale {

using HubSide = int32_t;  // 0 or 1

}  // namespace korvale
