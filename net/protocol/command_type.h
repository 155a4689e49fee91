/*
 * Gives every gameplay command a fixed number and a compile-time way from name to number.
 * ClientCommand carries that number as a plain integer, and commandTypeOf casts it back to the
 * enum. The numbers run from 0 to 73 without gaps, so one range check is enough to tell a named
 * command from a stray number.
 */
#pragma once
// The gameplay command types a client sends in a 'C' frame. The wire carries the
// number; a received number outside 0..73 names no type and is refused before any
// dispatch.

#include <cstdint>

namespace korvale {

// Both ends must agree on these values, so a new command takes the next free number; inserting or
// renumbering one changes what an existing number means.
enum class CommandType : std::int32_t {
    CollectWorldItem = 0,
    DropItem = 1,
    PlaceHeldPart = 2,
    FitJeepComponent = 3,
    RemoveJeepComponent = 4,
    TakeJeepSeat = 5,
    TakeBuildSeat = 6,
    LeaveSeat = 7,
    RecoverPart = 8,
    TransferItems = 9,
    MoveInventoryEntry = 10,
    WearGarment = 11,
    TakeOffGarment = 12,
    SawCut = 13,
    SawLog = 14,
    ConnectMechanical = 15,
    RemoveConnections = 16,
    SetBearingMode = 17,
    ToggleCampfire = 18,
    SwitchLight = 19,
    CraftFirePit = 20,
    FellDeadTree = 21,
    BuildStorage = 22,
    RecoverStorage = 23,
    PlaceRadio = 24,
    TuneRadio = 25,
    FitTrailerWheel = 26,
    RightVehicle = 27,
    ClaimBed = 28,
    PlaceHeldAssembly = 29,
    AttachHeldAssembly = 30,
    HitchTrailer = 31,
    UnhitchTrailer = 32,
    GrabBuild = 33,
    FinishHeldAssembly = 34,
    FiletPart = 35,
    MakePlywood = 36,
    ToggleHeadlights = 37,
    NextRadarChannel = 38,
    RemoveLightFixture = 39,
    FitFluorescentTube = 40,
    RemoveFluorescentTube = 41,
    RecoverRadio = 42,
    TakeProp = 43,
    DismantleProp = 44,
    EatCarried = 45,
    ToggleOpenable = 46,
    OpenFurnitureStorage = 47,
    SearchRegister = 48,
    HarvestTomato = 49,
    SleepInBed = 50,
    StartEngine = 51,
    SoundHorn = 52,
    SelectWeapon = 53,
    AimShotgun = 54,
    Attack = 55,
    LoadShell = 56,
    PickUpPlacedTool = 57,
    Pour = 58,
    ChooseCarriedLamp = 59,
    ConnectFuelLine = 60,
    DisconnectAtPort = 61,
    SelectFuelConnection = 62,
    LinkWorkstationStorage = 63,
    DrinkFromVessel = 64,
    AddHoseSupport = 65,
    RemoveHoseSupport = 66,
    ResetTripMeter = 67,
    AddEngineOil = 68,
    CutFuelLine = 69,
    ConnectFillHose = 70,
    FillerTransfer = 71,
    ToggleParkingBrake = 72,
    RenameStorage = 73,
};

// One more than the last number, 73. Nothing ties it to the enum, so it must be raised by hand
// with each addition.
constexpr std::int32_t commandTypeCount = 74;

// The number a command type travels as.
constexpr std::int32_t commandNumber(CommandType type)
{
    // Being constexpr, it can define constants such as renameStorageCommand, which is 73.
    return static_cast<std::int32_t>(type);
}

}  // namespace korvale
