#pragma once

// Walking is made of World members (world/world.h): World::stepWalking moves the
// acting player on foot for one step, World::carryPlayerWithPlatform and
// World::findPlatformUnderPlayer keep a player standing on a build or the jeep on it,
// and World::updateStride keeps the ground speed, running flag and stride phase that
// drawing and the vitals read. The movement input is a PlayerInput
// (sim/characters/player_input.h): forward and right are the two axes, run the run
// flag and jump the one-shot jump; steer and jumpHeld are not read on foot.
