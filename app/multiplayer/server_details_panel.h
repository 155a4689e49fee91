#pragma once
// The texts of the Multiplayer screen's details panel that need no window.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvale {

struct ConnectionHistoryEntry;
struct SavedCharacter;

namespace net {
struct ServerListing;
}

// The two description lines before fitting: the first ends before a blank where it can
// and is at most maxWidth wide unless a single byte is wider; the second is all that
// remains (the caller fits it). A word wider than maxWidth is cut inside, possibly
// inside a UTF-8 character. width measures a text in the same units as maxWidth.
struct DescriptionLines {
    std::string first;
    std::string second;
};
DescriptionLines splitDescription(const std::string& text, float maxWidth,
                                  const std::function<float(const std::string&)>& width);

// "OFF", "MILD", "STANDARD" or "HARSH" for the severity clamped to 0..3.
std::string heatName(int32_t heatSeverity);
// "ONLINE", "OFFLINE" or "STATUS PENDING", four blanks, then the world or
// "World details unavailable".
std::string serverStatusLine(const net::ServerListing& status);
// Version, players (with "Unlimited") and ping of a status record.
std::string serverFactsLine(const net::ServerListing& status);
// The two lines of world rules shown for an online server.
std::string serverCycleLine(const net::ServerListing& status);
std::string serverNeedsLine(const net::ServerListing& status);

// The label of the character button at index: the name alone, or, when another
// character in the list has the same name, the name followed by the first six digits
// of its identity and, for the character of lastJoin (the server's newest join; null
// for none), how long before now (Unix seconds) that join was.
std::string savedCharacterLabel(const std::vector<SavedCharacter>& characters, std::size_t index,
                                const ConnectionHistoryEntry* lastJoin, int64_t now);

}  // namespace korvale
