#pragma once
// The hosting tick and the back navigation of the hosting screen are App members
// (App::updateHosting, App::backFromHostingScreen); these are their fixed sentences.

namespace korvale {

constexpr const char* hostedDeletionDoneNotice =
    "Server and its managed files permanently deleted. Existing exports were kept.";
constexpr const char* hostedExportReadyNotice = "Dedicated package ready. Use Open Export to view its folder.";
constexpr const char* deletionStillWaitingNotice = "Waiting for the server to save and stop before deletion.";

}  // namespace korvale
