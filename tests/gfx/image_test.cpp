/*
 * Exercises the image layer from both sides: first pixel data in ordinary memory, then pixels that
 * pass through the screen or a texture. The file tests write into a temporary directory, load the
 * result and compare it with the source image. The editing tests change one image step by step, so
 * a later check often rests on where earlier steps left a pixel. Only the last two tests use the
 * window fixture; the plain ones run without it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/gfx/window_fixture.h"

namespace {

using korvale::gfxtest::OwnedImage;
using korvale::gfxtest::colorIs;
using korvale::gfxtest::sameColor;
using korvale::test::TempDir;

TEST(GfxImageFile, PngRoundTripKeepsEveryPixel)
{
    TempDir dir;
    Image img = GenImageColor(7, 5, Color{10, 20, 30, 255});
    for (int y = 0; y < 5; ++y) {
        // Red and green together differ for each position, so swapped rows or columns would show.
        // The largest values still fit a byte: at (6, 4) the colour is 180, 200, 10, 231.
        for (int x = 0; x < 7; ++x) {
            ImageDrawPixel(&img, x, y, Color{static_cast<unsigned char>(x * 30), static_cast<unsigned char>(y * 50),
                                             static_cast<unsigned char>(x + y), static_cast<unsigned char>(255 - x * y)});
        }
    }
    OwnedImage original(img);
    const std::string path = dir.file("shot.png");
    ASSERT_TRUE(ExportImage(original.image, path.c_str()));
    OwnedImage back(LoadImage(path.c_str()));
    ASSERT_TRUE(IsImageValid(back.image));
    ASSERT_EQ(back.image.width, 7);
    ASSERT_EQ(back.image.height, 5);
    EXPECT_EQ(back.image.format, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            EXPECT_TRUE(colorIs(back.at(x, y), original.at(x, y))) << x << "," << y;
        }
    }

    unsigned char grey[6] = {0, 50, 100, 150, 200, 250};
    // The pixels are a local array, so this image is not given to an OwnedImage and must not be
    // unloaded. Pixel (2, 1) is element 1 * 3 + 2 = 5, the value 250.
    Image g{grey, 3, 2, 1, PIXELFORMAT_UNCOMPRESSED_GRAYSCALE};
    const std::string greyPath = dir.file("grey.PNG");
    ASSERT_TRUE(ExportImage(g, greyPath.c_str()));
    OwnedImage greyBack(LoadImage(greyPath.c_str()));
    EXPECT_EQ(greyBack.image.format, PIXELFORMAT_UNCOMPRESSED_GRAYSCALE);
    EXPECT_TRUE(colorIs(greyBack.at(2, 1), (Color{250, 250, 250, 255})));
}

TEST(GfxImageFile, RefusalsAndDamagedInput)
{
    TempDir dir;
    OwnedImage img(GenImageColor(4, 4, RED));
    // Each refusal has its own cause: the extension, a directory that does not exist, an image
    // without pixels. The last must not leave a file behind either.
    EXPECT_FALSE(ExportImage(img.image, dir.file("shot.bmp").c_str()));
    EXPECT_FALSE(ExportImage(img.image, dir.file("missing/dir/shot.png").c_str()));
    EXPECT_FALSE(ExportImage(Image{}, dir.file("empty.png").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.png")));

    EXPECT_FALSE(IsImageValid(LoadImage(dir.file("none.png").c_str())));
    // A PNG cut short is refused rather than half read.
    const std::string whole = dir.file("whole.png");
    ASSERT_TRUE(ExportImage(img.image, whole.c_str()));
    std::string bytes;
    {
        std::ifstream in(whole, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string cut = dir.file("cut.png");
    {
        // The inner scope closes the stream, so the bytes are on disk before the load. The first
        // half still holds the PNG signature, so checking that alone would not be enough to refuse
        // the file.
        std::ofstream out(cut, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    }
    Image damaged = LoadImage(cut.c_str());
    EXPECT_FALSE(IsImageValid(damaged));
    UnloadImage(damaged);
}

TEST(GfxImageEdit, SizesBeyondTheAllocatorGiveAnEmptyImage)
{
    // 70000 x 70000 RGBA is more bytes than a 32-bit size holds.
    Image huge = GenImageColor(70000, 70000, RED);
    // The size is 19,600,000,000 bytes; wrapped to 32 bits it would become 2,420,130,816, a buffer
    // far too small for the stated width and height.
    EXPECT_FALSE(IsImageValid(huge));
    EXPECT_EQ(huge.data, nullptr);
    EXPECT_FALSE(IsImageValid(GenImageColor(0, 10, RED)));
    OwnedImage small(GenImageColor(2, 2, RED));
    ImageResize(&small.image, 70000, 70000);  // refused: the image is left as it was
    EXPECT_EQ(small.image.width, 2);
    EXPECT_TRUE(colorIs(small.at(1, 1), RED));
}

TEST(GfxImageEdit, FlipsResizeAndFormat)
{
    Image img = GenImageColor(3, 2, BLACK);
    ImageDrawPixel(&img, 0, 0, RED);
    OwnedImage own(img);
    // The flips add up: red goes from (0, 0) to (0, 1), then to (2, 1), where the colour array
    // below expects it.
    ImageFlipVertical(&own.image);
    EXPECT_TRUE(colorIs(own.at(0, 1), RED));
    EXPECT_TRUE(colorIs(own.at(0, 0), BLACK));
    ImageFlipHorizontal(&own.image);
    EXPECT_TRUE(colorIs(own.at(2, 1), RED));

    // With one flat colour, blending neighbours cannot change the result, whatever the scale.
    OwnedImage flame(GenImageColor(5, 7, Color{200, 100, 50, 255}));
    ImageResize(&flame.image, 96, 96);
    ASSERT_EQ(flame.image.width, 96);
    ASSERT_EQ(flame.image.height, 96);
    EXPECT_TRUE(colorIs(flame.at(50, 50), (Color{200, 100, 50, 255}), 1));
    EXPECT_TRUE(colorIs(flame.at(95, 95), (Color{200, 100, 50, 255}), 1));

    OwnedImage grey(GenImageColor(2, 2, Color{100, 100, 100, 255}));
    ImageFormat(&grey.image, PIXELFORMAT_UNCOMPRESSED_GRAYSCALE);
    EXPECT_EQ(grey.image.format, PIXELFORMAT_UNCOMPRESSED_GRAYSCALE);
    EXPECT_TRUE(colorIs(grey.at(1, 1), (Color{100, 100, 100, 255})));
    // Column 2 is the first past the edge. Without a range check, offset 2 would read pixel (0, 1)
    // instead.
    EXPECT_TRUE(colorIs(GetImageColor(grey.image, 2, 0), BLANK));
    EXPECT_TRUE(colorIs(GetImageColor(grey.image, -1, 0), BLANK));

    Color* colors = LoadImageColors(own.image);
    ASSERT_NE(colors, nullptr);
    // Row 1 times width 3 plus column 2 gives element 5.
    EXPECT_TRUE(colorIs(colors[1 * 3 + 2], RED));
    UnloadImageColors(colors);
}

TEST(GfxImageEdit, DrawingIsClippedToTheImage)
{
    OwnedImage img(GenImageColor(20, 20, BLACK));
    // The rectangle covers 2 to 17 on both axes, since 2 + 16 = 18 is excluded, and the border
    // grows inwards over 2, 3 and 4.
    ImageDrawRectangleLines(&img.image, {2, 2, 16, 16}, 3, RED);
    EXPECT_TRUE(colorIs(img.at(2, 2), RED));
    EXPECT_TRUE(colorIs(img.at(4, 10), RED));   // third pixel of the border
    EXPECT_TRUE(colorIs(img.at(5, 10), BLACK)); // inside
    EXPECT_TRUE(colorIs(img.at(17, 17), RED));
    EXPECT_TRUE(colorIs(img.at(18, 18), BLACK));
    // Clipping leaves columns 15 to 19 and rows 0 to 4, so row 5 keeps its earlier colours.
    ImageDrawRectangle(&img.image, 15, -5, 100, 10, GREEN);
    EXPECT_TRUE(colorIs(img.at(19, 0), GREEN));
    EXPECT_TRUE(colorIs(img.at(19, 4), GREEN));
    EXPECT_TRUE(colorIs(img.at(17, 5), RED));
    EXPECT_TRUE(colorIs(img.at(19, 5), BLACK));
    ImageDrawLine(&img.image, -10, 10, 30, 10, BLUE);
    EXPECT_TRUE(colorIs(img.at(0, 10), BLUE));
    EXPECT_TRUE(colorIs(img.at(19, 10), BLUE));
    ImageDrawPixel(&img.image, 20, 20, WHITE);  // outside: ignored
    ImageDrawPixel(&img.image, -1, 0, WHITE);
}

class GfxScreenImage : public korvale::gfxtest::WindowTest {};

TEST_F(GfxScreenImage, ScreenshotWritesAPng)
{
    TempDir dir;
    BeginDrawing();
    ClearBackground(Color{179, 181, 161, 255});
    DrawText("Screenshot", 10, 10, 40, BLACK);
    EndDrawing();
    OwnedImage shot(LoadImageFromScreen());
    const std::string path = dir.file("Korvale-1.png");
    ASSERT_TRUE(ExportImage(shot.image, path.c_str()));
    EXPECT_GT(std::filesystem::file_size(path), 1024u);
    OwnedImage back(LoadImage(path.c_str()));
    ASSERT_EQ(back.image.width, shot.image.width);
    // Far below the text, which starts at row 10 with size 40, so only the background colour can
    // be here.
    EXPECT_TRUE(colorIs(back.at(300, 200), (Color{179, 181, 161, 255})));
}

TEST_F(GfxScreenImage, TextureFromImageReadsBack)
{
    Image img = GenImageColor(8, 4, BLUE);
    ImageDrawPixel(&img, 7, 3, RED);
    Texture2D tex = LoadTextureFromImage(img);
    // The texture has its own copy of the pixels by now, so the checks below read what was
    // uploaded.
    UnloadImage(img);
    ASSERT_NE(tex.id, 0u);
    EXPECT_EQ(tex.width, 8);
    GenTextureMipmaps(&tex);
    // The levels are 8x4, 4x2, 2x1 and 1x1.
    EXPECT_EQ(tex.mipmaps, 4);
    SetTextureFilter(tex, TEXTURE_FILTER_TRILINEAR);
    OwnedImage back(LoadImageFromTexture(tex));
    EXPECT_TRUE(colorIs(back.at(7, 3), RED));
    EXPECT_TRUE(colorIs(back.at(0, 0), BLUE));
    UnloadTexture(tex);
}

}  // namespace
