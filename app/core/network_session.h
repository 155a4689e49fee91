#pragma once
// The App's side of an online session: the records of requests that wait for the
// server, the acknowledgement cue of a sent command, and the display clock that picks
// which moment of the server's past is shown.

#include <cstdint>
#include <deque>

#include "net/protocol/snapshot.h"
#include "platform/audio.h"
#include "world/vec.h"

namespace korvale {

struct ClientCommand;
struct World;

// A build the server was asked to reserve; the App takes hold once it is confirmed.
struct BuildReservation {
    int32_t partId = 0;       // the part aimed at; 0 = no reservation
    bool confirmed = false;   // the server said "Build reserved: <partId>"
    float age = 0.0f;         // seconds since the request; given up after 5 s
    Vec3 grabPoint;           // world, where the part was grabbed
    float holdDistance = 0.0f;  // metres from the eye the build will be held at
};

// A posture change sent with the inputs, until a snapshot shows it.
struct PostureRequest {
    int32_t posture = 0;   // a Posture value
    bool pending = false;
    float age = 0.0f;      // seconds; dropped after 3 s
};

// Seconds after which an unconfirmed request is given up.
constexpr float buildReservationTimeout = 5.0f;
constexpr float postureRequestTimeout = 3.0f;
// How far the display lags the estimated server time, and the lead it may take past
// the newest snapshot; seconds.
constexpr double displayLag = 0.1;
constexpr double displayLeadLimit = 0.05;
// A connection-profiles read or write that failed is tried again after this; seconds.
constexpr double profilesRetrySeconds = 2.0;
// A display time further than this from its target jumps to it; seconds.
constexpr double displayJumpLimit = 0.25;
// After the connection to a hosted server is lost, how long its files are watched for
// the server's end; seconds of frame time.
constexpr float hostedLossWatchSeconds = 3.0f;

struct CommandCue {
    bool plays = false;
    SoundEffect effect = SoundEffect::Click;
    float volume = 0.0f;  // 0..1
};

// The sound that acknowledges a sent command: fixed by its type, except that placing
// from a hotbar slot (the third integer argument) that holds wood sounds of wood.
CommandCue commandCue(const World& world, const ClientCommand& command);

// A snapshot that restarts the queue: the first of a session, or one that shows the
// player in another seat (or none) than the presented World does.
bool isSnapshotBreak(const World& snapshot, const World& presented, bool awaitingFirstSnapshot);

// Appends a copy of the snapshot to the queue (oldest first), keeping at most
// net::maxQueuedSnapshots: a break empties the queue first; one whose server time equals
// the newest entry's replaces it. False, queue unchanged, for one older than the newest
// entry (never for a break).
bool queueSnapshot(std::deque<net::Snapshot>& queue, const net::Snapshot& snapshot, bool isBreak);

// One frame of the display clock: towards newestServerTime + sinceLastSnapshot - 0.1 by
// a tenth of the gap but at most a tenth of dt, jumping when invalid or more than 0.25 s
// off, and never more than 0.05 s past the newest snapshot. Sets valid.
void advanceDisplayClock(double& displayTime, bool& valid, double newestServerTime, double sinceLastSnapshot,
                         float dt);

// Where the display time lies from the older snapshot (0) to the newer (1); not clamped
// above. 1 when the two are less than 1e-5 s apart.
float interpolationBlend(double displayTime, double olderServerTime, double newerServerTime);

}  // namespace korvale
