#pragma once
// The gameplay commands the client sends while joined to a server, one builder per
// action. Each starts from a default record and sets only the fields its action uses,
// so that every other field travels at its default (count 1, the part's jeep-mounted
// and pivot flags true, the rest zero). Offline no command is ever built: the actions
// call the World directly.

#include <cstdint>

#include "net/protocol/client_command.h"

namespace korvale {

struct AimedLight;

// Type 0: pick up the loose item or generated pickup with that 64-bit id.
ClientCommand collectItemCommand(uint64_t itemId);
// Type 4: take the jeep component in slot 0..10 out with a wrench.
ClientCommand removeJeepComponentCommand(int32_t componentSlot);
// Type 5: seat 0 the jeep's driver seat, -1 its passenger seat.
ClientCommand takeJeepSeatCommand(int32_t seat);
// Type 6: the seat part's first free place.
ClientCommand takeSeatPartCommand(int32_t partId);
// Type 7.
ClientCommand leaveSeatCommand();
// Type 8: partId 0 when nothing is aimed; the server then answers with its sentence.
ClientCommand recoverPartCommand(int32_t partId);
// Type 18: light or put out the campfire.
ClientCommand campfireCommand();
// Type 19: switch a dome light part.
ClientCommand domeLightCommand(int32_t partId);
// Type 20.
ClientCommand craftFirePitCommand();
// Type 23: recover an empty free-standing storage's hardware.
ClientCommand recoverStorageCommand(int32_t storageId);
// Type 25: the camp radio's channel 1..8 and whether it transmits.
ClientCommand tuneRadioCommand(int32_t radioId, int32_t channel, bool on);
// Type 28.
ClientCommand claimBedCommand(int32_t bedPartId);
// Type 37: partId 0 means the jeep's headlights.
ClientCommand headlightsCommand(int32_t partId);
// Types 19, 39, 40 and 41 on an aimed light, switch or switch part: its identity in
// target (part id), target2 (building kind), value1 (fixture index), objectId (the
// building's id) and point (the building's position); slot the held slot, -1 none.
ClientCommand lightCommand(int32_t type, const AimedLight& light, int32_t slot, int32_t value2, int32_t value4);
// Type 42.
ClientCommand recoverRadioCommand(int32_t radioId);
// Type 43: take a prop whole.
ClientCommand takePropCommand(uint64_t propId);
// Type 44: dismantle a generated prop, or (with the part id) a placed pallet.
ClientCommand dismantlePropCommand(uint64_t propId);
ClientCommand dismantlePalletCommand(int32_t partId);
// Type 46: partId 0 means the jeep's hood.
ClientCommand toggleOpeningCommand(int32_t partId);
// Type 47: open a furnishing's or compartment's built-in storage.
ClientCommand openPartStorageCommand(int32_t partId);
// Type 48: open a cash register's drawer.
ClientCommand openRegisterCommand(uint64_t propId);
// Type 49: tomato slot 0..5 of the planter.
ClientCommand pickTomatoCommand(int32_t planterPartId, int32_t tomatoSlot);
// Type 57.
ClientCommand pickUpPlacedToolCommand(int32_t partId);

}  // namespace korvale
