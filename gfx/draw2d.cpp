// Shapes are queued as triangles in the batch. Back faces are culled by default
// (meshes rely on it), so every 2D triangle is put into the winding that faces
// the viewer under the top-left projection, whatever order the caller used.

#include "gfx/draw2d.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/gl_core.h"
#include "gfx/rlgl.h"

namespace {

// A vertex waiting to be queued: its position, and the texture coordinates it samples.
struct Corner {
    float x, y;
    float u, v;
};

void emit(const Corner& p)
{
    // The coordinate goes first because a vertex takes the values current when it is queued.
    rlTexCoord2f(p.u, p.v);
    rlVertex2f(p.x, p.y);
}

// With y down on screen, a triangle faces the viewer when its screen-space
// cross product is negative.
void triangle(const Corner& a, const Corner& b, const Corner& c)
{
    // For a (0,0), b (0,10), c (10,10) the cross product is 0 * 10 - 10 * 10 = -100 and the order
    // stays. Swapping b and c gives +100, so they are exchanged on output.
    const float cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    emit(a);
    if (cross > 0.0f) {
        emit(c);
        emit(b);
    } else {
        emit(b);
        emit(c);
    }
}

void setColor(Color c)
{
    // The colour stays in force for the vertices that follow, so one call can serve a whole shape.
    rlColor4ub(c.r, c.g, c.b, c.a);
}

void solidTriangle(Vector2 a, Vector2 b, Vector2 c)
{
    triangle({a.x, a.y, 0.0f, 0.0f}, {b.x, b.y, 0.0f, 0.0f}, {c.x, c.y, 0.0f, 0.0f});
}

// The corners must run round the outline in either direction, since the quad is split along the
// diagonal a-c. Each half gets its winding corrected separately.
void solidQuad(Vector2 a, Vector2 b, Vector2 c, Vector2 d)
{
    solidTriangle(a, b, c);
    solidTriangle(a, c, d);
}

// Quad a-b-c-d (any convex order) with its texture coordinates.
void texturedQuad(const Corner& a, const Corner& b, const Corner& c, const Corner& d)
{
    triangle(a, b, c);
    triangle(a, c, d);
}

int circleSegments(float radius, float degrees)
{
    // One segment per 4 pixels of arc, within 8..256. Radius 50 over 360 degrees is about 314
    // pixels and gives 79 segments; radius 3 would give 5 and is raised to 8. The absolute values
    // let a reversed angle range or a negative radius through.
    const float circumference = 2.0f * PI * std::fabs(radius) * std::fabs(degrees) / 360.0f;
    return std::clamp(static_cast<int>(std::ceil(circumference / 4.0f)), 8, 256);
}

Vector2 onArc(Vector2 center, float radius, float degrees)
{
    // With y pointing down, 0 degrees is to the right, 90 is below the centre, and growing angles
    // turn clockwise on screen.
    return {center.x + std::cos(DEG2RAD * degrees) * radius, center.y + std::sin(DEG2RAD * degrees) * radius};
}

// Solid sector with its own batch bracket.
void sector(Vector2 center, float radius, float startAngle, float endAngle, int segments)
{
    // Guards the division below. Only vertices are emitted here, so the caller must already have
    // called rlBegin with RL_TRIANGLES and set the colour; that lets a rounded rectangle put four
    // corners in one bracket.
    if (segments < 1) {
        segments = 1;
    }
    const float step = (endAngle - startAngle) / static_cast<float>(segments);
    for (int i = 0; i < segments; ++i) {
        const float a0 = startAngle + step * static_cast<float>(i);
        solidTriangle(center, onArc(center, radius, a0), onArc(center, radius, a0 + step));
    }
}

// Band between two arcs.
void band(Vector2 center, float inner, float outer, float startAngle, float endAngle, int segments)
{
    // Same terms as sector: at least one step, inside the caller's open bracket.
    if (segments < 1) {
        segments = 1;
    }
    const float step = (endAngle - startAngle) / static_cast<float>(segments);
    for (int i = 0; i < segments; ++i) {
        const float a0 = startAngle + step * static_cast<float>(i);
        const float a1 = a0 + step;
        // Inner start, outer start, outer end, inner end: this order goes round the piece, as
        // solidQuad needs.
        solidQuad(onArc(center, inner, a0), onArc(center, outer, a0), onArc(center, outer, a1),
                  onArc(center, inner, a1));
    }
}

// Point of a rectangle placed at (x, y) with origin and rotation, from local offsets.
Vector2 placed(float x, float y, Vector2 origin, float cosR, float sinR, float lx, float ly)
{
    // Subtracting origin before turning makes it the pivot, and that local point lands exactly on
    // (x, y). With origin (0,0) and 90 degrees, local (10,0) goes to (x, y + 10), a clockwise turn
    // on screen.
    const float dx = lx - origin.x;
    const float dy = ly - origin.y;
    return {x + dx * cosR - dy * sinR, y + dx * sinR + dy * cosR};
}

}  // namespace

