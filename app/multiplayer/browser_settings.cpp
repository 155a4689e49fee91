/*
 * Names the two settings files kept beside the save root and reads the server directory address
 * from one of them. The address is read at most once per App and replaces the current one only if
 * the whole file is accepted. On any failure directoryUrl stays as it was.
 */
#include "app/core/app.h"
#include "net/protocol/directory_url.h"

#include <fstream>
#include <string>

namespace korvale {

namespace {

// A double-quoted text with backslash escapes, or a plain word when no quote opens it.
bool readQuotedOrWord(std::istream& in, std::string& text)
{
    in >> std::ws;
    if (in.peek() != '"') {
        return static_cast<bool>(in >> text);
    }
    in.get();
    text.clear();
    for (int c = in.get(); c != EOF; c = in.get()) {
        if (c == '"') {
            return true;
        }
        // A backslash takes the next character as it is, so \" gives a quote and \n gives the
        // letter n.
        if (c == '\\') {
            c = in.get();
            if (c == EOF) {
                return false;
            }
        }
        text.push_back(static_cast<char>(c));
    }
    return false;
}

}  // namespace

std::filesystem::path App::serverBrowserConfigPath() const
{
    return saveRoot.parent_path() / "server-browser.cfg";
}

std::filesystem::path App::multiplayerProfilesPath() const
{
    return saveRoot.parent_path() / "multiplayer-profiles.cfg";
}

void App::loadDirectorySetting()
{
    if (directorySettingLoaded) {
        return;
    }
    directorySettingLoaded = true;  // a failed read is not retried
    std::ifstream in(serverBrowserConfigPath());
    std::string word;
    int version = 0;
    std::string url;
    // Expects a marker word, version 1 and the address, in that order. The fields are read first
    // and judged after, and a failed read stops the chain before any value is used.
    if (in >> word >> version && readQuotedOrWord(in, url) && word == "KORVALE_BROWSER" && version == 1 &&
        net::isValidDirectoryUrl(url)) {
        directoryUrl = url;
    }
}

}  // namespace korvale
