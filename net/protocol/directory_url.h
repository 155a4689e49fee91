#pragma once
// The check every directory address passes, whether it comes from a server's
// configuration or a client's browser settings.

#include <string>

namespace korvale::net {

// True for an acceptable directory address: 8 to 2,048 printable ASCII characters
// without blanks, backslashes or '#', starting "https://", with a non-empty authority
// that holds no user information, and no '[', ']', '{' or '}' except the brackets
// around an IPv6 host at the start of the authority.
bool isValidDirectoryUrl(const std::string& url);

}  // namespace korvale::net
