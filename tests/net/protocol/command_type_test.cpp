/*
 * Pins each CommandType to the number that represents it in network messages, by comparing
 * commandNumber with a table of literals. The same table is then used to check commandTypeCount,
 * the separate renameStorageCommand constant, and how a number outside the table passes through
 * commandTypeOf.
 */
#include "net/protocol/command_type.h"

#include <set>

#include <gtest/gtest.h>

#include "net/protocol/client_command.h"

namespace korvale {
namespace {

// The numbers are what travels in a 'C' frame: a renamed or reordered type would
// make old clients' commands mean something else.
TEST(CommandType, EveryTypeKeepsItsWireNumber)
{
    struct Row { CommandType type; int32_t number; };
    // The numbers are written out instead of being derived from the enum, since a derived value
    // would move along with a reordering and hide it. Existing rows must keep their numbers; a new
    // type needs a row with a number not used before.
    const Row rows[] = {
        {CommandType::CollectWorldItem, 0},
        {CommandType::DropItem, 1},
        {CommandType::PlaceHeldPart, 2},
        {CommandType::FitJeepComponent, 3},
        {CommandType::RemoveJeepComponent, 4},
        {CommandType::TakeJeepSeat, 5},
        {CommandType::TakeBuildSeat, 6},
        {CommandType::LeaveSeat, 7},
        {CommandType::RecoverPart, 8},
        {CommandType::TransferItems, 9},
        {CommandType::MoveInventoryEntry, 10},
        {CommandType::WearGarment, 11},
        {CommandType::TakeOffGarment, 12},
        {CommandType::SawCut, 13},
        {CommandType::SawLog, 14},
        {CommandType::ConnectMechanical, 15},
        {CommandType::RemoveConnections, 16},
        {CommandType::SetBearingMode, 17},
        {CommandType::ToggleCampfire, 18},
        {CommandType::SwitchLight, 19},
        {CommandType::CraftFirePit, 20},
        {CommandType::FellDeadTree, 21},
        {CommandType::BuildStorage, 22},
        {CommandType::RecoverStorage, 23},
        {CommandType::PlaceRadio, 24},
        {CommandType::TuneRadio, 25},
        {CommandType::FitTrailerWheel, 26},
        {CommandType::RightVehicle, 27},
        {CommandType::ClaimBed, 28},
        {CommandType::PlaceHeldAssembly, 29},
        {CommandType::AttachHeldAssembly, 30},
        {CommandType::HitchTrailer, 31},
        {CommandType::UnhitchTrailer, 32},
        {CommandType::GrabBuild, 33},
        {CommandType::FinishHeldAssembly, 34},
        {CommandType::FiletPart, 35},
        {CommandType::MakePlywood, 36},
        {CommandType::ToggleHeadlights, 37},
        {CommandType::NextRadarChannel, 38},
        {CommandType::RemoveLightFixture, 39},
        {CommandType::FitFluorescentTube, 40},
        {CommandType::RemoveFluorescentTube, 41},
        {CommandType::RecoverRadio, 42},
        {CommandType::TakeProp, 43},
        {CommandType::DismantleProp, 44},
        {CommandType::EatCarried, 45},
        {CommandType::ToggleOpenable, 46},
        {CommandType::OpenFurnitureStorage, 47},
        {CommandType::SearchRegister, 48},
        {CommandType::HarvestTomato, 49},
        {CommandType::SleepInBed, 50},
        {CommandType::StartEngine, 51},
        {CommandType::SoundHorn, 52},
        {CommandType::SelectWeapon, 53},
        {CommandType::AimShotgun, 54},
        {CommandType::Attack, 55},
        {CommandType::LoadShell, 56},
        {CommandType::PickUpPlacedTool, 57},
        {CommandType::Pour, 58},
        {CommandType::ChooseCarriedLamp, 59},
        {CommandType::ConnectFuelLine, 60},
        {CommandType::DisconnectAtPort, 61},
        {CommandType::SelectFuelConnection, 62},
        {CommandType::LinkWorkstationStorage, 63},
        {CommandType::DrinkFromVessel, 64},
        {CommandType::AddHoseSupport, 65},
        {CommandType::RemoveHoseSupport, 66},
        {CommandType::ResetTripMeter, 67},
        {CommandType::AddEngineOil, 68},
        {CommandType::CutFuelLine, 69},
        {CommandType::ConnectFillHose, 70},
        {CommandType::FillerTransfer, 71},
        {CommandType::ToggleParkingBrake, 72},
        {CommandType::RenameStorage, 73},
    };
    // Gathers the distinct numbers, so a number entered twice leaves the set smaller than the
    // table.
    std::set<int32_t> seen;
    for (const Row& row : rows) {
        EXPECT_EQ(commandNumber(row.type), row.number);
        seen.insert(row.number);
    }
    // The 74 rows run from 0 to 73, so the count must be 74. A type added to the enum and its
    // count but not to the table fails here, which the loop alone could not notice.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(commandTypeCount));
    // This constant is declared apart from the enum, so the two could drift; both must stay at 73.
    EXPECT_EQ(renameStorageCommand, commandNumber(CommandType::RenameStorage));

    ClientCommand command;
    // No row uses 999. It must come back unchanged, neither clamped nor mapped to a known type, so
    // that an unknown command cannot turn into a real one during conversion.
    command.type = 999;
    EXPECT_EQ(commandNumber(commandTypeOf(command)), 999);
}

}  // namespace
}  // namespace korvale