void DrawPixel(int posX, int posY, Color color)
{
    // A pixel is a 1 by 1 filled rectangle, so it takes the triangle path and not the line path.
    DrawRectangle(posX, posY, 1, 1, color);
}

void DrawPixelV(Vector2 position, Color color)
{
    DrawRectangleV(position, {1.0f, 1.0f}, color);
}

void DrawLine(int startPosX, int startPosY, int endPosX, int endPosY, Color color)
{
    DrawLineV({static_cast<float>(startPosX), static_cast<float>(startPosY)},
              {static_cast<float>(endPosX), static_cast<float>(endPosY)}, color);
}

void DrawLineV(Vector2 startPos, Vector2 endPos, Color color)
{
    rlBegin(RL_LINES);
    setColor(color);
    // Pixel centres, so integer lines cover the pixels they name.
    rlVertex2f(startPos.x + 0.5f, startPos.y + 0.5f);
    rlVertex2f(endPos.x + 0.5f, endPos.y + 0.5f);
    rlEnd();
}

void DrawLineEx(Vector2 startPos, Vector2 endPos, float thick, Color color)
{
    const float dx = endPos.x - startPos.x;
    const float dy = endPos.y - startPos.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Start and end at the same place have no direction, and the division by length below would
    // fail.
    if (length <= 0.0f || thick <= 0.0f) {
        return;
    }
    // The unit normal scaled to half the thickness, so the line is centred on its path. From (0,0)
    // to (10,0) with thick 4 the offset is (0,2), and the quad spans y from -2 to 2.
    const float nx = -dy / length * thick * 0.5f;
    const float ny = dx / length * thick * 0.5f;
    rlBegin(RL_TRIANGLES);
    setColor(color);
    solidQuad({startPos.x + nx, startPos.y + ny}, {startPos.x - nx, startPos.y - ny}, {endPos.x - nx, endPos.y - ny},
              {endPos.x + nx, endPos.y + ny});
    rlEnd();
}

void DrawCircle(int centerX, int centerY, float radius, Color color)
{
    DrawCircleV({static_cast<float>(centerX), static_cast<float>(centerY)}, radius, color);
}

void DrawCircleV(Vector2 center, float radius, Color color)
{
    DrawCircleSector(center, radius, 0.0f, 360.0f, circleSegments(radius, 360.0f), color);
}

void DrawCircleSector(Vector2 center, float radius, float startAngle, float endAngle, int segments, Color color)
{
    if (radius <= 0.0f) {
        return;
    }
    // Reversed angles cover the same area; swapping keeps the step positive.
    if (endAngle < startAngle) {
        std::swap(startAngle, endAngle);
    }
    // The caller's count is a request with a floor of a quarter of the smooth count. For radius 50
    // and a full circle that floor is 79 / 4 = 19, so 3 segments become 19, while the 79 from
    // DrawCircleV stand.
    segments = std::max(segments, circleSegments(radius, endAngle - startAngle) / 4);
    rlBegin(RL_TRIANGLES);
    setColor(color);
    sector(center, radius, startAngle, endAngle, segments);
    rlEnd();
}

