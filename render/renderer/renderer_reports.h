#pragma once
// Reports each frame leaves behind for the performance overlay and the self-tests.

#include <cstdint>

#include "world/vec.h"

namespace korvale {

struct HeldLightReport {
    bool lightEmitted = false;
    bool firstPersonLamp = false;
    bool handPoseDrawn = false;    // the local lamp went into the main pass posed in a hand
    int32_t lampsDrawn = 0;        // carried lamps in the main pass, local and remote
    int32_t lightsEmitted = 0;     // carried lamp lights with power above 0, local and remote
    int32_t remoteLampLights = 0;
    int32_t heldLampLightsUsed = 0;
    float lightPower = 0.0f;
    float ringDistance = 0.0f;
    Vec3 lightPosition;  // world
};

struct FirstPersonReport {
    int32_t macheteTriangles = 0;
    int32_t shotgunTriangles = 0;
    int32_t dummyTriangles = 0;
    int32_t toolModels = 0;
    int32_t tracersDrawn = 0;
    int32_t muzzleBlastsDrawn = 0;
    int32_t impactsDrawn = 0;
    int32_t effectSpritesDrawn = 0;
    int32_t smokePuffsDrawn = 0;  // the shot's own smoke, apart from impact dust
    bool modelsFinite = true;
    bool modelNormalsValid = true;
    bool heldPoseShown = false;
    bool firstPersonWeapon = false;
    bool armsDrawn = false;       // the first-person arms model went into a main pass
    float gripReachError = 0.0f;  // metres
    Vec3 heldItemInnerPoint;
    Vec3 heldItemTipPoint;
};

struct LocalViewReport {
    Vec3 eyePosition;               // world
    float protectionRadius = 0.0f;  // metres
    bool thirdPerson = false;
    bool localBodyDrawn = false;
    bool localHeadDrawn = false;      // the local head and neck went into a main pass
    bool exteriorLimbsDrawn = false;  // the local body's legs and arms went into a main pass
    bool shadowBodyDrawn = false;     // a shadow pass drew the local body, complete with its head
    int32_t remoteActorsDrawn = 0;
};

// Counters of the terrain streaming; times in milliseconds.
struct TerrainStreamStats {
    float lastPrepareMs = 0.0f;
    float lastUpdateMs = 0.0f;
    float peakUpdateMs = 0.0f;
    float lastUploadMs = 0.0f;
    float lastPublicationMs = 0.0f;
    float peakUploadMs = 0.0f;
    float peakPublicationMs = 0.0f;
    uint32_t activeTiles = 0;
    uint32_t pendingUploads = 0;
    uint32_t initialBuilds = 0;
    uint32_t backgroundBuilds = 0;
    uint32_t completedBuilds = 0;
    bool preparing = false;
};

}  // namespace korvale
