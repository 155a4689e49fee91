#pragma once
// Internal to the drawing layer: the GL side that window, image and text code share.

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/shader_variants.h"
#include "gfx/types.h"

namespace korvale::detail {

// After the context is current. false when the frame target cannot be made. On a
// software rasterizer msaa is taken only with KORVALE_SOFTWARE_MSAA=1 in the environment.
bool glCoreInit(int width, int height, bool msaa);
// The current context draws with Mesa's software rasterizer.
bool softwareRasterizer();
void glCoreShutdown();
bool glCoreReady();

// Reversed depth on the screen frame (see KORVALE_REVERSED_DEPTH in shaders): a float
// depth buffer cleared to 0, a clip depth of 0..1 with near at 1, tested GEQUAL; the
// GPU gets each projection so turned while rlGetMatrixProjection keeps the usual one
// for culling and picking. Between begin and end (a 3D pass on the screen) the GPU
// gets projection, the camera's, worked out exactly rather than turned.
// screenDepthReversed: the screen frame is bound and its depth is reversed.
bool screenDepthReversed();
void beginReversedDepthPass(const Matrix& projection);
void endReversedDepthPass();
// The projection draws bound now send to the GPU.
Matrix drawProjection();

// Every frame is drawn into an offscreen frame of the window's size (resolved
// from multisampling when asked), copied to the window at present time and read
// back from there, so captures taken after the swap still see the frame.
void resizeScreenTarget(int width, int height);
int screenTargetWidth();
int screenTargetHeight();
// Binds the screen frame with a top-left 2D projection.
void beginScreenTarget();
// Binds a framebuffer of the given size with a top-left 2D projection; 0 = screen.
void beginTarget(unsigned int fbo, int width, int height);
bool insideTextureTarget();
// Flushes, resolves and copies the frame to the window's framebuffer.
void presentScreenTarget(int windowWidth, int windowHeight);
// RGBA rows bottom to top, as GL reads them.
std::vector<std::uint8_t> readScreenTarget(int& width, int& height);

// Textures of the PIXELFORMAT_* formats 1, 2, 4 and 7; point filter, repeat wrap.
unsigned int loadTexture(const void* data, int width, int height, int format, int mipmaps);
void unloadTexture(unsigned int id);
int bytesPerPixel(int format);

// Fills maxShaderLocations slots of locs (SHADER_LOC_*) by the standard
// attribute and uniform names; -1 where the program lacks one.
void fillShaderLocations(unsigned int program, int* locs);

// Binds texture for the sampler uniform at location of program on a spare unit
// (1..4) at the next batch draw with that program, then lets it go.
void setBatchSampler(unsigned int program, int location, unsigned int texture);
// Draws what the batch holds when it would be drawn with program, so uniform
// changes to it apply only to what is queued afterwards.
void flushBatchFor(unsigned int program);

// code with lines put right after its #version line (which must stay first), or at
// its start when it has none.
std::string withLinesAfterVersion(const std::string& code, const std::string& lines);

// A text file whole; false (and a warning) when it cannot be opened.
bool readTextFile(const char* fileName, std::string& text);

// Shader variants (shader_variants.h): values set on a shader are kept for its
// variants, and a mesh draw takes the selected variant's program and slots.
void keepShaderValue(unsigned int program, int location, const void* value, int uniformType, int count);
void keepShaderMatrix(unsigned int program, int location, const float* values);
// placedBits joins the selection: bits the shader's place rule gave for where the
// draw lands (placedVariantBits).
void resolveShaderVariant(unsigned int& program, const int*& locs, unsigned int placedBits = 0);
// The bits program's place rule gives for a draw at place; 0 without a rule.
unsigned int placedVariantBits(unsigned int program, const ShaderDrawPlace& place);
// Deletes the variants of program; without a context only forgets them.
void forgetShaderVariants(unsigned int program);
void forgetAllShaderVariants();

// Adds one draw call of that many triangles to the draw statistics.
void countDraw(long long triangles);

// Makes the following draws sample glyph atlases for text drawn smaller than its
// atlas, while the default program is in use; false (nothing changed) otherwise.
bool beginGlyphSampling();
// Back to the default program after a true beginGlyphSampling.
void endGlyphSampling();

// Called when the context goes away; the default font makes a new texture next time.
void forgetDefaultFontTexture();

}  // namespace korvale::detail
