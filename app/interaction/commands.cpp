/*
 * Fills ClientCommand records for gameplay actions and returns them by value; nothing here sends
 * them or checks their arguments. Most builders go through small helpers that set the type number
 * and place the subject in one of two fields: a0 for a 32-bit part, seat or slot number, worldId
 * for a 64-bit object id. Builders that need more add it to the record the helper returned, while
 * lightCommand fills its own because its type arrives as a plain number.
 */
#include "app/interaction/commands.h"

#include "app/interaction/aim_queries.h"

namespace korvale {

namespace {

ClientCommand ofType(CommandType type)
{
    ClientCommand command;
    command.type = commandNumber(type);
    return command;
}

ClientCommand withTarget(CommandType type, int32_t target)
{
    ClientCommand command = ofType(type);
    command.a0 = target;
    return command;
}

// Object ids are 64 bits wide, so they travel in worldId; a0 would cut off their upper half.
ClientCommand withObject(CommandType type, uint64_t objectId)
{
    ClientCommand command = ofType(type);
    command.worldId = objectId;
    return command;
}

}  // namespace

ClientCommand collectItemCommand(uint64_t itemId)
{
    return withObject(CommandType::CollectWorldItem, itemId);
}

ClientCommand removeJeepComponentCommand(int32_t componentSlot)
{
    return withTarget(CommandType::RemoveJeepComponent, componentSlot);
}

ClientCommand takeJeepSeatCommand(int32_t seat)
{
    return withTarget(CommandType::TakeJeepSeat, seat);
}

ClientCommand takeSeatPartCommand(int32_t partId)
{
    ClientCommand command = withTarget(CommandType::TakeBuildSeat, partId);
    // Without this line a4 would travel as its default zero instead of -1.
    command.a4 = -1;
    return command;
}

ClientCommand leaveSeatCommand()
{
    return ofType(CommandType::LeaveSeat);
}

ClientCommand recoverPartCommand(int32_t partId)
{
    return withTarget(CommandType::RecoverPart, partId);
}

ClientCommand campfireCommand()
{
    return ofType(CommandType::ToggleCampfire);
}

ClientCommand domeLightCommand(int32_t partId)
{
    return withTarget(CommandType::SwitchLight, partId);
}

ClientCommand craftFirePitCommand()
{
    return ofType(CommandType::CraftFirePit);
}

ClientCommand recoverStorageCommand(int32_t storageId)
{
    return withTarget(CommandType::RecoverStorage, storageId);
}

ClientCommand claimBedCommand(int32_t bedPartId)
{
    return withTarget(CommandType::ClaimBed, bedPartId);
}

ClientCommand headlightsCommand(int32_t partId)
{
    return withTarget(CommandType::ToggleHeadlights, partId);
}

ClientCommand lightCommand(int32_t type, const AimedLight& light, int32_t slot, int32_t value2, int32_t value4)
{
    // All five identity fields below come from this one result, so the part, fixture and building
    // in a command describe the same aimed light.
    const LightTarget target = lightTargetOf(light);
    ClientCommand command;
    command.type = type;
    command.a0 = target.partId;
    command.a1 = target.structure.kind;
    command.a4 = target.fixtureIndex;
    command.worldId = target.structure.id;
    command.pointA = Vec3{target.structure.x, target.structure.y, target.structure.z};
    command.a2 = slot;
    command.a5 = value2;
    command.a7 = value4;
    return command;
}

ClientCommand tuneRadioCommand(int32_t radioId, int32_t channel, bool on)
{
    ClientCommand command = withTarget(CommandType::TuneRadio, radioId);
    // The channel is copied unchecked, so the caller keeps it in range.
    command.a4 = channel;
    command.flag = on;
    return command;
}

ClientCommand recoverRadioCommand(int32_t radioId)
{
    return withTarget(CommandType::RecoverRadio, radioId);
}

ClientCommand takePropCommand(uint64_t propId)
{
    return withObject(CommandType::TakeProp, propId);
}

ClientCommand dismantlePropCommand(uint64_t propId)
{
    return withObject(CommandType::DismantleProp, propId);
}

// Shares its type with dismantlePropCommand, and only the filled field tells them apart: pallet 12
// travels as a0 = 12 with worldId at its default, a generated prop as its id in worldId with a0 at
// its default.
ClientCommand dismantlePalletCommand(int32_t partId)
{
    return withTarget(CommandType::DismantleProp, partId);
}

ClientCommand toggleOpeningCommand(int32_t partId)
{
    return withTarget(CommandType::ToggleOpenable, partId);
}

ClientCommand openPartStorageCommand(int32_t partId)
{
    return withTarget(CommandType::OpenFurnitureStorage, partId);
}

ClientCommand openRegisterCommand(uint64_t propId)
{
    return withObject(CommandType::SearchRegister, propId);
}

ClientCommand pickTomatoCommand(int32_t planterPartId, int32_t tomatoSlot)
{
    ClientCommand command = withTarget(CommandType::HarvestTomato, planterPartId);
    command.a4 = tomatoSlot;
    return command;
}

ClientCommand pickUpPlacedToolCommand(int32_t partId)
{
    return withTarget(CommandType::PickUpPlacedTool, partId);
}

}  // namespace korvale
