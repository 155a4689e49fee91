#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>

namespace korvale {

class App;

// What the read-back of a performance recording found.
struct RecordingReadback {
    std::string header;          // the first line
    int32_t headerCommas = 0;    // commas in the header
    int32_t rows = 0;            // later lines that are not empty
    bool consistent = true;      // every row has exactly the header's commas
    bool leaking = false;        // the header or a row names an address or a local path
};

// True when the line holds "C:", a "/" (every absolute path, the report directory
// among them), a dotted IPv4 address or a host:port token.
bool recordingLineLeaks(const std::string& line);
// Reads a recording line by line: the header, then the rows.
RecordingReadback readRecording(std::istream& in);

// The performance instruments check on a fresh camp world: the F3 memory sample, the
// four F3 pages captured at 1440 x 900 and 1280 x 720, the frame scopes, an isolated
// server on the loopback address joined by the App's client for the F3 server page, and
// an F6 recording read back for its cadence, columns and the absence of addresses and
// local paths. Captures go into reportDirectory/performance-views, the server's world
// into reportDirectory/authority. The staged World stays; the window size, the overlay,
// the notice and the online flag are put back. False when a check failed.
bool runPerformanceCheck(App& app, const std::filesystem::path& reportDirectory, std::ostream& report);

}  // namespace korvale
