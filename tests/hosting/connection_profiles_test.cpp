/*
 * Checks the rules for connection profiles in memory, without any file. Addresses and directory
 * URLs are first turned into keys, and aliases lead from one key to another. Snapshots are then
 * validated, and lists filled by hand are canonicalised. The last tests run the operations on a
 * ConnectionProfiles in sequence, where the result of one step is the starting point of the next,
 * so their order matters.
 */
#include "hosting/connection_profiles.h"

#include <gtest/gtest.h>

namespace korvale {
namespace {

// Both are 64 lower-case characters that are also hexadecimal digits; shorter text such as "ab" is
// refused as an identity by validate.
const std::string idA(64, 'a');
const std::string idB(64, 'b');

TEST(EndpointKeys, NormalisedForms)
{
    struct Case { const char* in; const char* out; };
    const Case endpoints[] = {
        {"LocalHost", "127.0.0.1:27840"},
        {"  LOCALHOST:9000 ", "127.0.0.1:9000"},
        {"Play.Example.ORG", "play.example.org:27840"},
        {"localhostx", "localhostx:27840"},
        {"\t 10.0.0.7:1 ", "10.0.0.7:1"},
        {"   ", ""},
        {"", ""},
    };
    for (const Case& c : endpoints) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(normalizeEndpoint(c.in), c.out);
    }
    // Scheme and host are lower-cased but the path keeps its case, since paths can be
    // case-sensitive. Trailing slashes are removed however many there are. Without a scheme the
    // text is just trimmed, so "Dir.Example/Path" keeps its capitals.
    const Case urls[] = {
        {"HTTPS://Dir.Example.NET/Korvale/List//", "https://dir.example.net/Korvale/List"},
        {"HTTPS://Dir.Example.NET", "https://dir.example.net"},
        {" Dir.Example/Path/ ", "Dir.Example/Path"},
    };
    for (const Case& c : urls) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(normalizeDirectoryUrl(c.in), c.out);
    }
}

TEST(EndpointKeys, DigestsAndValidity)
{
    const std::string id = "0123456789abcdef0123456789abcdef";
    // The digest is pinned as a fixed value, because a change in how it is built would give the
    // same listed server a different key from one that is already saved.
    EXPECT_EQ(publicServerKey("HTTPS://Dir.Example.NET/korvale/directory.php//", id),
              "public:61c85d01dae79e3da715732ed87093bb58d17c8ea5029b4c4aa4961f8de1fa96");
    // The URL is normalised before it is hashed, so the case of the host and a trailing slash do
    // not make a second server. A different id does, as the next check shows.
    EXPECT_EQ(publicServerKey("https://dir.example.net/korvale/directory.php", id),
              publicServerKey("HTTPS://DIR.example.net/korvale/directory.php/", id));
    EXPECT_NE(publicServerKey("https://dir.example.net", id), publicServerKey("https://dir.example.net", id + "0"));
    // Forgotten identities are held as this digest, so a different result would no longer match
    // entries made earlier.
    EXPECT_EQ(identityDigest(idA), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");

    struct Case { std::string key; bool valid; };
    // A key with the "public:" prefix needs exactly 64 lower-case hexadecimal digits after it.
    // With 65 it has 72 characters and is refused although other keys may have up to 100. Empty
    // keys and control characters are refused as well.
    const Case keys[] = {
        {"public:" + std::string(64, 'c'), true},
        {"public:" + std::string(63, 'c'), false},
        {"public:" + std::string(65, 'c'), false},
        {"public:" + std::string(64, 'C'), false},
        {std::string(100, 'x'), true},
        {std::string(101, 'x'), false},
        {"", false},
        {"host\x01:1", false},
    };
    for (const Case& c : keys) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(isValidProfileKey(c.key), c.valid);
    }
}

TEST(EndpointKeys, AliasesAreFollowedAndCyclesStop)
{
    const std::map<std::string, std::string> chain = {{"a:1", "b:1"}, {"b:1", "c:1"}};
    // "A:1" is normalised to "a:1" first and then followed through "b:1" to "c:1", where no
    // further alias exists.
    EXPECT_EQ(canonicalEndpoint(chain, "A:1"), "c:1");
    const std::map<std::string, std::string> cycle = {{"a:1", "b:1"}, {"b:1", "a:1"}};
    // a:1 leads to b:1 and back to a:1. The walk has to notice the repeat, or it would never
    // return; here it ends at the starting key.
    EXPECT_EQ(canonicalEndpoint(cycle, "a:1"), "a:1");
    const std::string publicKey = "public:" + std::string(64, 'd');
    // A public key is not an address, so it comes back as it is, without a port being added.
    EXPECT_EQ(canonicalEndpoint(chain, publicKey), publicKey);
}

