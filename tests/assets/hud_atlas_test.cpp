// The HUD atlas image against the rectangle table the HUD draws from.

#include "app/screens/hud_atlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gfx/image.h"
#include "gfx/log.h"
#include "gfx/types.h"
#include "tests/support/build_paths.h"

namespace {

using korvale::HudAtlasArt;
using korvale::HudAtlasEntry;
using korvale::HudAtlasRect;
using korvale::hudAtlasRects;

// Owns the loaded pixels for one test. Copying is off because two copies would unload the same
// image.
struct LoadedImage {
    Image image{};
    explicit LoadedImage(const std::string& path)
    {
        SetTraceLogLevel(LOG_WARNING);
        image = LoadImage(path.c_str());
    }
    // Also runs after a failed load, since a failed ASSERT returns from the test body.
    ~LoadedImage() { UnloadImage(image); }
    LoadedImage(const LoadedImage&) = delete;
    LoadedImage& operator=(const LoadedImage&) = delete;
    int alpha(int x, int y) const { return GetImageColor(image, x, y).a; }
};

const std::string atlasPath = korvale::test::assetFile("hud/survival-atlas.png");

// Edges are half open, so rectangles that only touch do not overlap: one ending at x 10 and one
// starting at 10 share no pixel.
bool overlaps(const HudAtlasRect& a, const HudAtlasRect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// One border above 0 is enough; a picture with all four at 0 is held to the icon rule in the image
// test.
bool isNinePatch(const HudAtlasRect& r)
{
    return r.left > 0 || r.top > 0 || r.right > 0 || r.bottom > 0;
}

bool inside(const HudAtlasRect& r, int x, int y)
{
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

TEST(HudAtlasTable, IndexedByEntryAndSharingPixelsOnlyForTheSamePicture)
{
    for (std::size_t i = 0; i < hudAtlasRects.size(); ++i) {
        SCOPED_TRACE(i);
        const HudAtlasRect& r = hudAtlasRects[i];
        // Keeps the table in the order of the enum, so that an entry's value is its index.
        EXPECT_EQ(static_cast<std::size_t>(r.entry), i);
        EXPECT_GT(r.width, 0);
        EXPECT_GT(r.height, 0);
        // Strictly less, so that at least one pixel of middle is left between the borders: the
        // dark panel has 394 - 48 = 346.
        EXPECT_LT(r.left + r.right, r.width);
        EXPECT_LT(r.top + r.bottom, r.height);
        for (std::size_t j = i + 1; j < hudAtlasRects.size(); ++j) {
            if (overlaps(r, hudAtlasRects[j])) {
                EXPECT_EQ(r.art, hudAtlasRects[j].art) << "entry " << j << " overlaps another picture";
            }
        }
    }
    // The rectangles the HUD and screens name, spot-checked against their uses.
    const HudAtlasRect& panel = korvale::hudAtlasRect(HudAtlasEntry::DarkPanel);
    EXPECT_EQ((std::array<int, 8>{panel.x, panel.y, panel.width, panel.height, panel.left, panel.top, panel.right,
                                  panel.bottom}),
              (std::array<int, 8>{22, 20, 394, 163, 24, 24, 24, 24}));
    const HudAtlasRect& button = korvale::hudAtlasRect(HudAtlasEntry::ButtonFace);
    EXPECT_EQ((std::array<int, 5>{button.x, button.y, button.width, button.height, button.left}),
              (std::array<int, 5>{1020, 689, 90, 91, 12}));
}

TEST(HudAtlasImage, IsTheSmallestPowerOfTwoHoldingEveryRectangle)
{
    LoadedImage atlas(atlasPath);
    ASSERT_TRUE(IsImageValid(atlas.image)) << atlasPath;
    EXPECT_EQ(atlas.image.width, korvale::hudAtlasWidth);
    EXPECT_EQ(atlas.image.height, korvale::hudAtlasHeight);
    int right = 0;
    int bottom = 0;
    for (const HudAtlasRect& r : hudAtlasRects) {
        EXPECT_LE(r.x + r.width, atlas.image.width);
        EXPECT_LE(r.y + r.height, atlas.image.height);
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        right = std::max(right, r.x + r.width);
        bottom = std::max(bottom, r.y + r.height);
    }
    for (int size : {atlas.image.width, atlas.image.height}) {
        // A power of two has a single bit set: 1024 & 1023 is 0, while 1000 & 999 is 992.
        EXPECT_EQ(size & (size - 1), 0) << size << " is not a power of two";
    }
    // If the furthest edge lay within half the side, the next smaller power of two would do.
    EXPECT_GT(right, atlas.image.width / 2);
    EXPECT_GT(bottom, atlas.image.height / 2);
}

// Nine-patch pieces: their border bands are painted all along each side (rounded
// corners aside), and panel bodies are translucent. Icons fill a fair share of their
// rectangle. Nothing is painted outside the rectangles.
TEST(HudAtlasImage, EveryRectangleHoldsItsPictureAndNothingLiesOutside)
{
    LoadedImage atlas(atlasPath);
    ASSERT_TRUE(IsImageValid(atlas.image)) << atlasPath;
    for (const HudAtlasRect& r : hudAtlasRects) {
        SCOPED_TRACE(static_cast<int>(r.entry));
        if (isNinePatch(r)) {
            // The square left out at each corner, at most 10 pixels wide: borders of 24 give 10. A
            // border of 0 on one side gives 0, and then the whole band is checked.
            const int corner = std::min({r.left, r.top, r.right, r.bottom, 10});
            int bare = 0;
            for (int y = r.y; y < r.y + r.height; ++y) {
                for (int x = r.x; x < r.x + r.width; ++x) {
                    // Distance to the nearer side, 0 on the edge pixel itself.
                    const int dx = std::min(x - r.x, r.x + r.width - 1 - x);
                    const int dy = std::min(y - r.y, r.y + r.height - 1 - y);
                    const bool inBand =
                        x < r.x + r.left || x >= r.x + r.width - r.right || y < r.y + r.top || y >= r.y + r.height - r.bottom;
                    // A pixel is excused only when it is near two sides at once: with corner at
                    // 10, offset (9, 9) is skipped but (10, 0) has to be painted.
                    if (inBand && (dx >= corner || dy >= corner) && atlas.alpha(x, y) == 0) {
                        ++bare;
                    }
                }
            }
            EXPECT_EQ(bare, 0) << "transparent pixels in the border band";
            // Only these kinds need a see-through body; other nine-patches are checked for their
            // border band alone.
            const bool panel = r.art == HudAtlasArt::Panel || r.art == HudAtlasArt::Button ||
                               r.art == HudAtlasArt::Strip || r.art == HudAtlasArt::Trough;
            if (panel) {
                // The centre pixel stands for the body, (219, 101) for the dark panel.
                const int body = atlas.alpha(r.x + r.width / 2, r.y + r.height / 2);
                EXPECT_GT(body, 120);
                EXPECT_LT(body, 250) << "the body should be translucent";
                // The outer edge is darker and more opaque than the body: a visible border.
                EXPECT_GT(atlas.alpha(r.x + r.width / 2, r.y + 1), body);
            }
        } else {
            int solid = 0;
            for (int y = r.y; y < r.y + r.height; ++y) {
                for (int x = r.x; x < r.x + r.width; ++x) {
                    solid += atlas.alpha(x, y) > 128 ? 1 : 0;
                }
            }
            // A 50 by 50 icon needs more than 250 pixels that are over half opaque.
            EXPECT_GT(solid, r.width * r.height / 10) << "icon nearly empty";
        }
    }
    int stray = 0;
    for (int y = 0; y < atlas.image.height; ++y) {
        for (int x = 0; x < atlas.image.width; ++x) {
            // Asks the table for each pixel, so one shared by two entries is simply covered, while
            // one outside them all is stray even at the faintest alpha.
            const bool covered = std::any_of(hudAtlasRects.begin(), hudAtlasRects.end(),
                                             [&](const HudAtlasRect& r) { return inside(r, x, y); });
            if (!covered && atlas.alpha(x, y) != 0) {
                ++stray;
            }
        }
    }
    EXPECT_EQ(stray, 0) << "pixels painted outside every rectangle";
}

}  // namespace
