#pragma once
// Raiders are posed straight from their record: a procedural run cycle, an idle breath
// and a timed collapse when killed. Pure.

#include "render/models/hand_weapon_pose.h"

namespace korvale {

struct Bandit;
struct PosedSkeleton;

// Writes all 19 skinning matrices of the raider's pose and returns out. time: seconds
// of the caller's clock (breathing). A dead raider collapses over 1.35 s of its time
// since death, to the side its identity chooses, and then lies still.
PosedSkeleton& poseRaider(PosedSkeleton& out, const Bandit& raider, float time);

// The machete hanging from a living, idle raider's right hand in its fixed rest
// placement; the fore-end stays identity and the hands are closed.
HandWeaponPose raiderMacheteRest(const PosedSkeleton& skeleton);

}  // namespace korvale
