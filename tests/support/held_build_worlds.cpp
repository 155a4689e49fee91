#include "tests/support/held_build_worlds.h"

#include <string>

#include "tests/support/build_car_worlds.h"
#include "tests/support/records.h"

namespace korvale {

namespace {

constexpr int32_t dryWood = 14;
constexpr int32_t cannedFood = 52;

}  // namespace

World loadedCarWorld()
{
    using namespace buildcar;
    World world = buildCarWorld();
    world.playerPosition = {4.0, 0.0, 0.0};
    world.playerYaw = 1.5707964f;  // facing -x, towards the car

    std::string message;
    // A crate on the frame's top face (frame top at 0.95 m in the car's frame).
    world.addStorage(false, message, car, 0.0f, 0.0f, 0.0f, {-0.5, 0.95, 0.2}, {0.0, 1.45, 0.7});
    world.storages.back().contents.addItems(test::itemOf(dryWood, 3));

    Part radio;
    radio.assemblyId = car;
    radio.position = {0.4, 0.95, 0.5};
    world.placeRadio(frame, message, 100.0f, radio);

    LooseItem bystander;
    bystander.id = heldrig::bystander;
    bystander.item = test::itemOf(cannedFood, 1);
    bystander.position = {0.0, 0.05, 4.0};
    bystander.resting = true;
    LooseItem rider = bystander;
    rider.id = heldrig::rider;
    rider.position = {0.3, 0.99, -0.6};
    world.looseItems.push_back(bystander);
    world.looseItems.push_back(rider);
    world.attachLooseItemToPart(world.looseItems.back(), frame);
    world.nextLooseItemId = 3;
    return world;
}

}  // namespace korvale
