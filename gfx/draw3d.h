#pragma once
// 3D mode and immediate-mode 3D shapes. Shapes go through the batch in world
// units of the current 3D mode; triangles face outward (counter-clockwise seen
// from outside).

#include "gfx/types.h"

// Perspective or orthographic camera looking from position at target. The
// aspect is the current target's (the render texture inside texture mode), near
// and far are rlGetCullDistanceNear/Far. Turns the depth test on.
void BeginMode3D(Camera3D camera);
// Back to the 2D projection of the current target; turns the depth test off.
void EndMode3D();

// Pixel position on the screen (origin top-left) of a world point.
Vector2 GetWorldToScreen(Vector3 position, Camera camera);
// The same for a target of width x height pixels.
Vector2 GetWorldToScreenEx(Vector3 position, Camera camera, int width, int height);

void DrawLine3D(Vector3 startPos, Vector3 endPos, Color color);
// 16 rings, 16 slices.
void DrawSphere(Vector3 centerPos, float radius, Color color);
// rings: latitude lines between the poles; slices: meridians.
void DrawSphereEx(Vector3 centerPos, float radius, int rings, int slices, Color color);
void DrawSphereWires(Vector3 centerPos, float radius, int rings, int slices, Color color);
// A capped cone or cylinder between two points; sides at least 3.
void DrawCylinderEx(Vector3 startPos, Vector3 endPos, float startRadius, float endRadius, int sides, Color color);
// A square of the texture's aspect, scale world units tall, centred on position
// and facing the camera.
void DrawBillboard(Camera camera, Texture2D texture, Vector3 position, float scale, Color tint);