TEST(ProfileSnapshot, CanonicalisingCreatesServersAndForgettingWins)
{
    ConnectionProfiles favoriteOnly;
    // Pushed straight into the list, bypassing the operations, so no server exists for it until
    // canonicalize makes one.
    favoriteOnly.favorites.push_back(FavoriteServer{"Home", "Host.Example", ""});
    favoriteOnly.canonicalize();
    ASSERT_NE(favoriteOnly.findServer("host.example"), nullptr);
    EXPECT_EQ(favoriteOnly.findServer("host.example")->name, "Home");

    ConnectionProfiles characterOnly;
    characterOnly.characters.push_back(SavedCharacter{"10.0.0.1", "Ann", idA, ""});
    characterOnly.canonicalize();
    ASSERT_NE(characterOnly.findServer("10.0.0.1:27840"), nullptr);
    // A character carries the address but no server name, so the created server gets the
    // placeholder name.
    EXPECT_EQ(characterOnly.findServer("10.0.0.1:27840")->name, "Saved server");

    // A forgotten identity added back to the sequences is gone again after canonicalising.
    ConnectionProfiles p = characterOnly;
    // The pair holds the normalised server key and the digest of the identity, so forgetting
    // applies to one server and does not keep the identity itself.
    p.forgottenIdentities.insert({"10.0.0.1:27840", identityDigest(idA)});
    p.selectedIdentities["10.0.0.1:27840"] = idA;
    p.history.push_back(ConnectionHistoryEntry{"10.0.0.1:27840", 5, idA});
    p.canonicalize();
    EXPECT_TRUE(p.characters.empty());
    EXPECT_TRUE(p.selectedIdentities.empty());
    ASSERT_EQ(p.history.size(), 1u);
    // Just the identity is cleared from the history; the entry and its time stay, because the
    // visit to the server is still true.
    EXPECT_EQ(p.history[0].identity, "");
    EXPECT_EQ(p.history[0].lastJoined, 5);
}

TEST(ProfileSnapshot, ValidateNamesTheFirstBrokenRule)
{
    const std::string server = "10.0.0.1:27840";
    // Builds a new snapshot with one good server on each call, so that a case breaks a single rule
    // and leaves nothing behind for the next.
    const auto valid = [&] {
        ConnectionProfileSnapshot s;
        s.servers[server] = SavedServer{server, "Home", server, "", ""};
        return s;
    };
    // breakIt is a plain function pointer, which a lambda converts to only without captures. That
    // is why the cases spell out the address instead of using the variable server.
    struct Case { const char* name; void (*breakIt)(ConnectionProfileSnapshot&); const char* sentence; };
    const Case cases[] = {
        {"server under another key", [](ConnectionProfileSnapshot& s) { s.servers["10.0.0.1:27840"].key = "x:1"; },
         "Invalid saved server."},
        {"public key not its url's",
         [](ConnectionProfileSnapshot& s) {
             // The key is well formed, but it is not the one publicServerKey gives for this URL
             // and id, and that alone makes the server invalid.
             const std::string key = "public:" + std::string(64, 'e');
             s.servers[key] = SavedServer{key, "Pub", "1.2.3.4:1", "https://dir.example", "id"};
         },
         "Invalid saved server."},
        {"favourite without a name",
         [](ConnectionProfileSnapshot& s) { s.favorites["10.0.0.1:27840"] = FavoriteServer{"", "10.0.0.1:27840", ""}; },
         "Enter a favorite name and address."},
        {"character with a short identity",
         [](ConnectionProfileSnapshot& s) {
             // Map key and record agree on "ab", so the length of the identity is what is wrong.
             s.characters[{"10.0.0.1:27840", "ab"}] = SavedCharacter{"10.0.0.1:27840", "Ann", "ab", ""};
         },
         "Invalid character identity."},
        {"selection of a bad identity",
         [](ConnectionProfileSnapshot& s) { s.selectedIdentities["10.0.0.1:27840"] = "zz"; },
         "Invalid selected identity."},
        {"forgotten bad digest", [](ConnectionProfileSnapshot& s) { s.forgottenIdentities.insert({"k:1", "x"}); },
         "Invalid forgotten identity."},
        {"dedicated unknown server", [](ConnectionProfileSnapshot& s) { s.dedicatedServers.insert("y:1"); },
         "Invalid dedicated server entry."},
        {"history at time 0",
         [](ConnectionProfileSnapshot& s) {
             // The server exists and the key matches; the time 0 is what makes the entry invalid.
             s.history["10.0.0.1:27840"] = ConnectionHistoryEntry{"10.0.0.1:27840", 0, ""};
         },
         "Invalid server history."},
        {"alias to a public key",
         [](ConnectionProfileSnapshot& s) { s.aliases["a:1"] = "public:" + std::string(64, 'a'); },
         "Invalid migrated server association."},
        {"alias cycle",
         [](ConnectionProfileSnapshot& s) {
             s.servers["b:1"] = SavedServer{"b:1", "B", "b:1", "", ""};
             // a:1 leads to b:1 and back again. canonicalEndpoint merely stops on such a loop,
             // while validate refuses the snapshot.
             s.aliases["a:1"] = "b:1";
             s.aliases["b:1"] = "a:1";
         },
         "Circular migrated server association."},
    };
    std::string message = "untouched";
    EXPECT_TRUE(valid().validate(message));
    // On success validate leaves the message as it was, so a caller must go by the return value
    // and not by whether the text is empty.
    EXPECT_EQ(message, "untouched");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionProfileSnapshot s = valid();
        c.breakIt(s);
        message.clear();
        EXPECT_FALSE(s.validate(message));
        EXPECT_EQ(message, c.sentence);
    }
}

