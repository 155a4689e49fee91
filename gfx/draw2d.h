#pragma once
// 2D shapes and textures in screen pixels, origin top-left, y down. Angles of
// arcs are degrees from +x towards +y; rotations are degrees about the origin
// point given. Triangles may be given in either winding.

#include "gfx/types.h"

void DrawPixel(int posX, int posY, Color color);
void DrawPixelV(Vector2 position, Color color);
void DrawLine(int startPosX, int startPosY, int endPosX, int endPosY, Color color);
void DrawLineV(Vector2 startPos, Vector2 endPos, Color color);
void DrawLineEx(Vector2 startPos, Vector2 endPos, float thick, Color color);
void DrawCircle(int centerX, int centerY, float radius, Color color);
void DrawCircleV(Vector2 center, float radius, Color color);
void DrawCircleSector(Vector2 center, float radius, float startAngle, float endAngle, int segments, Color color);
void DrawCircleLines(int centerX, int centerY, float radius, Color color);
void DrawRing(Vector2 center, float innerRadius, float outerRadius, float startAngle, float endAngle, int segments,
              Color color);
void DrawRectangle(int posX, int posY, int width, int height, Color color);
void DrawRectangleV(Vector2 position, Vector2 size, Color color);
void DrawRectangleRec(Rectangle rec, Color color);
void DrawRectanglePro(Rectangle rec, Vector2 origin, float rotation, Color color);
void DrawRectangleGradientV(int posX, int posY, int width, int height, Color top, Color bottom);
void DrawRectangleLines(int posX, int posY, int width, int height, Color color);
// The border lies inside rec.
void DrawRectangleLinesEx(Rectangle rec, float lineThick, Color color);
// roundness 0..1 of the shorter side; segments per corner.
void DrawRectangleRounded(Rectangle rec, float roundness, int segments, Color color);
// The border lies outside rec.
void DrawRectangleRoundedLinesEx(Rectangle rec, float roundness, int segments, float lineThick, Color color);
void DrawTriangle(Vector2 v1, Vector2 v2, Vector2 v3, Color color);
void DrawTriangleLines(Vector2 v1, Vector2 v2, Vector2 v3, Color color);
// points[0] is the hub; triangles hub, points[i], points[i + 1].
void DrawTriangleFan(const Vector2* points, int pointCount, Color color);

void DrawTexture(Texture2D texture, int posX, int posY, Color tint);
void DrawTextureV(Texture2D texture, Vector2 position, Color tint);
void DrawTextureEx(Texture2D texture, Vector2 position, float rotation, float scale, Color tint);
void DrawTextureRec(Texture2D texture, Rectangle source, Vector2 position, Color tint);
// A negative source width or height mirrors the picture (render textures are
// stored bottom-up, so a negative height shows them upright).
void DrawTexturePro(Texture2D texture, Rectangle source, Rectangle dest, Vector2 origin, float rotation, Color tint);
// Borders keep their size; the middle stretches. Borders shrink in proportion
// when dest is smaller than both borders together.
void DrawTextureNPatch(Texture2D texture, NPatchInfo nPatchInfo, Rectangle dest, Vector2 origin, float rotation,
                       Color tint);

// Clip to a rectangle of the current target, origin top-left.
void BeginScissorMode(int x, int y, int width, int height);
void EndScissorMode();
void BeginBlendMode(int mode);
void EndBlendMode();
// Draws into the render texture until EndTextureMode, which returns to the screen frame.
void BeginTextureMode(RenderTexture2D target);
void EndTextureMode();