void DrawCircleLines(int centerX, int centerY, float radius, Color color)
{
    const Vector2 c{static_cast<float>(centerX), static_cast<float>(centerY)};
    const int segments = circleSegments(radius, 360.0f);
    rlBegin(RL_LINES);
    setColor(color);
    for (int i = 0; i < segments; ++i) {
        const Vector2 a = onArc(c, radius, 360.0f * static_cast<float>(i) / static_cast<float>(segments));
        // Angles are computed from i and not summed up, so this end point equals the next
        // segment's start and the outline closes without drift.
        const Vector2 b = onArc(c, radius, 360.0f * static_cast<float>(i + 1) / static_cast<float>(segments));
        rlVertex2f(a.x, a.y);
        rlVertex2f(b.x, b.y);
    }
    rlEnd();
}

void DrawRing(Vector2 center, float innerRadius, float outerRadius, float startAngle, float endAngle, int segments,
              Color color)
{
    // The two radii may come in either order.
    if (innerRadius > outerRadius) {
        std::swap(innerRadius, outerRadius);
    }
    if (outerRadius <= 0.0f || startAngle == endAngle) {
        return;
    }
    if (endAngle < startAngle) {
        std::swap(startAngle, endAngle);
    }
    // With no hole left the ring is a plain sector. That path may raise a low segment count,
    // whereas the band below uses the count as given, with a minimum of 1.
    if (innerRadius <= 0.0f) {
        DrawCircleSector(center, outerRadius, startAngle, endAngle, segments, color);
        return;
    }
    rlBegin(RL_TRIANGLES);
    setColor(color);
    band(center, innerRadius, outerRadius, startAngle, endAngle, std::max(segments, 1));
    rlEnd();
}

void DrawRectangle(int posX, int posY, int width, int height, Color color)
{
    DrawRectanglePro({static_cast<float>(posX), static_cast<float>(posY), static_cast<float>(width),
                      static_cast<float>(height)},
                     {0.0f, 0.0f}, 0.0f, color);
}

void DrawRectangleV(Vector2 position, Vector2 size, Color color)
{
    DrawRectanglePro({position.x, position.y, size.x, size.y}, {0.0f, 0.0f}, 0.0f, color);
}

void DrawRectangleRec(Rectangle rec, Color color)
{
    DrawRectanglePro(rec, {0.0f, 0.0f}, 0.0f, color);
}

// The other filled, single-colour rectangle calls end up here, passing a zero origin and rotation.
// The rotation is in degrees around origin, which is measured from the rectangle's top-left corner
// and placed at rec.x, rec.y.
void DrawRectanglePro(Rectangle rec, Vector2 origin, float rotation, Color color)
{
    const float c = std::cos(DEG2RAD * rotation);
    const float s = std::sin(DEG2RAD * rotation);
    rlBegin(RL_TRIANGLES);
    setColor(color);
    // Corners go top left, bottom left, bottom right, top right. A negative width or height still
    // shows, because solidQuad corrects the winding of each triangle.
    solidQuad(placed(rec.x, rec.y, origin, c, s, 0.0f, 0.0f), placed(rec.x, rec.y, origin, c, s, 0.0f, rec.height),
              placed(rec.x, rec.y, origin, c, s, rec.width, rec.height),
              placed(rec.x, rec.y, origin, c, s, rec.width, 0.0f));
    rlEnd();
}

