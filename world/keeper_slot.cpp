/*
 * A thread-local slot number that each scope sets to 1 and restores to its earlier value on
 * closing.
 */
#include "world/keeper_slot.h"

namespace korvale {

namespace {

thread_local std::size_t currentSlot = 0;

}  // namespace

std::size_t keeperSlot()
{
    return currentSlot;
}

KeeperSlotScope::KeeperSlotScope() : previous(currentSlot)
{
    currentSlot = 1;
}

KeeperSlotScope::~KeeperSlotScope()
{
    currentSlot = previous;
}

}  // namespace korvale
