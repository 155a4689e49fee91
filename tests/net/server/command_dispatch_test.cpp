/*
 * Sends client commands through a CommandRig, which holds a server state and its players, and
 * checks the notice, the World and the player afterwards. One test covers the gates that stand
 * before the commands, and three table tests cover refusals, reach limits and successes; the
 * number that starts a row's name is the command's number and ties the rows of the tables
 * together. The player's state exists twice, in rig.player(1) and in rig.s.world: applyTo copies
 * it from the player to the World and captureFrom the other way. A setup step that writes to one
 * side therefore depends on which copy runs next. Rows run on a newly built rig, so no row sees
 * what another one changed.
 */
#include <algorithm>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/server/command_checks.h"
#include "sim/characters/combat_state.h"
#include "sim/construction/garden.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fluid_mixture.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/vehicles/motion_validation.h"
#include "tests/net/server/command_rig.h"
#include "tests/support/engine_worlds.h"
#include "tests/support/lighting_worlds.h"
#include "tests/support/liquid_worlds.h"
#include "tests/support/placed_part_worlds.h"
#include "tests/support/pour_worlds.h"
#include "tests/support/towing_worlds.h"
#include "tests/support/woodworking_worlds.h"
#include "tests/support/prop_worlds.h"
#include "world/building_layout.h"
#include "tests/support/records.h"
#include "save/world_validator.h"
#include "world/item_kind.h"
#include "world/jeep_components.h"
#include "world/new_world.h"
#include "world/points_of_interest.h"

