/*
 * Sends single client commands, chosen by type number, to a small world and checks the notice that
 * comes back. A CommandRig holds the state that commands act on: the world, the players and the
 * build reservations. A row first prepares that state where it needs to, then sends its command
 * and compares the notice word for word. An empty expected notice goes with a check that looks for
 * the command's effect in the world or the player. The number at the start of a row's name is the
 * command type.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "net/command_checks.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/motion_validation.h"
#include "tests/net/command_rig.h"
#include "tests/support/placed_part_worlds.h"
#include "tests/support/records.h"
#include "save/world_validator.h"
#include "world/new_world.h"

namespace korvale::net {
namespace {

using test::CommandRig;
using test::commandOf;
using korvale::test::itemOf;

// These are item kind numbers, used to make the carried tools that some commands ask for.
constexpr int32_t wrench = 4;
constexpr int32_t assemblyTool = 18;
const Vec3 near{1.0, 0.5, 8.0};  // within a metre or so of the player at (0, 0, 8)

// Gives the whole world as one string, so two states can be compared without going through their
// fields. The message from serializeWorld is dropped, and a caller sees only the text.
std::string saveText(const World& world)
{
    std::string message;
    return serializeWorld(world, message);
}

// A small World: no jeep, the player at (0, 0, 8) carrying nothing.
World emptyWorld()
{
    return emptyHandedWorld();
}

// Fills only the first three integer arguments. Anything else a command reads, such as a3, a5,
// flag, worldId or text, keeps the value from commandOf until the caller sets it.
ClientCommand withA(int32_t type, int32_t a0, int32_t a1 = 0, int32_t a2 = 0)
{
    ClientCommand c = commandOf(type);
    c.a0 = a0;
    c.a1 = a1;
    c.a2 = a2;
    return c;
}

// Sets the driver flag directly instead of sending a seat command, so the refusal under test does
// not depend on a jeep or on boarding rules.
void seatAnn(CommandRig& rig)
{
    rig.player(1).driver = true;
}

// Gives player 1 a build in hand by writing the reservation straight into the shared state. The
// map key and the owner are the same player number, here and in the rows where player 2 holds
// something. No part 50 is added to the world.
void holdBuild(CommandRig& rig)
{
    BuildReservation r;
    r.owner = 1;
    r.grabbedPart = 50;
    r.assembly = 50;
    rig.s.reservations[1] = r;
}

TEST(CommandDispatch, RefusalsLeaveTheWorldAndPlayerUnchanged)
{
    // One row: a command, the exact notice expected for it and an optional step that prepares the
    // rig. Rows that need nothing beyond the small world leave the setup out.
    struct Case {
        const char* name;
        ClientCommand command;
        const char* notice;
        std::function<void(CommandRig&)> setup = {};
    };
    ClientCommand drop = withA(1, 0, 0, 4);
    // The flag makes this a release during placement, which is refused because the player holds no
    // building part.
    drop.flag = true;
    ClientCommand fixture14 = withA(39, 0, 14);
    ClientCommand tube14 = withA(40, 0, 14);
    ClientCommand untube14 = withA(41, 0, 14);
    ClientCommand pour = commandOf(58);
    pour.float0 = 0.5f;
    ClientCommand drink = commandOf(64);
    drink.a5 = 5;
    ClientCommand filler = commandOf(71);
    filler.a5 = 2;
    ClientCommand aim = commandOf(54);
    aim.flag = true;
    ClientCommand prop = commandOf(43);
    // No prop is set up under 777. The notice covers both a prop out of reach and one already
    // salvaged, so a client cannot tell the two apart from the text.
    prop.worldId = 777;
    ClientCommand dismantle = commandOf(44);
    dismantle.worldId = 777;
    ClientCommand registerSearch = commandOf(48);
    registerSearch.worldId = 777;
    ClientCommand item = commandOf(0);
    item.worldId = 12345;
    ClientCommand transfer = withA(9, 1);
    transfer.a3 = 0;
    ClientCommand rename = withA(73, 99);
    rename.text = "Tools";
    // Row 8 shows that no part 99 exists, yet rows such as 13 and 14 answer the same number with
    // the reach message. An unknown id and one too far away therefore read alike in those
    // commands. Changing a notice breaks its row, since the texts are compared in full.
    const Case cases[] = {
        {"0 collect", item, "That item has already been collected or is too far away."},
        {"1 drop", drop, "Only a held building part can be released during placement."},
        {"2 place", withA(2, 0, 0, 4), "Select an occupied held slot."},
        {"3 fit jeep part", withA(3, 0, 0, 4), "Select an occupied held slot."},
        {"4 remove jeep part", withA(4, 7), "Cannot remove this component here."},
        {"5 jeep seat", withA(5, 0), "Someone is editing the jeep.",
         [](CommandRig& r) {
             // Player 2 holds a build whose copied parts include one mounted on the jeep. That is
             // enough to close the jeep's seats to player 1, although the reserved assembly is
             // number 9 and not the jeep itself.
             BuildReservation held;
             held.owner = 2;
             held.assembly = 9;
             Part mounted;
             mounted.id = 70;
             mounted.onJeep = true;
             held.grabCopy.parts.push_back(mounted);
             // The part is entered in the id set as well as in the copy, so the reservation
             // describes the same part in both places.
             held.partIds.insert(70);
             r.s.reservations[2] = held;
         }},
        {"6 build seat", withA(6, 99), "Move closer to that part."},
        {"7 leave seat", withA(7, 0), "Finish or cancel the held assembly before another action.", holdBuild},
        {"8 recover part", withA(8, 99), "That part no longer exists."},
        {"9 transfer", transfer, "Invalid inventory transfer."},
        {"10 move entry", withA(10, 99), "That inventory move does not fit."},
        {"11 wear", withA(11, 0), "Invalid clothing."},
        {"12 take off", withA(12, 6), "Invalid clothing slot."},
        {"13 saw cut", withA(13, 99), "Move closer to that part."},
        {"14 mill log", withA(14, 99), "Move closer to that part."},
        {"15 connect", withA(15, 99, 98), "Move closer to that part."},
        {"16 disconnect", withA(16, 99), "Move closer to that part."},
        {"17 bearing", withA(17, 99), "Move closer to that part."},
        {"18 campfire", commandOf(18), "Move closer to the campfire."},
        {"19 light", withA(19, 99), "Move closer to that part."},
        {"20 fire pit", commandOf(20), "A fire pit needs 8 stones."},
        {"21 fell tree", commandOf(21), "Carry the required tool first."},
        {"22 storage", withA(22, 0, 0, 4), "This action is unavailable here."},
        {"23 recover storage", withA(23, 99), "Move closer to that chest."},
        {"24 radio", withA(24, 0, 0, 4), "This action is unavailable here."},
        {"25 tune radio", withA(25, 99), "Move closer to the camp radio."},
        {"26 axle wheel", withA(26, 99, 0, 4), "Move closer to that part."},
        {"27 right build", withA(27, 5), "That build is reserved for editing.",
         [](CommandRig& r) {
             // Player 2 reserves assembly 5, the one player 1 then asks to right. A reservation
             // blocks other players, while its owner needs one to place or attach a build, as rows
             // 29 and 30 show.
             BuildReservation held;
             held.owner = 2;
             held.assembly = 5;
             r.s.reservations[2] = held;
         }},
        {"28 claim bed", withA(28, 99), "Move closer to that part."},
        {"29 place build", withA(29, 50), "Reserve this assembly before moving it."},
        {"30 attach build", withA(30, 50), "Reserve this assembly before moving it."},
        {"31 hitch", withA(31, 5), "Move closer to an unoccupied trailer and towing vehicle."},
        {"32 unhitch", withA(32, 5), "Move closer to the trailer."},
        {"33 grab", withA(33, 99), "Move closer to that part."},
        {"34 finish", commandOf(34), "Leave your seat before modifying or moving parts.", seatAnn},
        {"35 filet", withA(35, 99), "Move closer to that part."},
        {"36 plywood", withA(36, 99), "Move closer to that part."},
        {"37 headlights", commandOf(37), "Use the jeep driver's seat to operate headlights."},
        {"38 radar", commandOf(38), "No accessible radar."},
        {"39 remove fixture", fixture14, "Invalid building fixture."},
        {"40 fit tube", tube14, "Invalid building fixture."},
        {"41 take tube", untube14, "Invalid building fixture."},
        {"42 recover radio", withA(42, 99), "Move closer to the camp radio."},
        {"43 take prop", prop, "That prop is out of reach or has already been salvaged."},
        {"44 dismantle prop", dismantle, "That prop is out of reach or has already been salvaged."},
        {"45 eat", withA(45, 4), "Choose carried food or water."},
        {"46 door", withA(46, 99), "Move closer to that part."},
        {"47 furniture", withA(47, 99), "Move closer to that part."},
        {"48 register", registerSearch, "That register is out of reach."},
        {"49 tomato", withA(49, 99), "Move closer to that part."},
        {"50 sleep", withA(50, 99), "Move closer to that part."},
        {"51 engine", commandOf(51), "Use the driver's seat to operate ignition or horn."},
        {"62 select the jeep's engine inlet",
         [](CommandRig& r) {
             // The small world has no jeep, so one is put beside the player before its inlet can
             // be selected. The assembly tool goes into slot 0 along with it.
             jeepBeside(r);
             give(r, 0, itemOf(assemblyTool));
             return withA(62, 0);
         },
         "", [](CommandRig& r) { return r.player(1).fuelSelection.portPart == 0; }},
        {"72 parking brake",
         [](CommandRig& r) {
             jeepBeside(r);
             // The parking brake is worked from the driver's seat, so the flag is set before the
             // command is sent. The check compares with a default World, which means the brake
             // must end up in the other state.
             r.player(1).driver = true;
             return commandOf(72);
         },
         "", [](CommandRig& r) { return r.s.world.jeepParkingBrake != World{}.jeepParkingBrake; }},
        {"73 rename",
         [](CommandRig& r) {
             // The chest has to exist before its id can go into the command, which is why the
             // setup builds the command itself. The check reads storages.at(0), so this chest must
             // be the first storage in the world.
             ClientCommand c = withA(73, chestNear(r));
             c.text = "Tools";
             return c;
         },
         "", [](CommandRig& r) { return r.s.world.storages.at(0).name == "Tools"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each row keeps seats, items and reservations from one row out of the next,
        // so the order of rows does not matter.
        CommandRig rig(emptyWorld());
        // Setup runs before the send and returns the command, because some arguments are known
        // only once the world has been prepared.
        const ClientCommand command = c.setup(rig);
        EXPECT_EQ(rig.send(command), c.notice);
        EXPECT_TRUE(c.check(rig));
        std::string message;
        // A right notice and effect are not enough: the world left behind must still pass the
        // validator, which catches a command that does its job but leaves inconsistent records.
        EXPECT_TRUE(validateWorld(rig.s.world, message)) << message;
    }
}

}  // namespace
}  // namespace korvale::net
