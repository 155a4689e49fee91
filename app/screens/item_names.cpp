/*
 * Turns an item kind number into its short label. itemShortName checks the number against the
 * table's range and then reads the name at that position from the array kept by shortNames.
 */
#include "app/screens/item_names.h"

#include <array>

#include "world/item_kind.h"

namespace korvale {

namespace {

// Indexed by item kind, in the order of the item-kind table.
const std::array<const char*, itemKindCount>& shortNames()
{
    // Position is the only link between a name and its kind: 0 is "Empty", 1 is "Board" and 51 is
    // "Water bottle". A new kind needs its name at the matching place, since one inserted or left
    // out shifts every name after it. Too many names will not compile, but too few will: the
    // places left at the end become null pointers, from which no std::string may be built. The
    // array is static, so it is set up once and outlives each call.
    static const std::array<const char*, itemKindCount> names{{
        "Empty",
        "Board",
        "Metal sheet",
        "Chest hardware",
        "Wrench",
        "Hammer",
        "Wheel",
        "Engine",
        "Driver seat",
        "Passenger seat",
        "Hood",
        "Rollbar",
        "Steering",
        "Axe",
        "Dry wood",
        "Radar screen",
        "Camp radio",
        "Saw",
        "Assembly tool",
        "Wooden MBK",
        "Plywood",
        "Log",
        "Trailer axle",
        "Trailer coupler",
        "Bench hardware",
        "Vise",
        "Saw mount",
        "Research kit",
        "Dome light",
        "Canvas cap",
        "Wide-brim hat",
        "Work shirt",
        "Field jacket",
        "Cargo shorts",
        "Work trousers",
        "Sandals",
        "Work boots",
        "Fingerless gloves",
        "Work gloves",
        "Goggles",
        "Scarf",
        "Bearing",
        "Handlebar",
        "Drive shaft",
        "Stone",
        "Fire pit",
        "Hanging lamp",
        "T8 troffer",
        "T8 tube",
        "Light switch",
        "Barrel",
        "Water bottle",
        "Canned food",
        "Bus frame",
        "Bus bonnet",
        "Bus windshield / dash",
        "Bus roof section",
        "Bus side panel",
        "Bus rear panel",
        "Bus door",
        "Trailer bed",
        "Trailer gate",
        "Bus engine",
        "Bus skirt cubby",
        "Compartment door",
        "Speedometer",
        "Fuel gauge",
        "Tomato planter",
        "Dew collector",
        "Bedroll",
        "Cash register",
        "Tomato",
        "Jerky",
        "Bus wheel arch",
        "Ball hitch",
        "Machete",
        "12-gauge pump shotgun",
        "12-gauge shells",
        "Practice dummy",
        "Fuel tank",
        "Jerry can",
        "Pallet",
        "Camp cot",
        "Table",
        "Metal shelf",
        "Wooden crate",
        "Flat metal sheet",
        "Compact radiator",
        "Heavy-duty radiator",
        "12 V battery / 45 Ah",
        "12 V battery / 100 Ah",
        "Tachometer",
        "Oil temperature gauge",
        "Oil level gauge",
        "Coolant level gauge",
        "Battery charge gauge",
        "Odometer / trip",
        "Full-length reference bus frame",
        "7.6 L reference diesel",
        "Dining chair",
        "Bus bench",
        "Fuel filler",
        "Midget body tub",
        "Midget bonnet",
        "Midget right front wing",
        "Midget right door",
        "Midget right rear quarter",
        "Midget boot lid",
        "Midget rear panel",
        "Midget windscreen",
        "Midget dashboard",
        "1275 cc petrol engine",
        "13 inch wire wheel",
        "Midget left front wing",
        "Midget left rear quarter",
        "Midget left door",
        "Midget folding soft top",
    }};
    // Handing out a reference is sound because the array lasts as long as the program, and it
    // spares copying the whole table for each lookup.
    return names;
}

}  // namespace

// Returns a new string, so the caller may extend it freely, as equipClothing does when it builds
// its notice.
std::string itemShortName(int32_t kind)
{
    // A corrupt record may carry any number; only the table's own kinds have a name.
    if (kind < 0 || kind >= itemKindCount) {
        // The count itself is already out of range: 116 gives "Midget folding soft top", while 117
        // and -1 both end here.
        return "Unknown";
    }
    // The cast must follow the range check, since a negative kind would turn into a huge index.
    return shortNames()[static_cast<std::size_t>(kind)];
}

}  // namespace korvale
