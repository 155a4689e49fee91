/*
 * Accepts ids of 1 to 64 ASCII letters, digits, underscores or hyphens.
 */
#include "net/protocol/request_id.h"

namespace korvale::net {

bool isValidRequestId(std::string_view id)
{
    if (id.empty() || id.size() > 64) {
        return false;
    }
    for (const char c : id) {
        // Explicit ranges keep the result independent of the locale.
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}

}  // namespace korvale::net
