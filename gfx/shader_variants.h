#pragma once
// Shader variants: one program's source compiled again with `#define` lines for work
// a draw cannot need. The software rasterizer runs both sides of every branch, even
// one on a uniform, so such work costs every fragment unless it is compiled out.
// Values set on the shader (SetShaderValue*) are kept and brought to a variant when a
// mesh is drawn with it: callers set each uniform once, on the shader.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gfx/types.h"

// Loads the shader as LoadShader does and keeps its sources: bit i of a variant mask
// adds "#define <features[i]>" after the #version line. Variants are built on first use.
// A null vsFileName gives the shader and its variants the default vertex stage.
Shader LoadShaderWithVariants(const char* vsFileName, const char* fsFileName,
                              const std::vector<std::string>& features);
// Mesh draws with this shader (DrawMesh, DrawMeshInView, DrawModel) use the variant of
// mask until the next call; 0 is the shader itself. Batch draws always use the shader.
void SelectShaderVariant(Shader shader, unsigned int mask);
unsigned int SelectedShaderVariant(Shader shader);
// What a place rule is told of a mesh draw: the whole mesh, or in DrawMeshInView each
// run of it. materialValues has bit v set when a fragment may read v as its material
// number, int(x + 0.5) of the interpolated second texture coordinate's x (bit 63 for
// any number outside 0..62); every bit is set when that is not known.
struct ShaderDrawPlace {
    BoundingBox box{};  // what is drawn, in the space the draw's model matrix leads to
    std::uint64_t materialValues = ~std::uint64_t{0};
    // Every fragment's texel, material colour and vertex colour alphas multiply to at
    // least 0.5: the default texture, a material colour of alpha 255 and no vertex
    // alpha under 128 as uploaded.
    bool opaque = false;
};
// A rule that adds variant bits by what a mesh draw holds and where it lands; a mesh
// without a known box gets no bits. Its bits join the selection for that draw, so it may
// only give a bit whose work cannot change a fragment of that draw. An empty rule
// removes it.
void SetShaderVariantPlaceRule(Shader shader, std::function<unsigned int(const ShaderDrawPlace&)> rule);
// BeginShaderMode with the variant of mask for batch draws (shapes, rectangles) until
// EndShaderMode; values set on the shader before this call reach the variant, later
// ones and textures set with SetShaderValueTexture do not. The selection of mesh draws
// is left as it was.
void BeginShaderModeVariant(Shader shader, unsigned int mask);
// Variants built so far (a variant whose code failed counts; it draws as the shader).
int ShaderVariantCount(Shader shader);
