#pragma once

#include <string>
#include <vector>

#include "net/server/host_actions.h"

namespace korvale::net {

// The dashboard text for a server's manager: a "KORVALE_ADMIN 1" header with the
// session token and the counts, one record per roster entry carrying the character's
// save text quoted (so a record spans several lines), then one line per history sample,
// oldest first. Holds the session token and every character's inventory: the writer
// of the file keeps it private.
std::string writeAdminText(const std::vector<RosterSummaryEntry>& roster, const std::vector<DashboardSample>& history,
                           const std::string& sessionToken);

}  // namespace korvale::net
