/*
 * Converts ServerListing values to compact JSON and back. Writing goes through small append
 * helpers that extend one string. Reading has a shared core, readListingJson, which
 * parseListingReply uses for a single status reply and parseDirectoryList uses for every array
 * entry, adding host and uniqueness checks of its own. The core reports trouble by throwing
 * JsonError; the two parse functions turn exceptions into false and assign their output only after
 * everything has succeeded.
 */
#include "net/directory/listing_json.h"

#include <charconv>
#include <exception>
#include <set>
#include <string_view>
#include <system_error>

#include "net/directory/json_reader.h"

// Listing objects are read member by member in a fixed order and the first bad member
// refuses the whole object. A directory list is all or nothing: one bad, private or
// repeated entry discards the answer, so a hostile directory cannot slip a single
// entry pointing at a private network into an otherwise good list.

namespace korvale::net {

namespace {

constexpr std::size_t maxStatusReplyBytes = 4096;
constexpr const char* invalidListMessage = "The server directory returned invalid data.";

void appendInteger(std::string& out, long long value)
{
    // The longest long long takes 20 characters including its sign, so 24 suffice. to_chars writes
    // no terminator, hence the append up to result.ptr.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Six significant digits without trailing zeros, as a default-formatted stream writes
// them, except that forms the reader cannot take back (an exponent, a minus sign on
// zero) are written as plain decimals.
void appendFloat(std::string& out, float value)
{
    // Negative zero compares equal to 0.0f, so it is replaced by plain zero here and loses its
    // sign.
    const double widened = value == 0.0f ? 0.0 : static_cast<double>(value);
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, widened, std::chars_format::general, 6);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    // General format with six digits switches to an exponent below 0.0001 and from 1000000 up.
    // Ordinary settings such as 48 or 0.5 leave here.
    if (text.find('e') == std::string_view::npos) {
        out.append(text);
        return;
    }
    // Reading the six-digit text back keeps the rounding. For 0.00001f the text is 1e-05 and the
    // result 0.00001; printing the widened float directly would expose the extra digits of its
    // binary value.
    double rounded = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    char fixed[400];
    result = std::to_chars(fixed, fixed + sizeof fixed, rounded, std::chars_format::fixed);
    out.append(fixed, result.ptr);
}

// The name is written without escaping, so it must hold no quote or backslash; the callers here
// pass literals.
void appendMember(std::string& out, const char* name)
{
    out.push_back('"');
    out.append(name);
    out.append("\":");
}

// Also true for empty text, so the caller has to check the length itself.
bool isLowerHex(const std::string& text)
{
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// Four parts of one to three digits, each at most 255.
bool parseDottedQuad(const std::string& text, int (&parts)[4])
{
    std::size_t index = 0;
    int count = 0;
    while (true) {
        // A fourth part followed by another dot comes back here with count at 4 and is refused
        // before parts[4] could be written.
        if (count == 4) {
            return false;
        }
        int value = 0;
        std::size_t digits = 0;
        while (index < text.size() && text[index] >= '0' && text[index] <= '9') {
            // Three digits cap value at 999, so it cannot overflow before the test against 255.
            if (++digits > 3) {
                return false;
            }
            value = value * 10 + (text[index] - '0');
            ++index;
        }
        // No digits means a leading, doubled or trailing dot.
        if (digits == 0 || value > 255) {
            return false;
        }
        parts[count++] = value;
        if (index == text.size()) {
            // Text that ends early, after three parts for example, fails here. parts may be partly
            // filled on failure, so use it only after true.
            return count == 4;
        }
        if (text[index] != '.') {
            return false;
        }
        ++index;
    }
}

// Expects parts already limited to 0 to 255, as parseDottedQuad leaves them. Ranges not named
// below count as public.
bool isPublicAddress(const int (&p)[4])
{
    const int a = p[0], b = p[1], c = p[2];
    // Refuses the "this network" block, the private 10 block, loopback, and everything from
    // multicast upwards.
    if (a == 0 || a == 10 || a == 127 || a >= 224) {
        return false;
    }
    // Shared carrier-grade NAT space has a second part of 64 to 127; 100.63 and 100.128 pass.
    if (a == 100 && b >= 64 && b <= 127) {
        return false;
    }
    // Link-local addresses have meaning only on their own network segment.
    if (a == 169 && b == 254) {
        return false;
    }
    // The private block covers second parts 16 to 31, so 172.32 is public again.
    if (a == 172 && b >= 16 && b <= 31) {
        return false;
    }
    // The third part matters only for the small reserved blocks; everything under 192.168 is
    // private.
    if (a == 192 && ((b == 0 && (c == 0 || c == 2)) || (b == 88 && c == 99) || b == 168)) {
        return false;
    }
    // 198.18 and 198.19 are set aside for benchmarking, the last case for documentation.
    if (a == 198 && (b == 18 || b == 19 || (b == 51 && c == 100))) {
        return false;
    }
    if (a == 203 && b == 0 && c == 113) {
        return false;
    }
    return true;
}

}  // namespace

std::string campLabelFor(bool experimentalCamp)
{
    return experimentalCamp ? "Experimental camp" : "Wasteland";
}

// a"b becomes "a\"b". Control bytes are copied as they are and parseString refuses them in raw
// form, so text meant to be read back must not contain any.
std::string quoteJson(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// The result is also the text that statusProof covers, so a change to member order or number
// format changes the proof. The lambdas each leave a comma behind; heatSeverity is written by hand
// because the last member is followed by the brace instead.
std::string writeListingJson(const ServerListing& listing)
{
    std::string out = "{";
    const auto text = [&out](const char* name, const std::string& value) {
        appendMember(out, name);
        out.append(quoteJson(value));
        out.push_back(',');
    };
    const auto integer = [&out](const char* name, long long value) {
        appendMember(out, name);
        appendInteger(out, value);
        out.push_back(',');
    };
    const auto flag = [&out](const char* name, bool value) {
        appendMember(out, name);
        out.append(value ? "true" : "false");
        out.push_back(',');
    };
    text("id", listing.id);
    text("name", listing.name);
    text("description", listing.description);
    text("version", listing.version);
    integer("protocol", listing.protocol);
    integer("players", listing.players);
    integer("maxPlayers", listing.maxPlayers);
    integer("port", listing.port);
    flag("passwordRequired", listing.passwordRequired);
    flag("experimentalCamp", listing.experimentalCamp);
    flag("hungerEnabled", listing.hungerEnabled);
    flag("thirstEnabled", listing.thirstEnabled);
    appendMember(out, "dayLengthMinutes");
    appendFloat(out, listing.dayLengthMinutes);
    out.push_back(',');
    appendMember(out, "nightShare");
    appendFloat(out, listing.nightShare);
    out.push_back(',');
    appendMember(out, "heatSeverity");
    appendInteger(out, listing.heatSeverity);
    out.push_back('}');
    return out;
}

ServerListing readListingJson(const JsonValue& object)
{
    // Starts from the struct's defaults, which is what gives nightShare its 0.5 when the member is
    // absent.
    ServerListing listing;
    listing.id = object.memberText("id", 32);
    // memberText only caps the length at 32, so shorter ids must be caught here.
    if (listing.id.size() != 32 || !isLowerHex(listing.id)) {
        throw JsonError();
    }
    listing.name = object.memberText("name", 80);
    // Only the name has to be non-empty; description and version may be blank.
    if (listing.name.empty()) {
        throw JsonError();
    }
    listing.description = object.memberText("description", 320);
    listing.version = object.memberText("version", 24);
    listing.protocol = static_cast<int32_t>(object.memberNumber("protocol", true, 1, 100000));
    listing.players = static_cast<int32_t>(object.memberNumber("players", true, 0, 1000000));
    listing.maxPlayers = static_cast<int32_t>(object.memberNumber("maxPlayers", true, 0, 1000000));
    // The range check runs before the cast, so a port such as 70000 throws instead of wrapping to
    // 4464.
    listing.port = static_cast<uint16_t>(object.memberNumber("port", true, 1, 65535));
    listing.passwordRequired = object.memberBool("passwordRequired");
    listing.experimentalCamp = object.memberBool("experimentalCamp");
    listing.hungerEnabled = object.memberBool("hungerEnabled");
    listing.thirstEnabled = object.memberBool("thirstEnabled");
    listing.dayLengthMinutes = static_cast<float>(object.memberNumber("dayLengthMinutes", false, 10, 96));
    // The one optional member. If present it must still be a number from 0 to 1, or the listing is
    // refused.
    if (object.hasMember("nightShare")) {
        listing.nightShare = static_cast<float>(object.memberNumber("nightShare", false, 0, 1));
    }
    listing.heatSeverity = static_cast<int32_t>(object.memberNumber("heatSeverity", true, 0, 3));
    listing.campLabel = campLabelFor(listing.experimentalCamp);
    return listing;
}

bool parseListingReply(const std::string& text, ServerListing& listing)
{
    if (text.size() > maxStatusReplyBytes) {
        return false;
    }
    try {
        // The assignment happens only once reading has returned, so an exception leaves the
        // caller's listing as it was.
        listing = readListingJson(parseJsonDocument(text));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool parseDirectoryList(const std::string& text, std::vector<ServerListing>& list, std::string& error)
{
    error.clear();
    try {
        const JsonValue document = parseJsonDocument(text);
        // Called for its check alone: a format that is missing or other than 1 throws.
        document.memberNumber("format", true, 1, 1);
        const JsonValue& servers = document.member("servers");
        // elements is empty for other kinds, so without this test an object or string here would
        // pass as an empty list.
        if (servers.kind != JsonValue::kindArray) {
            throw JsonError();
        }
        std::vector<ServerListing> entries;
        entries.reserve(servers.elements.size());
        std::set<std::string> ids;
        std::set<std::string> endpoints;
        for (const JsonValue& element : servers.elements) {
            ServerListing entry = readListingJson(element);
            // Read here rather than in readListingJson because status replies carry no host. Four
            // three-digit parts and three dots make 15 characters.
            entry.host = element.memberText("host", 15);
            int parts[4] = {};
            if (!parseDottedQuad(entry.host, parts) || !isPublicAddress(parts)) {
                throw JsonError();
            }
            if (!ids.insert(entry.id).second) {
                throw JsonError();
            }
            // Host and port together must be unique, so one host may run several servers on
            // different ports.
            std::string endpoint = entry.host + ":";
            appendInteger(endpoint, entry.port);
            if (!endpoints.insert(endpoint).second) {
                throw JsonError();
            }
            // Being listed counts as online, but statusKnown stays false and pingMs stays -1 until
            // the server itself is queried.
            entry.online = true;
            entries.push_back(std::move(entry));
        }
        list = std::move(entries);
        return true;
    } catch (const std::exception&) {
        error = invalidListMessage;
        return false;
    }
}

}  // namespace korvale::net
