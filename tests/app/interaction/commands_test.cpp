/*
 * Pins down which fields each command builder fills in. changedFields reduces a ClientCommand to
 * the names of the fields that differ from a default record, and the tests compare that set with
 * the expected one, so a field set by mistake fails just as a missing one does. The type is
 * checked apart from this, and some values are read directly. The builders run on plain arguments,
 * without an App or a world.
 */
#include "app/interaction/commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/interaction/aim_queries.h"

namespace korvale {
namespace {

// The travelling fields that differ from a default record, by their catalogue names.
std::set<std::string> changedFields(const ClientCommand& c)
{
    // A field shows up only when it differs from the default, so recoverPartCommand(0) gives an
    // empty set although it takes a target.
    const ClientCommand d;
    std::set<std::string> out;
    const auto note = [&](bool differs, const char* name) {
        if (differs) {
            out.insert(name);
        }
    };
    note(c.worldId != d.worldId, "objectId");
    note(c.a0 != d.a0, "target");
    note(c.a1 != d.a1, "target2");
    note(c.a2 != d.a2, "slot");
    note(c.a3 != d.a3, "count");
    note(c.a4 != d.a4, "value1");
    note(c.a5 != d.a5, "value2");
    note(c.a6 != d.a6, "value3");
    note(c.a7 != d.a7, "value4");
    note(c.a8 != d.a8, "value5");
    note(c.float0 != d.float0, "amount");
    note(c.float1 != d.float1, "amount2");
    note(c.flag != d.flag, "flag");
    note(!(c.pointA == d.pointA), "point");
    note(!(c.pointB == d.pointB), "point2");
    note(!(c.placement == d.placement), "part");
    note(c.text != d.text, "text");
    return out;
}

TEST(ClientCommands, ADefaultRecordTravelsWithCountOneAndThePartsOwnDefaults)
{
    const ClientCommand command;
    // Count starts at 1, so changedFields names it just when a command carries some other number.
    EXPECT_EQ(command.a3, 1);
    EXPECT_TRUE(command.placement == Part{});
    // A zero-filled part would not match the default, because this flag starts out true.
    EXPECT_TRUE(command.placement.onRotatingFace);
    EXPECT_EQ(command.worldId, 0u);
    EXPECT_TRUE(command.text.empty());
}

TEST(ClientCommands, EachSenderSetsItsTypeAndOnlyItsCataloguedFields)
{
    struct Case {
        ClientCommand command;
        CommandType type;
        std::set<std::string> fields;
    };
    // Three builders are also called with 0 and then expect an empty set, because 0 is the
    // target's default. The two dismantle builders share one type and differ in the field they
    // use: objectId for a prop, target for a pallet.
    const Case cases[] = {
        {collectItemCommand(77), CommandType::CollectWorldItem, {"objectId"}},
        {removeJeepComponentCommand(8), CommandType::RemoveJeepComponent, {"target"}},
        {takeJeepSeatCommand(-1), CommandType::TakeJeepSeat, {"target"}},
        {takeSeatPartCommand(12), CommandType::TakeBuildSeat, {"target", "value1"}},
        {leaveSeatCommand(), CommandType::LeaveSeat, {}},
        {recoverPartCommand(12), CommandType::RecoverPart, {"target"}},
        {recoverPartCommand(0), CommandType::RecoverPart, {}},
        {campfireCommand(), CommandType::ToggleCampfire, {}},
        {domeLightCommand(12), CommandType::SwitchLight, {"target"}},
        {craftFirePitCommand(), CommandType::CraftFirePit, {}},
        {recoverStorageCommand(5), CommandType::RecoverStorage, {"target"}},
        {claimBedCommand(12), CommandType::ClaimBed, {"target"}},
        {headlightsCommand(12), CommandType::ToggleHeadlights, {"target"}},
        {headlightsCommand(0), CommandType::ToggleHeadlights, {}},
        {recoverRadioCommand(3), CommandType::RecoverRadio, {"target"}},
        {takePropCommand(99), CommandType::TakeProp, {"objectId"}},
        {dismantlePropCommand(99), CommandType::DismantleProp, {"objectId"}},
        {dismantlePalletCommand(12), CommandType::DismantleProp, {"target"}},
        {toggleOpeningCommand(12), CommandType::ToggleOpenable, {"target"}},
        {toggleOpeningCommand(0), CommandType::ToggleOpenable, {}},
        {openPartStorageCommand(12), CommandType::OpenFurnitureStorage, {"target"}},
        {openRegisterCommand(99), CommandType::SearchRegister, {"objectId"}},
        {pickTomatoCommand(12, 3), CommandType::HarvestTomato, {"target", "value1"}},
        {pickUpPlacedToolCommand(12), CommandType::PickUpPlacedTool, {"target"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(commandNumber(c.type));
        EXPECT_EQ(c.command.type, commandNumber(c.type));
        EXPECT_EQ(changedFields(c.command), c.fields);
    }
    // The sets say which fields changed but not to what, so some values are sampled here. The -1
    // is why value1 appears for takeSeatPartCommand.
    EXPECT_EQ(takeSeatPartCommand(12).a4, -1);
    EXPECT_EQ(pickTomatoCommand(12, 3).a4, 3);
    EXPECT_EQ(removeJeepComponentCommand(8).a0, 8);
    EXPECT_EQ(collectItemCommand(77).worldId, 77u);
}

TEST(ClientCommands, ALightCommandNamesTheFixtureSwitchOrSwitchPart)
{
    AimedLight fixture;
    fixture.found = true;
    fixture.light.structure = PointOfInterest{7, 100.5, 2.0, -40.25, 0xABCDu};
    fixture.light.fixtureIndex = 3;
    fixture.light.lightKind = 25;
    // The structure is spread over three fields: 7 goes to target2, the position to point and
    // 0xABCD to objectId. The fourth argument goes to value2, and its 0 equals the default, so
    // value2 is missing from the set below.
    const ClientCommand toFixture = lightCommand(39, fixture, 4, 0, 2);
    EXPECT_EQ(toFixture.type, 39);
    EXPECT_EQ(changedFields(toFixture),
              (std::set<std::string>{"objectId", "target2", "slot", "value1", "value4", "point"}));
    EXPECT_EQ(toFixture.a1, 7);
    EXPECT_EQ(toFixture.a4, 3);
    EXPECT_EQ(toFixture.worldId, 0xABCDu);
    EXPECT_EQ(toFixture.pointA, (Vec3{100.5, 2.0, -40.25}));
    EXPECT_EQ(toFixture.a2, 4);
    EXPECT_EQ(toFixture.a7, 2);

    AimedLight wallSwitch;
    wallSwitch.found = true;
    wallSwitch.isSwitch = true;
    wallSwitch.buildingSwitch = true;
    wallSwitch.wallSwitch.structure = fixture.light.structure;
    wallSwitch.light.fixtureIndex = 5;  // a switch names its building only
    // lightSwitchCode gives 1 for a building's switch and 2 for a switch part, and the code
    // travels as value2.
    const ClientCommand toSwitch = lightCommand(19, wallSwitch, -1, lightSwitchCode(wallSwitch), 0);
    EXPECT_EQ(toSwitch.a5, 1);
    EXPECT_EQ(toSwitch.a4, 0);
    EXPECT_EQ(toSwitch.a2, -1);
    EXPECT_EQ(toSwitch.a1, 7);

    AimedLight switchPart;
    switchPart.found = true;
    switchPart.isSwitch = true;
    // A switch part is named by its id in target, so no structure, position or objectId goes
    // along. Slot is still listed below because -1 is not its default.
    switchPart.switchPartId = 31;
    const ClientCommand toPart = lightCommand(19, switchPart, -1, lightSwitchCode(switchPart), 0);
    EXPECT_EQ(toPart.a0, 31);
    EXPECT_EQ(toPart.a5, 2);
    EXPECT_EQ(changedFields(toPart), (std::set<std::string>{"target", "slot", "value2"}));
}

}  // namespace
}  // namespace korvale
