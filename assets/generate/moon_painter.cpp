/*
 * Shades a disc pixel by pixel. Brightness starts at 1, loses the depth of nearby seas and
 * craters, gains a little on crater rims, then is dimmed towards the limb and given grain. The
 * result tints a pale colour, blended in by how much of the pixel the disc covers.
 */
#include "assets/generate/moon_painter.h"

#include <algorithm>
#include <cmath>

#include "assets/generate/det_math.h"

namespace korvale::assets {

namespace {

struct Spot {
    double x, y, radius;  // pixels
    double depth;         // 0..1, how much darker
};

// Seas, broad and soft.
constexpr Spot maria[] = {
    {98, 86, 34, 0.30},  {132, 74, 24, 0.26}, {150, 112, 28, 0.28}, {88, 132, 30, 0.24},
    {118, 150, 22, 0.22}, {170, 146, 18, 0.20}, {76, 100, 20, 0.18},
};
// Craters, small and sharp-rimmed.
constexpr Spot craters[] = {
    {150, 196, 9, 0.18}, {182, 92, 6, 0.15}, {104, 196, 5, 0.14}, {196, 170, 5, 0.12}, {64, 156, 4, 0.12},
};

}  // namespace

Canvas paintMoon()
{
    Canvas canvas(moonSize, moonSize);
    const double c = moonSize / 2.0;
    const double radius = c - 8.0;
    for (int y = 0; y < moonSize; ++y) {
        for (int x = 0; x < moonSize; ++x) {
            const Point p{x + 0.5, y + 0.5};
            const double d = std::sqrt((p.x - c) * (p.x - c) + (p.y - c) * (p.y - c));
            const double cover = coverageOf(d - radius);
            if (cover <= 0.0) {
                continue;
            }
            double shade = 1.0;
            for (const Spot& m : maria) {
                const double r = std::sqrt((p.x - m.x) * (p.x - m.x) + (p.y - m.y) * (p.y - m.y)) / m.radius;
                // Full depth out to 0.4 radii, then a smooth fade to nothing at 1.4: the first
                // sea, radius 34, is darkest within 13.6 pixels and ends at 47.6.
                const double t = std::clamp(1.4 - r, 0.0, 1.0);
                shade -= m.depth * t * t * (3.0 - 2.0 * t);
            }
            for (const Spot& k : craters) {
                const double r = std::sqrt((p.x - k.x) * (p.x - k.x) + (p.y - k.y) * (p.y - k.y)) / k.radius;
                if (r < 1.0) {
                    shade -= k.depth * (1.0 - r * r);
                } else if (r < 1.3) {
                    // A bright rim just outside the bowl, falling from 0.6 of the depth to zero at
                    // 1.3 radii.
                    shade += k.depth * 0.6 * (1.3 - r) / 0.3;
                }
            }
            // Overlapping seas and craters add up, so a floor keeps them from going black.
            shade = std::max(shade, 0.35);
            // Limb darkening and a fine grain.
            const double mu = std::sqrt(std::max(0.0, 1.0 - (d / radius) * (d / radius)));
            const double grain = noiseAt(0x6d6f6f6e, static_cast<std::uint64_t>(y) * moonSize + x) * 0.025;
            const double light = std::clamp(shade * (0.78 + 0.22 * mu) + grain, 0.0, 1.0);
            canvas.blend(x, y, Rgba{236.0 * light, 234.0 * light, 222.0 * light, 255.0}, cover);
        }
    }
    return canvas;
}

}  // namespace korvale::assets
