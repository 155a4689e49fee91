#pragma once
// Fixed models of the factory components fitted to vehicles: the inline-six diesel,
// the fuel tank, the jerry can, the two radiators and the two batteries. Each is
// built about its own centre, metres, y up.

#include <cstdint>

#include "render/mesh/mesh_builder.h"

namespace korvale {

// Both diesel engines (kinds 40 and 80): crankshaft along z, fan at -z.
void addDieselEngineModel(MeshBuilder& builder);
// Fuel tank (kind 61).
void addFuelTankModel(MeshBuilder& builder);
// Jerry can (kind 62).
void addJerryCanModel(MeshBuilder& builder);
// Compact (69) or heavy-duty (70) radiator, facing +z; any other kind gives the
// compact one.
void addRadiatorModel(MeshBuilder& builder, int32_t partKind);
// 45 Ah (71) or 100 Ah (72) battery, label toward +z; any other kind gives the
// 45 Ah one.
void addBatteryModel(MeshBuilder& builder, int32_t partKind);

}  // namespace korvale
