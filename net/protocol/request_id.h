#pragma once

#include <string_view>

namespace korvale::net {

// The id a local manager gives a control request: 1 to 64 characters, each an ASCII
// letter, a digit, '_' or '-'. Shared by the server that answers requests and the
// manager that writes them.
bool isValidRequestId(std::string_view id);

}  // namespace korvale::net
