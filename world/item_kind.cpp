#include "world/item_kind.h"

#include <iterator>

namespace korvale {

namespace {

// Name, grid cells across and down, stack limit, kg per unit, tool; one row per kind.
constexpr ItemKindInfo itemKinds[] = {
    {"Empty", 0, 0, 0, 0.0f, false},  // 0
    {"Weathered plank", 1, 4, 8, 4.0f, false},  // 1
    {"Corrugated metal sheet", 3, 3, 5, 7.0f, false},  // 2
    {"Small chest hardware", 2, 2, 4, 1.5f, false},  // 3
    {"Wrench", 1, 2, 1, 0.8f, true},  // 4
    {"Hammer", 1, 2, 1, 0.7f, true},  // 5
    {"Wheel", 3, 3, 1, 18.0f, false},  // 6
    {"1.6L inline-four gasoline engine", 4, 3, 1, 70.0f, false},  // 7
    {"Driver seat", 2, 3, 1, 10.0f, false},  // 8
    {"Passenger seat", 2, 3, 1, 10.0f, false},  // 9
    {"Hood", 4, 3, 1, 12.0f, false},  // 10
    {"Roll bar", 4, 4, 1, 24.0f, false},  // 11
    {"Steering assembly", 2, 2, 1, 4.0f, false},  // 12
    {"Scrap axe", 1, 3, 1, 1.6f, true},  // 13
    {"Dry wood", 2, 2, 12, 2.0f, false},  // 14
    {"Radar screen", 2, 2, 1, 2.0f, false},  // 15
    {"Camp radio", 2, 2, 1, 3.0f, false},  // 16
    {"Hand saw", 1, 3, 1, 1.2f, true},  // 17
    {"Assembly tool", 1, 2, 1, 1.5f, true},  // 18
    {"Wooden MBK", 1, 4, 8, 2.5f, false},  // 19
    {"Plywood panel", 3, 3, 5, 5.0f, false},  // 20
    {"Deadwood log", 2, 4, 1, 28.0f, false},  // 21
    {"Trailer axle", 4, 2, 1, 30.0f, false},  // 22
    {"Trailer coupler", 2, 2, 1, 6.0f, false},  // 23
    {"Workbench hardware", 2, 2, 1, 4.0f, false},  // 24
    {"Bench vise", 2, 2, 1, 8.0f, false},  // 25
    {"Saw mount", 2, 2, 1, 5.0f, false},  // 26
    {"Research equipment", 2, 3, 1, 6.0f, false},  // 27
    {"Dome light", 1, 2, 4, 0.25f, false},  // 28
    {"Canvas cap", 2, 2, 1, 0.15f, false},  // 29
    {"Wide-brim hat", 2, 2, 1, 0.25f, false},  // 30
    {"Work shirt", 2, 3, 1, 0.45f, false},  // 31
    {"Field jacket", 2, 3, 1, 1.1f, false},  // 32
    {"Cargo shorts", 2, 2, 1, 0.4f, false},  // 33
    {"Work trousers", 2, 3, 1, 0.65f, false},  // 34
    {"Sandals", 2, 2, 1, 0.3f, false},  // 35
    {"Work boots", 2, 2, 1, 1.3f, false},  // 36
    {"Fingerless gloves", 2, 1, 1, 0.1f, false},  // 37
    {"Work gloves", 2, 1, 1, 0.2f, false},  // 38
    {"Goggles", 2, 1, 1, 0.2f, false},  // 39
    {"Desert scarf", 2, 1, 1, 0.15f, false},  // 40
    {"Bearing", 1, 1, 8, 4.0f, false},  // 41
    {"Handlebar", 3, 2, 1, 3.0f, false},  // 42
    {"Drive shaft", 1, 3, 4, 5.0f, false},  // 43
    {"Stone", 1, 1, 16, 0.8f, false},  // 44
    {"Stone fire pit", 3, 3, 1, 6.4f, false},  // 45
    {"Hanging camp lamp", 2, 2, 4, 0.8f, false},  // 46
    {"Four-tube fluorescent troffer", 2, 4, 1, 5.5f, false},  // 47
    {"T8 fluorescent tube", 1, 4, 4, 0.2f, false},  // 48
    {"Wall light switch", 1, 1, 8, 0.15f, false},  // 49
    {"Steel barrel", 3, 4, 1, 12.0f, false},  // 50
    {"Water bottle", 1, 2, 8, 0.05f, false},  // 51
    {"Canned food", 1, 1, 8, 0.45f, false},  // 52
    {"Conventional bus frame and stepwell", 6, 6, 1, 760.0f, false},  // 53
    {"Conventional bus bonnet", 4, 4, 1, 68.0f, false},  // 54
    {"Bus windshield and dashboard", 4, 4, 1, 86.0f, false},  // 55
    {"Bus curved roof section", 4, 3, 1, 44.0f, false},  // 56
    {"Bus window and side panel", 3, 4, 1, 35.0f, false},  // 57
    {"Bus rear body panel", 4, 4, 1, 72.0f, false},  // 58
    {"Bus entry door", 2, 5, 1, 32.0f, false},  // 59
    {"Utility trailer bed", 5, 5, 1, 145.0f, false},  // 60
    {"Utility trailer tailgate", 4, 2, 1, 18.0f, false},  // 61
    {"5.9L inline-six diesel engine", 5, 4, 1, 280.0f, false},  // 62
    {"Bus skirt compartment", 4, 3, 1, 22.0f, false},  // 63
    {"Bus compartment door", 4, 2, 1, 8.0f, false},  // 64
    {"Speedometer", 1, 1, 4, 0.35f, false},  // 65
    {"Fuel gauge", 1, 1, 4, 0.25f, false},  // 66
    {"Potted tomato plant", 3, 4, 1, 7.5f, false},  // 67
    {"Dew collector", 3, 4, 1, 9.0f, false},  // 68
    {"Bedroll", 2, 3, 1, 2.0f, false},  // 69
    {"Battered cash register", 3, 2, 1, 6.0f, false},  // 70
    {"Tomato", 1, 1, 8, 0.15f, false},  // 71
    {"Jerky", 1, 1, 8, 0.08f, false},  // 72
    {"Bus wheel arch", 5, 5, 1, 75.0f, false},  // 73
    {"Ball hitch", 2, 2, 1, 5.0f, false},  // 74
    {"Machete", 1, 3, 1, 0.75f, true},  // 75
    {"12-gauge pump shotgun", 2, 5, 1, 3.4f, true},  // 76
    {"12-gauge buckshot shells", 1, 1, 24, 0.045f, false},  // 77
    {"Practice dummy", 3, 5, 1, 12.0f, false},  // 78
    {"Fuel tank", 4, 3, 1, 12.0f, false},  // 79
    {"Jerry can", 2, 3, 1, 3.0f, false},  // 80
    {"Wooden pallet", 4, 3, 1, 18.0f, false},  // 81
    {"Canvas camp cot", 3, 5, 1, 8.0f, false},  // 82
    {"Salvaged table", 4, 3, 1, 18.0f, false},  // 83
    {"Metal shelving", 4, 5, 1, 22.0f, false},  // 84
    {"Wooden storage crate", 3, 3, 1, 7.0f, false},  // 85
    {"Flat metal sheet", 3, 3, 5, 7.0f, false},  // 86
    {"Compact radiator", 3, 3, 1, 10.0f, false},  // 87
    {"Heavy-duty radiator", 4, 4, 1, 24.0f, false},  // 88
    {"12 V battery / 45 Ah", 2, 2, 1, 13.0f, false},  // 89
    {"12 V battery / 100 Ah", 3, 2, 1, 25.0f, false},  // 90
    {"Tachometer", 1, 1, 1, 0.35f, false},  // 91
    {"Oil temperature gauge", 1, 1, 1, 0.35f, false},  // 92
    {"Oil level gauge", 1, 1, 1, 0.35f, false},  // 93
    {"Coolant level gauge", 1, 1, 1, 0.35f, false},  // 94
    {"Battery charge gauge", 1, 1, 1, 0.35f, false},  // 95
    {"Odometer / trip", 1, 1, 1, 0.35f, false},  // 96
    {"Full-length reference bus frame and stepwell", 6, 6, 1, 5500.0f, false},  // 97
    {"7.6L reference inline-six diesel engine", 5, 4, 1, 650.0f, false},  // 98
    {"Modular dining chair", 2, 3, 1, 10.0f, false},  // 99
    {"Two-person bus bench", 4, 3, 1, 20.0f, false},  // 100
    {"Remote fuel filler", 1, 1, 1, 0.8f, false},  // 101
    {"1968 roadster floor and sills", 6, 5, 1, 285.0f, false},  // 102
    {"1968 roadster bowed bonnet", 4, 3, 1, 16.0f, false},  // 103
    {"1968 roadster right front wing", 3, 4, 1, 16.0f, false},  // 104
    {"1968 roadster door", 3, 3, 1, 14.0f, false},  // 105
    {"1968 roadster right rear quarter", 3, 4, 1, 17.0f, false},  // 106
    {"1968 roadster boot lid", 3, 3, 1, 9.0f, false},  // 107
    {"1968 roadster tail panel", 4, 2, 1, 18.0f, false},  // 108
    {"1968 roadster windshield", 4, 3, 1, 9.0f, false},  // 109
    {"1968 roadster dashboard", 4, 2, 1, 5.0f, false},  // 110
    {"1275 cc reference inline-four", 4, 3, 1, 115.0f, false},  // 111
    {"60-spoke 13-inch road wheel", 3, 3, 1, 11.0f, false},  // 112
    {"1968 roadster left front wing", 3, 4, 1, 16.0f, false},  // 113
    {"1968 roadster left rear quarter", 3, 4, 1, 17.0f, false},  // 114
    {"1968 roadster left door", 3, 3, 1, 14.0f, false},  // 115
    {"1968 roadster folding soft top", 4, 3, 1, 12.0f, false},  // 116
};
static_assert(std::size(itemKinds) == itemKindCount, "one row per item kind");

// Condition, buildable, food or water, food value, clothing slot, finish, weapon; one
// row per kind, in the order of the table above. Buildable rows are exactly the kinds
// the part-kind table builds from, less food and water.
constexpr ItemKindFacts itemFacts[] = {
    {false, false, false, 0.0f, noClothingSlot, false, false},  // 0 Empty
    {false, true, false, 0.0f, noClothingSlot, false, false},  // 1 Weathered plank
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 2 Corrugated metal sheet
    {true, false, false, 0.0f, noClothingSlot, false, false},  // 3 Small chest hardware
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 4 Wrench
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 5 Hammer
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 6 Wheel
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 7 1.6L inline-four gasoline engine
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 8 Driver seat
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 9 Passenger seat
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 10 Hood
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 11 Roll bar
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 12 Steering assembly
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 13 Scrap axe
    {false, false, false, 0.0f, noClothingSlot, false, false},  // 14 Dry wood
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 15 Radar screen
    {true, false, false, 0.0f, noClothingSlot, false, false},  // 16 Camp radio
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 17 Hand saw
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 18 Assembly tool
    {false, true, false, 0.0f, noClothingSlot, false, false},  // 19 Wooden MBK
    {false, true, false, 0.0f, noClothingSlot, false, false},  // 20 Plywood panel
    {false, true, false, 0.0f, noClothingSlot, false, false},  // 21 Deadwood log
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 22 Trailer axle
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 23 Trailer coupler
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 24 Workbench hardware
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 25 Bench vise
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 26 Saw mount
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 27 Research equipment
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 28 Dome light
    {true, false, false, 0.0f, 0, false, false},  // 29 Canvas cap
    {true, false, false, 0.0f, 0, false, false},  // 30 Wide-brim hat
    {true, false, false, 0.0f, 1, false, false},  // 31 Work shirt
    {true, false, false, 0.0f, 1, false, false},  // 32 Field jacket
    {true, false, false, 0.0f, 2, false, false},  // 33 Cargo shorts
    {true, false, false, 0.0f, 2, false, false},  // 34 Work trousers
    {true, false, false, 0.0f, 3, false, false},  // 35 Sandals
    {true, false, false, 0.0f, 3, false, false},  // 36 Work boots
    {true, false, false, 0.0f, 4, false, false},  // 37 Fingerless gloves
    {true, false, false, 0.0f, 4, false, false},  // 38 Work gloves
    {true, false, false, 0.0f, 5, false, false},  // 39 Goggles
    {true, false, false, 0.0f, 5, false, false},  // 40 Desert scarf
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 41 Bearing
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 42 Handlebar
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 43 Drive shaft
    {false, false, false, 0.0f, noClothingSlot, false, false},  // 44 Stone
    {false, true, false, 0.0f, noClothingSlot, false, false},  // 45 Stone fire pit
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 46 Hanging camp lamp
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 47 Four-tube fluorescent troffer
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 48 T8 fluorescent tube
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 49 Wall light switch
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 50 Steel barrel
    {false, false, true, 0.0f, noClothingSlot, false, false},  // 51 Water bottle
    {false, false, true, 30.0f, noClothingSlot, false, false},  // 52 Canned food
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 53 Conventional bus frame and stepwell
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 54 Conventional bus bonnet
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 55 Bus windshield and dashboard
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 56 Bus curved roof section
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 57 Bus window and side panel
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 58 Bus rear body panel
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 59 Bus entry door
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 60 Utility trailer bed
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 61 Utility trailer tailgate
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 62 5.9L inline-six diesel engine
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 63 Bus skirt compartment
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 64 Bus compartment door
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 65 Speedometer
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 66 Fuel gauge
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 67 Potted tomato plant
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 68 Dew collector
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 69 Bedroll
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 70 Battered cash register
    {false, false, true, 12.0f, noClothingSlot, false, false},  // 71 Tomato
    {false, false, true, 20.0f, noClothingSlot, false, false},  // 72 Jerky
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 73 Bus wheel arch
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 74 Ball hitch
    {true, true, false, 0.0f, noClothingSlot, false, true},  // 75 Machete
    {true, true, false, 0.0f, noClothingSlot, false, true},  // 76 12-gauge pump shotgun
    {false, false, false, 0.0f, noClothingSlot, false, false},  // 77 12-gauge buckshot shells
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 78 Practice dummy
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 79 Fuel tank
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 80 Jerry can
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 81 Wooden pallet
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 82 Canvas camp cot
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 83 Salvaged table
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 84 Metal shelving
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 85 Wooden storage crate
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 86 Flat metal sheet
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 87 Compact radiator
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 88 Heavy-duty radiator
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 89 12 V battery / 45 Ah
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 90 12 V battery / 100 Ah
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 91 Tachometer
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 92 Oil temperature gauge
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 93 Oil level gauge
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 94 Coolant level gauge
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 95 Battery charge gauge
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 96 Odometer / trip
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 97 Full-length reference bus frame and stepwell
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 98 7.6L reference inline-six diesel engine
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 99 Modular dining chair
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 100 Two-person bus bench
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 101 Remote fuel filler
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 102 1968 roadster floor and sills
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 103 1968 roadster bowed bonnet
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 104 1968 roadster right front wing
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 105 1968 roadster door
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 106 1968 roadster right rear quarter
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 107 1968 roadster boot lid
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 108 1968 roadster tail panel
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 109 1968 roadster windshield
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 110 1968 roadster dashboard
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 111 1275 cc reference inline-four
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 112 60-spoke 13-inch road wheel
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 113 1968 roadster left front wing
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 114 1968 roadster left rear quarter
    {true, true, false, 0.0f, noClothingSlot, true, false},  // 115 1968 roadster left door
    {true, true, false, 0.0f, noClothingSlot, false, false},  // 116 1968 roadster folding soft top
};
static_assert(std::size(itemFacts) == itemKindCount, "one row of facts per item kind");

constexpr ItemKindFacts unknownKindFacts{};

bool inKindRange(int32_t kind)
{
    return static_cast<uint32_t>(kind) < static_cast<uint32_t>(itemKindCount);
}

}  // namespace

const ItemKindInfo& itemKindInfo(int32_t kind)
{
    return itemKinds[inKindRange(kind) ? kind : 0];
}

const ItemKindFacts& itemKindFacts(int32_t kind)
{
    return inKindRange(kind) ? itemFacts[kind] : unknownKindFacts;
}

bool itemKindHasCondition(int32_t kind)
{
    return itemKindFacts(kind).hasCondition;
}

bool isBuildableItemKind(int32_t kind)
{
    return itemKindFacts(kind).buildable;
}

}  // namespace korvale