void DrawRectangleGradientV(int posX, int posY, int width, int height, Color top, Color bottom)
{
    const float x0 = static_cast<float>(posX);
    const float y0 = static_cast<float>(posY);
    const float x1 = x0 + static_cast<float>(width);
    const float y1 = y0 + static_cast<float>(height);
    rlBegin(RL_TRIANGLES);
    // Two triangles written out so each corner keeps its colour; both face the viewer.
    setColor(top);
    // These vertices bypass triangle(), so their fixed order relies on a positive width and
    // height. Top left, bottom left, bottom right of a unit square has cross product -1, which
    // faces the viewer.
    rlVertex2f(x0, y0);
    setColor(bottom);
    rlVertex2f(x0, y1);
    rlVertex2f(x1, y1);
    setColor(top);
    rlVertex2f(x0, y0);
    setColor(bottom);
    rlVertex2f(x1, y1);
    setColor(top);
    rlVertex2f(x1, y0);
    rlEnd();
}

void DrawRectangleLines(int posX, int posY, int width, int height, Color color)
{
    DrawRectangleLinesEx({static_cast<float>(posX), static_cast<float>(posY), static_cast<float>(width),
                          static_cast<float>(height)},
                         1.0f, color);
}

void DrawRectangleLinesEx(Rectangle rec, float lineThick, Color color)
{
    // The frame lies inside rec, so it can be no thicker than half the shorter side. A 10 by 4
    // rectangle with thickness 3 is limited to 2, and its top and bottom strips then fill it
    // completely.
    if (lineThick > rec.width * 0.5f || lineThick > rec.height * 0.5f) {
        lineThick = std::min(rec.width, rec.height) * 0.5f;
    }
    if (lineThick <= 0.0f) {
        return;
    }
    const float t = lineThick;
    DrawRectangleRec({rec.x, rec.y, rec.width, t}, color);
    DrawRectangleRec({rec.x, rec.y + rec.height - t, rec.width, t}, color);
    // The side strips start below the top one and end above the bottom one, so no pixel is covered
    // twice; overlapping corners would show darker with a translucent colour. For a height of 10
    // and thickness 1 they are 8 high.
    DrawRectangleRec({rec.x, rec.y + t, t, rec.height - 2.0f * t}, color);
    DrawRectangleRec({rec.x + rec.width - t, rec.y + t, t, rec.height - 2.0f * t}, color);
}

void DrawRectangleRounded(Rectangle rec, float roundness, int segments, Color color)
{
    // Too small or not rounded at all: a plain rectangle does the job.
    if (roundness <= 0.0f || rec.width < 1.0f || rec.height < 1.0f) {
        DrawRectangleRec(rec, color);
        return;
    }
    roundness = std::min(roundness, 1.0f);
    // Roundness is the share of half the shorter side. A 20 by 10 rectangle at roundness 1 gets
    // radius 5, so its short ends become half circles.
    const float r = std::min(rec.width, rec.height) * roundness * 0.5f;
    segments = std::max(segments, 1);
    const float x0 = rec.x, y0 = rec.y, x1 = rec.x + rec.width, y1 = rec.y + rec.height;
    rlBegin(RL_TRIANGLES);
    setColor(color);
    // Middle column, then the two side columns between the corners.
    solidQuad({x0 + r, y0}, {x0 + r, y1}, {x1 - r, y1}, {x1 - r, y0});
    solidQuad({x0, y0 + r}, {x0, y1 - r}, {x0 + r, y1 - r}, {x0 + r, y0 + r});
    solidQuad({x1 - r, y0 + r}, {x1 - r, y1 - r}, {x1, y1 - r}, {x1, y0 + r});
    // Each quarter circle fills the corner its angles point to, y being down: 180..270 is top
    // left, 270..360 top right, 0..90 bottom right, 90..180 bottom left. The pieces meet without
    // overlapping, which keeps translucent colours even.
    sector({x0 + r, y0 + r}, r, 180.0f, 270.0f, segments);
    sector({x1 - r, y0 + r}, r, 270.0f, 360.0f, segments);
    sector({x1 - r, y1 - r}, r, 0.0f, 90.0f, segments);
    sector({x0 + r, y1 - r}, r, 90.0f, 180.0f, segments);
    rlEnd();
}

