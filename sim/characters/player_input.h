#pragma once

namespace korvale {

// One frame of the local player's controls, as the client samples and sends them;
// walking and the vehicle steps read it, so it lives in the core.
struct PlayerInput {
    float forward = 0.0f;  // forward minus backward, -1..1
    float right = 0.0f;    // right minus left strafe, -1..1
    float steer = 0.0f;    // steering, -1..1
    bool run = false;
    bool jumpHeld = false;
    bool jump = false;  // pressed this frame while not seated (one-shot)
    bool operator==(const PlayerInput&) const = default;
};

}  // namespace korvale
