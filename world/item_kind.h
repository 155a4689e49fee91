#pragma once

#include <cstdint>

namespace korvale {

// One row of the fixed item-kind table: the program's item vocabulary.
struct ItemKindInfo {
    const char* name = "";   // display name
    int32_t gridWidth = 0;   // cells across in an inventory grid, unrotated
    int32_t gridHeight = 0;  // cells down, unrotated
    int32_t stackLimit = 0;  // most units one stack may hold
    float weightKg = 0.0f;   // mass of one unit
    bool isTool = false;     // decides which hotbar slots the item may use
};

// What an item is, named after its row of the item-kind table (the display name
// shortened; a kind built into a part has that part kind's name). Stored as a plain
// int32 in `Item::kind` and in stacks (saves and peers may carry any value until
// validated).
enum class ItemKind : int32_t {
    Empty = 0,
    WeatheredPlank = 1,
    CorrugatedMetalSheet = 2,
    SmallChestHardware = 3,
    Wrench = 4,
    Hammer = 5,
    Wheel = 6,
    GasolineEngine1600 = 7,
    DriverSeat = 8,
    PassengerSeat = 9,
    Hood = 10,
    RollBar = 11,
    SteeringAssembly = 12,
    ScrapAxe = 13,
    DryWood = 14,
    RadarScreen = 15,
    CampRadio = 16,
    HandSaw = 17,
    AssemblyTool = 18,
    WoodenMbk = 19,
    PlywoodPanel = 20,
    DeadwoodLog = 21,
    TrailerAxle = 22,
    TrailerCoupler = 23,
    WorkbenchHardware = 24,
    BenchVise = 25,
    SawMount = 26,
    ResearchEquipment = 27,
    DomeLight = 28,
    CanvasCap = 29,
    WideBrimHat = 30,
    WorkShirt = 31,
    FieldJacket = 32,
    CargoShorts = 33,
    WorkTrousers = 34,
    Sandals = 35,
    WorkBoots = 36,
    FingerlessGloves = 37,
    WorkGloves = 38,
    Goggles = 39,
    DesertScarf = 40,
    Bearing = 41,
    Handlebar = 42,
    DriveShaft = 43,
    Stone = 44,
    StoneFirePit = 45,
    HangingCampLamp = 46,
    FluorescentTroffer = 47,
    FluorescentTube = 48,
    WallLightSwitch = 49,
    SteelBarrel = 50,
    WaterBottle = 51,
    CannedFood = 52,
    BusFrame = 53,
    BusBonnet = 54,
    BusWindshield = 55,
    BusRoofSection = 56,
    BusWindowPanel = 57,
    BusRearPanel = 58,
    BusEntryDoor = 59,
    TrailerBed = 60,
    TrailerTailgate = 61,
    DieselEngine5900 = 62,
    BusSkirtCompartment = 63,
    BusCompartmentDoor = 64,
    Speedometer = 65,
    FuelGauge = 66,
    PottedTomatoPlant = 67,
    DewCollector = 68,
    Bedroll = 69,
    CashRegister = 70,
    Tomato = 71,
    Jerky = 72,
    BusWheelArch = 73,
    BallHitch = 74,
    Machete = 75,
    PumpShotgun = 76,
    BuckshotShells = 77,
    PracticeDummy = 78,
    FuelTank = 79,
    JerryCan = 80,
    WoodenPallet = 81,
    CampCot = 82,
    SalvagedTable = 83,
    MetalShelving = 84,
    StorageCrate = 85,
    FlatMetalSheet = 86,
    CompactRadiator = 87,
    HeavyDutyRadiator = 88,
    Battery45Ah = 89,
    Battery100Ah = 90,
    Tachometer = 91,
    OilTemperatureGauge = 92,
    OilLevelGauge = 93,
    CoolantLevelGauge = 94,
    BatteryChargeGauge = 95,
    Odometer = 96,
    ReferenceBusFrame = 97,
    DieselEngine7600 = 98,
    DiningChair = 99,
    BusBench = 100,
    RemoteFuelFiller = 101,
    RoadsterFloor = 102,
    RoadsterBonnet = 103,
    RoadsterRightFrontWing = 104,
    RoadsterDoor = 105,
    RoadsterRightRearQuarter = 106,
    RoadsterBootLid = 107,
    RoadsterTailPanel = 108,
    RoadsterWindshield = 109,
    RoadsterDashboard = 110,
    RoadsterEngine1275 = 111,
    SpokedRoadWheel = 112,
    RoadsterLeftFrontWing = 113,
    RoadsterLeftRearQuarter = 114,
    RoadsterLeftDoor = 115,
    RoadsterSoftTop = 116,
};

// The int32 stored for a kind.
constexpr int32_t kindValue(ItemKind kind) { return static_cast<int32_t>(kind); }

// Item kinds are 0..116; kind 0 is the empty slot.
constexpr int32_t itemKindCount = 117;
static_assert(kindValue(ItemKind::RoadsterSoftTop) == itemKindCount - 1, "one name per item kind");

// What `ItemKindFacts::clothingSlot` holds for a kind that is not worn.
constexpr uint32_t noClothingSlot = 6;

// The rest of what the program knows of a kind, kept in one table beside the kind
// table (one row per kind) so that a new kind's facts are written in one place.
struct ItemKindFacts {
    bool hasCondition = true;   // items carry wear; false keeps their condition at 100
    bool buildable = false;     // builds a part; food and water never do
    bool foodOrWater = false;   // eaten or drunk from the hands
    float foodValue = 0.0f;     // hunger points one item restores when eaten
    uint32_t clothingSlot = noClothingSlot;  // garment slot 0..5 (Head .. Accessory)
    bool hasFinish = false;     // carries a paint finish
    bool isWeapon = false;      // swung or fired in combat
};

// The kind's row; any kind outside 0..116 (negative included) reads row 0, "Empty".
const ItemKindInfo& itemKindInfo(int32_t kind);

// The kind's facts; a kind outside 0..116 reads the default row (wear, nothing else),
// not row 0.
const ItemKindFacts& itemKindFacts(int32_t kind);

// False for the kinds whose items carry no wear (their condition stays 100); true for
// every other value, unknown kinds included.
bool itemKindHasCondition(int32_t kind);

// True when an item of the kind builds a part; food and water never do.
bool isBuildableItemKind(int32_t kind);

}  // namespace korvale
