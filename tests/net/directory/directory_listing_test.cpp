/*
 * Checks how a ServerListing travels as JSON: written by writeListingJson, read back as one
 * server's reply by parseListingReply, or read as one of many entries by parseDirectoryList.
 * sampleListing supplies a valid listing, entry adds a host to its JSON, and listDocument wraps
 * entries into a directory document, so the refusal tables can spoil one thing at a time. Both
 * readers are all-or-nothing: on refusal they return false and leave the output as it was. The
 * list reader also reports an error text, which success clears.
 */
#include "net/directory/listing_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/directory/json_reader.h"

namespace korvale::net {
namespace {

const char* const invalidList = "The server directory returned invalid data.";

// The name holds quotes and a backslash to exercise escaping. Day length and night share differ
// from the defaults 48 and 0.5, so a member lost on the way would show. host, pingMs, online,
// statusKnown and campLabel keep their defaults because they are not part of the written JSON.
ServerListing sampleListing()
{
    ServerListing listing;
    listing.id = "0123456789abcdef0123456789abcdef";
    listing.name = "Dust \"Bowl\" \\ camp";
    listing.description = "Slow days, long roads.";
    listing.version = "0.7.43";
    listing.protocol = 40;
    listing.players = 3;
    listing.maxPlayers = 4;
    listing.port = 27841;
    listing.passwordRequired = true;
    listing.experimentalCamp = true;
    listing.hungerEnabled = false;
    listing.thirstEnabled = true;
    listing.dayLengthMinutes = 47.5f;
    listing.nightShare = 0.35f;
    listing.heatSeverity = 3;
    return listing;
}

// One directory entry: a listing object with its host added.
std::string entry(const std::string& id, const std::string& host, uint16_t port)
{
    ServerListing listing = sampleListing();
    listing.id = id;
    listing.port = port;
    std::string json = writeListingJson(listing);
    // Drops the closing brace so that the host can follow as one more member. The host is pasted
    // in without escaping, so it must not hold quotes or backslashes.
    json.pop_back();
    return json + ",\"host\":\"" + host + "\"}";
}

std::string listDocument(const std::vector<std::string>& entries)
{
    // The reader does not know the member extra and must skip it. No entries give an empty servers
    // array.
    std::string text = "{\"format\":1,\"extra\":[true],\"servers\":[";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        text += (i ? "," : "") + entries[i];
    }
    return text + "]}";
}

std::string idNumber(int n)
{
    // Thirty-two characters, the length an id must have. Only the last one changes, so n must lie
    // in 0 to 9; 3 gives 31 zeros and a 3.
    std::string id = "00000000000000000000000000000000";
    id[31] = static_cast<char>('0' + n);
    return id;
}

TEST(ListingJson, WritesMembersInOrderWithoutWhitespace)
{
    // Host, ping and online state are set here to show that they stay out of the output.
    ServerListing listing = sampleListing();
    listing.host = "203.0.114.9";
    listing.pingMs = 12;
    listing.online = true;
    EXPECT_EQ(writeListingJson(listing),
              "{\"id\":\"0123456789abcdef0123456789abcdef\",\"name\":\"Dust \\\"Bowl\\\" \\\\ camp\","
              "\"description\":\"Slow days, long roads.\",\"version\":\"0.7.43\",\"protocol\":40,"
              "\"players\":3,\"maxPlayers\":4,\"port\":27841,\"passwordRequired\":true,"
              "\"experimentalCamp\":true,\"hungerEnabled\":false,\"thirstEnabled\":true,"
              "\"dayLengthMinutes\":47.5,\"nightShare\":0.35,\"heatSeverity\":3}");

    ServerListing defaults;
    const std::string json = writeListingJson(defaults);
    // A whole float is written without a decimal point, 48 and not 48.0.
    EXPECT_NE(json.find("\"dayLengthMinutes\":48,\"nightShare\":0.5,"), std::string::npos) << json;
    // Only the quote and the backslash are escaped; the slash and the newline come out as they
    // are. parseJsonDocument refuses a raw newline inside a string, so text must be printable to
    // be read back.
    EXPECT_EQ(quoteJson("a\"b\\c/\n"), "\"a\\\"b\\\\c/\n\"");
}

TEST(ListingJson, ReadsBackWhatItWrites)
{
    ServerListing written = sampleListing();
    // The five fields set here must not survive the trip: the reader leaves them at their
    // defaults, except campLabel, which it works out from experimentalCamp.
    written.host = "203.0.114.9";
    written.pingMs = 12;
    written.online = true;
    written.statusKnown = true;
    written.campLabel = "stale";

    ServerListing read;
    ASSERT_TRUE(parseListingReply(writeListingJson(written), read));

    ServerListing expected = sampleListing();
    expected.campLabel = "Experimental camp";
    EXPECT_EQ(read, expected);

    // read still holds the label of the first parse, so this shows that the label is set anew for
    // each reply.
    written.experimentalCamp = false;
    ASSERT_TRUE(parseListingReply(writeListingJson(written), read));
    EXPECT_EQ(read.campLabel, "Wasteland");
}

TEST(ListingJson, WritesTinyAndSignedZeroFloatsInAReadableForm)
{
    // A default-formatted stream would write 1.23457e-05 and -0, which no reader of this
    // format accepts; the listing would make the server unreachable.
    ServerListing listing = sampleListing();
    listing.nightShare = 0.0000123456789f;
    ServerListing read;
    ASSERT_TRUE(parseListingReply(writeListingJson(listing), read)) << writeListingJson(listing);
    // The writer keeps six significant digits, so the value comes back as 0.0000123457.
    // EXPECT_FLOAT_EQ allows four units in the last place, too few to hide the rounding.
    EXPECT_FLOAT_EQ(read.nightShare, 0.0000123457f);

    // The successful parse is the real check, because the reader refuses a minus sign; the
    // comparison below holds for either sign of zero.
    listing.nightShare = -0.0f;
    ASSERT_TRUE(parseListingReply(writeListingJson(listing), read)) << writeListingJson(listing);
    EXPECT_EQ(read.nightShare, 0.0f);
}

TEST(ListingJson, RefusesUnacceptableMembersAndKeepsTheOutput)
{
    const std::string good = writeListingJson(sampleListing());
    // Returns a copy of the valid reply with the first match of from exchanged. A pattern that is
    // not found is reported, and replace then throws std::out_of_range, so a row cannot silently
    // test unchanged text.
    const auto replace = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    struct Case {
        const char* name;
        std::string text;
    };
    // Rows that edit a member leave the rest valid, so the refusal has one cause. Several sit just
    // past a limit: id lengths 31 and 33 around 32, ports 0 and 65536. The missing member goes
    // together with its comma to keep the JSON well formed, and the last row pads the reply with
    // spaces to 4097 bytes.
    const Case cases[] = {
        {"upper-case id", replace("0123456789abcdef0123456789abcdef", "0123456789ABCDEF0123456789ABCDEF")},
        {"id of 31", replace("0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcde")},
        {"id of 33", replace("0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef0")},
        {"empty name", replace("\"Dust \\\"Bowl\\\" \\\\ camp\"", "\"\"")},
        {"name of 81", replace("\"Dust \\\"Bowl\\\" \\\\ camp\"", "\"" + std::string(81, 'n') + "\"")},
        {"name not printable", replace("Slow days", "Slow\\tdays")},
        {"version of 25", replace("0.7.43", std::string(25, '1'))},
        {"protocol 0", replace("\"protocol\":40", "\"protocol\":0")},
        {"players fraction", replace("\"players\":3", "\"players\":3.5")},
        {"port 0", replace("\"port\":27841", "\"port\":0")},
        {"port 65536", replace("\"port\":27841", "\"port\":65536")},
        {"flag as number", replace("\"passwordRequired\":true", "\"passwordRequired\":1")},
        {"day length 9.99", replace("\"dayLengthMinutes\":47.5", "\"dayLengthMinutes\":9.99")},
        {"night share 1.5", replace("\"nightShare\":0.35", "\"nightShare\":1.5")},
        {"heat 4", replace("\"heatSeverity\":3", "\"heatSeverity\":4")},
        {"missing thirst", replace("\"thirstEnabled\":true,", "")},
        {"not an object", "[" + good + "]"},
        {"oversize reply", good + std::string(4097 - good.size(), ' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerListing listing;
        // Marks the output, so that a partly filled listing would differ from before.
        listing.name = "unchanged";
        const ServerListing before = listing;
        EXPECT_FALSE(parseListingReply(c.text, listing));
        EXPECT_EQ(listing, before);
    }

    ServerListing listing;
    // 4096 bytes is the largest reply accepted. The call also leaves a nightShare of 0.35 in
    // listing for the next check.
    EXPECT_TRUE(parseListingReply(good + std::string(4096 - good.size(), ' '), listing));
    // A missing nightShare is allowed, unlike a missing thirstEnabled, and falls back to 0.5
    // instead of keeping the 0.35 already in listing. The unknown member is ignored.
    ASSERT_TRUE(parseListingReply(replace(",\"nightShare\":0.35", ",\"unknown\":[1,2]"), listing));
    EXPECT_EQ(listing.nightShare, 0.5f);
}

TEST(DirectoryList, ReadsEveryEntryAsOnline)
{
    const std::string text = listDocument({
        entry(idNumber(1), "203.0.114.9", 27840),
        entry(idNumber(2), "203.0.114.9", 27841),  // same host, another port
        entry(idNumber(3), "8.8.8.8", 27840),
    });
    std::vector<ServerListing> list;
    // Filled in advance to prove that success clears it.
    std::string error = "stale";
    ASSERT_TRUE(parseDirectoryList(text, list, error));
    EXPECT_EQ(error, "");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, idNumber(1));
    EXPECT_EQ(list[1].host, "203.0.114.9");
    EXPECT_EQ(list[1].port, 27841);
    EXPECT_EQ(list[2].host, "8.8.8.8");
    for (const ServerListing& listing : list) {
        // Being in the directory counts as online, while the ping stays at -1 and statusKnown
        // stays false.
        EXPECT_TRUE(listing.online);
        EXPECT_FALSE(listing.statusKnown);
        EXPECT_EQ(listing.pingMs, -1);
        EXPECT_EQ(listing.campLabel, "Experimental camp");
    }

    // The three earlier entries must go: a new list replaces the old one instead of adding to it.
    // The members also come in the other order here.
    ASSERT_TRUE(parseDirectoryList("{\"servers\":[],\"format\":1}", list, error));
    EXPECT_TRUE(list.empty());
}

TEST(DirectoryList, RefusesTheWholeDocumentForOneBadEntry)
{
    const std::string good = entry(idNumber(1), "203.0.114.9", 27840);
    struct Case {
        const char* name;
        std::string text;
    };
    // In the rows built with listDocument the bad entry comes second, after a valid one, so a
    // reader that stored entries as it went would be caught. Ids must be unique, and so must pairs
    // of host and port: one row repeats the id with another host, the next repeats the address
    // with another id.
    const Case cases[] = {
        {"format 2", "{\"format\":2,\"servers\":[]}"},
        {"format as text", "{\"format\":\"1\",\"servers\":[]}"},
        {"missing servers", "{\"format\":1}"},
        {"servers as object", "{\"format\":1,\"servers\":{}}"},
        {"not JSON", "<html>"},
        {"missing host", listDocument({good, writeListingJson(sampleListing())})},
        {"host with port", listDocument({good, entry(idNumber(2), "8.8.8.8:80", 1)})},
        {"duplicate id", listDocument({good, entry(idNumber(1), "8.8.8.8", 27840)})},
        {"duplicate host and port", listDocument({good, entry(idNumber(2), "203.0.114.9", 27840)})},
        {"bad listing", listDocument({good, entry("0123", "8.8.8.8", 27840)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ServerListing> list(1);
        list[0].name = "kept";
        std::string error;
        EXPECT_FALSE(parseDirectoryList(c.text, list, error));
        EXPECT_EQ(error, invalidList);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].name, "kept");
    }
}

TEST(DirectoryList, AcceptsOnlyPublicDottedAddresses)
{
    struct Case {
        const char* host;
        bool accepted;
    };
    const Case cases[] = {
        {"1.2.3", false},
        {"1.2.3.4.5", false},
        {"1.2.3.4.", false},
        {"1..3.4", false},
        {"1.2.3.1000", false},
        {"1.2.3.256", false},
        {"1.2.3.+4", false},
        {" 1.2.3.4", false},
        {"", false},
        {"0.1.2.3", false},
        {"10.1.2.3", false},
        {"100.64.0.1", false},
        {"100.100.0.1", false},
        {"100.127.255.255", false},
        {"100.63.0.1", true},
        {"100.128.0.1", true},
        {"127.0.0.1", false},
        {"169.254.1.1", false},
        {"169.253.1.1", true},
        {"172.15.0.1", true},
        {"172.16.0.1", false},
        {"172.20.0.1", false},
        {"172.31.0.1", false},
        {"172.32.0.1", true},
        {"192.0.0.1", false},
        {"192.0.1.1", true},
        {"192.0.2.1", false},
        {"192.88.99.1", false},
        {"192.88.98.1", true},
        {"192.168.1.1", false},
        {"192.169.1.1", true},
        {"198.18.0.1", false},
        {"198.19.0.1", false},
        {"198.20.0.1", true},
        {"198.51.100.1", false},
        {"198.51.101.1", true},
        {"203.0.113.1", false},
        {"203.0.114.1", true},
        {"223.255.255.255", true},
        {"224.0.0.1", false},
        {"255.255.255.255", false},
        {"001.002.003.004", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        std::vector<ServerListing> list;
        std::string error;
        // The documents differ only in their host, so the result depends on the address alone.
        EXPECT_EQ(parseDirectoryList(listDocument({entry(idNumber(1), c.host, 27840)}), list, error), c.accepted);
        EXPECT_EQ(error, c.accepted ? "" : invalidList);
    }
}

}  // namespace
}  // namespace korvale::net