// The outline lies outside rec, its inner edge following the rectangle's border, whereas
// DrawRectangleLinesEx draws inward. A filled rounded rectangle with the same roundness and
// segments therefore fits within it.
void DrawRectangleRoundedLinesEx(Rectangle rec, float roundness, int segments, float lineThick, Color color)
{
    if (lineThick <= 0.0f) {
        return;
    }
    roundness = std::clamp(roundness, 0.0f, 1.0f);
    const float r = std::min(rec.width, rec.height) * roundness * 0.5f;
    const float t = lineThick;
    segments = std::max(segments, 1);
    const float x0 = rec.x, y0 = rec.y, x1 = rec.x + rec.width, y1 = rec.y + rec.height;
    rlBegin(RL_TRIANGLES);
    setColor(color);
    // Four straight strips along top, bottom, left and right, each stopping where the corner arcs
    // begin.
    solidQuad({x0 + r, y0 - t}, {x0 + r, y0}, {x1 - r, y0}, {x1 - r, y0 - t});
    solidQuad({x0 + r, y1}, {x0 + r, y1 + t}, {x1 - r, y1 + t}, {x1 - r, y1});
    solidQuad({x0 - t, y0 + r}, {x0 - t, y1 - r}, {x0, y1 - r}, {x0, y0 + r});
    solidQuad({x1, y0 + r}, {x1, y1 - r}, {x1 + t, y1 - r}, {x1 + t, y0 + r});
    if (r > 0.0f) {
        // Running from r to r + t makes the arc as thick as the strips it joins.
        band({x0 + r, y0 + r}, r, r + t, 180.0f, 270.0f, segments);
        band({x1 - r, y0 + r}, r, r + t, 270.0f, 360.0f, segments);
        band({x1 - r, y1 - r}, r, r + t, 0.0f, 90.0f, segments);
        band({x0 + r, y1 - r}, r, r + t, 90.0f, 180.0f, segments);
    } else {
        // With square corners there is no arc to draw, so a t by t square closes the gap at each
        // corner.
        solidQuad({x0 - t, y0 - t}, {x0 - t, y0}, {x0, y0}, {x0, y0 - t});
        solidQuad({x1, y0 - t}, {x1, y0}, {x1 + t, y0}, {x1 + t, y0 - t});
        solidQuad({x1, y1}, {x1, y1 + t}, {x1 + t, y1 + t}, {x1 + t, y1});
        solidQuad({x0 - t, y1}, {x0 - t, y1 + t}, {x0, y1 + t}, {x0, y1});
    }
    rlEnd();
}

void DrawTriangle(Vector2 v1, Vector2 v2, Vector2 v3, Color color)
{
    rlBegin(RL_TRIANGLES);
    setColor(color);
    // The points may be given in either winding, since solidTriangle reorders them to face the
    // viewer.
    solidTriangle(v1, v2, v3);
    rlEnd();
}

void DrawTriangleLines(Vector2 v1, Vector2 v2, Vector2 v3, Color color)
{
    // Each side goes through DrawLineV and so gets its half-pixel shift.
    DrawLineV(v1, v2, color);
    DrawLineV(v2, v3, color);
    DrawLineV(v3, v1, color);
}

void DrawTriangleFan(const Vector2* points, int pointCount, Color color)
{
    // Fewer than three points enclose no area.
    if (points == nullptr || pointCount < 3) {
        return;
    }
    rlBegin(RL_TRIANGLES);
    setColor(color);
    // Each triangle joins the first point to two neighbours, so n points give n - 2 triangles: 5
    // points give 3. The first point must see the whole outline, as in a convex shape, or the fan
    // spills outside it.
    for (int i = 1; i + 1 < pointCount; ++i) {
        solidTriangle(points[0], points[i], points[i + 1]);
    }
    rlEnd();
}

