/*
 * Builds the server list for the chosen browser tab and puts it in order. Public rows are copied
 * after the password filter, while the other tabs turn saved servers into rows, adding known
 * status and the last join time. The rows are then sorted by the column and direction held in the
 * App, except in the history tab while recency order is on. The column headers change that same
 * state, so a click shows in the order the next time the rows are built.
 */
#include "app/multiplayer/browser_rows.h"

#include "app/core/app.h"

#include <algorithm>
#include <string>
#include <vector>

namespace korvale {

namespace {

// Unknown pings sort after every measured one.
constexpr int32_t unknownPingRank = 999999;

// ASCII letters folded to lower case, then bytes compared as unsigned; a prefix sorts first.
int compareFolded(const std::string& a, const std::string& b)
{
    const auto fold = [](char c) {
        // The cast to unsigned keeps bytes above 127, as in UTF-8 names, after the ASCII letters
        // instead of making them negative.
        const unsigned char byte = static_cast<unsigned char>(c);
        return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
    };
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = fold(a[i]);
        const unsigned char y = fold(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    // Reached when the common part is equal, so the length decides: "Camp" against "campfire"
    // gives -1, and "Camp" against "CAMP" gives 0.
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Three-way, never a difference: player counts and pings come from remote servers and
// may be any 32-bit value.
int compareNumbers(int64_t a, int64_t b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

// A negative ping means not measured. Between 40 and -1 the ranks are 40 and 999999, so the
// unknown one comes last when ascending and first when descending.
int32_t pingRank(const net::ServerListing& listing)
{
    return listing.pingMs < 0 ? unknownPingRank : listing.pingMs;
}

}  // namespace

bool compareBrowserRows(const App& app, const BrowserRow& a, const BrowserRow& b)
{
    int order = 0;
    switch (app.sortColumn) {
    case 1:
        // Offline counts as 0 and online as 1, so ascending order lists offline servers first.
        order = compareNumbers(a.listing.online ? 1 : 0, b.listing.online ? 1 : 0);
        break;
    case 2:
        order = compareFolded(a.listing.campLabel, b.listing.campLabel);
        break;
    case 3:
        order = compareNumbers(a.listing.players, b.listing.players);
        break;
    case 4:
        order = compareNumbers(pingRank(a.listing), pingRank(b.listing));
        break;
    default:
        order = compareFolded(a.name, b.name);
        break;
    }
    // Ties fall back to the name, which follows the chosen direction too.
    if (order == 0) {
        order = compareFolded(a.name, b.name);
    }
    // Both comparisons are strict, so equal rows give false either way round, as the sort requires
    // of its predicate.
    return app.sortDescending ? order > 0 : order < 0;
}

BrowserRow App::browserRowForServer(const SavedServer& server) const
{
    BrowserRow row;
    row.key = server.key;
    row.name = server.name;
    row.address = server.address;
    // A server without a status entry keeps the row's default listing and is not marked as
    // checked.
    if (const auto status = statusMap.find(server.key); status != statusMap.end()) {
        row.listing = status->second;
        row.statusChecked = status->second.statusKnown;
    }
    for (const ConnectionHistoryEntry& entry : connectionProfiles.history) {
        if (entry.key == server.key) {
            row.lastJoined = entry.lastJoined;
            break;
        }
    }
    return row;
}

std::vector<BrowserRow> App::buildBrowserRows() const
{
    std::vector<BrowserRow> rows;
    if (browserTab == 0) {
        for (const BrowserRow& row : publicRows) {
            if (showPasswordServers || !row.listing.passwordRequired) {
                rows.push_back(row);
            }
        }
    } else if (browserTab == 1) {
        // History entries whose server is no longer saved are left out, since there is nothing to
        // build a row from.
        for (const ConnectionHistoryEntry& entry : connectionProfiles.sortedHistory()) {
            if (const SavedServer* server = connectionProfiles.findServer(entry.key)) {
                rows.push_back(browserRowForServer(*server));
            }
        }
    } else if (browserTab == 2) {
        for (const auto& [key, server] : connectionProfiles.servers) {
            if (connectionProfiles.isFavorite(key)) {
                rows.push_back(browserRowForServer(server));
            }
        }
    } else {
        for (const auto& [key, server] : connectionProfiles.servers) {
            if (connectionProfiles.dedicatedServers.count(key) != 0) {
                rows.push_back(browserRowForServer(server));
            }
        }
    }
    // Only the history tab in recency order keeps the order of sortedHistory. The sort is stable,
    // so rows that compare equal do not swap places between frames.
    if (browserTab != 1 || !recencyOrder) {
        std::stable_sort(rows.begin(), rows.end(),
                         [this](const BrowserRow& a, const BrowserRow& b) { return compareBrowserRows(*this, a, b); });
    }
    return rows;
}

void App::drawBrowserColumnHeader(const std::string& label, int32_t column, float x, float width)
{
    const bool sorted = browserTab != 1 || !recencyOrder;
    // No header is marked in recency order, because the rows then follow no column.
    const bool marked = sorted && column == sortColumn;
    const std::string text = !marked ? label : sortDescending ? label + " -" : label + " +";
    if (!listButton(text, true, marked, Rectangle{x, 198.0f, width, 32.0f})) {
        return;
    }
    // A click on the current column turns the direction round, and another column starts
    // ascending. Either way recency order ends.
    if (column == sortColumn) {
        sortDescending = !sortDescending;
    } else {
        sortColumn = column;
        sortDescending = false;
    }
    recencyOrder = false;
}

}  // namespace korvale
