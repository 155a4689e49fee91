// Nine-patch pieces keep their stretched middle rows and columns uniform, so that
// any destination size looks alike; their rounded corners stay inside the borders.
// Icons are drawn light enough that the HUD's grey tint still reads as "off".

#include "assets/generate/atlas_painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/screens/hud_atlas.h"

namespace korvale::assets {

namespace {

// The right and bottom edges are exclusive. The centre is computed in doubles, so an odd size
// keeps its half pixel: x 0 and w 5 give cx 2.5, the centre of pixel 2.
struct Area {
    int x = 0, y = 0, w = 0, h = 0;  // pixels
    double cx() const { return x + w / 2.0; }
    double cy() const { return y + h / 2.0; }
};

const Rgba ink{18, 22, 20, 235};
const Rgba cream{240, 232, 212, 255};

template <typename Distance, typename Colour>
void fill(Canvas& c, const Area& a, Distance d, Colour colour)
{
    // Only pixels of the area are visited, so a shape or rim that reaches past it is cut off there
    // and cannot spill onto a neighbouring picture.
    paintShape(c, a.x, a.y, a.x + a.w, a.y + a.h, d, colour);
}

template <typename Distance>
void fillFlat(Canvas& c, const Area& a, Distance d, Rgba colour)
{
    fill(c, a, d, [colour](Point) { return colour; });
}

// A shape with a dark rim of the given width around it.
template <typename Distance>
void outlined(Canvas& c, const Area& a, Distance d, Rgba colour, double rim = 2.0)
{
    // Subtracting rim from the distance grows the shape by that many pixels. The grown ink copy
    // has to go first, because the coloured shape then covers its middle and leaves the rim
    // showing.
    fillFlat(c, a, [&](Point p) { return d(p) - rim; }, ink);
    fillFlat(c, a, d, colour);
}

// Panel-like nine-patch: an opaque dark frame, a light line inside it and a
// translucent body that replaces the frame under it.
void paintFramed(Canvas& c, const Area& a, double radius, double frame, double line, Rgba frameColour, Rgba lineColour,
                 Rgba body)
{
    auto inset = [&](Point p, double by) {
        return roundBoxDistance(p, a.x + by, a.y + by, a.w - 2 * by, a.h - 2 * by, std::max(radius - by, 1.0));
    };
    for (int y = a.y; y < a.y + a.h; ++y) {
        for (int x = a.x; x < a.x + a.w; ++x) {
            const Point p{x + 0.5, y + 0.5};
            const double outer = coverageOf(inset(p, 0.0));
            // set replaces pixels outright, so uncovered ones must be skipped to keep what the
            // canvas already holds there.
            if (outer <= 0.0) {
                continue;
            }
            const double lineCover = coverageOf(inset(p, frame));
            const double bodyCover = coverageOf(inset(p, frame + line));
            // The layers are mixed into one colour, alpha included, instead of being composited.
            // The middle of Panel therefore ends at the body's alpha 214; blending the body over
            // the frame's 245 would make it almost opaque.
            Rgba colour = mixColour(frameColour, lineColour, lineCover);
            colour = mixColour(colour, body, bodyCover);
            // Outer coverage scales alpha alone, which fades the rounded corners without darkening
            // their colour.
            colour.a *= outer;
            c.set(x, y, colour);
        }
    }
}

// A horizontal bar fill: a rounded body with a lighter top and a darker bottom edge.
void paintBarFill(Canvas& c, const Area& a, Rgba colour)
{
    const Rgba light = mixColour(colour, Rgba{255, 255, 255, 255}, 0.35);
    const Rgba dark = mixColour(colour, Rgba{0, 0, 0, 255}, 0.35);
    fill(c, a, [&](Point p) { return roundBoxDistance(p, a.x, a.y, a.w, a.h, 3.0); },
         [&](Point p) {
             // t runs from 0 at the top to 1 at the bottom. Both branches give the plain colour at
             // 0.3, so no seam shows, and nothing depends on x, so the shading survives sideways
             // stretching.
             const double t = (p.y - a.y) / a.h;
             if (t < 0.3) {
                 return mixColour(light, colour, t / 0.3);
             }
             return mixColour(colour, dark, (t - 0.3) / 0.7);
         });
}

// Expects t in 0..1, with orange at the midpoint. For example, 0.75 lies halfway between orange
// and red and gives (223, 96, 42).
Rgba heatColour(double t)
{
    const Rgba yellow{248, 208, 72, 255};
    const Rgba orange{240, 140, 48, 255};
    const Rgba red{206, 52, 36, 255};
    return t < 0.5 ? mixColour(yellow, orange, t / 0.5) : mixColour(orange, red, (t - 0.5) / 0.5);
}

void paintHeatFill(Canvas& c, const Area& a)
{
    fill(c, a, [&](Point p) { return roundBoxDistance(p, a.x, a.y, a.w, a.h, 3.0); },
         [&](Point p) { return heatColour((p.x - a.x) / a.w); });
}

void paintScale(Canvas& c, const Area& a)
{
    const Rgba cold{72, 132, 228, 255};
    const Rgba mild{132, 196, 150, 255};
    // The gradient ends on heatColour(1.0), so the hot end has the same red as the heat fill.
    auto colour = [&](Point p) {
        const double t = (p.x - a.x) / a.w;
        return t < 0.5 ? mixColour(cold, mild, t / 0.5) : mixColour(mild, heatColour(1.0), (t - 0.5) / 0.5);
    };
    // outlined takes one flat colour, so it serves here for its rim: the default Rgba is opaque
    // black, and the next fill lays the gradient over that same box.
    outlined(c, a, [&](Point p) { return roundBoxDistance(p, a.x + 2, a.y + 5, a.w - 4, a.h - 10, 4.0); }, Rgba{},
             1.5);
    fill(c, a, [&](Point p) { return roundBoxDistance(p, a.x + 2, a.y + 5, a.w - 4, a.h - 10, 4.0); }, colour);
    // The HUD maps -10..50 degrees onto 9..241 of its 250-unit scale: one tick per 10 degrees.
    for (int k = 0; k <= 6; ++k) {
        // With an area 250 pixels wide the ticks fall at 9 for k 0, at 125 for k 3 (20 degrees)
        // and at 241 for k 6.
        const double x = a.x + (9.0 + 232.0 * k / 6.0) / 250.0 * a.w;
        fillFlat(c, a, [&](Point p) { return capsuleDistance(p, Point{x, a.y + 2.5}, Point{x, a.y + a.h - 2.5}, 0.8); },
                 Rgba{240, 236, 220, 230});
    }
}

void paintSun(Canvas& c, const Area& a)
{
    const Point centre{a.cx(), a.cy()};
    const double r = std::min(a.w, a.h) / 2.0;
    const Rgba rays{250, 196, 64, 255};
    const Rgba disc{255, 224, 104, 255};
    // The square root of one half gives the diagonal directions unit length, so all eight rays
    // reach equally far.
    constexpr double d = 0.70710678118654752;
    const Point dirs[8] = {{1, 0}, {d, d}, {0, 1}, {-d, d}, {-1, 0}, {-d, -d}, {0, -1}, {d, -d}};
    for (const Point& u : dirs) {
        const Point from{centre.x + u.x * r * 0.58, centre.y + u.y * r * 0.58};
        // The rounded end adds 0.07 r, so a ray stops at 0.93 r. With r 32 that is 29.76 pixels,
        // and the 1.5-pixel rim brings it to 31.26, still inside the area.
        const Point to{centre.x + u.x * r * 0.86, centre.y + u.y * r * 0.86};
        outlined(c, a, [&](Point p) { return capsuleDistance(p, from, to, r * 0.07); }, rays, 1.5);
    }
    outlined(c, a, [&](Point p) { return circleDistance(p, centre, r * 0.44); }, disc);
}

void paintHeart(Canvas& c, const Area& a)
{
    // s converts positions laid out on a 64-unit square to pixels. Rim widths are not multiplied
    // by it and stay the same at any icon size.
    const double s = std::min(a.w, a.h) / 64.0;
    const Point left{a.cx() - 13.0 * s, a.y + 21.0 * s};
    const Point right{a.cx() + 13.0 * s, a.y + 21.0 * s};
    const double r = 14.5 * s;
    const std::vector<Point> wedge = {
        {a.cx() - 26.5 * s, a.y + 25.0 * s}, {a.cx() + 26.5 * s, a.y + 25.0 * s}, {a.cx(), a.y + 55.0 * s}};
    auto heart = [&](Point p) {
        // The smallest of the distances describes the union of the parts. Outlining that union
        // puts the rim round the whole heart; outlining the parts one by one would draw dark lines
        // across it.
        return std::min({circleDistance(p, left, r), circleDistance(p, right, r), convexDistance(p, wedge)});
    };
    outlined(c, a, heart, Rgba{214, 58, 52, 255});
    fillFlat(c, a, [&](Point p) { return circleDistance(p, Point{left.x - 3.0 * s, left.y - 4.0 * s}, 4.0 * s); },
             Rgba{255, 200, 190, 200});
}

void paintCutlery(Canvas& c, const Area& a)
{
    const double s = a.h / 63.0;
    const double fx = a.x + a.w * 0.32;
    const double kx = a.x + a.w * 0.68;
    auto fork = [&](Point p) {
        double d = capsuleDistance(p, Point{fx, a.y + 30 * s}, Point{fx, a.y + 57 * s}, 3.2 * s);
        d = std::min(d, roundBoxDistance(p, fx - 8 * s, a.y + 20 * s, 16 * s, 12 * s, 4 * s));
        // Three tines stand 5.6 units apart and are 3.8 wide, which leaves gaps of 1.8. At s 1 the
        // 2-pixel rims on both sides fill those gaps with ink, and that is what separates the
        // tines.
        for (int t = -1; t <= 1; ++t) {
            const double x = fx + t * 5.6 * s;
            d = std::min(d, capsuleDistance(p, Point{x, a.y + 6 * s}, Point{x, a.y + 24 * s}, 1.9 * s));
        }
        return d;
    };
    auto knife = [&](Point p) {
        // The corners must stay convex, because convexDistance measures against the full line of
        // each edge and a dent would cut away part of the blade.
        const std::vector<Point> blade = {{kx - 3.5 * s, a.y + 34 * s},
                                          {kx - 3.5 * s, a.y + 12 * s},
                                          {kx + 1.0 * s, a.y + 5 * s},
                                          {kx + 6.0 * s, a.y + 10 * s},
                                          {kx + 6.0 * s, a.y + 34 * s}};
        // The handle's round end reaches up to 36 - 3.4 = 32.6 units, above the blade's lower edge
        // at 34, so the two overlap and share one outline.
        return std::min(convexDistance(p, blade),
                        capsuleDistance(p, Point{kx + 1.0 * s, a.y + 36 * s}, Point{kx + 1.0 * s, a.y + 57 * s}, 3.4 * s));
    };
    outlined(c, a, fork, cream);
    outlined(c, a, knife, cream);
}

void paintDrop(Canvas& c, const Area& a)
{
    const double s = a.h / 63.0;
    const Point bottom{a.cx(), a.y + 40.0 * s};
    const Point tip{a.cx(), a.y + 5.0 * s};
    // taperDistance needs the larger radius first and centres further apart than the radii differ:
    // here 35 units against 17.
    auto drop = [&](Point p) { return taperDistance(p, bottom, 18.0 * s, tip, 1.0 * s); };
    outlined(c, a, drop, Rgba{82, 170, 236, 255});
    fillFlat(c, a, [&](Point p) {
        return capsuleDistance(p, Point{bottom.x - 9 * s, bottom.y - 2 * s}, Point{bottom.x - 5 * s, bottom.y + 8 * s},
                               2.4 * s);
    }, Rgba{220, 240, 255, 210});
}

void paintThermometer(Canvas& c, const Area& a)
{
    const double s = a.h / 65.0;
    const double x = a.cx();
    const Point bulb{x, a.y + 50 * s};
    auto glass = [&](Point p) {
        return std::min(circleDistance(p, bulb, 10.5 * s),
                        capsuleDistance(p, Point{x, a.y + 9 * s}, Point{x, a.y + 46 * s}, 6.0 * s));
    };
    outlined(c, a, glass, cream);
    // The red shape uses smaller radii than the glass, 7 against 10.5 in the bulb and 2.6 against
    // 6 in the tube, so a cream wall remains. Its column starts at 24 units, well below the glass
    // top, and looks partly filled.
    fillFlat(c, a, [&](Point p) {
        return std::min(circleDistance(p, bulb, 7.0 * s),
                        capsuleDistance(p, Point{x, a.y + 24 * s}, Point{x, a.y + 46 * s}, 2.6 * s));
    }, Rgba{214, 58, 52, 255});
    for (int k = 0; k < 4; ++k) {
        const double y = a.y + (14.0 + 8.0 * k) * s;
        fillFlat(c, a, [&](Point p) { return capsuleDistance(p, Point{x + 11 * s, y}, Point{x + 17 * s, y}, 1.3 * s); },
                 cream);
    }
}

// A needle whose point touches the bottom of its rectangle.
void paintNeedle(Canvas& c, const Area& a, Rgba colour)
{
    // The 2.5 pixels left free on each side hold the 2-pixel rim and the half pixel of
    // antialiasing beyond it. The rectangle must be wider than 5 pixels for any body to remain.
    const double half = a.w / 2.0 - 2.5;
    const std::vector<Point> shape = {{a.cx() - half, a.y + 3.0},
                                      {a.cx() + half, a.y + 3.0},
                                      {a.cx() + half, a.y + a.h * 0.62},
                                      {a.cx(), a.y + a.h - 2.5},
                                      {a.cx() - half, a.y + a.h * 0.62}};
    outlined(c, a, [&](Point p) { return convexDistance(p, shape); }, colour);
}

void paintPointer(Canvas& c, const Area& a, bool down)
{
    // The 3-pixel margin matches the 2.5-pixel rim plus half a pixel of antialiasing along the
    // flat side.
    const double top = a.y + 3.0;
    const double bottom = a.y + a.h - 3.0;
    const std::vector<Point> shape = down ? std::vector<Point>{{a.x + 3.0, top}, {a.x + a.w - 3.0, top}, {a.cx(), bottom}}
                                          : std::vector<Point>{{a.cx(), top}, {a.x + a.w - 3.0, bottom}, {a.x + 3.0, bottom}};
    outlined(c, a, [&](Point p) { return convexDistance(p, shape); }, Rgba{246, 214, 132, 255}, 2.5);
}

void paintReticle(Canvas& c, const Area& a)
{
    const Point centre{a.cx(), a.cy()};
    const double r = std::min(a.w, a.h) / 2.0 - 6.0;
    // The absolute value turns the disc into a band reaching 2.5 pixels to either side of radius
    // r. With the 1.8 rim it extends 4.3 pixels outward, within the 6 that r leaves free.
    auto ring = [&](Point p) { return std::fabs(circleDistance(p, centre, r)) - 2.5; };
    outlined(c, a, ring, Rgba{250, 250, 246, 255}, 1.8);
    outlined(c, a, [&](Point p) { return circleDistance(p, centre, 3.5); }, Rgba{250, 250, 246, 255}, 1.8);
}

void paintArt(Canvas& c, HudAtlasArt art, const Area& a)
{
    // There is no default case, so compilers can warn about an unhandled enumerator; an art
    // without a case leaves its rectangle transparent.
    switch (art) {
    case HudAtlasArt::Panel:
        paintFramed(c, a, 10.0, 3.0, 2.0, Rgba{22, 30, 28, 245}, Rgba{196, 202, 184, 255}, Rgba{46, 58, 54, 214});
        break;
    case HudAtlasArt::Button:
        paintFramed(c, a, 6.0, 2.0, 1.5, Rgba{24, 30, 28, 240}, Rgba{214, 218, 198, 255}, Rgba{104, 114, 108, 228});
        break;
    case HudAtlasArt::Strip:
        paintFramed(c, a, 8.0, 2.0, 1.5, Rgba{20, 26, 24, 235}, Rgba{200, 192, 164, 255}, Rgba{38, 48, 44, 196});
        break;
    case HudAtlasArt::Trough:
        // Here the frame is the lighter colour and the inner line the darker one, the reverse of
        // the other three framed pieces.
        paintFramed(c, a, 9.0, 2.0, 1.0, Rgba{120, 116, 96, 240}, Rgba{30, 34, 31, 255}, Rgba{20, 24, 22, 222});
        break;
    case HudAtlasArt::HealthFill:
        paintBarFill(c, a, Rgba{204, 62, 52, 255});
        break;
    case HudAtlasArt::HungerFill:
        paintBarFill(c, a, Rgba{226, 160, 62, 255});
        break;
    case HudAtlasArt::ThirstFill:
        paintBarFill(c, a, Rgba{70, 152, 222, 255});
        break;
    case HudAtlasArt::HeatFill:
        paintHeatFill(c, a);
        break;
    case HudAtlasArt::Sun:
        paintSun(c, a);
        break;
    case HudAtlasArt::Heart:
        paintHeart(c, a);
        break;
    case HudAtlasArt::Cutlery:
        paintCutlery(c, a);
        break;
    case HudAtlasArt::Drop:
        paintDrop(c, a);
        break;
    case HudAtlasArt::Thermometer:
        paintThermometer(c, a);
        break;
    case HudAtlasArt::Scale:
        paintScale(c, a);
        break;
    case HudAtlasArt::AirNeedle:
        paintNeedle(c, a, Rgba{244, 248, 250, 255});
        break;
    case HudAtlasArt::BodyNeedle:
        paintNeedle(c, a, Rgba{246, 150, 70, 255});
        break;
    case HudAtlasArt::PointerDown:
        paintPointer(c, a, true);
        break;
    case HudAtlasArt::PointerUp:
        paintPointer(c, a, false);
        break;
    case HudAtlasArt::Reticle:
        paintReticle(c, a);
        break;
    }
}

}  // namespace

// Walks the shared table and paints each art once, at its first entry; done remembers the arts
// already handled. The canvas starts fully transparent, so the gaps between pictures stay that
// way.
Canvas paintHudAtlas()
{
    Canvas canvas(hudAtlasWidth, hudAtlasHeight);
    std::vector<HudAtlasArt> done;
    for (const HudAtlasRect& r : hudAtlasRects) {
        if (std::find(done.begin(), done.end(), r.art) != done.end()) {
            continue;
        }
        done.push_back(r.art);
        // Entries sharing a picture get it once, over the union of their rectangles.
        Area area{r.x, r.y, r.width, r.height};
        for (const HudAtlasRect& other : hudAtlasRects) {
            if (other.art == r.art) {
                // The far edges must be taken before area.x and area.y move, since they depend on
                // the old origin. Merging x 10, w 20 with x 0, w 15 gives x1 30 and then w 30;
                // moving x first would lose the last 10 pixels.
                const int x1 = std::max(area.x + area.w, other.x + other.width);
                const int y1 = std::max(area.y + area.h, other.y + other.height);
                area.x = std::min(area.x, other.x);
                area.y = std::min(area.y, other.y);
                area.w = x1 - area.x;
                area.h = y1 - area.y;
            }
        }
        // All pictures share one canvas, so the union of one art must not overlap the rectangles
        // of another.
        paintArt(canvas, r.art, area);
    }
    return canvas;
}

}  // namespace korvale::assets
