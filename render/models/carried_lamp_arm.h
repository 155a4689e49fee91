#pragma once
// A survivor holding a lit camp lamp out in the right hand, ahead of and below the
// eyes, following the look pitch. Pure: only the skeleton changes.

#include "gfx/types.h"

namespace korvale {

struct PosedSkeleton;

struct CarriedLampPose {
    Matrix lamp{};          // identity rotation, the lamp point (model frame) as translation
    float gripGap = 0.0f;   // metres between the hand's grip and the lamp's handle; 0 up to rounding
};

// Re-poses the right upper arm, forearm, wrist and hand (joints 9..12) of an already
// posed figure with a two-bone reach so that the fist holds the lamp's handle 0.213 m
// above the lamp point. Reads the head (4) and right upper arm (9); the left arm and
// the rest of the body stay. pitch: look pitch in radians, clamped to -1..1. When the
// hand cannot reach, it and the lamp move along the shoulder line to the reach limit.
CarriedLampPose poseCarriedLampArm(PosedSkeleton& skeleton, float pitch);

}  // namespace korvale
