#include "world/world.h"

namespace korvale {

World::World()
{
    // A new player carries one wrench; the other held slots stay empty.
    ItemRecord wrench;
    wrench.kind = kindValue(ItemKind::Wrench);
    wrench.count = 1;
    wrench.condition = 100.0f;
    hotbar[0] = wrench;
}

World::World(const World&) = default;
World::World(World&&) noexcept = default;
World& World::operator=(const World&) = default;
World& World::operator=(World&&) noexcept = default;
World::~World() = default;
bool World::operator==(const World&) const = default;

}  // namespace korvale