TEST(ProfileOperations, ServersFavoritesAndDedicatedConnections)
{
    ConnectionProfiles p;
    const std::string key = p.rememberServer("", "Host.Example:9", "", "");
    EXPECT_EQ(key, "host.example:9");
    EXPECT_EQ(p.findServer(key)->name, "Saved server");
    EXPECT_TRUE(p.setFavorite(key, true));
    // Remembering the same address under a new name renames the server and its favorite together.
    EXPECT_EQ(p.rememberServer("Desert", "host.example:9", "", ""), key);
    EXPECT_EQ(p.favorites.at(0).name, "Desert");
    // An empty name means that no name is known, so "Desert" is kept and not replaced by the
    // placeholder.
    EXPECT_EQ(p.rememberServer("", "host.example:9", "", ""), key);
    EXPECT_EQ(p.findServer(key)->name, "Desert");

    // Refused input changes nothing.
    const ConnectionProfiles before = p;
    // Refusals come back as an empty key. The three calls fail for a directory URL without an id,
    // an address beyond the 100 characters of a key, and a name of 81 characters.
    EXPECT_EQ(p.rememberServer("x", "a:1", "https://dir.example", ""), "");
    EXPECT_EQ(p.rememberServer("x", std::string(101, 'h'), "", ""), "");
    EXPECT_EQ(p.rememberServer(std::string(81, 'n'), "a:1", "", ""), "");
    EXPECT_EQ(p.servers, before.servers);

    // toggleFavorite returns the new state, so false means either that the server is unknown or
    // that it is no longer a favorite. The unchanged count tells the two apart here.
    EXPECT_FALSE(p.toggleFavorite("nowhere:1"));
    EXPECT_EQ(p.favorites.size(), 1u);
    EXPECT_FALSE(p.toggleFavorite(key));
    EXPECT_FALSE(p.isFavorite(key));
    EXPECT_TRUE(p.toggleFavorite(key));
    EXPECT_TRUE(p.isFavorite("HOST.EXAMPLE:9"));

    // A moved direct connection keeps its key; the new address leads to it.
    EXPECT_FALSE(p.editDedicatedServer(key, "Moved", "new.example:9"));
    // The edit just before was refused because the server was not yet in the dedicated set; adding
    // it makes the same kind of edit succeed below. An address that was never remembered cannot be
    // added.
    EXPECT_TRUE(p.addDedicatedServer(key));
    EXPECT_FALSE(p.addDedicatedServer("unknown:1"));
    p.putCharacter(key, "Ann", idA);
    EXPECT_TRUE(p.editDedicatedServer(key, "Moved", "New.Example:9"));
    // The server is still keyed "host.example:9" although its address is now new.example:9, so the
    // character saved under the old key is found through the new address.
    EXPECT_EQ(p.keyFor("new.example:9"), key);
    EXPECT_EQ(p.charactersFor("new.example:9").size(), 1u);
    EXPECT_EQ(p.favorites.at(0).name, "Moved");
    // The new address resolves to the old key here too. The second removal returns false as
    // nothing is left to remove, and the server itself stays remembered.
    EXPECT_TRUE(p.removeDedicatedServer("new.example:9"));
    EXPECT_FALSE(p.removeDedicatedServer(key));
    EXPECT_NE(p.findServer(key), nullptr);

    // A listed server is keyed by its directory.
    const std::string listed = p.rememberServer("Pub", "1.2.3.4", "https://dir.example/", "srv");
    EXPECT_EQ(listed, publicServerKey("https://dir.example", "srv"));
    // The address plays no part in the key of a listed server. It is stored beside it, normalised
    // with the default port.
    EXPECT_EQ(p.findServer(listed)->address, "1.2.3.4:27840");
}

