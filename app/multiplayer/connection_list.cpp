#include "app/core/app.h"
#include "hosting/connection_profiles_file.h"

namespace korvale {

// The saved servers, favourites and characters as the file holds them now; a file
// that cannot be read leaves the profiles in memory as they were, with its sentence.
void App::loadMultiplayerProfiles()
{
    std::string message;
    if (!readConnectionProfiles(connectionProfiles, multiplayerProfilesPath(), message)) {
        showNotice(message);
    }
}

}  // namespace korvale
