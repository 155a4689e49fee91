#include "hosting/join_handoff.h"

namespace korvale {

// Nothing in this build writes a handoff (joining in a new client comes with the
// hosting screens), so no file can be trusted as one: every handoff is refused and
// left where it is.
bool consumeJoinHandoff(const std::filesystem::path& handoffPath, std::string& address, std::string& password,
                        std::string& message)
{
    (void)handoffPath;
    address.clear();
    password.clear();
    message = "Invalid client launch handoff.";
    return false;
}

}  // namespace korvale