void DrawTexture(Texture2D texture, int posX, int posY, Color tint)
{
    DrawTextureEx(texture, {static_cast<float>(posX), static_cast<float>(posY)}, 0.0f, 1.0f, tint);
}

void DrawTextureV(Texture2D texture, Vector2 position, Color tint)
{
    DrawTextureEx(texture, position, 0.0f, 1.0f, tint);
}

void DrawTextureEx(Texture2D texture, Vector2 position, float rotation, float scale, Color tint)
{
    const Rectangle source{0.0f, 0.0f, static_cast<float>(texture.width), static_cast<float>(texture.height)};
    // The size scales from the texture's own pixels. With a zero origin below, both scaling and
    // rotation keep the top-left corner at position.
    const Rectangle dest{position.x, position.y, texture.width * scale, texture.height * scale};
    DrawTexturePro(texture, source, dest, {0.0f, 0.0f}, rotation, tint);
}

void DrawTextureRec(Texture2D texture, Rectangle source, Vector2 position, Color tint)
{
    // A negative source size asks for mirroring only, so the destination uses the absolute size
    // and the image stays where it was placed.
    const Rectangle dest{position.x, position.y, std::fabs(source.width), std::fabs(source.height)};
    DrawTexturePro(texture, source, dest, {0.0f, 0.0f}, 0.0f, tint);
}

void DrawTexturePro(Texture2D texture, Rectangle source, Rectangle dest, Vector2 origin, float rotation, Color tint)
{
    // Id 0 means there is no texture, and a zero size would divide by zero when the coordinates
    // are normalised.
    if (texture.id == 0 || texture.width <= 0 || texture.height <= 0) {
        return;
    }
    // The sign of the source size selects mirroring, while source.x and source.y still name the
    // left and top edge. On a 64-pixel-wide texture, x 16 and width -16 cover u 0.25 to 0.5, and
    // the swap then runs them from 0.5 to 0.25.
    const bool flipX = source.width < 0.0f;
    const bool flipY = source.height < 0.0f;
    const float sw = std::fabs(source.width);
    const float sh = std::fabs(source.height);
    const float w = static_cast<float>(texture.width);
    const float h = static_cast<float>(texture.height);
    float u0 = source.x / w;
    float u1 = (source.x + sw) / w;
    float v0 = source.y / h;
    float v1 = (source.y + sh) / h;
    if (flipX) {
        std::swap(u0, u1);
    }
    if (flipY) {
        std::swap(v0, v1);
    }
    const float c = std::cos(DEG2RAD * rotation);
    const float s = std::sin(DEG2RAD * rotation);
    // The corners are turned first and paired with unrotated texture coordinates, so the image
    // turns along with the rectangle.
    const Vector2 tl = placed(dest.x, dest.y, origin, c, s, 0.0f, 0.0f);
    const Vector2 bl = placed(dest.x, dest.y, origin, c, s, 0.0f, dest.height);
    const Vector2 br = placed(dest.x, dest.y, origin, c, s, dest.width, dest.height);
    const Vector2 tr = placed(dest.x, dest.y, origin, c, s, dest.width, 0.0f);
    rlSetTexture(texture.id);
    rlBegin(RL_TRIANGLES);
    setColor(tint);
    texturedQuad({tl.x, tl.y, u0, v0}, {bl.x, bl.y, u0, v1}, {br.x, br.y, u1, v1}, {tr.x, tr.y, u1, v0});
    rlEnd();
    // Going back to texture 0 keeps later solid shapes from sampling this texture.
    rlSetTexture(0);
}