namespace korvale::net {
namespace {

using test::CommandRig;
using test::commandOf;
using korvale::test::itemOf;
using korvale::test::lightBuildWorld;
namespace lightrig = korvale::test::lightrig;

// Item kinds handed to itemOf. The rows put these tools in hotbar slot 0, while materials and
// parts mostly go to slot 4, the slot that the commands then name in a2.
constexpr int32_t wrench = 4;
constexpr int32_t assemblyTool = 18;

// The World as its save text, so that comparing two strings compares everything the save holds.
// State kept beside the World, such as rig.s.reservations, is not part of it.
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

// Fills in the first three integer arguments and leaves the other fields as commandOf made them,
// so a row that needs a3 or higher, a float, a point, a text or a worldId sets it on the returned
// command. An omitted a2 means 0, which is a real hotbar slot; a row that wants no slot has to
// pass -1.
ClientCommand withA(CommandType type, int32_t a0, int32_t a1 = 0, int32_t a2 = 0)
{
    ClientCommand c = commandOf(type);
    c.a0 = a0;
    c.a1 = a1;
    c.a2 = a2;
    return c;
}

// Sets the driver flag and nothing else. No seat part or vehicle is named, and no jeep has to
// exist, yet this is enough for the checks that ask whether the player is seated.
void seatAnn(CommandRig& rig)
{
    rig.player(1).driver = true;
}

// Gives player 1 a hold on assembly 50 without going through GrabBuild. The map key and the owner
// are the same number, here and in the rows that make a hold for player 2, and no part 50 is added
// to the World.
void holdBuild(CommandRig& rig)
{
    BuildReservation r;
    r.owner = 1;
    r.grabbedPart = 50;
    r.assembly = 50;
    rig.s.reservations[1] = r;
}

TEST(CommandDispatch, GatesAndUnknownTypes)
{
    CommandRig rig(emptyWorld());
    std::string message;
    // The rows below number the commands from 0 to 73, so 74 is the first value past the end and
    // -1 the first before the start.
    for (const int32_t type : {74, -1}) {
        EXPECT_FALSE(rig.server.applyCommand(rig.player(1), commandOf(type), message));
        EXPECT_EQ(message, "This action is not available on the server.");
    }

    // A sleeper is woken by any command but 28, 50 and 59.
    rig.player(1).sleepingBed = 0;
    // The bed is set on the player and read back from the World, so this also needs the command to
    // carry the player's state across. Command 59 leaves the sleeper in bed 0; the aim command
    // after it is one that wakes, which shows as -1, the value for no bed, and as one second of
    // wakeGrace.
    EXPECT_TRUE(rig.server.applyCommand(rig.player(1), withA(CommandType::ChooseCarriedLamp, 0, 0, -1), message));
    EXPECT_EQ(rig.s.world.sleepingBed, 0);
    EXPECT_TRUE(rig.server.applyCommand(rig.player(1), commandOf(CommandType::AimShotgun), message));
    EXPECT_EQ(rig.s.world.sleepingBed, -1);
    EXPECT_EQ(rig.player(1).wakeGrace, 1.0f);

    // A holder may only move, attach, hitch or finish, and choose no lamp; the gate renews
    // the hold, which the command path puts back when the command fails.
    holdBuild(rig);
    // The number is there to be recognised: the refused command must leave exactly 30 seconds. If
    // the gate's renewal outlived the refusal, another number would stand here.
    rig.s.reservations.at(1).secondsLeft = 30.0f;
    EXPECT_EQ(rig.send(commandOf(CommandType::AimShotgun)), "Finish or cancel the held assembly before another action.");
    EXPECT_EQ(rig.s.reservations.at(1).secondsLeft, 30.0f);
    // Letting go of the lamp with -1 passes the gate. The next line names slot 3, which is empty,
    // and gets the lamp command's own sentence rather than the one about the held assembly, which
    // shows that the gate let it through to its handler.
    EXPECT_EQ(rig.send(withA(CommandType::ChooseCarriedLamp, 0, 0, -1)), "");
    EXPECT_EQ(rig.send(withA(CommandType::ChooseCarriedLamp, 0, 0, 3)), "Select a carried lantern while on foot.");

    // Seated players may eat, put a weapon away and stop aiming.
    World jeep = emptyWorld();
    jeep.jeepPresent = true;
    jeep.jeepPosition = Vec3{3.0, 0.0, 8.0};
    jeep.jeepComponentMask = maxJeepComponentMask;
    CommandRig seated(std::move(jeep));
    seatAnn(seated);
    // Slot -1 puts the weapon away, and AimShotgun without its flag stops aiming. With the flag
    // set the same command is refused in a seat, as row 54 of the refusal table shows. The collect
    // command names no real item, but the seat gate answers before any item is looked for.
    EXPECT_EQ(seated.send(withA(CommandType::SelectWeapon, 0, 0, -1)), "");
    EXPECT_EQ(seated.send(commandOf(CommandType::AimShotgun)), "");
    EXPECT_EQ(seated.send(withA(CommandType::CollectWorldItem, 0)), "Leave your seat before modifying or moving parts.");
}

TEST(CommandDispatch, RefusalsLeaveTheWorldAndPlayerUnchanged)
{
    // One refused command with the exact sentence it must give. The setup may stay empty, and the
    // loop tests for that before it calls it, since calling an empty std::function throws.
    struct Case {
        const char* name;
        ClientCommand command;
        const char* notice;
        std::function<void(CommandRig&)> setup = {};
    };
    ClientCommand drop = withA(CommandType::DropItem, 0, 0, 4);
    drop.flag = true;
    ClientCommand fixture14 = withA(CommandType::RemoveLightFixture, 0, 14);
    ClientCommand tube14 = withA(CommandType::FitFluorescentTube, 0, 14);
    ClientCommand untube14 = withA(CommandType::RemoveFluorescentTube, 0, 14);
    ClientCommand pour = commandOf(CommandType::Pour);
    pour.float0 = 0.5f;
    ClientCommand drink = commandOf(CommandType::DrinkFromVessel);
    drink.a5 = 5;
    ClientCommand filler = commandOf(CommandType::FillerTransfer);
    filler.a5 = 2;
    ClientCommand aim = commandOf(CommandType::AimShotgun);
    // The flag makes this a request to start aiming. Without it the command means to stop, which
    // is accepted even in a seat.
    aim.flag = true;
    ClientCommand prop = commandOf(CommandType::TakeProp);
    // An id that no prop is expected to have. 12345 for items and 99 for parts, chests and radios
    // do the same job in these rows, so the refusals come from a lookup that finds nothing.
    prop.worldId = 777;
    ClientCommand dismantle = commandOf(CommandType::DismantleProp);
    dismantle.worldId = 777;
    ClientCommand registerSearch = commandOf(CommandType::SearchRegister);
    registerSearch.worldId = 777;
    ClientCommand item = commandOf(CommandType::CollectWorldItem);
    item.worldId = 12345;
    ClientCommand transfer = withA(CommandType::TransferItems, 1);
    // a3 is the number of items to move. Zero is refused as invalid, while the success rows move 3
    // and 12.
    transfer.a3 = 0;
    ClientCommand rename = withA(CommandType::RenameStorage, 99);
    rename.text = "Tools";
    const Case cases[] = {
        {"0 collect", item, "That item has already been collected or is too far away."},
        {"1 drop", drop, "Only a held building part can be released during placement."},
        {"2 place", withA(CommandType::PlaceHeldPart, 0, 0, 4), "Select an occupied held slot."},
        {"3 fit jeep part", withA(CommandType::FitJeepComponent, 0, 0, 4), "Select an occupied held slot."},
        {"4 remove jeep part", withA(CommandType::RemoveJeepComponent, 7), "Cannot remove this component here."},
        {"5 jeep seat", withA(CommandType::TakeJeepSeat, 0), "Someone is editing the jeep.",
         [](CommandRig& r) {
             // Player 2 holds a build whose copy contains a part mounted on the jeep. That mounted
             // part is what turns the answer into the one about editing the jeep, and it is given
             // although this World has no jeep at all. The id 70 goes into both the copied parts
             // and partIds, so that the two lists agree.
             BuildReservation held;
             held.owner = 2;
             held.assembly = 9;
             Part mounted;
             mounted.id = 70;
             mounted.onJeep = true;
             held.grabCopy.parts.push_back(mounted);
             held.partIds.insert(70);
             r.s.reservations[2] = held;
         }},
        {"6 build seat", withA(CommandType::TakeBuildSeat, 99), "Move closer to that part."},
        {"7 leave seat", withA(CommandType::LeaveSeat, 0), "Finish or cancel the held assembly before another action.", holdBuild},
        {"8 recover part", withA(CommandType::RecoverPart, 99), "That part no longer exists."},
        {"9 transfer", transfer, "Invalid inventory transfer."},
        {"10 move entry", withA(CommandType::MoveInventoryEntry, 99), "That inventory move does not fit."},
        {"11 wear", withA(CommandType::WearGarment, 0), "Invalid clothing."},
        {"12 take off", withA(CommandType::TakeOffGarment, 6), "Invalid clothing slot."},
        {"13 saw cut", withA(CommandType::SawCut, 99), "Move closer to that part."},
        {"14 mill log", withA(CommandType::SawLog, 99), "Move closer to that part."},
        {"15 connect", withA(CommandType::ConnectMechanical, 99, 98), "Move closer to that part."},
        {"16 disconnect", withA(CommandType::RemoveConnections, 99), "Move closer to that part."},
        {"17 bearing", withA(CommandType::SetBearingMode, 99), "Move closer to that part."},
        {"18 campfire", commandOf(CommandType::ToggleCampfire), "Move closer to the campfire."},
        {"19 light", withA(CommandType::SwitchLight, 99), "Move closer to that part."},
        {"20 fire pit", commandOf(CommandType::CraftFirePit), "A fire pit needs 8 stones."},
        {"21 fell tree", commandOf(CommandType::FellDeadTree), "Carry the required tool first."},
        {"22 storage", withA(CommandType::BuildStorage, 0, 0, 4), "This action is unavailable here."},
        {"23 recover storage", withA(CommandType::RecoverStorage, 99), "Move closer to that chest."},
        {"24 radio", withA(CommandType::PlaceRadio, 0, 0, 4), "This action is unavailable here."},
        {"25 tune radio", withA(CommandType::TuneRadio, 99), "Move closer to the camp radio."},
        {"26 axle wheel", withA(CommandType::FitTrailerWheel, 99, 0, 4), "Move closer to that part."},
        {"27 right build", withA(CommandType::RightVehicle, 5), "That build is reserved for editing.",
         [](CommandRig& r) {
             // Player 2's hold on assembly 5 matches the id in a0. The row adds no such assembly
             // to the World, so the reservation by itself has to bring about this answer.
             BuildReservation held;
             held.owner = 2;
             held.assembly = 5;
             r.s.reservations[2] = held;
         }},
        {"28 claim bed", withA(CommandType::ClaimBed, 99), "Move closer to that part."},
        {"29 place build", withA(CommandType::PlaceHeldAssembly, 50), "Reserve this assembly before moving it."},
        {"30 attach build", withA(CommandType::AttachHeldAssembly, 50), "Reserve this assembly before moving it."},
        {"31 hitch", withA(CommandType::HitchTrailer, 5), "Move closer to an unoccupied trailer and towing vehicle."},
        {"32 unhitch", withA(CommandType::UnhitchTrailer, 5), "Move closer to the trailer."},
        {"33 grab", withA(CommandType::GrabBuild, 99), "Move closer to that part."},
        {"34 finish", commandOf(CommandType::FinishHeldAssembly), "Leave your seat before modifying or moving parts.", seatAnn},
        {"35 filet", withA(CommandType::FiletPart, 99), "Move closer to that part."},
        {"36 plywood", withA(CommandType::MakePlywood, 99), "Move closer to that part."},
        {"37 headlights", commandOf(CommandType::ToggleHeadlights), "Use the jeep driver's seat to operate headlights."},
        {"38 radar", commandOf(CommandType::NextRadarChannel), "No accessible radar."},
        {"39 remove fixture", fixture14, "Invalid building fixture."},
        {"40 fit tube", tube14, "Invalid building fixture."},
        {"41 take tube", untube14, "Invalid building fixture."},
        {"42 recover radio", withA(CommandType::RecoverRadio, 99), "Move closer to the camp radio."},
        {"43 take prop", prop, "That prop is out of reach or has already been salvaged."},
        {"44 dismantle prop", dismantle, "That prop is out of reach or has already been salvaged."},
        {"45 eat", withA(CommandType::EatCarried, 4), "Choose carried food or water."},
        {"46 door", withA(CommandType::ToggleOpenable, 99), "Move closer to that part."},
        {"47 furniture", withA(CommandType::OpenFurnitureStorage, 99), "Move closer to that part."},
        {"48 register", registerSearch, "That register is out of reach."},
        {"49 tomato", withA(CommandType::HarvestTomato, 99), "Move closer to that part."},
        {"50 sleep", withA(CommandType::SleepInBed, 99), "Move closer to that part."},
        {"51 engine", commandOf(CommandType::StartEngine), "Use the driver's seat to operate ignition or horn."},
        {"52 horn", commandOf(CommandType::SoundHorn), "Use the driver's seat to operate ignition or horn."},
        {"53 weapon", withA(CommandType::SelectWeapon, 0, 0, 4), "Select a machete or shotgun from your toolbar."},
        {"54 aim while seated", aim, "Leave your seat before modifying or moving parts.", seatAnn},
        {"55 attack", commandOf(CommandType::Attack), "Stand or crouch on foot with a weapon equipped."},
        {"56 reload", commandOf(CommandType::LoadShell), "Stand or crouch on foot with the shotgun equipped."},
        {"57 pick up tool", withA(CommandType::PickUpPlacedTool, 99), "Move closer to that part."},
        {"58 pour", pour, "Invalid physical pour request."},
        {"59 lamp", withA(CommandType::ChooseCarriedLamp, 0, 0, 3), "Select a carried lantern while on foot."},
        {"60 fuel line", commandOf(CommandType::ConnectFuelLine), "Carry the required tool first."},
        {"61 disconnect port", commandOf(CommandType::DisconnectAtPort), "Carry the required tool first."},
        {"62 select port", commandOf(CommandType::SelectFuelConnection), "Carry the required tool first."},
        {"63 link storages", withA(CommandType::LinkWorkstationStorage, 99), "Move closer to that part."},
        {"64 drink", drink, "Invalid drinking request."},
        {"65 hose support", commandOf(CommandType::AddHoseSupport), "Carry the required tool first."},
        {"66 drop support", commandOf(CommandType::RemoveHoseSupport), "Carry the required tool first."},
        {"67 trip meter", withA(CommandType::ResetTripMeter, 5), "This action is unavailable here."},
        {"68 oil", withA(CommandType::AddEngineOil, 0, 0, 9), "Select a vessel of oil on the hotbar."},
        {"69 cut hose", commandOf(CommandType::CutFuelLine), "Carry the required tool first."},
        {"70 fill hose", commandOf(CommandType::ConnectFillHose), "Carry the required tool first."},
        {"71 filler", filler, "Invalid filler flow request."},
        {"72 brake", commandOf(CommandType::ToggleParkingBrake), "Use the driver's seat to operate the parking brake."},
        {"73 rename", rename, "Move closer to that chest."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each row, because the setups leave reservations and seats behind that
        // would change the answer of the next row.
        CommandRig rig(emptyWorld());
        if (c.setup) {
            c.setup(rig);
        }
        // Handling a command copies the player's state into the World. Doing that copy before the
        // snapshot keeps it from showing up as a change that the refused command made.
        rig.player(1).applyTo(rig.s.world);
        const std::string before = saveText(rig.s.world);
        const PlayerState ann = rig.player(1);
        // A refusal must give the exact sentence and must leave both copies alone, the World as
        // saved and the player's own state. The player is compared as a whole, so a field that the
        // save does not hold is still covered by its equality operator.
        EXPECT_EQ(rig.send(c.command), c.notice);
        EXPECT_EQ(saveText(rig.s.world), before);
        EXPECT_TRUE(rig.player(1) == ann);
    }
}

// A part of the kind lying loose on the ground a metre from the player.
int32_t looseNear(CommandRig& rig, int32_t kind)
{
    // The new part is the last in the list, and in a World without parts also the first, which is
    // why the checks can read parts.at(0) or parts.back(). notePartListChanged has to follow a
    // direct change to the list. Kind 0 is the plank.
    const int32_t id = addPartAt(rig.s.world, kind, 0, Vec3{1.0, 0.05, 8.0});
    notePartListChanged(rig.s.world);
    return id;
}

void give(CommandRig& rig, std::size_t slot, const ItemRecord& item)
{
    // Both copies are written because the tests copy in different directions. The reach test runs
    // captureFrom after the setup, which would wipe an item given to the player alone; the success
    // test sends at once, and the player's hotbar then goes over the World's.
    rig.s.world.hotbar[slot] = item;
    rig.player(1).hotbar[slot] = item;
}

// The jeep with every component parked 3 m from the player.
void jeepBeside(CommandRig& rig)
{
    // Changes the World and leaves the player alone, so rows that need a driver set that flag
    // themselves. The full mask has a bit for each component, and a row that needs a gap clears
    // the bit afterwards.
    rig.s.world.jeepPresent = true;
    rig.s.world.jeepPosition = Vec3{3.0, 0.0, 8.0};
    rig.s.world.jeepComponentMask = maxJeepComponentMask;
}

int32_t chestNear(CommandRig& rig)
{
    // Takes its id from the World's counter and moves the counter on, so a later storage cannot
    // get the same id. The contents need a grid, since the server refuses a storage without one.
    // The box is half a metre on a side, which puts its centre at (1.25, 0.25, 7.75).
    Storage chest;
    chest.id = rig.s.world.nextStorageId++;
    chest.minCorner = Vec3{1.0, 0.0, 7.5};
    chest.maxCorner = Vec3{1.5, 0.5, 8.0};
    chest.contents = gridShapeForCells(8);
    rig.s.world.storages.push_back(chest);
    return chest.id;
}

int32_t radioNear(CommandRig& rig)
{
    // Like the chest, the radio uses up an id from the World's counter and goes to the end of its
    // list, where the reach row picks it up again with back().
    RadioBeacon radio;
    radio.id = rig.s.world.nextBeaconId++;
    radio.position = Vec3{1.0, 0.0, 8.0};
    rig.s.world.beacons.push_back(radio);
    return radio.id;
}

// The truck of the service rig given a driver seat, Ann in it.
void seatInTruck(CommandRig& r)
{
    // Works only in a World that contains servicerig::truck, so its rows start from
    // fueledTruckWorld. The seat part is made with nextPartId, and the next line stores that same
    // number as seatPart before it raises the counter. If the increment moved up to the first use,
    // seatPart would name a part that does not exist.
    World& w = r.s.world;
    w.parts.push_back(korvale::test::partOf(w.nextPartId, 14, servicerig::truck, Vec3{0.0, 1.0, 1.0}));
    r.player(1).seatPart = w.nextPartId++;
    notePartListChanged(w);
    r.player(1).driver = true;
    r.player(1).seatVehicle = servicerig::truck;
}

// Ann on foot beside the service rig's truck with the assembly tool, its tank's outlet
// selected as the first fuel point.
void nearTruckTank(CommandRig& r)
{
    // The rows that add a hose support or connect a line expect a first point to be selected
    // already, so the selection is written directly instead of being made with a command. Its
    // expiry is measured on the server's uptime and therefore lies 60 seconds ahead of the present
    // value.
    r.player(1).position = Vec3{12.0, 0.0, 0.0};
    give(r, 0, itemOf(assemblyTool));
    FuelConnectionSelection& sel = r.player(1).fuelSelection;
    sel.portPart = servicerig::truckTank;
    sel.portVehicle = servicerig::truck;
    sel.portType = 1;
    sel.tankOutlet = true;
    sel.expiry = r.s.uptime + 60.0;
}

// Ann on foot a metre and a half from the troffer of the light build, its hoses gone.
void besideTroffer(CommandRig& r)
{
    World& w = r.s.world;
    w.fillHoses.clear();  // the build's hoses end on no filler, which the server refuses
    // The offset is taken from the troffer, but the height is then replaced by the ground's height
    // at that spot, so the player stands on the ground and not level with the light.
    const Vec3 at = w.partWorldPosition(*w.findPart(lightrig::troffer)) + Vec3{1.5, 0.0, 0.0};
    r.player(1).position = Vec3{at.x, w.groundHeight(at.x, at.z), at.z};
}

// What a reach row measures to and the command that asks for it, made in the rig's World.
struct ReachTarget {
    ClientCommand command;
    Vec3 point;
    double side = 1.0;  // the feet go along +z (1) or -z (-1) from the point
};

// Each row is tried once just inside and once just outside its reach. A row's make function
// prepares the World and returns both the command and the point its distance is measured from,
// because that point differs: a part's position, the middle of a chest, the jeep's origin or one
// of its components.
TEST(CommandDispatch, ReachLimitsHoldJustInsideAndRefuseJustOutside)
{
    struct Case {
        const char* name;
        float reach;           // metres from the feet
        const char* sentence;  // the refusal beyond it
        std::function<ReachTarget(CommandRig&)> make;
    };
    // A loose plank a metre from the player, named by a0 (and a1 where two parts are asked).
    const auto part = [](CommandType type, std::function<void(ClientCommand&)> more = {}) {
        // Captures by value, since the lambda runs long after the call that made it has returned.
        // The part is a plank even for commands that want a bed, a saw or a radar: past the
        // distance check such a command may fail for its own reason, and the inside case allows
        // that.
        return [type, more](CommandRig& rig) {
            const int32_t id = looseNear(rig, 0);
            ClientCommand c = withA(type, id, id);
            if (more) {
                more(c);
            }
            return ReachTarget{c, rig.s.world.partWorldPosition(*rig.s.world.findPart(id))};
        };
    };
    const auto jeep = [](CommandType type, std::function<void(CommandRig&, ClientCommand&)> more) {
        // The extra step runs after jeepBeside, so it can take away a component or hand over a
        // tool without having it overwritten.
        return [type, more](CommandRig& rig) {
            jeepBeside(rig);
            ClientCommand c = commandOf(type);
            more(rig, c);
            return ReachTarget{c, rig.s.world.jeepPosition};
        };
    };
    const auto chest = [](CommandType type, std::function<void(ClientCommand&, int32_t)> more) {
        return [type, more](CommandRig& rig) {
            const int32_t id = chestNear(rig);
            ClientCommand c = commandOf(type);
            more(c, id);
            // Reads the chest back from the list, where chestNear has put a copy. The distance is
            // measured to the middle of the box, turned into world coordinates, and not to a
            // corner.
            const Storage& box = rig.s.world.storages.back();
            return ReachTarget{c, rig.s.world.storagePointToWorld(box, (box.minCorner + box.maxCorner) * 0.5)};
        };
    };
    // A fuel station prop named by worldId, the World made around it; the feet go on
    // the side from which its nearest face is in sight.
    const auto stationProp = [](CommandType type, uint64_t propId, double side) {
        return [type, propId, side](CommandRig& rig) {
            // Replaces the whole World that the rig was built with. The player still holds the
            // state from the old one at this point, and the captureFrom in the loop below brings
            // it up to date.
            rig.s.world = besidePropWorld(propId);
            notePartListChanged(rig.s.world);
            ClientCommand c = commandOf(type);
            c.worldId = propId;
            for (const WorldProp& prop : rig.s.world.propsNear(40.0f, fuelStationPosition)) {
                if (prop.id == propId) {
                    return ReachTarget{c, prop.position, side};
                }
            }
            // The failure is recorded and a dummy target returned, because the lambda has to
            // return something. The row then goes on, but the test already counts as failed.
            ADD_FAILURE() << "no prop " << propId;
            return ReachTarget{c, Vec3{}};
        };
    };
    const char* movePart = "Move closer to that part.";
    const Case cases[] = {
        {"3 fit jeep part", 7.0f, "The jeep is unavailable or too far away.",
         jeep(CommandType::FitJeepComponent,
              [](CommandRig& r, ClientCommand& c) {
                  // Clearing bit 0 leaves room for component 0, and the matching item goes into
                  // slot 4, which a2 names. Everything but the distance is thus in order for the
                  // fitting.
                  r.s.world.jeepComponentMask &= ~1u;
                  give(r, 4, itemOf(jeepComponentItemKind(0)));
                  c.a2 = 4;
              })},
        {"4 remove jeep part", 7.0f, "Cannot remove this component here.",
         jeep(CommandType::RemoveJeepComponent,
              [](CommandRig& r, ClientCommand& c) {
                  // The refusal table gets this same sentence from a World with no jeep and a
                  // player with no wrench. The inside case must not read it, so here the jeep is
                  // complete and the wrench is in hand, which leaves distance as the thing that
                  // decides.
                  give(r, 0, itemOf(wrench));
                  c.a0 = 7;
              })},
        {"6 build seat", 6.0f, movePart, part(CommandType::TakeBuildSeat)},
        {"11 wear from chest", 6.0f, "Move closer to that chest.",
         chest(CommandType::WearGarment,
               [](ClientCommand& c, int32_t id) {
                   // A chest id in a1 makes the garment come from that chest. The success row
                   // leaves a1 at 0 and the garment comes from the pack.
                   c.a0 = 1;
                   c.a1 = id;
               })},
        {"13 saw cut", 4.5f, movePart, part(CommandType::SawCut)},
        {"14 mill log", 7.5f, movePart, part(CommandType::SawLog)},
        {"15 connect", 14.0f, movePart, part(CommandType::ConnectMechanical)},
        {"16 disconnect", 6.0f, movePart, part(CommandType::RemoveConnections)},
        {"17 bearing", 6.0f, movePart, part(CommandType::SetBearingMode)},
        {"18 campfire", 4.0f, "Move closer to the campfire.",
         [](CommandRig& rig) {
             // The camp is switched on and placed for this row, but the distance is measured to
             // campOrigin, which the World works out, and not to the position written here.
             rig.s.world.campEnabled = true;
             rig.s.world.campPosition = Vec3{2.0, 0.0, 8.0};
             return ReachTarget{commandOf(CommandType::ToggleCampfire), campOrigin(rig.s.world)};
         }},
        {"26 axle wheel", 6.0f, movePart, part(CommandType::FitTrailerWheel, [](ClientCommand& c) { c.a2 = 4; })},
        {"28 claim bed", 6.0f, movePart, part(CommandType::ClaimBed)},
        {"32 unhitch", 8.0f, "Move closer to the trailer.",
         [](CommandRig& rig) {
             // A bare assembly without parts is enough for the distance check. The id is written
             // by hand, so nextAssemblyId is moved to 6 to keep the counter past the ids in use.
             Assembly trailer;
             trailer.id = 5;
             trailer.position = Vec3{2.0, 0.0, 9.0};
             rig.s.world.assemblies.push_back(trailer);
             rig.s.world.nextAssemblyId = 6;
             return ReachTarget{withA(CommandType::UnhitchTrailer, 5), trailer.position};
         }},
        {"35 filet", 4.5f, movePart, part(CommandType::FiletPart)},
        {"36 plywood", 4.5f, movePart, part(CommandType::MakePlywood)},
        {"38 jeep radar", 5.0f, "No accessible radar.", jeep(CommandType::NextRadarChannel, [](CommandRig&, ClientCommand&) {})},
        {"38 radar part", 6.0f, movePart, part(CommandType::NextRadarChannel)},
        {"44 dismantle pallet", 4.0f, movePart, part(CommandType::DismantleProp)},
        {"47 furniture", 5.0f, movePart, part(CommandType::OpenFurnitureStorage)},
        {"49 tomato", 4.0f, movePart, part(CommandType::HarvestTomato)},
        {"50 sleep", 6.0f, movePart, part(CommandType::SleepInBed)},
        {"57 pick up tool", 3.0f, movePart, part(CommandType::PickUpPlacedTool)},
        {"63 link storages", 4.5f, movePart, part(CommandType::LinkWorkstationStorage)},
        {"43 take prop", 4.0f, "That prop is out of reach or has already been salvaged.",
         stationProp(CommandType::TakeProp, fuelStationBarrelId, -1.0)},
        {"44 dismantle prop", 4.0f, "That prop is out of reach or has already been salvaged.",
         stationProp(CommandType::DismantleProp, fuelStationBarrelId, -1.0)},
        {"48 register", 4.0f, "That register is out of reach.",
         stationProp(CommandType::SearchRegister, fuelStationRegisterId, 1.0)},
        {"21 fell tree", 4.5f, "Tree is no longer available.",
         [](CommandRig& rig) {
             World& w = rig.s.world;
             const std::vector<WorldTree> trees = w.treesNear(300.0f, w.playerPosition);
             ClientCommand c = commandOf(CommandType::FellDeadTree);
             if (trees.empty()) {
                 ADD_FAILURE() << "no tree near the player";
                 return ReachTarget{c, Vec3{}};
             }
             // The axe has to be there before distance can matter: without it the command answers
             // that the required tool is missing, as row 21 of the refusal table shows.
             give(rig, 0, itemOf(kindValue(ItemKind::ScrapAxe)));
             c.worldId = trees.front().id;
             return ReachTarget{c, Vec3{trees.front().x, trees.front().y, trees.front().z}};
         }},
        {"19 switch light", 6.0f, movePart, part(CommandType::SwitchLight)},
        {"23 recover chest", 6.0f, "Move closer to that chest.",
         chest(CommandType::RecoverStorage, [](ClientCommand& c, int32_t id) { c.a0 = id; })},
        {"25 tune radio", 4.0f, "Move closer to the camp radio.",
         [](CommandRig& rig) {
             const int32_t id = radioNear(rig);
             // The distance is measured to the position that the World reports for the beacon, so
             // the row asks for that instead of reusing the number from radioNear.
             return ReachTarget{withA(CommandType::TuneRadio, id),
                                rig.s.world.radioBeaconPosition(rig.s.world.beacons.back())};
         }},
        {"31 hitch", 8.0f, "Move closer to an unoccupied trailer and towing vehicle.",
         [](CommandRig& rig) {
             Assembly trailer;
             trailer.id = 5;
             trailer.position = Vec3{2.0, 0.0, 9.0};
             rig.s.world.assemblies.push_back(trailer);
             rig.s.world.nextAssemblyId = 6;
             return ReachTarget{withA(CommandType::HitchTrailer, 5, 0), trailer.position};
         }},
        {"33 grab build", 6.0f, movePart, part(CommandType::GrabBuild)},
        {"37 headlamps", 5.0f, "Move closer to the headlamp assembly.",
         [](CommandRig& rig) {
             // With a part named in a0 the command works on that headlamp for a player on foot.
             // With no part it is about the jeep and asks for the driver's seat, as in the refusal
             // table.
             const int32_t id = looseNear(rig, 32);
             return ReachTarget{withA(CommandType::ToggleHeadlights, id),
                                rig.s.world.partWorldPosition(*rig.s.world.findPart(id))};
         }},
        {"46 open a part", 4.0f, movePart, part(CommandType::ToggleOpenable)},
        {"46 open the bonnet", 4.0f, "Move closer to the bonnet.",
         [](CommandRig& rig) {
             // a0 of 0 stands for the jeep's bonnet instead of a part. The 4 m run from the place
             // of component 7, the hood, so they are not measured from the jeep's origin as in the
             // other jeep rows.
             jeepBeside(rig);
             return ReachTarget{withA(CommandType::ToggleOpenable, 0),
                                rig.s.world.jeepPointToWorld(jeepComponentOffset(7))};
         }},
        {"64 drink from chest", 6.0f, "Move closer to that chest.",
         chest(CommandType::DrinkFromVessel,
               [](ClientCommand& c, int32_t id) {
                   // a5 says where the vessel is: 3 is the chest named in a1, and 0, in the
                   // success table, is the held slot named in a0. The refusal table shows 5 being
                   // turned down as invalid.
                   c.a5 = 3;
                   c.a1 = id;
               })},
        {"73 rename", 6.0f, "Move closer to that chest.",
         chest(CommandType::RenameStorage,
               [](ClientCommand& c, int32_t id) {
                   c.a0 = id;
                   c.text = "Tools";
               })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One centimetre to either side of the limit. For a reach of 6 m the feet stand 5.99 m
        // away in the first pass and 6.01 m in the second. The World is built again for both,
        // since the command may be accepted in the first.
        for (const float beyond : {-0.01f, 0.01f}) {
            SCOPED_TRACE(beyond);
            CommandRig rig(emptyWorld());
            const ReachTarget target = c.make(rig);
            // The order matters. The setup has changed the World, so the player is read from it
            // first; then the feet are moved; then applyTo writes the new position back, so that
            // the snapshot below already contains it. Without the first step applyTo would put the
            // old player over what the setup gave.
            rig.player(1).captureFrom(rig.s.world);
            // Level with the target, so the whole distance is the horizontal one.
            rig.player(1).position =
                target.point + Vec3{0.0, 0.0, target.side * static_cast<double>(c.reach + beyond)};
            rig.player(1).applyTo(rig.s.world);
            const std::string before = saveText(rig.s.world);
            const PlayerState ann = rig.player(1);
            const std::string notice = rig.send(target.command);
            if (beyond < 0.0f) {
                // Just inside, it is enough that the answer is not the one about distance. Many
                // rows still fail here for another reason, such as a plank that is no bed, so
                // success is not asked for.
                EXPECT_NE(notice, c.sentence);
            } else {
                EXPECT_EQ(notice, c.sentence);
                EXPECT_EQ(saveText(rig.s.world), before);
                EXPECT_TRUE(rig.player(1) == ann);
            }
        }
    }
}

TEST(CommandDispatch, SuccessesChangeWhatTheyShould)
{
    // One command that must succeed. The setup returns the command because the ids it needs are
    // often known only once the rig's World has been changed. Rows that need a truck, a trailer,
    // lights or a workshop name another World, and the rest start from emptyWorld.
    struct Case {
        const char* name;
        std::function<ClientCommand(CommandRig&)> setup;
        const char* notice;
        std::function<bool(CommandRig&)> check;
        std::function<World()> world = emptyWorld;
    };
    const Case cases[] = {
        {"7 leave seat on foot", [](CommandRig&) { return commandOf(CommandType::LeaveSeat); }, "",
         [](CommandRig& r) { return !r.player(1).driver; }},
        {"9 pack to held slots",
         [](CommandRig& r) {
             // a0 names the pack entry, whose first id is 1, and a3 the number of items. With a2
             // at -1 no slot is chosen, and the jerky lands in slot 4. Recovered planks, chests
             // and radios arrive there too, whereas a picked-up hammer goes to slot 0.
             r.player(1).pack.addItems(itemOf(kindValue(ItemKind::Jerky), 3));
             ClientCommand c = withA(CommandType::TransferItems, 1, 0, -1);
             c.a3 = 3;
             c.a6 = 2;
             return c;
         },
         "",
         [](CommandRig& r) {
             return r.player(1).hotbar[4].kind == kindValue(ItemKind::Jerky) && r.player(1).pack.entries.empty();
         }},
        {"9 a full stack tops up a held slot and the rest takes the next",
         [](CommandRig& r) {
             // A held slot takes at most 12 pieces of dry wood. Slot 4 starts with 5 and accepts 7
             // of the 12 that arrive, which fills it, and the remaining 5 go to slot 5. The total
             // of 17 is kept and the pack ends up empty.
             r.player(1).pack.addItems(itemOf(kindValue(ItemKind::DryWood), 12));
             give(r, 4, itemOf(kindValue(ItemKind::DryWood), 5));
             ClientCommand c = withA(CommandType::TransferItems, 1, 0, -1);
             c.a3 = 12;
             c.a6 = 2;
             return c;
         },
         "",
         [](CommandRig& r) {
             return r.player(1).hotbar[4].count == 12
                    && r.player(1).hotbar[5] == itemOf(kindValue(ItemKind::DryWood), 5)
                    && r.player(1).pack.entries.empty();
         }},
        {"10 move in pack",
         [](CommandRig& r) {
             r.player(1).pack.addItems(itemOf(kindValue(ItemKind::Jerky), 3));
             ClientCommand c = withA(CommandType::MoveInventoryEntry, 1);
             // a7 becomes the entry's cellX in the pack's grid, which the check reads back as 5.
             c.a7 = 5;
             c.a8 = 3;
             return c;
         },
         "", [](CommandRig& r) { return r.player(1).pack.entries.at(0).cellX == 5; }},
        {"11 wear from pack",
         [](CommandRig& r) {
             // The number in a0 must fit the garment carried in the pack, and the same number is
             // then stored in the clothing slot. An empty clothing slot holds 0, as the next row
             // shows after taking the cap off.
             r.player(1).pack.addItems(itemOf(kindValue(ItemKind::CanvasCap)));
             return withA(CommandType::WearGarment, 29);
         },
         "", [](CommandRig& r) { return r.player(1).body.clothing[0] == 29; }},
        {"12 take off",
         [](CommandRig& r) {
             r.player(1).body.clothing[0] = 29;
             return withA(CommandType::TakeOffGarment, 0);
         },
         "", [](CommandRig& r) { return r.player(1).body.clothing[0] == 0 && r.player(1).pack.entries.size() == 1; }},
        {"16 remove connections",
         [](CommandRig& r) {
             // The plank has no connections, so there is nothing to remove, and the command still
             // counts as a success. The check has nothing to look at; what the row tests is the
             // empty notice and a valid World.
             give(r, 0, itemOf(assemblyTool));
             return withA(CommandType::RemoveConnections, looseNear(r, 0));
         },
         "", [](CommandRig&) { return true; }},
        {"17 powered bearing speed clamped to the validator's range",
         [](CommandRig& r) {
             // Values out of range are pulled into range and not refused. The asked speed of 500
             // is stored as maxBearingMaxSpeed, and the torque of 0 is raised to 1. Storing them
             // as sent would leave a World that the validator at the end of the loop has to
             // accept.
             give(r, 0, itemOf(assemblyTool));
             ClientCommand c = withA(CommandType::SetBearingMode, looseNear(r, kindValue(PartKind::Bearing)));
             c.a4 = 2;
             c.float0 = 500.0f;
             c.float1 = 0.0f;
             return c;
         },
         "",
         [](CommandRig& r) {
             const Part& b = r.s.world.parts.back();
             return b.bearingMode == 2 && b.bearingMaxSpeed == maxBearingMaxSpeed && b.bearingMaxTorque == 1.0f;
         }},
        {"18 campfire",
         [](CommandRig& r) {
             r.player(1).position = campOrigin(r.s.world);
             return commandOf(CommandType::ToggleCampfire);
         },
         "", [](CommandRig& r) { return r.s.world.campfireLit; }},
        {"20 fire pit",
         [](CommandRig& r) {
             // Eight stones are exactly what the refusal sentence of this command asks for, so
             // none may be left over.
             give(r, 4, itemOf(kindValue(ItemKind::Stone), 8));
             return commandOf(CommandType::CraftFirePit);
         },
         "",
         [](CommandRig& r) {
             // countCarried counts in the World, so the player's hotbar and pack are copied there
             // first.
             r.player(1).applyTo(r.s.world);
             return r.s.world.countCarried(45) == 1 && r.s.world.countCarried(44) == 0;
         }},
        {"23 recover chest", [](CommandRig& r) { return withA(CommandType::RecoverStorage, chestNear(r)); }, "",
         [](CommandRig& r) {
             return r.s.world.storages.empty() && r.player(1).hotbar[4].kind == kindValue(ItemKind::SmallChestHardware);
         }},
        {"25 tune radio",
         [](CommandRig& r) {
             ClientCommand c = withA(CommandType::TuneRadio, radioNear(r));
             // The asked channel 12 is above what a radio takes. The command accepts it and stores
             // 8 instead of refusing.
             c.a4 = 12;
             c.flag = true;
             return c;
         },
         "", [](CommandRig& r) { return r.s.world.beacons.at(0).channel == 8; }},
        {"33 grab",
         [](CommandRig& r) {
             give(r, 0, itemOf(assemblyTool));
             return withA(CommandType::GrabBuild, looseNear(r, 0));
         },
         "Build reserved: 1", [](CommandRig& r) { return r.s.reservations.count(1) == 1; }},
        {"34 without a hold", [](CommandRig&) { return commandOf(CommandType::FinishHeldAssembly); }, "",
         [](CommandRig& r) { return r.s.reservations.empty(); }},
        {"42 recover radio", [](CommandRig& r) { return withA(CommandType::RecoverRadio, radioNear(r)); }, "",
         [](CommandRig& r) {
             return r.s.world.beacons.empty() && r.player(1).hotbar[4].kind == kindValue(ItemKind::CampRadio);
         }},
        {"54 aim", [](CommandRig&) { return commandOf(CommandType::AimShotgun); }, "",
         [](CommandRig&) { return true; }},
        {"59 no lamp", [](CommandRig&) { return withA(CommandType::ChooseCarriedLamp, 0, 0, -1); }, "",
         [](CommandRig& r) { return r.player(1).carriedLampSlot == -1; }},
        {"62 release selection",
         [](CommandRig& r) {
             // An a0 of -1 lets go of the selected port, and -1 is also what portPart holds when
             // nothing is selected.
             r.player(1).fuelSelection.portPart = 5;
             return withA(CommandType::SelectFuelConnection, -1);
         },
         "", [](CommandRig& r) { return r.player(1).fuelSelection.portPart == -1; }},
        {"66 drop a hose support",
         [](CommandRig& r) {
             give(r, 0, itemOf(assemblyTool));
             // Support points belong to the hose that is being laid, so a port has to be selected
             // before one can be dropped. One call takes away a single point: two become one.
             r.player(1).fuelSelection.portPart = 5;
             r.player(1).fuelSelection.routePoints.resize(2);
             return commandOf(CommandType::RemoveHoseSupport);
         },
         "", [](CommandRig& r) { return r.player(1).fuelSelection.routePoints.size() == 1; }},
        {"1 drop a held plank",
         [](CommandRig& r) {
             // Two planks are held and one is dropped, so one stays in the slot. A dropped plank
             // becomes a loose item; the next row places one, which makes it a part of the World
             // instead.
             give(r, 4, itemOf(kindValue(ItemKind::WeatheredPlank), 2));
             ClientCommand c = withA(CommandType::DropItem, 0, 0, 4);
             c.pointA = Vec3{1.0, 0.3, 8.0};
             return c;
         },
         "", [](CommandRig& r) { return r.s.world.looseItems.size() == 1 && r.player(1).hotbar[4].count == 1; }},
        {"2 place a plank",
         [](CommandRig& r) {
             give(r, 4, itemOf(kindValue(ItemKind::WeatheredPlank)));
             ClientCommand c = withA(CommandType::PlaceHeldPart, 0, 0, 4);
             c.placement.position = Vec3{1.0, 0.05, 8.0};
             return c;
         },
         "", [](CommandRig& r) { return r.s.world.parts.size() == 1 && r.player(1).hotbar[4].count == 0; }},
        {"3 fit the hood",
         [](CommandRig& r) {
             r.s.world.jeepPresent = true;
             r.s.world.jeepPosition = Vec3{3.0, 0.0, 8.0};
             // The full mask without bit 7, the hood, so that this one place is free. a0 names the
             // component and a2 the slot that the hood comes from.
             r.s.world.jeepComponentMask = maxJeepComponentMask & ~(1u << 7);
             give(r, 4, itemOf(kindValue(ItemKind::Hood)));
             return withA(CommandType::FitJeepComponent, 7, 0, 4);
         },
         "", [](CommandRig& r) { return r.s.world.hasJeepComponent(7) && r.player(1).hotbar[4].count == 0; }},
        {"4 remove the hood",
         [](CommandRig& r) {
             r.s.world.jeepPresent = true;
             r.s.world.jeepPosition = Vec3{3.0, 0.0, 8.0};
             r.s.world.jeepComponentMask = maxJeepComponentMask;
             give(r, 0, itemOf(wrench));
             return withA(CommandType::RemoveJeepComponent, 7);
         },
         "",
         [](CommandRig& r) {
             return !r.s.world.hasJeepComponent(7) && r.player(1).hotbar[4].kind == kindValue(ItemKind::Hood);
         }},
        {"8 recover a plank",
         [](CommandRig& r) {
             give(r, 0, itemOf(wrench));
             return withA(CommandType::RecoverPart, looseNear(r, 0));
         },
         "",
         [](CommandRig& r) {
             return r.s.world.parts.empty() && r.player(1).hotbar[4].kind == kindValue(ItemKind::WeatheredPlank);
         }},
        {"13 crosscut a plank",
         [](CommandRig& r) {
             give(r, 1, itemOf(kindValue(ItemKind::HandSaw)));
             ClientCommand c = withA(CommandType::SawCut, looseNear(r, 0));
             c.a4 = 2;
             c.float0 = 0.5f;
             return c;
         },
         "Cut complete. Both pieces are available.", [](CommandRig& r) { return r.s.world.parts.size() == 2; }},
        {"26 fit a wheel",
         [](CommandRig& r) {
             give(r, 4, itemOf(kindValue(ItemKind::Wheel)));
             // Bit 0 of the axle's flags records the fitted wheel. The slot is passed in a2, as
             // with the other held parts.
             ClientCommand c = withA(CommandType::FitTrailerWheel, looseNear(r, kindValue(PartKind::TrailerAxle)), 0, 4);
             c.a4 = -1;
             return c;
         },
         "", [](CommandRig& r) { return (r.s.world.parts.at(0).flags & 1u) != 0 && r.player(1).hotbar[4].count == 0; }},
        {"28 claim a bedroll",
         [](CommandRig& r) { return withA(CommandType::ClaimBed, looseNear(r, kindValue(PartKind::Bedroll))); },
         "Respawn set to this bed.", [](CommandRig& r) { return r.player(1).bedSet; }},
        {"38 radar part",
         [](CommandRig& r) {
             return withA(CommandType::NextRadarChannel, looseNear(r, kindValue(PartKind::RadarScreen)));
         },
         "", [](CommandRig& r) { return r.s.world.parts.at(0).flags == 2u; }},
        {"44 dismantle a pallet",
         [](CommandRig& r) {
             give(r, 1, itemOf(kindValue(ItemKind::HandSaw)));
             return withA(CommandType::DismantleProp, looseNear(r, kindValue(PartKind::WoodenPallet)));
         },
         "", [](CommandRig& r) { return r.s.world.parts.empty(); }},
        {"45 eat jerky",
         [](CommandRig& r) {
             // Hunger rises when the player eats. Starting from 50 leaves room for that rise to
             // show. The 1 in a0 is the id of the pack's first entry.
             r.player(1).hunger = 50.0f;
             r.player(1).pack.addItems(itemOf(kindValue(ItemKind::Jerky), 2));
             return withA(CommandType::EatCarried, 1);
         },
         "", [](CommandRig& r) { return r.player(1).hunger > 50.0f; }},
        {"47 open a crate",
         [](CommandRig& r) {
             // A crate that has just been laid down has no storage of its own. Opening it creates
             // one, so the list goes from empty to one entry.
             return withA(CommandType::OpenFurnitureStorage, looseNear(r, kindValue(PartKind::StorageCrate)));
         },
         "", [](CommandRig& r) { return r.s.world.storages.size() == 1; }},
        {"53 equip a machete",
         [](CommandRig& r) {
             give(r, 0, itemOf(kindValue(ItemKind::Machete)));
             return withA(CommandType::SelectWeapon, 0, 0, 0);
         },
         "", [](CommandRig& r) { return r.player(1).body.combat.weaponKind == kindValue(ItemKind::Machete); }},
        {"57 pick up a hammer",
         [](CommandRig& r) { return withA(CommandType::PickUpPlacedTool, looseNear(r, kindValue(PartKind::Hammer))); },
         "",
         [](CommandRig& r) {
             return r.s.world.parts.empty() && r.player(1).hotbar[0].kind == kindValue(ItemKind::Hammer);
         }},
        {"63 unlink a workbench",
         [](CommandRig& r) {
             return withA(CommandType::LinkWorkstationStorage, looseNear(r, kindValue(PartKind::WorkbenchHardware)));
         },
         "Workstation storage links updated.", [](CommandRig&) { return true; }},
        {"67 trip meter",
         [](CommandRig& r) {
             r.s.world.jeepPresent = true;
             r.s.world.jeepPosition = Vec3{3.0, 0.0, 8.0};
             r.s.world.jeepComponentMask = maxJeepComponentMask;
             return withA(CommandType::ResetTripMeter, 0);
         },
         "", [](CommandRig&) { return true; }},
        {"5 jeep driver seat",
         [](CommandRig& r) {
             jeepBeside(r);
             return withA(CommandType::TakeJeepSeat, 0);
         },
         "", [](CommandRig& r) { return r.player(1).driver && r.player(1).seatVehicle == 0; }},
        {"19 dome light",
         [](CommandRig& r) { return withA(CommandType::SwitchLight, looseNear(r, kindValue(PartKind::DomeLight))); },
         "", [](CommandRig& r) { return r.s.world.parts.at(0).flags != 0; }},
        {"22 chest from hardware",
         [](CommandRig& r) {
             give(r, 4, itemOf(kindValue(ItemKind::SmallChestHardware)));
             ClientCommand c = withA(CommandType::BuildStorage, 0, 0, 4);
             // The two points are opposite corners of the chest, which makes it half a metre along
             // each axis. The hardware in slot 4 is used up.
             c.pointA = Vec3{1.0, 0.0, 8.0};
             c.pointB = Vec3{1.5, 0.5, 8.5};
             return c;
         },
         "", [](CommandRig& r) { return r.s.world.storages.size() == 1 && r.player(1).hotbar[4].count == 0; }},
        {"24 camp radio",
         [](CommandRig& r) {
             give(r, 4, itemOf(kindValue(ItemKind::CampRadio)));
             ClientCommand c = withA(CommandType::PlaceRadio, 0, 0, 4);
             c.placement.position = Vec3{1.0, 0.0, 8.0};
             return c;
         },
         "", [](CommandRig& r) { return r.s.world.beacons.size() == 1 && r.player(1).hotbar[4].count == 0; }},
        {"37 jeep headlights",
         [](CommandRig& r) {
             // jeepBeside does not touch the player, so the driver flag is set separately. Vehicle
             // 0 is the jeep, as the row for its driver seat checks.
             jeepBeside(r);
             r.player(1).driver = true;
             return commandOf(CommandType::ToggleHeadlights);
         },
         "", [](CommandRig& r) { return r.s.world.jeepHeadlights; }},
        {"46 jeep bonnet",
         [](CommandRig& r) {
             jeepBeside(r);
             return withA(CommandType::ToggleOpenable, 0);
         },
         "", [](CommandRig& r) { return r.s.world.jeepBonnetOpen; }},
        {"50 sleep in a bedroll",
         [](CommandRig& r) { return withA(CommandType::SleepInBed, looseNear(r, kindValue(PartKind::Bedroll))); },
         "1 / 2 players sleeping. Space to wake.", [](CommandRig& r) { return r.player(1).sleepingBed > 0; }},
        {"62 select the jeep's engine inlet",
         [](CommandRig& r) {
             jeepBeside(r);
             give(r, 0, itemOf(assemblyTool));
             // The jeep's engine inlet goes by the port number 0, which is therefore a real
             // selection; an empty one is -1.
             return withA(CommandType::SelectFuelConnection, 0);
         },
         "", [](CommandRig& r) { return r.player(1).fuelSelection.portPart == 0; }},
        {"72 parking brake",
         [](CommandRig& r) {
             // The check compares with a default World instead of a fixed value, so it asks for a
             // change of state and holds whichever way the brake starts.
             jeepBeside(r);
             r.player(1).driver = true;
             return commandOf(CommandType::ToggleParkingBrake);
         },
         "", [](CommandRig& r) { return r.s.world.jeepParkingBrake != World{}.jeepParkingBrake; }},
        {"68 oil into the jeep",
         [](CommandRig& r) {
             jeepBeside(r);
             // The level is set to zero so that there is room for oil and any that goes in can be
             // seen. The can in slot 4 carries the 20 units that are poured from.
             r.s.world.jeepControls.oilLevel = 0.0f;
             give(r, 4, itemOf(kindValue(ItemKind::JerryCan), FluidMixture{0.0f, 0.0f, 0.0f, 20.0f, true}));
             return withA(CommandType::AddEngineOil, 0, 0, 4);
         },
         "", [](CommandRig& r) { return r.s.world.jeepControls.oilLevel > 0.0f; }},
        {"56 reload the shotgun",
         [](CommandRig& r) {
             give(r, 0, itemOf(kindValue(ItemKind::PumpShotgun)));
             r.player(1).pack.addItems(itemOf(kindValue(ItemKind::BuckshotShells), 5));
             // The combat state names both the weapon and the slot it is held in, and both are
             // written to match the shotgun given above. The command only begins the reload: the
             // check asks for the Loading phase and not for a shell in the gun, since no time
             // passes in this test.
             r.player(1).body.combat.weaponKind = 76;
             r.player(1).body.combat.hotbarSlot = 0;
             return commandOf(CommandType::LoadShell);
         },
         "", [](CommandRig& r) { return r.player(1).body.combat.phase == CombatPhase::Loading; }},
        {"55 swing the machete",
         [](CommandRig& r) {
             give(r, 0, itemOf(kindValue(ItemKind::Machete)));
             // As with the shotgun, weapon and slot have to agree with the hotbar. The first swing
             // takes actionCounter from 0 to 1.
             r.player(1).body.combat.weaponKind = 75;
             r.player(1).body.combat.hotbarSlot = 0;
             return commandOf(CommandType::Attack);
         },
         "", [](CommandRig& r) { return r.player(1).body.combat.actionCounter == 1; }},
        {"35 filet a plank",
         [](CommandRig& r) {
             give(r, 1, itemOf(kindValue(ItemKind::HandSaw)));
             return withA(CommandType::FiletPart, looseNear(r, 0));
         },
         "Cut complete. Both pieces are available.", [](CommandRig& r) { return r.s.world.parts.size() == 2; }},
        {"14 mill a log into boards",
         [](CommandRig& r) {
             // How many boards a log gives is left open. The check asks for more than one part and
             // for no log among them.
             give(r, 1, itemOf(kindValue(ItemKind::HandSaw)));
             return withA(CommandType::SawLog, looseNear(r, kindValue(PartKind::DeadwoodLog)));
         },
         "",
         [](CommandRig& r) {
             return r.s.world.parts.size() > 1 &&
                    std::none_of(r.s.world.parts.begin(), r.s.world.parts.end(),
                                 [](const Part& p) { return p.kind == kindValue(PartKind::DeadwoodLog); });
         }},
        {"49 pick a tomato",
         [](CommandRig& r) {
             // Garden state is kept in a map under the plant's part id, so the plant has to be
             // laid down first. Growth is set by hand because no time passes here. a4 picks one of
             // the six tomatoes, here the first, and it goes to the pack.
             const int32_t id = looseNear(r, kindValue(PartKind::PottedTomatoPlant));
             GardenState ripe;
             ripe.growth = 4.0f;
             ripe.tomatoGrowth = {0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f};
             r.s.world.gardens[id] = ripe;
             ClientCommand c = withA(CommandType::HarvestTomato, id);
             c.a4 = 0;
             return c;
         },
         "", [](CommandRig& r) { return r.player(1).pack.entries.size() == 1; }},
        {"27 right the jeep",
         [](CommandRig& r) {
             jeepBeside(r);
             // A roll of 3 is close to pi, so the jeep lies almost on its roof and counts as
             // tipped until the command rights it.
             r.s.world.jeepRoll = 3.0f;
             return withA(CommandType::RightVehicle, 0);
         },
         "", [](CommandRig& r) { return !r.s.world.isJeepTipped(); }},
        {"64 drink from a held bottle",
         [](CommandRig& r) {
             r.player(1).thirst = 50.0f;
             give(r, 4, itemOf(kindValue(ItemKind::WaterBottle)));
             ClientCommand c = withA(CommandType::DrinkFromVessel, 4);
             c.a5 = 0;
             return c;
         },
         "", [](CommandRig& r) { return r.player(1).thirst > 50.0f; }},
        {"52 horn in a truck",
         [](CommandRig& r) {
             // In a truck the command acts on the controls of that assembly, found through
             // seatVehicle, and not on the jeep's. This is why the check reads hornCount from the
             // truck.
             seatInTruck(r);
             return commandOf(CommandType::SoundHorn);
         },
         "", [](CommandRig& r) { return r.s.world.findAssembly(servicerig::truck)->controls.hornCount == 1; },
         fueledTruckWorld},
        {"51 start a truck",
         [](CommandRig& r) {
             // Starting takes the engine as far as Cranking. It cannot get further here, since the
             // test lets no time pass after the command.
             seatInTruck(r);
             return commandOf(CommandType::StartEngine);
         },
         "",
         [](CommandRig& r) {
             return r.s.world.findAssembly(servicerig::truck)->controls.engineState == EngineState::Cranking;
         },
         fueledTruckWorld},
        {"6 build driver seat",
         [](CommandRig& r) {
             r.player(1).position = Vec3{1.5, 0.0, 0.3};
             return withA(CommandType::TakeBuildSeat, drivetrainrig::seat);
         },
         "", [](CommandRig& r) { return r.player(1).driver && r.player(1).seatVehicle == drivetrainrig::car; },
         drivetrainRigWorld},
        {"15 connect an engine to its shaft",
         [](CommandRig& r) {
             // The rig comes with its links in place. Clearing them makes this connection a new
             // one, and the one link found afterwards must be the one the command made.
             r.s.world.mechanicalLinks.clear();
             r.player(1).position = Vec3{1.5, 0.0, 0.3};
             give(r, 0, itemOf(assemblyTool));
             ClientCommand c = withA(CommandType::ConnectMechanical, drivetrainrig::engine, drivetrainrig::shaft);
             c.a4 = 2;
             return c;
         },
         "", [](CommandRig& r) { return r.s.world.mechanicalLinks.size() == 1; }, drivetrainRigWorld},
        {"60 connect a fuel line",
         [](CommandRig& r) {
             // The tank's outlet is already selected, and the command joins it to the engine.
             // Success has two effects: the line exists and the selection is cleared, so the next
             // connection starts afresh. The World for this row has the truck without a fuel line,
             // unlike fueledTruckWorld in the rows that take one away.
             nearTruckTank(r);
             return withA(CommandType::ConnectFuelLine, servicerig::truckTank, servicerig::truckEngine);
         },
         "", [](CommandRig& r) { return r.s.world.fuelLines.size() == 1 && r.player(1).fuelSelection.portPart == -1; },
         serviceRigWorld},
        {"61 disconnect a fuel line at the engine",
         [](CommandRig& r) {
             nearTruckTank(r);
             // Drops the selection that nearTruckTank made, since the port to disconnect is named
             // in a0. Taking the hose off at one end removes the whole line.
             r.player(1).fuelSelection = {};
             return withA(CommandType::DisconnectAtPort, servicerig::truckEngine);
         },
         "", [](CommandRig& r) { return r.s.world.fuelLines.empty(); }, fueledTruckWorld},
        {"65 hose support on the tank",
         [](CommandRig& r) {
             nearTruckTank(r);
             ClientCommand c = withA(CommandType::AddHoseSupport, servicerig::truckTank);
             const Part& tank = *r.s.world.findPart(servicerig::truckTank);
             // Half the tank's width from its middle is a point on the tank's side, where a
             // support can sit. The point is kept in the selection's route until the hose is
             // connected.
             c.pointA = r.s.world.partWorldPosition(tank) + Vec3{partSize(tank).x * 0.5, 0.0, 0.0};
             return c;
         },
         "", [](CommandRig& r) { return r.player(1).fuelSelection.routePoints.size() == 1; }, serviceRigWorld},
        {"70 hose the filler to the tank",
         [](CommandRig& r) {
             r.player(1).position = Vec3{12.0, 0.0, 0.0};
             give(r, 0, itemOf(assemblyTool));
             // The first point is the filler this time, with its own port type, and is again
             // written directly with an expiry 60 seconds ahead. The tank is then the second
             // point.
             FuelConnectionSelection& sel = r.player(1).fuelSelection;
             sel.portPart = fuelrig::filler;
             sel.portVehicle = fuelrig::truck;
             sel.portType = 3;
             sel.expiry = r.s.uptime + 60.0;
             return withA(CommandType::ConnectFillHose, fuelrig::filler, fuelrig::tank);
         },
         "", [](CommandRig& r) { return r.s.world.fillHoses.size() == 1 && r.player(1).fuelSelection.portPart == -1; },
         fuelRigWorld},
        {"71 fill the tank through the filler",
         [](CommandRig& r) {
             r.s.world.storages.clear();  // the rig's crate has no grid, which the server refuses
             // a0 is the slot of the can and a1 the filler it is emptied into, but the check looks
             // at the tank: the diesel has to arrive there and lift it above 30.
             ClientCommand c = withA(CommandType::FillerTransfer, fillerrig::canSlot, fuelrig::filler);
             c.a5 = 0;
             c.float0 = 0.1f;
             return c;
         },
         "", [](CommandRig& r) { return r.s.world.findPart(fuelrig::tank)->contents.diesel > 30.0f; }, fillerWorld},
        {"58 pour into a tank",
         [](CommandRig& r) {
             ClientCommand c = withA(CommandType::Pour, pour::canSlot, pour::tank);
             c.a5 = 0;
             c.a6 = 2;
             c.float0 = 0.1f;
             const World& w = r.s.world;
             // The pose of the can is worked out from the can itself and the tank's opening, so
             // the row keeps working if either shape changes. The tilt of 80 degrees is given in
             // radians: 80 times pi divided by 180, or about 1.396.
             c.placement = heldPoseOver(w.hotbar[pour::canSlot], partVesselGeometry(w, *w.findPart(pour::tank)).opening,
                                        80.0f * std::numbers::pi_v<float> / 180.0f, 0.1);
             return c;
         },
         "", [](CommandRig& r) { return r.s.world.findPart(pour::tank)->contents.water > 0.0f; }, pourWorld},
        {"69 cut a fuel line",
         [](CommandRig& r) {
             r.player(1).position = Vec3{12.0, 0.0, 0.0};
             give(r, 0, itemOf(assemblyTool));
             // The cut is made halfway along the first stretch of the hose's path, a point that
             // lies on the hose but away from both of its ends. at() throws if the World has no
             // fuel line or the path has fewer than two points.
             const std::vector<Vec3> path = r.s.world.fuelLinePath(r.s.world.fuelLines.at(0));
             ClientCommand c = withA(CommandType::CutFuelLine, servicerig::truckEngine);
             c.pointA = (path.at(0) + path.at(1)) * 0.5;
             return c;
         },
         "", [](CommandRig& r) { return r.s.world.fuelLines.empty(); }, fueledTruckWorld},
        {"32 unhitch a trailer",
         [](CommandRig& r) {
             // Two metres from the trailer is well within the 8 m that the reach table gives for
             // both hitching and unhitching. Vehicle 0 in the check is the jeep.
             r.player(1).position = r.s.world.assemblyById(towrig::trailerA)->position + Vec3{2.0, 0.0, 0.0};
             return withA(CommandType::UnhitchTrailer, towrig::trailerA);
         },
         "", [](CommandRig& r) { return !r.s.world.hasTrailerHitchedTo(0); }, [] { return towedChainWorld(1); }},
        {"31 hitch a trailer to the jeep",
         [](CommandRig& r) {
             r.player(1).position = r.s.world.assemblyById(towrig::trailerA)->position + Vec3{2.0, 0.0, 0.0};
             ClientCommand c = withA(CommandType::HitchTrailer, towrig::trailerA, 0);
             // a5 names the coupler part that belongs to this trailer. a1 is 0 for the jeep as the
             // towing vehicle, and the World for this row has the trailer standing behind it
             // unhitched.
             c.a5 = towrig::couplerOf(towrig::trailerA);
             c.a6 = 0;
             return c;
         },
         "", [](CommandRig& r) { return r.s.world.hasTrailerHitchedTo(0); },
         [] { return trailersBehindJeepWorld(1, 0.0); }},
        {"41 take a tube out of a troffer",
         [](CommandRig& r) {
             besideTroffer(r);
             ClientCommand c = withA(CommandType::RemoveFluorescentTube, lightrig::troffer);
             // a7 picks the place in the troffer. Place 0 has a tube to take out, while the next
             // row fits one into place 1.
             c.a7 = 0;
             return c;
         },
         "",
         [](CommandRig& r) {
             // The tube is counted in the World, so the player's slots and pack are copied there
             // before countCarried looks.
             r.player(1).applyTo(r.s.world);
             return r.s.world.countCarried(48) == 1;
         },
         lightBuildWorld},
        {"40 fit a tube into a troffer",
         [](CommandRig& r) {
             besideTroffer(r);
             give(r, 4, itemOf(kindValue(ItemKind::FluorescentTube)));
             ClientCommand c = withA(CommandType::FitFluorescentTube, lightrig::troffer, 0, 4);
             c.a7 = 1;
             return c;
         },
         "", [](CommandRig& r) { return r.player(1).hotbar[4].count == 0; }, lightBuildWorld},
        {"39 take down a dome light",
         [](CommandRig& r) {
             besideTroffer(r);
             return withA(CommandType::RemoveLightFixture, lightrig::dome);
         },
         "", [](CommandRig& r) { return r.s.world.findPart(lightrig::dome) == nullptr; }, lightBuildWorld},
        {"36 plywood from a plank at a saw mount",
         [](CommandRig& r) {
             r.player(1).pack.addItems(itemOf(kindValue(ItemKind::WeatheredPlank)));
             ClientCommand c = withA(CommandType::MakePlywood, workshop::station);
             c.a7 = 8;
             c.a8 = 2;
             c.a4 = 0;
             c.a3 = 1;
             return c;
         },
         "1 plywood panel(s) crafted. Offcuts returned.",
         [](CommandRig& r) {
             // Offcuts come back along with the panel, as the notice says, so the check looks for
             // a panel anywhere in the pack and does not count the entries.
             const auto& entries = r.player(1).pack.entries;
             return std::any_of(entries.begin(), entries.end(),
                                [](const InventoryEntry& e) { return e.item.kind == kindValue(ItemKind::PlywoodPanel); });
         },
         workshopWorld},
        {"21 chop the nearest dead tree",
         [](CommandRig& r) {
             World& w = r.s.world;
             const std::vector<WorldTree> trees = w.treesNear(300.0f, w.playerPosition);
             if (trees.empty()) {
                 ADD_FAILURE() << "no tree near the player";
                 return commandOf(CommandType::FellDeadTree);
             }
             const WorldTree& tree = trees.front();
             // The feet are put on the ground 1.5 m from the trunk, using the height at that spot,
             // which may differ from the height at the tree. One blow does not have to fell the
             // tree: the check asks for one damage record.
             r.player(1).position = Vec3{tree.x + 1.5, w.groundHeight(tree.x + 1.5, tree.z), tree.z};
             give(r, 0, itemOf(kindValue(ItemKind::ScrapAxe)));
             ClientCommand c = commandOf(CommandType::FellDeadTree);
             c.worldId = tree.id;
             return c;
         },
         "", [](CommandRig& r) { return r.s.world.treeDamage.size() == 1; }},
        {"0 collect a lying item",
         [](CommandRig& r) {
             World& w = r.s.world;
             ClientCommand c = commandOf(CommandType::CollectWorldItem);
             for (const WorldItem& item : w.worldItemsNear(200.0f, w.playerPosition)) {
                 const Vec3 feet{item.x + 1.2, w.groundHeight(item.x + 1.2, item.z), item.z};
                 // Reach is judged from the World's own player position, so the question is put to
                 // a copy with the player moved 1.2 m from the item. The rig's World stays as it
                 // is while items that cannot be reached from there are passed over. When one
                 // fits, those same feet are given to the real player.
                 World probe = w;
                 probe.playerPosition = feet;
                 if (probe.isItemReachable(item, 3.2f)) {
                     r.player(1).position = feet;
                     c.worldId = item.id;
                     return c;
                 }
             }
             ADD_FAILURE() << "no reachable item near the player";
             return c;
         },
         "",
         [](CommandRig& r) {
             // Which item is found depends on the generated World, and so does whether it goes to
             // the pack or to the hotbar. Either place counts.
             const Hotbar& held = r.player(1).hotbar;
             return !r.player(1).pack.entries.empty() ||
                    std::any_of(held.begin(), held.end(),
                        [](const ItemRecord& i) { return i.kind != kindValue(ItemKind::Empty); });
         }},
        {"30 attach a held plank onto another",
         [](CommandRig& r) {
             World& w = r.s.world;
             give(r, 0, itemOf(assemblyTool));
             const int32_t held = looseNear(r, 0);
             // The hold is made with the real command and not written by hand, because the
             // attachment below needs the assembly that the grab sets up.
             EXPECT_EQ(r.send(withA(CommandType::GrabBuild, held)), "Build reserved: 1");
             // The target is laid on top only now: a plank touching it would have been grabbed too.
             const Part& lower = *w.findPart(held);
             // The target goes one full plank height above the held one, so their faces meet half
             // a height above the held plank's centre, and that is the seam. The reference lower
             // points into the part list, so its last use has to come before addPartAt has added
             // to that list.
             const Vec3 centre = w.partWorldPosition(lower);
             const Vec3 seam = centre + Vec3{0.0, partSize(lower).y * 0.5, 0.0};
             const int32_t target =
                 addPartAt(w, kindValue(PartKind::WeatheredPlank), 0, centre + Vec3{0.0, partSize(lower).y, 0.0});
             notePartListChanged(w);
             const Assembly& moving = *w.assemblyById(r.s.reservations.at(1).assembly);
             // pointA and the angles repeat the pose that the held assembly already has, so it is
             // attached where it lies without being moved. pointB is the seam where the two planks
             // touch.
             ClientCommand c = withA(CommandType::AttachHeldAssembly, held, target);
             c.pointA = moving.position;
             c.placement.yaw = moving.yaw;
             c.placement.pitch = moving.pitch;
             c.placement.roll = moving.roll;
             c.pointB = seam;
             return c;
         },
         "",
         [](CommandRig& r) {
             const Part& a = r.s.world.parts.at(0);
             const Part& b = r.s.world.parts.at(1);
             // Attaching ends the hold and puts both planks into one assembly. The test against 0
             // is needed because two parts that belong to no assembly would also have equal ids.
             return r.s.reservations.empty() && a.assemblyId != 0 && a.assemblyId == b.assemblyId;
         }},
        {"73 rename",
         [](CommandRig& r) {
             ClientCommand c = withA(CommandType::RenameStorage, chestNear(r));
             c.text = "Tools";
             return c;
         },
         "", [](CommandRig& r) { return r.s.world.storages.at(0).name == "Tools"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandRig rig(c.world());
        // The setup runs before the send because it both prepares the rig and builds the command
        // from what it made.
        const ClientCommand command = c.setup(rig);
        EXPECT_EQ(rig.send(command), c.notice);
        EXPECT_TRUE(c.check(rig));
        std::string message;
        // Whatever a command changed, the World has to pass the validator afterwards. The starting
        // World is held to this too, which is why some setups clear hoses or storages that their
        // World came with.
        EXPECT_TRUE(validateWorld(rig.s.world, message)) << message;
    }
}


}  // namespace
}  // namespace korvale::net
