/*
 * Checks the reading of a typed server address and the hiding of addresses in text meant for
 * display. Both tests are tables run row by row. Parsing is strict, while hiding is looser and
 * also covers tokens that parsing would refuse.
 */
#include "app/core/endpoint_text.h"

#include <gtest/gtest.h>

namespace korvale {
namespace {

TEST(ParseEndpoint, AcceptsDottedQuadsAndLocalhostOnly)
{
    struct Case { const char* in; bool ok; const char* host; uint16_t port; };
    // Without a port, 27840 is filled in. Outer spaces are dropped, but leading zeros in the host
    // stay as typed. Ports 0 and 65536 lie just outside the accepted range.
    const Case cases[] = {
        {"localhost", true, "127.0.0.1", 27840},
        {"LOCALHOST:9000", true, "127.0.0.1", 9000},
        {"192.168.1.20", true, "192.168.1.20", 27840},
        {" 010.001.0.9:65535 ", true, "010.001.0.9", 65535},
        {"192.168.1.20:0", false, "", 0},
        {"192.168.1.20:65536", false, "", 0},
        {"192.168.1.20:", false, "", 0},
        {"192.168.1.20:80x", false, "", 0},
        {"1.2.3.256", false, "", 0},
        {"1.2.3", false, "", 0},
        {"1.2.3.4.5", false, "", 0},
        {"1..3.4", false, "", 0},
        {"1.2.3.", false, "", 0},
        {"1.2.3.1234", false, "", 0},
        {"a.b.c.d", false, "", 0},
        {"a.b:27840", false, "", 0},
        {":27840", false, "", 0},
        {"play.example.org", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string host;
        uint16_t port = 0;
        // For refused input just the result is checked, not what host and port hold afterwards.
        EXPECT_EQ(parseEndpoint(c.in, host, port), c.ok);
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
}

TEST(HideAddresses, ReplacesAddressTokensOnly)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"Joined 10.0.0.7:27840 at 12:30.", "Joined [address hidden] at 12:30."},
        {"1.2.3.4 a.b:443 localhost:27840", "[address hidden] [address hidden] [address hidden]"},
        {"localhost 0.7.43 12:30", "localhost 0.7.43 12:30"},
        // An address ending a sentence is hidden all the same.
        {"Could not reach 10.0.0.7:27840.", "Could not reach [address hidden]."},
        {"Listed at 1.2.3.4. Try localhost:4000..", "Listed at [address hidden]. Try [address hidden].."},
        {"Version 0.7.43.", "Version 0.7.43."},
        {"(999.1.1.1),host.example:x", "([address hidden]),host.example:x"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(hideAddresses(c.in), c.out);
    }
}

}  // namespace
}  // namespace korvale
