/*
 * Copies the seed, generation and content revision into an otherwise default World.
 */
#include "tests/support/generated_worlds.h"

namespace korvale {

World generatorWorld(uint32_t seed, int generation, int contentRevision)
{
    World world;
    world.seed = seed;
    world.generation = generation;
    world.contentRevision = contentRevision;
    return world;
}

}  // namespace korvale
