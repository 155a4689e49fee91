#include "sim/construction/part_kind.h"

#include <array>

#include "world/item_kind.h"

namespace korvale {

namespace {

// Item kind each part kind is built from, indexed by part kind (each part kind has
// the name of its item kind).
constexpr std::array<int32_t, partKindCount> itemKindOfPart{
    kindValue(ItemKind::WeatheredPlank),  // PartKind::WeatheredPlank
    kindValue(ItemKind::CorrugatedMetalSheet),  // PartKind::CorrugatedMetalSheet
    kindValue(ItemKind::WoodenMbk),  // PartKind::WoodenMbk
    kindValue(ItemKind::PlywoodPanel),  // PartKind::PlywoodPanel
    kindValue(ItemKind::DeadwoodLog),  // PartKind::DeadwoodLog
    kindValue(ItemKind::TrailerAxle),  // PartKind::TrailerAxle
    kindValue(ItemKind::TrailerCoupler),  // PartKind::TrailerCoupler
    kindValue(ItemKind::WorkbenchHardware),  // PartKind::WorkbenchHardware
    kindValue(ItemKind::BenchVise),  // PartKind::BenchVise
    kindValue(ItemKind::SawMount),  // PartKind::SawMount
    kindValue(ItemKind::ResearchEquipment),  // PartKind::ResearchEquipment
    kindValue(ItemKind::DomeLight),  // PartKind::DomeLight
    kindValue(ItemKind::Wheel),  // PartKind::Wheel
    kindValue(ItemKind::GasolineEngine1600),  // PartKind::GasolineEngine1600
    kindValue(ItemKind::DriverSeat),  // PartKind::DriverSeat
    kindValue(ItemKind::PassengerSeat),  // PartKind::PassengerSeat
    kindValue(ItemKind::Hood),  // PartKind::Hood
    kindValue(ItemKind::RollBar),  // PartKind::RollBar
    kindValue(ItemKind::SteeringAssembly),  // PartKind::SteeringAssembly
    kindValue(ItemKind::RadarScreen),  // PartKind::RadarScreen
    kindValue(ItemKind::Bearing),  // PartKind::Bearing
    kindValue(ItemKind::Handlebar),  // PartKind::Handlebar
    kindValue(ItemKind::DriveShaft),  // PartKind::DriveShaft
    kindValue(ItemKind::StoneFirePit),  // PartKind::StoneFirePit
    kindValue(ItemKind::HangingCampLamp),  // PartKind::HangingCampLamp
    kindValue(ItemKind::FluorescentTroffer),  // PartKind::FluorescentTroffer
    kindValue(ItemKind::FluorescentTube),  // PartKind::FluorescentTube
    kindValue(ItemKind::WallLightSwitch),  // PartKind::WallLightSwitch
    kindValue(ItemKind::SteelBarrel),  // PartKind::SteelBarrel
    kindValue(ItemKind::WaterBottle),  // PartKind::WaterBottle
    kindValue(ItemKind::CannedFood),  // PartKind::CannedFood
    kindValue(ItemKind::BusFrame),  // PartKind::BusFrame
    kindValue(ItemKind::BusBonnet),  // PartKind::BusBonnet
    kindValue(ItemKind::BusWindshield),  // PartKind::BusWindshield
    kindValue(ItemKind::BusRoofSection),  // PartKind::BusRoofSection
    kindValue(ItemKind::BusWindowPanel),  // PartKind::BusWindowPanel
    kindValue(ItemKind::BusRearPanel),  // PartKind::BusRearPanel
    kindValue(ItemKind::BusEntryDoor),  // PartKind::BusEntryDoor
    kindValue(ItemKind::TrailerBed),  // PartKind::TrailerBed
    kindValue(ItemKind::TrailerTailgate),  // PartKind::TrailerTailgate
    kindValue(ItemKind::DieselEngine5900),  // PartKind::DieselEngine5900
    kindValue(ItemKind::BusSkirtCompartment),  // PartKind::BusSkirtCompartment
    kindValue(ItemKind::BusCompartmentDoor),  // PartKind::BusCompartmentDoor
    kindValue(ItemKind::Speedometer),  // PartKind::Speedometer
    kindValue(ItemKind::FuelGauge),  // PartKind::FuelGauge
    kindValue(ItemKind::PottedTomatoPlant),  // PartKind::PottedTomatoPlant
    kindValue(ItemKind::DewCollector),  // PartKind::DewCollector
    kindValue(ItemKind::Bedroll),  // PartKind::Bedroll
    kindValue(ItemKind::CashRegister),  // PartKind::CashRegister
    kindValue(ItemKind::Tomato),  // PartKind::Tomato
    kindValue(ItemKind::Jerky),  // PartKind::Jerky
    kindValue(ItemKind::BusWheelArch),  // PartKind::BusWheelArch
    kindValue(ItemKind::BallHitch),  // PartKind::BallHitch
    kindValue(ItemKind::Wrench),  // PartKind::Wrench
    kindValue(ItemKind::Hammer),  // PartKind::Hammer
    kindValue(ItemKind::ScrapAxe),  // PartKind::ScrapAxe
    kindValue(ItemKind::HandSaw),  // PartKind::HandSaw
    kindValue(ItemKind::AssemblyTool),  // PartKind::AssemblyTool
    kindValue(ItemKind::Machete),  // PartKind::Machete
    kindValue(ItemKind::PumpShotgun),  // PartKind::PumpShotgun
    kindValue(ItemKind::PracticeDummy),  // PartKind::PracticeDummy
    kindValue(ItemKind::FuelTank),  // PartKind::FuelTank
    kindValue(ItemKind::JerryCan),  // PartKind::JerryCan
    kindValue(ItemKind::WoodenPallet),  // PartKind::WoodenPallet
    kindValue(ItemKind::CampCot),  // PartKind::CampCot
    kindValue(ItemKind::SalvagedTable),  // PartKind::SalvagedTable
    kindValue(ItemKind::MetalShelving),  // PartKind::MetalShelving
    kindValue(ItemKind::StorageCrate),  // PartKind::StorageCrate
    kindValue(ItemKind::FlatMetalSheet),  // PartKind::FlatMetalSheet
    kindValue(ItemKind::CompactRadiator),  // PartKind::CompactRadiator
    kindValue(ItemKind::HeavyDutyRadiator),  // PartKind::HeavyDutyRadiator
    kindValue(ItemKind::Battery45Ah),  // PartKind::Battery45Ah
    kindValue(ItemKind::Battery100Ah),  // PartKind::Battery100Ah
    kindValue(ItemKind::Tachometer),  // PartKind::Tachometer
    kindValue(ItemKind::OilTemperatureGauge),  // PartKind::OilTemperatureGauge
    kindValue(ItemKind::OilLevelGauge),  // PartKind::OilLevelGauge
    kindValue(ItemKind::CoolantLevelGauge),  // PartKind::CoolantLevelGauge
    kindValue(ItemKind::BatteryChargeGauge),  // PartKind::BatteryChargeGauge
    kindValue(ItemKind::Odometer),  // PartKind::Odometer
    kindValue(ItemKind::ReferenceBusFrame),  // PartKind::ReferenceBusFrame
    kindValue(ItemKind::DieselEngine7600),  // PartKind::DieselEngine7600
    kindValue(ItemKind::DiningChair),  // PartKind::DiningChair
    kindValue(ItemKind::BusBench),  // PartKind::BusBench
    kindValue(ItemKind::RemoteFuelFiller),  // PartKind::RemoteFuelFiller
    kindValue(ItemKind::RoadsterFloor),  // PartKind::RoadsterFloor
    kindValue(ItemKind::RoadsterBonnet),  // PartKind::RoadsterBonnet
    kindValue(ItemKind::RoadsterRightFrontWing),  // PartKind::RoadsterRightFrontWing
    kindValue(ItemKind::RoadsterDoor),  // PartKind::RoadsterDoor
    kindValue(ItemKind::RoadsterRightRearQuarter),  // PartKind::RoadsterRightRearQuarter
    kindValue(ItemKind::RoadsterBootLid),  // PartKind::RoadsterBootLid
    kindValue(ItemKind::RoadsterTailPanel),  // PartKind::RoadsterTailPanel
    kindValue(ItemKind::RoadsterWindshield),  // PartKind::RoadsterWindshield
    kindValue(ItemKind::RoadsterDashboard),  // PartKind::RoadsterDashboard
    kindValue(ItemKind::RoadsterEngine1275),  // PartKind::RoadsterEngine1275
    kindValue(ItemKind::SpokedRoadWheel),  // PartKind::SpokedRoadWheel
    kindValue(ItemKind::RoadsterLeftFrontWing),  // PartKind::RoadsterLeftFrontWing
    kindValue(ItemKind::RoadsterLeftRearQuarter),  // PartKind::RoadsterLeftRearQuarter
    kindValue(ItemKind::RoadsterLeftDoor),  // PartKind::RoadsterLeftDoor
    kindValue(ItemKind::RoadsterSoftTop),  // PartKind::RoadsterSoftTop
};

// The inverse table, derived so that the two can never disagree.
constexpr std::array<int32_t, itemKindCount> makePartKindOfItem()
{
    std::array<int32_t, itemKindCount> table{};
    for (int32_t& entry : table) {
        entry = noPartKind;
    }
    for (int32_t kind = 0; kind < partKindCount; ++kind) {
        table[static_cast<std::size_t>(itemKindOfPart[static_cast<std::size_t>(kind)])] = kind;
    }
    return table;
}

constexpr std::array<int32_t, itemKindCount> partKindOfItem = makePartKindOfItem();

// Most defaults are single-precision constants widened to double; the chair, bench,
// filler and roadster rows are double constants.
const std::array<Vec3, partKindCount>& defaultSizeTable()
{
    static const std::array<Vec3, partKindCount> table{{
        {0.375f, 0.125f, 2.0f},                 // 0 Weathered plank
        {1.0f, 0.125f, 1.0f},                   // 1 Corrugated metal sheet
        {0.125f, 0.125f, 2.0f},                 // 2 Wooden MBK
        {1.0f, 0.125f, 1.0f},                   // 3 Plywood panel
        {0.375f, 0.375f, 4.0f},                 // 4 Deadwood log
        {2.5f, 0.2f, 0.3f},                     // 5 Trailer axle
        {0.3f, 0.25f, 0.5f},                    // 6 Trailer coupler
        {0.25f, 0.125f, 0.25f},                 // 7 Workbench hardware
        {0.3f, 0.3f, 0.3f},                     // 8 Bench vise
        {0.375f, 0.25f, 0.375f},                // 9 Saw mount
        {0.5f, 0.5f, 0.375f},                   // 10 Research equipment
        {0.125f, 0.0625f, 0.25f},               // 11 Dome light
        {0.448f, 1.184f, 1.184f},               // 12 Wheel
        {1.4075528f, 0.68f, 1.0376463f},        // 13 1.6L inline-four gasoline engine
        {0.66999996f, 0.8103563f, 0.8109345f},  // 14 Driver seat
        {0.66999996f, 0.8103563f, 0.8109345f},  // 15 Passenger seat
        {1.96f, 0.5563682f, 1.3759999f},        // 16 Hood
        {1.816f, 1.1746123f, 0.9954468f},       // 17 Roll bar
        {0.51682854f, 0.41690087f, 0.44065595f},  // 18 Steering assembly
        {0.39000002f, 0.43347704f, 0.18719283f},  // 19 Radar screen
        {0.25f, 0.125f, 0.25f},                 // 20 Bearing
        {0.75f, 0.625f, 0.25f},                 // 21 Handlebar
        {0.125f, 0.125f, 1.0f},                 // 22 Drive shaft
        {1.5f, 0.35f, 1.5f},                    // 23 Stone fire pit
        {0.22f, 0.45f, 0.22f},                  // 24 Hanging camp lamp
        {0.6096f, 0.12f, 1.2192f},              // 25 Four-tube fluorescent troffer
        {0.026f, 0.026f, 1.16f},                // 26 T8 fluorescent tube
        {0.09f, 0.14f, 0.05f},                  // 27 Wall light switch
        {0.72f, 1.04f, 0.72f},                  // 28 Steel barrel
        {0.09f, 0.27f, 0.09f},                  // 29 Water bottle
        {0.105f, 0.12f, 0.105f},                // 30 Canned food
        {3.25f, 1.1f, 10.4f},                   // 31 Conventional bus frame and stepwell
        {2.5f, 1.1f, 1.9f},                     // 32 Conventional bus bonnet
        {2.5f, 1.7f, 0.5f},                     // 33 Bus windshield and dashboard
        {2.5f, 0.42f, 1.0f},                    // 34 Bus curved roof section
        {0.12f, 1.95f, 0.8f},                   // 35 Bus window and side panel
        {2.5f, 2.2f, 0.16f},                    // 36 Bus rear body panel
        {0.08f, 2.7f, 1.1f},                    // 37 Bus entry door
        {2.2f, 0.7f, 4.5f},                     // 38 Utility trailer bed
        {2.1f, 0.5f, 0.09f},                    // 39 Utility trailer tailgate
        {0.95f, 1.05f, 1.65f},                  // 40 5.9L inline-six diesel engine
        {0.5f, 0.58f, 1.3f},                    // 41 Bus skirt compartment
        {0.04f, 0.54f, 1.24f},                  // 42 Bus compartment door
        {0.24f, 0.24f, 0.1f},                   // 43 Speedometer
        {0.16f, 0.16f, 0.08f},                  // 44 Fuel gauge
        {0.625f, 0.375f, 0.625f},               // 45 Potted tomato plant
        {1.25f, 1.0f, 1.25f},                   // 46 Dew collector
        {0.75f, 0.125f, 2.0f},                  // 47 Bedroll
        {0.5f, 0.375f, 0.5f},                   // 48 Battered cash register
        {0.075f, 0.075f, 0.075f},               // 49 Tomato
        {0.1f, 0.15f, 0.02f},                   // 50 Jerky
        {0.42f, 2.48f, 2.4f},                   // 51 Bus wheel arch
        {0.3f, 0.25f, 0.5f},                    // 52 Ball hitch
        {0.125f, 0.03f, 0.48f},                 // 53 Wrench
        {0.49f, 0.143f, 0.49f},                 // 54 Hammer
        {0.36f, 0.135f, 0.84f},                 // 55 Scrap axe
        {0.26f, 0.095f, 0.85f},                 // 56 Hand saw
        {0.4f, 0.185f, 0.63f},                  // 57 Assembly tool
        {0.065f, 0.035f, 0.68f},                // 58 Machete
        {0.105f, 0.22f, 1.08f},                 // 59 12-gauge pump shotgun
        {0.78f, 1.85f, 0.4f},                   // 60 Practice dummy
        {0.8f, 0.4f, 0.5f},                     // 61 Fuel tank
        {0.34f, 0.47f, 0.18f},                  // 62 Jerry can
        {1.2f, 0.16f, 1.0f},                    // 63 Wooden pallet
        {1.125f, 0.5f, 2.0f},                   // 64 Canvas camp cot
        {2.125f, 1.0f, 0.875f},                 // 65 Salvaged table
        {1.8f, 1.85f, 0.66f},                   // 66 Metal shelving
        {1.0f, 0.75f, 0.75f},                   // 67 Wooden storage crate
        {1.0f, 0.01f, 1.0f},                    // 68 Flat metal sheet
        {0.65f, 0.6f, 0.15f},                   // 69 Compact radiator
        {1.05f, 0.84f, 0.22f},                  // 70 Heavy-duty radiator
        {0.25f, 0.22f, 0.18f},                  // 71 12 V battery / 45 Ah
        {0.4f, 0.26f, 0.22f},                   // 72 12 V battery / 100 Ah
        {0.16f, 0.16f, 0.08f},                  // 73 Tachometer
        {0.16f, 0.16f, 0.08f},                  // 74 Oil temperature gauge
        {0.16f, 0.16f, 0.08f},                  // 75 Oil level gauge
        {0.16f, 0.16f, 0.08f},                  // 76 Coolant level gauge
        {0.16f, 0.16f, 0.08f},                  // 77 Battery charge gauge
        {0.16f, 0.16f, 0.08f},                  // 78 Odometer / trip
        {3.16992f, 0.98611766f, 13.225f},       // 79 Full-length reference bus frame and stepwell
        {0.95f, 1.05f, 1.65f},                  // 80 7.6L reference inline-six diesel engine
        {0.415, 0.95, 0.6},                     // 81 Modular dining chair
        {0.83, 0.95, 0.6},                      // 82 Two-person bus bench
        {0.18, 0.18, 0.12},                     // 83 Remote fuel filler
        {1.393825, 0.65, 3.495675},             // 84 1968 roadster floor and sills
        {0.92, 0.16, 1.16},                     // 85 1968 roadster bowed bonnet
        {0.28, 0.62, 1.47},                     // 86 1968 roadster right front wing
        {0.06, 0.52, 0.9},                      // 87 1968 roadster door
        {0.28, 0.6, 1.23},                      // 88 1968 roadster right rear quarter
        {1.07, 0.12, 1.1},                      // 89 1968 roadster boot lid
        {1.34, 0.53, 0.14},                     // 90 1968 roadster tail panel
        {1.22, 0.53, 0.24},                     // 91 1968 roadster windshield
        {1.16, 0.34, 0.2},                      // 92 1968 roadster dashboard
        {0.44, 0.48, 0.69},                     // 93 1275 cc reference inline-four
        {0.145, 0.5622, 0.5622},                // 94 60-spoke 13-inch road wheel
        {0.28, 0.62, 1.47},                     // 95 1968 roadster left front wing
        {0.28, 0.6, 1.23},                      // 96 1968 roadster left rear quarter
        {0.06, 0.52, 0.9},                      // 97 1968 roadster left door
        {1.28, 0.66, 1.2},                      // 98 1968 roadster folding soft top
    }};
    return table;
}

}  // namespace

int32_t partKindForItem(int32_t itemKind)
{
    // Unsigned comparison: negative kinds fall outside the table too.
    if (static_cast<uint32_t>(itemKind) >= static_cast<uint32_t>(itemKindCount)) {
        return noPartKind;
    }
    return partKindOfItem[static_cast<std::size_t>(itemKind)];
}

int32_t itemKindForPart(int32_t partKind)
{
    if (static_cast<uint32_t>(partKind) >= static_cast<uint32_t>(partKindCount)) {
        return 0;
    }
    return itemKindOfPart[static_cast<std::size_t>(partKind)];
}

Vec3 partKindDefaultSize(int32_t partKind)
{
    if (static_cast<uint32_t>(partKind) >= static_cast<uint32_t>(partKindCount)) {
        return {0.125, 0.125, 0.125};
    }
    return defaultSizeTable()[static_cast<std::size_t>(partKind)];
}

bool isWorkstationPartKind(int32_t partKind)
{
    return partKind >= kindValue(PartKind::WorkbenchHardware) && partKind <= kindValue(PartKind::ResearchEquipment);
}

}  // namespace korvale
