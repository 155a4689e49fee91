#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "world/finish.h"
#include "world/vec.h"

namespace korvale {

class App;
struct Assembly;
struct ClientCommand;
struct PrefabModelStats;

// The bus and trailer models pass with all nine part models, fewer than 85,000
// full-detail triangles, strictly cheaper medium then far variants, finite vertices and
// unit normals.
bool prefabMeshesPass(const PrefabModelStats& stats);
// "Prefab meshes: models=… triangles=… medium=… far=… finite=0|1 normals=0|1".
std::string prefabMeshSentence(const PrefabModelStats& stats);

// The weathered look the bus views give a painted bus part: a weather seed derived from
// the part id alone (never 0), wear 0.8 and 0.88, the whole sheet.
uint32_t weatheredBusSeed(int32_t partId);
Finish weatheredBusFinish(int32_t partId);

// What the couple command of a held trailer must carry: the trailer's pose, the part it
// was grabbed by, the towing bus and the chosen coupler and ball.
struct CoupleSelection {
    Vec3 trailerPosition;  // world metres
    float trailerYaw = 0.0f;
    float trailerPitch = 0.0f;
    float trailerRoll = 0.0f;
    int32_t grabbedPart = 0;
    int32_t towingBuild = 0;
    int32_t coupler = 0;
    int32_t ball = 0;
};
CoupleSelection coupleSelectionOf(const Assembly& trailer, int32_t grabbedPart, int32_t towingBuild,
                                  int32_t coupler, int32_t ball);
// The command is a trailer hitch that carries exactly that selection.
bool coupleCommandCarries(const ClientCommand& command, const CoupleSelection& selection);

// Staging hooks a test uses to break a run on purpose; empty ones do nothing.
struct BusVisualHitchHooks {
    // The hitch selection World once the trailer and the jeep are in place, before the
    // first selection.
    std::function<void(App&)> hitchStaged;
    // The couple command recorded from the online placement, before it is judged.
    std::function<void(ClientCommand&)> coupleRecorded;
    // Handed to the bus cabin part: its World once the bus is spawned.
    std::function<void(App&)> cabinStaged;
};

// The first part of the vehicle check: the bus and trailer models, twelve captures of
// the prefab bus and trailer in "vehicles076" beside the save root, the rendered hitch
// centres, the choice of hitch ball through the App's coupling and held-build placement,
// then the bus cabin part. Every check is one older-form line; nothing throws. The
// caller's World, placement, hold and drag state and window size come back; VSync stays
// off and the frame rate uncapped. True when every check passed and all twelve captures
// were written.
bool runBusVisualHitchCheck(App& app, std::ostream& report, const BusVisualHitchHooks& hooks = {});

}  // namespace korvale
