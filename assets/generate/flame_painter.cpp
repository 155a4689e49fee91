/*
 * Paints four tongues of fire over one another, from a wide dark red one to a small pale core.
 * Each is a tapered shape whose sample points are shifted sideways to bend it.
 */
#include "assets/generate/flame_painter.h"

#include "assets/generate/det_math.h"

namespace korvale::assets {

namespace {

// A tongue standing on a round base, its upper part bent sideways a little.
double tongue(Point p, double baseY, double radius, double tipY, double sway)
{
    const double rise = (baseY - p.y) / (baseY - tipY);
    // The bend is zero at the base and the tip and strongest above the middle; with sway 7 it is
    // 3.5 pixels halfway up.
    const double bend = rise > 0.0 ? sway * detSin(rise * pi) * rise : 0.0;
    const Point bent{p.x - bend, p.y};
    return taperDistance(bent, Point{flameSize / 2.0, baseY}, radius, Point{flameSize / 2.0, tipY}, 1.5);
}

}  // namespace

Canvas paintFlame()
{
    Canvas canvas(flameSize, flameSize);
    struct Layer {
        double baseY, radius, tipY, sway, softness;
        Rgba colour;
    };
    // Order matters: later layers cover earlier ones. Base plus radius gives bottoms at 122, 120,
    // 117 and 113, so each sits inside the last.
    const Layer layers[] = {
        {88.0, 34.0, 6.0, 7.0, 3.0, Rgba{214, 66, 28, 235}},
        {94.0, 26.0, 26.0, -5.0, 2.0, Rgba{246, 140, 36, 245}},
        {100.0, 17.0, 48.0, 3.0, 1.5, Rgba{255, 206, 84, 255}},
        {104.0, 9.0, 70.0, 0.0, 1.2, Rgba{255, 244, 196, 255}},
    };
    for (const Layer& l : layers) {
        paintShape(
            canvas, 0, 0, flameSize, flameSize, [&](Point p) { return tongue(p, l.baseY, l.radius, l.tipY, l.sway); },
            [&](Point) { return l.colour; }, l.softness);
    }
    return canvas;
}

}  // namespace korvale::assets
