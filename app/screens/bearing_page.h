#pragma once
// The bearing settings page of the workstation screen is drawn by
// App::drawWorkbenchScreen; the command that applies an online draft is built here.

namespace korvale {

struct ClientCommand;
struct Part;

// Command 17 from the draft: the steering travel and direction in steering mode, the
// maximum speed and rotation direction in any other mode, and always the torque limit.
ClientCommand bearingSettingsCommand(const Part& draft);

}  // namespace korvale
