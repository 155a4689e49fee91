#pragma once
// Models: meshes with their materials and a transform. Shaders and textures are
// shared between models, so unloading a model or a material never frees them.

#include <functional>

#include "gfx/shader_variants.h"
#include "gfx/types.h"

// The default program, maxMaterialMaps maps, albedo = the 1x1 white texture
// with colour WHITE.
Material LoadMaterialDefault();
// Takes ownership of the mesh: identity transform, one default material.
Model LoadModelFromMesh(Mesh mesh);
// Frees the meshes (GPU and CPU), the material maps arrays and the tables;
// leaves shaders and textures alone.
void UnloadModel(Model model);
// Axis-aligned box around the meshes' CPU vertices placed by model.transform.
BoundingBox GetModelBoundingBox(Model model);

// Sets mvp, matModel (transform × the current rlgl transform), matNormal,
// matView, matProjection and colDiffuse (albedo colour), binds the albedo
// texture on unit 0 as texture0 and draws. Texture units other than 0 keep
// their bindings; render state (blend, depth, culling) is the caller's.
void DrawMesh(Mesh mesh, Material material, Matrix transform);
// DrawMesh, leaving out what would give no fragment: nothing when the whole mesh
// is outside the clip volume (IsMeshOutsideClipVolume), else only its runs of
// triangles that are not, in their order. The same picture, less vertex work.
void DrawMeshInView(Mesh mesh, Material material, Matrix transform);
// While a program is set here (id not 0), DrawMesh, DrawMeshInView and DrawModel
// draw with it in place of each material's own; the materials' colours and
// textures still apply. A pass that needs less of a draw than its materials'
// programs give (only depth, for shadows) draws through a cheaper one this way.
// Shader{} clears it.
void SetMeshShaderOverride(Shader shader);
// While a rule is set, DrawMesh of a static mesh leaves out the faces of its closed
// shells (triangles joined by shared edges that close around an inside) turned away
// from the eye, when the mesh's box lies wholly beyond the near plane (so the eye is
// outside every shell), blending is off and the rule says the draw discards no
// fragment it covers. A shell's faces turned towards the eye then cover every pixel a
// left-out face would, and nearer. The mesh is then drawn in runs, in its own triangle
// order. The rule is told the draw as a shader place rule is (box in the space the
// draw's model matrix leads to). Culling already on is left as it is. An empty rule
// turns this off.
void SetClosedMeshCulling(std::function<bool(const ShaderDrawPlace&)> discardsNone);
// Scaled, then moved to position, after model.transform; tint multiplies each
// material's albedo colour for this draw.
void DrawModel(Model model, Vector3 position, float scale, Color tint);
// True when DrawModel(model, position, scale, any tint) would give no fragment:
// every mesh it would draw is outside the clip volume (IsMeshOutsideClipVolume).
bool IsModelOutsideClipVolume(Model model, Vector3 position, float scale);
