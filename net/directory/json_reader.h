#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvale::net {

// The one failure of the directory JSON reader, raised by parsing and by the typed
// accessors alike; its text is always "Invalid server directory response.".
struct JsonError : std::runtime_error {
    JsonError();
};

// One value of the bounded JSON subset read from the directory and status replies.
struct JsonValue {
    static constexpr int32_t kindNull = 0;
    static constexpr int32_t kindString = 1;
    static constexpr int32_t kindNumber = 2;
    static constexpr int32_t kindObject = 3;
    static constexpr int32_t kindArray = 4;
    static constexpr int32_t kindBoolean = 5;

    int32_t kind = kindNull;
    // String: decoded bytes. Number: its literal text as it stood. Boolean: "1" or "0".
    std::string text;
    std::map<std::string, JsonValue> members;  // objects only
    std::vector<JsonValue> elements;           // arrays only

    // Throws JsonError unless this is an object holding the key.
    const JsonValue& member(const std::string& key) const;
    // False for a missing key and for anything but an object; never throws.
    bool hasMember(const std::string& key) const;
    // A string member of at most maxLength bytes, each 0x20 to 0x7E; throws JsonError.
    std::string memberText(const std::string& key, std::size_t maxLength) const;
    // A number member within minimum..maximum inclusive (whole when integerOnly);
    // throws JsonError.
    double memberNumber(const std::string& key, bool integerOnly, double minimum, double maximum) const;
    // A boolean member; throws JsonError.
    bool memberBool(const std::string& key) const;
};

constexpr std::size_t jsonMaxDocumentBytes = 1048576;
constexpr int jsonMaxDepth = 6;  // the document value is depth 0
constexpr std::size_t jsonMaxMembers = 40;
constexpr std::size_t jsonMaxElements = 512;
constexpr std::size_t jsonMaxStringBytes = 4096;

// The whole text must be one value, optionally surrounded by whitespace; throws JsonError.
JsonValue parseJsonDocument(std::string_view text);

}  // namespace korvale::net
