#pragma once
// The model library's steps of the renderer's set-up, each filling its slots of the
// renderer state in the fixed order of Renderer::load. All run on the main thread
// with the GL context current: every builder here uploads.

#include <cstddef>
#include <vector>

#include "gfx/types.h"
#include "render/models/model_entry.h"
#include "render/renderer/renderer.h"

namespace korvale {

// Models of these slots get medium and far copies at set-up.
constexpr std::size_t setUpLodPairCount = 42;
// Cell sizes of the two copies, metres.
constexpr float mediumLodCell = 0.045f;
constexpr float farLodCell = 0.12f;

// The built-in jeep's body and the two camp shelters.
void loadJeepAndShelters(Renderer::Impl& r);
// The service station building.
void loadStationBuilding(Renderer::Impl& r);
// Jackrabbit, revised coyote and preserved coyote, all on the world shader.
void loadWildlifeRigs(Renderer::Impl& r);
// The part-kind models and every variant and small piece drawn on its own.
void loadPartKindLibrary(Renderer::Impl& r);
// The eleven built-in jeep components.
void loadJeepComponents(Renderer::Impl& r);
// The two diner buildings.
void loadDinerBuildings(Renderer::Impl& r);
// Water tower, junkyard sheds, fire pit and flames, small items, trees and tools.
void loadLandmarksAndSmallItems(Renderer::Impl& r);
// Medium models and ground pads of landmark kinds 0 to 3.
void loadLandmarkPads(Renderer::Impl& r);
// Near, medium and far site models, the two unit boxes and the props.
void loadSitesAndProps(Renderer::Impl& r);
// The world shader on every library slot, the bounds of every slot with meshes and
// the medium and far copies of the selected slots.
void finishModelLibrary(Renderer::Impl& r);
// The twelve garment models, each finished as it is built.
void loadGarmentModels(Renderer::Impl& r);

// The slots the finishing step covers, in set-up order: every library slot but the
// garments (finished as they are built) and the wildlife rigs (no bounds).
std::vector<ModelEntry*> libraryEntries(Renderer::Impl& r);
// The slots that get medium and far copies, in the order they are made.
std::vector<ModelEntry*> lodPairEntries(Renderer::Impl& r);

// Every material of the model draws with the shader.
void useShader(Model& model, const Shader& shader);
// Triangles over all meshes of the model.
int triangleCount(const Model& model);

}  // namespace korvale
