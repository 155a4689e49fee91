// The UI fonts in the assets folder render under the virtual display and are not
// the drawing layer's built-in font.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gfx/gfx.h"
#include "tests/gfx/window_fixture.h"
#include "tests/support/build_paths.h"

namespace {

namespace fs = std::filesystem;
using korvale::gfxtest::captureFrame;
using korvale::gfxtest::OwnedImage;
using korvale::gfxtest::WindowTest;

const fs::path fontsDir = fs::path(korvale::test::assetsDir()) / "fonts";

class UiFonts : public WindowTest {};

TEST_F(UiFonts, RenderWithTheirOwnGlyphWidths)
{
    ASSERT_TRUE(fs::exists(fontsDir / "OFL.txt")) << "licence missing; run scripts/install-deps";
    const Font builtIn = GetFontDefault();
    // Built-in glyphs all have one width, so two lines of one length measure alike.
    ASSERT_FLOAT_EQ(MeasureTextEx(builtIn, "WWWW", 40, 0).x, MeasureTextEx(builtIn, "iiii", 40, 0).x);
    for (const char* name : {"Barlow-Regular.ttf", "BarlowCondensed-SemiBold.ttf"}) {
        SCOPED_TRACE(name);
        const fs::path path = fontsDir / name;
        ASSERT_TRUE(fs::exists(path)) << path << " missing; run scripts/install-deps";
        Font font = LoadFontEx(path.string().c_str(), 48, nullptr, 0);
        ASSERT_TRUE(IsFontValid(font));
        EXPECT_NE(font.texture.id, builtIn.texture.id) << "fell back to the built-in font";
        EXPECT_EQ(font.glyphCount, 95);
        const float wide = MeasureTextEx(font, "WWWW", 40, 0).x;
        const float narrow = MeasureTextEx(font, "iiii", 40, 0).x;
        EXPECT_GT(wide, 2.0f * narrow);

        const Vector2 at{20, 40};
        const Vector2 box = MeasureTextEx(font, "Korvale", 48, 0);
        OwnedImage frame(captureFrame(BLACK, [&] { DrawTextEx(font, "Korvale", at, 48, 0, WHITE); }));
        int lit = 0;
        for (int y = static_cast<int>(at.y); y < static_cast<int>(at.y + box.y); ++y) {
            for (int x = static_cast<int>(at.x); x < static_cast<int>(at.x + box.x); ++x) {
                lit += frame.at(x, y).r > 128 ? 1 : 0;
            }
        }
        EXPECT_GT(lit, 200) << "text drew too few pixels";
        // Nothing lands well below or right of the measured box.
        int stray = 0;
        for (int y = static_cast<int>(at.y + box.y) + 4; y < korvale::gfxtest::testHeight; ++y) {
            for (int x = 0; x < korvale::gfxtest::testWidth; ++x) {
                stray += frame.at(x, y).r > 128 ? 1 : 0;
            }
        }
        EXPECT_EQ(stray, 0);
        UnloadFont(font);
    }
}

}  // namespace
