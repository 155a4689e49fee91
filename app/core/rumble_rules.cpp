#include "app/core/rumble_rules.h"

// The jolt is remembered by impact sequence number, so each crash is felt once however
// many frames it stays in the World's list. On a key change the list is taken as
// already seen: a player who sits down after a crash, or changes seat or pad, feels
// none of it.

#include <algorithm>
#include <cmath>

#include "sim/mechanics/vehicle_controls.h"

namespace korvale {

namespace {

constexpr float idleRpm = 750.0f;
constexpr float rpmSpan = 3800.0f;  // idle to full engine bed
constexpr float bedFloor = 0.02f;
constexpr float bedRange = 0.08f;
constexpr float feltSpeed = 1.5f;    // m/s; impacts up to it are not felt
constexpr float speedSpan = 26.5f;   // m/s above feltSpeed to a full jolt

}  // namespace

RumbleLevels RumbleRules::update(const RumbleKey& frameKey, const VehicleControls* controls,
                                 const std::vector<CrashEvent>& impacts, float dt)
{
    if (!frameKey.active || frameKey.pad < 0 || frameKey.vehicle < 0) {
        *this = RumbleRules{};
        return RumbleLevels{};
    }
    const bool keyChanged = frameKey != key;
    if (keyChanged) {
        key = frameKey;
        impactLevel = 0.0f;
        newestImpactSequence = 0;
        for (const CrashEvent& impact : impacts) {
            newestImpactSequence = std::max(newestImpactSequence, impact.sequence);
        }
    }
    if (std::isfinite(dt) && dt > 0.0f) {
        impactLevel = std::max(0.0f, impactLevel - std::min(dt, 1.0f) / rumbleJoltSeconds);
    }
    if (!keyChanged) {
        for (const CrashEvent& impact : impacts) {
            if (impact.sequence <= newestImpactSequence || impact.vehicleId != key.vehicle ||
                !std::isfinite(impact.age) || impact.age < 0.0f || impact.age >= rumbleJoltSeconds ||
                !std::isfinite(impact.speed)) {
                continue;
            }
            const float strength = std::clamp((impact.speed - feltSpeed) / speedSpan, 0.0f, 1.0f);
            const float jolt = (1.0f - impact.age / rumbleJoltSeconds) * strength;
            impactLevel = std::max(impactLevel, jolt);
        }
    }
    for (const CrashEvent& impact : impacts) {
        newestImpactSequence = std::max(newestImpactSequence, impact.sequence);
    }
    float bed = 0.0f;
    if (controls != nullptr && controls->engineState == EngineState::Running && std::isfinite(controls->rpm)) {
        bed = std::clamp((controls->rpm - idleRpm) / rpmSpan, 0.0f, 1.0f) * bedRange + bedFloor;
    }
    return RumbleLevels{std::max(impactLevel, bed), impactLevel};
}

}  // namespace korvale
