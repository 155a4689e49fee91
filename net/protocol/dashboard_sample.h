#pragma once

#include <cstdint>

namespace korvale::net {

// One measurement of the server for the dashboard history. The server fills byte
// totals; the history keeps rates per second in the same fields. Shared by the server
// that writes the dashboard text and the manager that reads it.
struct DashboardSample {
    double time = 0.0;           // server uptime, seconds
    double bytesReceived = 0.0;  // all connections, closed and open
    double bytesSent = 0.0;
    double tickMs = 0.0;         // mean tick time since the previous sample; 0 when none ran
    double cpuPercent = 0.0;     // 0 from the server itself
    double residentBytes = 0.0;  // 0 from the server itself
    int32_t connectedPlayers = 0;
    bool operator==(const DashboardSample&) const = default;
};

}  // namespace korvale::net
