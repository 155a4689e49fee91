#pragma once
// The journeys menu's actions are App members (App::continueJourney, App::loadJourney,
// App::loadSelectedSave and the deletions); the age shown beside each save is here.

#include <string>

namespace korvale {

struct SaveEntry;

// How long ago the save's file was last written. Relative: "Just now" under a minute
// (also for a time in the future), else "<n> min ago", "<n> hours ago" or
// "<n> days ago". Absolute: the local time as "%Y-%m-%d  %H:%M:%S". The save's stamp
// text when the file's time cannot be read.
std::string formatSaveAge(const SaveEntry& save, bool relative);

}  // namespace korvale
