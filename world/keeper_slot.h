#pragma once

#include <cstddef>

namespace korvale {

// Per-thread keepers of answers about a World's parts (their poses, colliders and the
// like) hold what one version of the parts gave. Code that works on two versions in turn,
// such as a step of the World with a held build taken out and put back every frame, runs
// one of them under a KeeperSlotScope: the keepers it reaches hold one state per slot, so
// neither version evicts what the other keeps. Every slot gives the same answers.
constexpr std::size_t keeperSlotCount = 2;

// The slot this thread's keepers use: 1 while a KeeperSlotScope is open, else 0.
std::size_t keeperSlot();

// Switches this thread's keepers to the second slot until it closes; scopes nest.
class KeeperSlotScope {
public:
    KeeperSlotScope();
    ~KeeperSlotScope();
    KeeperSlotScope(const KeeperSlotScope&) = delete;
    KeeperSlotScope& operator=(const KeeperSlotScope&) = delete;

private:
    std::size_t previous;
};

}  // namespace korvale
