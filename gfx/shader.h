#pragma once
// Shader programs. Every program is linked with the six standard attribute
// names at their fixed locations (see rlgl.h), and its locs[] slots are filled
// by the standard names. A location of -1 (a name the program lacks) is
// accepted everywhere and writes to it are ignored.

#include "gfx/types.h"

// Either file may be null for the default stage. When a named file cannot be
// read, or the code does not compile and link, the result is the default
// program (with its own locs) and a warning is logged. Without a window, id 0.
Shader LoadShader(const char* vsFileName, const char* fsFileName);
Shader LoadShaderFromMemory(const char* vsCode, const char* fsCode);
// Never deletes the default program.
void UnloadShader(Shader shader);
// Uniform location by name; array elements resolve ("lamp[3]"). -1 when absent.
int GetShaderLocation(Shader shader, const char* uniformName);
int GetShaderLocationAttrib(Shader shader, const char* attribName);

// value holds one item of uniformType (SHADER_UNIFORM_*); count items for the V
// form. Vertices the batch already holds for this shader are drawn first, so a
// new value applies only to what is queued after it.
void SetShaderValue(Shader shader, int locIndex, const void* value, int uniformType);
void SetShaderValueV(Shader shader, int locIndex, const void* value, int uniformType, int count);
void SetShaderValueMatrix(Shader shader, int locIndex, Matrix mat);
// The texture is bound for the next batch draw made with this shader.
void SetShaderValueTexture(Shader shader, int locIndex, Texture2D texture);

// The batch draws with shader until EndShaderMode.
void BeginShaderMode(Shader shader);
void EndShaderMode();