TEST(ProfileOperations, CharactersSelectionsForgettingAndHistory)
{
    ConnectionProfiles p;
    const std::string home = p.rememberServer("Home", "10.0.0.1", "", "");
    const std::string other = p.rememberServer("Other", "10.0.0.2", "", "");
    p.putCharacter(home, "Ann", idA);
    // Putting the same identity again renames the character instead of adding a second one.
    p.putCharacter(home, "Anna", idA);
    ASSERT_EQ(p.charactersFor(home).size(), 1u);
    EXPECT_EQ(p.charactersFor(home)[0].name, "Anna");
    EXPECT_EQ(p.selectedCharacter(home), idA);

    // Forgetting an identity that the server does not have returns false and records nothing, so
    // it cannot block a later character.
    EXPECT_FALSE(p.forgetCharacter(home, idB));
    EXPECT_TRUE(p.forgottenIdentities.empty());
    p.recordConnection(home, "Anna", idA, 100);
    EXPECT_TRUE(p.forgetCharacter("10.0.0.1:27840", idA));
    EXPECT_TRUE(p.charactersFor(home).empty());
    EXPECT_EQ(p.selectedCharacter(home), "");
    EXPECT_EQ(p.history.at(0).identity, "");
    // Once forgotten on this server, the identity is ignored by both calls. Even the history is
    // not touched: lastJoined stays 100 and does not become 200.
    p.putCharacter(home, "Again", idA);
    p.recordConnection(home, "Again", idA, 200);
    EXPECT_TRUE(p.charactersFor(home).empty());
    EXPECT_EQ(p.history.at(0).lastJoined, 100);
    // The same identity is still welcome elsewhere.
    p.putCharacter(other, "Ann", idA);
    EXPECT_EQ(p.selectedCharacter(other), idA);

    // An older join keeps the history entry but still saves and selects the character.
    p.recordConnection(other, "Ben", idB, 300);
    p.recordConnection(other, "Ann", idA, 250);
    EXPECT_EQ(p.selectedCharacter(other), idA);
    // Newest first. The join at 250 came after the one at 300 in the calls but is older by its
    // time, so the entry keeps 300 and idB while the selection has moved to idA.
    const auto sorted = p.sortedHistory();
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0].key, other);
    EXPECT_EQ(sorted[0].lastJoined, 300);
    EXPECT_EQ(sorted[0].identity, idB);

    p.recordConnection(home, "Cy", idB, 300);
    const auto tied = p.sortedHistory();
    EXPECT_EQ(tied[0].key, home);  // equal times by key
    EXPECT_TRUE(p.removeHistory(home));
    EXPECT_FALSE(p.removeHistory(home));

    // A character of a moved server is taken over by the new address.
    const std::string moved = p.rememberServer("New", "10.0.0.3", "", "");
    // The identity passed must be looked at together with its server: idB was saved for other by
    // the join at 300. Asking for the old server afterwards still gives both of its characters.
    EXPECT_TRUE(p.reassociateServer(other, moved, idB));
    EXPECT_EQ(p.charactersFor(other).size(), 2u);
    EXPECT_FALSE(p.reassociateServer(other, "10.9.9.9", idB));
}

}  // namespace
}  // namespace korvale
