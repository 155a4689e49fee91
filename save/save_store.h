#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvale {

struct World;

// One loadable save of a world, as the saved-journeys screen shows it.
struct SaveEntry {
    std::string path;        // save root as given / identifier / file name
    std::string label;       // "Manual - " or "Autosave - " and the stamp text
    std::string stampText;   // "2025-01-02 03:04:05 UTC", or the file's raw key when that is short
    float playSeconds = 0.0f;  // the saved World's elapsed seconds
    bool isAutosave = false;   // the file's stem starts with "auto_"
    bool operator==(const SaveEntry&) const = default;
};

struct PlaythroughEntry {
    std::string id;               // the world directory's name
    std::string name;             // first line of name.txt cut to 80 bytes, else the id
    std::vector<SaveEntry> saves;  // newest first
    bool operator==(const PlaythroughEntry&) const = default;
};

// The client's worlds below one save root: root/identifier/ holds name.txt and the
// "auto_" and "manual_" save files. Every path it is handed is checked to lie inside
// the root, and links are refused. Keeps no state but the root.
struct SaveStore {
    std::filesystem::path root;

    // Makes root/"world-"stamp with name.txt holding the cleaned name; the new
    // identifier, or empty when none could be made (then failure holds the reason, as
    // the system words it; it is emptied on success).
    std::string createWorld(const std::string& name, std::string& failure) const;
    std::string createWorld(const std::string& name) const;

    // Every world directory with its loadable saves, newest world first. Never fails:
    // what cannot be read is left out.
    std::vector<PlaythroughEntry> listPlaythroughs() const;

    // Writes a new save of the World into root/id after the upgrade backups; the three
    // newest autosaves are kept after an automatic one. True once committed; true with a
    // non-empty failure when an old autosave could not be removed. False with one
    // sentence otherwise, and no save written. failure is cleared first.
    bool save(const std::string& id, const World& world, bool automatic, std::string& failure) const;

    // Reads root/id/file into world; world is unchanged on failure. failure is cleared first.
    bool load(const std::filesystem::path& savePath, World& world, std::string& failure) const;

    // Removes one save file of a world; the world directory stays. failure is cleared first.
    bool deleteSnapshot(const std::filesystem::path& savePath, std::string& failure) const;

    // Removes root/id with everything in it, unless a link lies anywhere below it.
    // failure is cleared first.
    bool deleteWorld(const std::string& id, std::string& failure) const;
};

}  // namespace korvale
