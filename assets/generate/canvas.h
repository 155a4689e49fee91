#pragma once
// A floating-point RGBA painting surface for the generated images. Shapes are given
// as signed distances in pixels (negative inside) and painted with one pixel of
// antialiasing, composited "over" what is already there.

#include <string>
#include <vector>

namespace korvale::assets {

struct Rgba {
    double r = 0.0, g = 0.0, b = 0.0;  // 0..255
    double a = 255.0;                  // 0..255
};

struct Point {
    double x = 0.0, y = 0.0;  // pixels; pixel (i, j) has its centre at (i + 0.5, j + 0.5)
};

class Canvas {
public:
    Canvas(int width, int height);
    int width() const { return w; }
    int height() const { return h; }
    // Composites colour over pixel (x, y) with the given coverage 0..1; outside does nothing.
    void blend(int x, int y, Rgba colour, double coverage);
    // Replaces pixel (x, y); outside does nothing.
    void set(int x, int y, Rgba colour);
    // Straight-alpha colour of a pixel, 0..255 per channel.
    Rgba at(int x, int y) const;
    // RGBA8 bytes, rows top to bottom, rounded to nearest.
    std::vector<unsigned char> bytes() const;
    // Writes a PNG through the drawing layer; false when the file could not be written.
    bool writePng(const std::string& path) const;

private:
    int w;
    int h;
    std::vector<double> premultiplied;  // r, g, b, a per pixel, 0..1
};

// Coverage of a pixel whose centre lies at signed distance d (pixels); softness widens the edge.
double coverageOf(double d, double softness = 1.0);

double circleDistance(Point p, Point centre, double radius);
// Box given by its top-left corner and size, corners rounded by radius.
double roundBoxDistance(Point p, double x, double y, double width, double height, double radius);
// Segment a-b thickened to the given radius.
double capsuleDistance(Point p, Point a, Point b, double radius);
// Convex polygon with corners in either winding; exact inside, close enough outside for edges.
double convexDistance(Point p, const std::vector<Point>& corners);
// Two circles joined by their common tangents: radius r1 at a, r2 at b (r1 >= r2).
double taperDistance(Point p, Point a, double r1, Point b, double r2);

// Paints every pixel of the rectangle [x0, x1) x [y0, y1) whose distance is inside the
// shape, in a colour that may vary per pixel.
template <typename Distance, typename Colour>
void paintShape(Canvas& canvas, int x0, int y0, int x1, int y1, Distance distance, Colour colour, double softness = 1.0)
{
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Point p{x + 0.5, y + 0.5};
            const double c = coverageOf(distance(p), softness);
            if (c > 0.0) {
                canvas.blend(x, y, colour(p), c);
            }
        }
    }
}

Rgba mixColour(Rgba a, Rgba b, double t);

}  // namespace korvale::assets
