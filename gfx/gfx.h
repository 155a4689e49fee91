#pragma once
// The client's drawing layer: window, input, 2D drawing, text, images, render
// textures, vector maths and collision tests.

#include "gfx/collision.h"
#include "gfx/color.h"
#include "gfx/draw2d.h"
#include "gfx/image.h"
#include "gfx/input.h"
#include "gfx/log.h"
#include "gfx/math.h"
#include "gfx/rlgl.h"
#include "gfx/text.h"
#include "gfx/types.h"
#include "gfx/window.h"
