#pragma once
// The immediate-mode layer over OpenGL 3.3 core: matrix stacks, one vertex batch
// drawn with the current shader, render state toggles, texture units and
// shader programs. Every state change that affects how queued vertices are drawn
// flushes the batch first.

#include "gfx/types.h"

#define RL_LINES 0x0001
#define RL_TRIANGLES 0x0004
#define RL_QUADS 0x0007

#define RL_MODELVIEW 0x1700
#define RL_PROJECTION 0x1701

// Fixed attribute locations, bound by name before every program is linked, so a
// vertex array built once feeds any shader.
#define RL_DEFAULT_SHADER_ATTRIB_LOCATION_POSITION 0
#define RL_DEFAULT_SHADER_ATTRIB_LOCATION_TEXCOORD 1
#define RL_DEFAULT_SHADER_ATTRIB_LOCATION_NORMAL 2
#define RL_DEFAULT_SHADER_ATTRIB_LOCATION_COLOR 3
#define RL_DEFAULT_SHADER_ATTRIB_LOCATION_TANGENT 4
#define RL_DEFAULT_SHADER_ATTRIB_LOCATION_TEXCOORD2 5

void rlMatrixMode(int mode);
// In modelview mode a pushed matrix is applied to vertices as they are queued,
// so nested transforms need no flush.
void rlPushMatrix();
void rlPopMatrix();
void rlLoadIdentity();
void rlTranslatef(float x, float y, float z);
// angle in degrees
void rlRotatef(float angle, float x, float y, float z);
void rlScalef(float x, float y, float z);
// 16 floats in memory order m0..m15
void rlMultMatrixf(const float* matf);
void rlOrtho(double left, double right, double bottom, double top, double znear, double zfar);
void rlFrustum(double left, double right, double bottom, double top, double znear, double zfar);
void rlViewport(int x, int y, int width, int height);
Matrix rlGetMatrixModelview();
Matrix rlGetMatrixProjection();
Matrix rlGetMatrixTransform();
void rlSetMatrixModelview(Matrix view);
void rlSetMatrixProjection(Matrix proj);

// Near and far distances a 3D camera uses; defaults 0.05 and 4000.
void rlSetClipPlanes(double nearPlane, double farPlane);
double rlGetCullDistanceNear();
double rlGetCullDistanceFar();

// Quads are split into two triangles as they are queued.
void rlBegin(int mode);
void rlEnd();
void rlVertex2i(int x, int y);
void rlVertex2f(float x, float y);
void rlVertex3f(float x, float y, float z);
void rlTexCoord2f(float x, float y);
void rlNormal3f(float x, float y, float z);
void rlColor4ub(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
void rlColor3f(float x, float y, float z);
void rlColor4f(float x, float y, float z, float w);
// Texture for the following vertices; 0 = the 1x1 white texture.
void rlSetTexture(unsigned int id);
void rlDrawRenderBatchActive();

void rlEnableDepthTest();
void rlDisableDepthTest();
void rlEnableDepthMask();
void rlDisableDepthMask();
void rlEnableBackfaceCulling();
void rlDisableBackfaceCulling();
void rlEnableColorBlend();
void rlDisableColorBlend();
// Between begin and end, draws land only on the pixels whose depth still holds the
// clear value (nothing drawn there since the clear) and leave the depth buffer as it
// is: a background drawn after the scene is shaded only where it shows. Only on the
// screen frame with reversed depth, where nothing drawn rounds to the clear value;
// elsewhere begin changes nothing and returns false, and end is not to be called.
bool rlBackgroundAvailable();
bool rlBeginBackground();
void rlEndBackground();
// Polygons drawn as their edges until rlDisableWireMode; flushes the batch first.
void rlEnableWireMode();
void rlDisableWireMode();
void rlEnableScissorTest();
void rlDisableScissorTest();
// Framebuffer pixels, origin bottom-left.
void rlScissor(int x, int y, int width, int height);
void rlSetBlendMode(int mode);

// The batch always draws on unit 0 and leaves the active unit at 0; textures
// given with SetShaderValueTexture go on units 1 to 4 for that one draw. Other
// units keep whatever is bound to them.
void rlActiveTextureSlot(int slot);
void rlEnableTexture(unsigned int id);
void rlDisableTexture();
unsigned int rlGetTextureIdDefault();

void rlClearColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
// Clears colour and depth of the current target.
void rlClearScreenBuffers();

// Default program (GLSL 330). Vertex stage inputs: vertexPosition (vec3),
// vertexTexCoord (vec2), vertexColor (vec4); uniform mvp (mat4); outputs
// fragTexCoord (vec2) and fragColor (vec4). Fragment stage: texture0 (sampler2D)
// times colDiffuse (vec4) times fragColor, written to finalColor.
unsigned int rlGetShaderIdDefault();
int* rlGetShaderLocsDefault();
// Either source may be null for the default stage. 0 when compiling or linking fails.
unsigned int rlLoadShaderCode(const char* vsCode, const char* fsCode);
// The default program is never deleted.
void rlUnloadShaderProgram(unsigned int id);
int rlGetLocationUniform(unsigned int shaderId, const char* uniformName);
int rlGetLocationAttrib(unsigned int shaderId, const char* attribName);
// Program the batch draws with from now on; 0 = the default one.
void rlSetShader(unsigned int id, int* locs);

// Size of the current render target in pixels.
int rlGetFramebufferWidth();
int rlGetFramebufferHeight();
