/*
 * Holds pixels as doubles with colour premultiplied by alpha, so compositing is one weighted sum
 * per channel and rounding waits until bytes are made. blend and set write this form, at divides
 * the alpha out again, bytes rounds what at returns, and writePng exports those bytes. The
 * distance functions describe shapes, and coverageOf turns their results into edge opacity for
 * blend.
 */
#include "assets/generate/canvas.h"

#include <algorithm>
#include <cmath>

#include "gfx/image.h"

namespace korvale::assets {

namespace {

// sqrt is exactly rounded everywhere, unlike the library's hypot.
double length(double x, double y)
{
    return std::sqrt(x * x + y * y);
}

}  // namespace

Canvas::Canvas(int width, int height)
    : w(width), h(height), premultiplied(static_cast<std::size_t>(width) * height * 4, 0.0)
{
}

void Canvas::blend(int x, int y, Rgba colour, double coverage)
{
    if (x < 0 || y < 0 || x >= w || y >= h) {
        return;
    }
    const double a = std::clamp(colour.a / 255.0 * coverage, 0.0, 1.0);
    double* px = &premultiplied[(static_cast<std::size_t>(y) * w + x) * 4];
    // Opaque white at coverage 0.5 over an empty pixel stores 0.5 in all four channels; at then
    // returns colour 255 with alpha 127.5, which bytes rounds to 128.
    const double keep = 1.0 - a;
    px[0] = colour.r / 255.0 * a + px[0] * keep;
    px[1] = colour.g / 255.0 * a + px[1] * keep;
    px[2] = colour.b / 255.0 * a + px[2] * keep;
    px[3] = a + px[3] * keep;
}

void Canvas::set(int x, int y, Rgba colour)
{
    if (x < 0 || y < 0 || x >= w || y >= h) {
        return;
    }
    const double a = std::clamp(colour.a / 255.0, 0.0, 1.0);
    double* px = &premultiplied[(static_cast<std::size_t>(y) * w + x) * 4];
    px[0] = colour.r / 255.0 * a;
    px[1] = colour.g / 255.0 * a;
    px[2] = colour.b / 255.0 * a;
    px[3] = a;
}

Rgba Canvas::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= w || y >= h) {
        return Rgba{0.0, 0.0, 0.0, 0.0};
    }
    const double* px = &premultiplied[(static_cast<std::size_t>(y) * w + x) * 4];
    // An empty pixel has no colour to recover, and dividing by its zero alpha would give NaN.
    if (px[3] <= 0.0) {
        return Rgba{0.0, 0.0, 0.0, 0.0};
    }
    return Rgba{px[0] / px[3] * 255.0, px[1] / px[3] * 255.0, px[2] / px[3] * 255.0, px[3] * 255.0};
}

std::vector<unsigned char> Canvas::bytes() const
{
    std::vector<unsigned char> out(static_cast<std::size_t>(w) * h * 4);
    auto quantize = [](double v) {
        return static_cast<unsigned char>(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgba c = at(x, y);
            unsigned char* o = &out[(static_cast<std::size_t>(y) * w + x) * 4];
            const unsigned char alpha = quantize(c.a);
            // Fully transparent pixels carry no colour, so equal pictures give equal bytes.
            o[0] = alpha == 0 ? 0 : quantize(c.r);
            o[1] = alpha == 0 ? 0 : quantize(c.g);
            o[2] = alpha == 0 ? 0 : quantize(c.b);
            o[3] = alpha;
        }
    }
    return out;
}

bool Canvas::writePng(const std::string& path) const
{
    std::vector<unsigned char> pixels = bytes();
    // The Image only points into pixels, so the vector must outlive the export and the image must
    // not be unloaded.
    const Image image{pixels.data(), w, h, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    return ExportImage(image, path.c_str());
}

double coverageOf(double d, double softness)
{
    // With softness 1 the edge itself gets 0.5, and coverage reaches 1 half a pixel inside and 0
    // half a pixel outside. softness must be above zero.
    return std::clamp(0.5 - d / softness, 0.0, 1.0);
}

double circleDistance(Point p, Point centre, double radius)
{
    return length(p.x - centre.x, p.y - centre.y) - radius;
}

double roundBoxDistance(Point p, double x, double y, double width, double height, double radius)
{
    const double cx = x + width / 2.0;
    const double cy = y + height / 2.0;
    // qx and qy are measured from an inner box whose corners are the arc centres, so radius may be
    // at most half the shorter side. At the centre of a 10 x 10 box with radius 2 both are -3, and
    // the result is -3 - 2 = -5.
    const double qx = std::fabs(p.x - cx) - (width / 2.0 - radius);
    const double qy = std::fabs(p.y - cy) - (height / 2.0 - radius);
    const double outside = length(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

double capsuleDistance(Point p, Point a, Point b, double radius)
{
    const double px = p.x - a.x;
    const double py = p.y - a.y;
    const double bx = b.x - a.x;
    const double by = b.y - a.y;
    const double len2 = bx * bx + by * by;
    // Clamping picks the nearest point of the segment, which rounds the ends. When a equals b, t
    // is 0 and the shape is a circle.
    const double t = len2 > 0.0 ? std::clamp((px * bx + py * by) / len2, 0.0, 1.0) : 0.0;
    return length(px - bx * t, py - by * t) - radius;
}

double convexDistance(Point p, const std::vector<Point>& corners)
{
    // The sign of the area gives the winding, so both windings measure outward.
    double area = 0.0;
    const std::size_t n = corners.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point a = corners[i];
        const Point b = corners[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    const double sign = area >= 0.0 ? 1.0 : -1.0;
    // The largest edge distance wins, so a point is inside only if it lies behind every edge.
    // Neighbouring corners must differ, as each edge is divided by its length.
    double d = -1e30;
    for (std::size_t i = 0; i < n; ++i) {
        const Point a = corners[i];
        const Point b = corners[(i + 1) % n];
        const double ex = b.x - a.x;
        const double ey = b.y - a.y;
        const double len = length(ex, ey);
        // Outward normal of a counter-clockwise edge (in y-down pixels) is (ey, -ex).
        const double nx = sign * ey / len;
        const double ny = sign * -ex / len;
        d = std::max(d, (p.x - a.x) * nx + (p.y - a.y) * ny);
    }
    return d;
}

double taperDistance(Point p, Point a, double r1, Point b, double r2)
{
    const double ax = b.x - a.x;
    const double ay = b.y - a.y;
    const double h = length(ax, ay);
    const double ux = ax / h;
    const double uy = ay / h;
    // Coordinates along (v) and across (u) the axis from a to b.
    const double v = (p.x - a.x) * ux + (p.y - a.y) * uy;
    const double u = std::fabs((p.x - a.x) * -uy + (p.y - a.y) * ux);
    // a and b must be distinct and at least r1 - r2 apart, or the square root below gets a
    // negative value.
    const double slope = (r1 - r2) / h;
    const double across = std::sqrt(1.0 - slope * slope);
    // k is the position along the common tangent: below 0 the circle at a is nearest, beyond
    // across * h the circle at b, and between them the straight side.
    const double k = v * across - u * slope;
    if (k < 0.0) {
        return length(u, v) - r1;
    }
    if (k > across * h) {
        return length(u, v - h) - r2;
    }
    return u * across + v * slope - r1;
}

Rgba mixColour(Rgba a, Rgba b, double t)
{
    // t is not clamped, so values outside 0..1 run past the two colours.
    return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace korvale::assets