void DrawTextureNPatch(Texture2D texture, NPatchInfo info, Rectangle dest, Vector2 origin, float rotation,
                       Color tint)
{
    if (texture.id == 0 || texture.width <= 0 || texture.height <= 0 || dest.width <= 0.0f || dest.height <= 0.0f) {
        return;
    }
    float left = static_cast<float>(info.left);
    float right = static_cast<float>(info.right);
    float top = static_cast<float>(info.top);
    float bottom = static_cast<float>(info.bottom);
    // A three-patch stretches along one axis only. Zeroing the other pair of borders leaves empty
    // rows or columns, which the drawing loop skips.
    if (info.layout == NPATCH_THREE_PATCH_VERTICAL) {
        left = right = 0.0f;
    } else if (info.layout == NPATCH_THREE_PATCH_HORIZONTAL) {
        top = bottom = 0.0f;
    }
    const Rectangle src = info.source;
    // Destination stops; borders shrink together when they do not fit.
    float dl = left, dr = right, dt = top, db = bottom;
    // The divisor cannot be zero, because it exceeds a width already known to be positive. Borders
    // 8 and 12 in a width of 10 give k = 0.5, so they become 4 and 6.
    if (dest.width < left + right) {
        const float k = dest.width / (left + right);
        dl *= k;
        dr *= k;
    }
    if (dest.height < top + bottom) {
        const float k = dest.height / (top + bottom);
        dt *= k;
        db *= k;
    }
    // Four stops per axis bound three columns and three rows. In the shrunken case above the x
    // stops are 0, 4, 4, 10 and the middle column vanishes.
    const float xs[4] = {0.0f, dl, dest.width - dr, dest.width};
    const float ys[4] = {0.0f, dt, dest.height - db, dest.height};
    const float tw = static_cast<float>(texture.width);
    const float th = static_cast<float>(texture.height);
    // The texture stops use the full borders even when the destination borders were shrunk, so
    // corners are scaled down and not cut off.
    const float us[4] = {src.x / tw, (src.x + left) / tw, (src.x + src.width - right) / tw,
                         (src.x + src.width) / tw};
    const float vs[4] = {src.y / th, (src.y + top) / th, (src.y + src.height - bottom) / th,
                         (src.y + src.height) / th};
    const float c = std::cos(DEG2RAD * rotation);
    const float s = std::sin(DEG2RAD * rotation);
    // Corner (i, j) of the grid. All cells share one origin and rotation, so the patch turns as
    // one piece and neighbours meet exactly.
    auto corner = [&](int i, int j) {
        const Vector2 p = placed(dest.x, dest.y, origin, c, s, xs[i], ys[j]);
        return Corner{p.x, p.y, us[i], vs[j]};
    };
    rlSetTexture(texture.id);
    rlBegin(RL_TRIANGLES);
    setColor(tint);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            // Skips cells without area: zero borders, or a middle squeezed out by them.
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) {
                continue;
            }
            texturedQuad(corner(i, j), corner(i, j + 1), corner(i + 1, j + 1), corner(i + 1, j));
        }
    }
    rlEnd();
    rlSetTexture(0);
}

void BeginScissorMode(int x, int y, int width, int height)
{
    // Shapes already queued were meant for the old clipping state, so they are drawn before the
    // scissor takes effect.
    rlDrawRenderBatchActive();
    rlEnableScissorTest();
    // OpenGL measures the scissor box from the bottom edge, so y is flipped. In a framebuffer 600
    // high, y 10 with height 100 becomes 600 - 110 = 490.
    rlScissor(x, rlGetFramebufferHeight() - (y + height), width, height);
}

void EndScissorMode()
{
    rlDisableScissorTest();
}

void BeginBlendMode(int mode)
{
    rlSetBlendMode(mode);
}

void EndBlendMode()
{
    // This sets alpha blending and not the mode that was active before, so an inner pair ends the
    // outer pair's mode too.
    rlSetBlendMode(BLEND_ALPHA);
}

void BeginTextureMode(RenderTexture2D target)
{
    // The texture's size goes along with the id, since a target's dimensions can differ from the
    // window's.
    korvale::detail::beginTarget(target.id, target.texture.width, target.texture.height);
}

void EndTextureMode()
{
    // Drawing returns to the screen, not to an earlier target, so these pairs do not nest.
    korvale::detail::beginScreenTarget();
}
