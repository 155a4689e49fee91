#pragma once

#include <cstdint>

#include "world/vec.h"

namespace korvale {

// What a part is. Stored as a plain int32 in `Part::kind` (saves and peers may carry
// any value until validated); each kind is built from exactly one item kind.
enum class PartKind : int32_t {
    WeatheredPlank = 0,
    CorrugatedMetalSheet = 1,
    WoodenMbk = 2,
    PlywoodPanel = 3,
    DeadwoodLog = 4,
    TrailerAxle = 5,
    TrailerCoupler = 6,
    WorkbenchHardware = 7,
    BenchVise = 8,
    SawMount = 9,
    ResearchEquipment = 10,
    DomeLight = 11,
    Wheel = 12,
    GasolineEngine1600 = 13,
    DriverSeat = 14,
    PassengerSeat = 15,
    Hood = 16,
    RollBar = 17,
    SteeringAssembly = 18,
    RadarScreen = 19,
    Bearing = 20,
    Handlebar = 21,
    DriveShaft = 22,
    StoneFirePit = 23,
    HangingCampLamp = 24,
    FluorescentTroffer = 25,
    FluorescentTube = 26,
    WallLightSwitch = 27,
    SteelBarrel = 28,
    WaterBottle = 29,
    CannedFood = 30,
    BusFrame = 31,
    BusBonnet = 32,
    BusWindshield = 33,
    BusRoofSection = 34,
    BusWindowPanel = 35,
    BusRearPanel = 36,
    BusEntryDoor = 37,
    TrailerBed = 38,
    TrailerTailgate = 39,
    DieselEngine5900 = 40,
    BusSkirtCompartment = 41,
    BusCompartmentDoor = 42,
    Speedometer = 43,
    FuelGauge = 44,
    PottedTomatoPlant = 45,
    DewCollector = 46,
    Bedroll = 47,
    CashRegister = 48,
    Tomato = 49,
    Jerky = 50,
    BusWheelArch = 51,
    BallHitch = 52,
    Wrench = 53,
    Hammer = 54,
    ScrapAxe = 55,
    HandSaw = 56,
    AssemblyTool = 57,
    Machete = 58,
    PumpShotgun = 59,
    PracticeDummy = 60,
    FuelTank = 61,
    JerryCan = 62,
    WoodenPallet = 63,
    CampCot = 64,
    SalvagedTable = 65,
    MetalShelving = 66,
    StorageCrate = 67,
    FlatMetalSheet = 68,
    CompactRadiator = 69,
    HeavyDutyRadiator = 70,
    Battery45Ah = 71,
    Battery100Ah = 72,
    Tachometer = 73,
    OilTemperatureGauge = 74,
    OilLevelGauge = 75,
    CoolantLevelGauge = 76,
    BatteryChargeGauge = 77,
    Odometer = 78,
    ReferenceBusFrame = 79,
    DieselEngine7600 = 80,
    DiningChair = 81,
    BusBench = 82,
    RemoteFuelFiller = 83,
    RoadsterFloor = 84,
    RoadsterBonnet = 85,
    RoadsterRightFrontWing = 86,
    RoadsterDoor = 87,
    RoadsterRightRearQuarter = 88,
    RoadsterBootLid = 89,
    RoadsterTailPanel = 90,
    RoadsterWindshield = 91,
    RoadsterDashboard = 92,
    RoadsterEngine1275 = 93,
    SpokedRoadWheel = 94,
    RoadsterLeftFrontWing = 95,
    RoadsterLeftRearQuarter = 96,
    RoadsterLeftDoor = 97,
    RoadsterSoftTop = 98,
};

// The int32 stored in `Part::kind` for a kind.
constexpr int32_t kindValue(PartKind kind) { return static_cast<int32_t>(kind); }

// Valid part kinds are 0..partKindCount - 1.
constexpr int32_t partKindCount = 99;
// What `partKindForItem` answers for an item kind that builds no part.
constexpr int32_t noPartKind = 99;

// The part kind built from an item kind 1..116; noPartKind for an item kind outside
// 1..116 or one that is not buildable (radio, clothing, stone, dry wood, ...).
int32_t partKindForItem(int32_t itemKind);

// The item kind a part kind 0..98 is built from; 0 ("Empty") for any other value.
// Exact inverse of partKindForItem on the 99 part kinds.
int32_t itemKindForPart(int32_t partKind);

// Full extents x, y, z in metres that a part of the kind has when its stored size is
// zero; 0.125 m on each axis for a kind outside 0..98.
Vec3 partKindDefaultSize(int32_t partKind);

// The workstations, which may be linked to an input and an output storage: workbench
// hardware, bench vise, saw mount and research equipment (kinds 7..10).
bool isWorkstationPartKind(int32_t partKind);

}  // namespace korvale
