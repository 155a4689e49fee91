#pragma once
// The client's drawing layer: window, input, 2D and 3D drawing, text, images,
// render textures, meshes, models, shaders, audio, vector maths and collision tests.

#include "gfx/audio.h"
#include "gfx/collision.h"
#include "gfx/color.h"
#include "gfx/draw2d.h"
#include "gfx/draw3d.h"
#include "gfx/draw_statistics.h"
#include "gfx/image.h"
#include "gfx/input.h"
#include "gfx/log.h"
#include "gfx/math.h"
#include "gfx/mesh.h"
#include "gfx/model.h"
#include "gfx/rlgl.h"
#include "gfx/shader.h"
#include "gfx/shader_variants.h"
#include "gfx/text.h"
#include "gfx/types.h"
#include "gfx/window.h"
