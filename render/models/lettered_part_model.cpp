/*
 * Chooses the geometry for a part kind, testing for gauges first and sending other kinds through a
 * switch, and can upload the result as a model.
 */
#include "render/models/lettered_part_model.h"

#include "render/models/factory_component_models.h"
#include "render/models/gauge_models.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/dashboard_gauges.h"

namespace korvale {

MeshBuilder buildLetteredPartMesh(int32_t partKind)
{
    MeshBuilder builder;
    if (isGaugePartKind(partKind)) {
        addGaugeModel(builder, partKind);
        return builder;
    }
    switch (static_cast<PartKind>(partKind)) {
    case PartKind::DieselEngine5900:
    // Both engine kinds give the same mesh, as the kind is not passed on; radiators and batteries
    // receive it.
    case PartKind::DieselEngine7600: addDieselEngineModel(builder); break;
    case PartKind::FuelTank: addFuelTankModel(builder); break;
    case PartKind::JerryCan: addJerryCanModel(builder); break;
    case PartKind::CompactRadiator:
    case PartKind::HeavyDutyRadiator: addRadiatorModel(builder, partKind); break;
    case PartKind::Battery45Ah:
    case PartKind::Battery100Ah: addBatteryModel(builder, partKind); break;
    // An unlisted kind leaves the builder empty.
    default: break;
    }
    return builder;
}

Model buildLetteredPartModel(int32_t partKind)
{
    return buildLetteredPartMesh(partKind).toModel(false);
}

}  // namespace korvale
