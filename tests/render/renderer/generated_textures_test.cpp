// The pictures the renderer paints for itself: the same on every run, with the
// colours and shapes placed where the boards and glows need them.

#include <gtest/gtest.h>

#include <vector>

#include "gfx/image.h"
#include "render/renderer/generated_textures.h"
#include "tests/gfx/window_fixture.h"

namespace korvale {
namespace {

using gfxtest::colorIs;

// Owns the pixels of one painted picture and frees them when the test ends. There must be one
// owner per picture, because a copy would unload the same pixels twice; the tests build it in
// place from the returned image, so no copy is made.
struct OwnedPicture {
    Image image;
    ~OwnedPicture() { UnloadImage(image); }
    Color at(int x, int y) const { return GetImageColor(image, x, y); }
};

// Counts exact colour matches in a half-open box: x1 and y1 are left out, so 0, 0, 1024, 180
// covers the whole station sign without reading past its edge.
int countColour(const Image& image, Color colour, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            count += gfxtest::sameColor(GetImageColor(image, x, y), colour) ? 1 : 0;
        }
    }
    return count;
}

TEST(GeneratedTextures, StationSignIsTheSameOnEveryRun)
{
    const OwnedPicture first{paintStationSignImage()};
    const OwnedPicture second{paintStationSignImage()};
    ASSERT_EQ(first.image.width, 1024);
    ASSERT_EQ(first.image.height, 180);
    ASSERT_EQ(first.image.format, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    const auto* a = static_cast<const unsigned char*>(first.image.data);
    const auto* b = static_cast<const unsigned char*>(second.image.data);
    // Reads 1024 * 180 * 4 = 737280 bytes straight from the buffers, so the size and four-byte
    // format asserts above have to come first.
    EXPECT_EQ(std::vector<unsigned char>(a, a + 1024 * 180 * 4), std::vector<unsigned char>(b, b + 1024 * 180 * 4));
}

TEST(GeneratedTextures, StationSignLayout)
{
    const OwnedPicture sign{paintStationSignImage()};
    const Color margin{173, 159, 119, 255};
    const Color frame{107, 61, 45, 255};
    const Color panel{169, 152, 110, 255};
    const Color scratch{150, 132, 91, 255};
    EXPECT_TRUE(colorIs(sign.at(0, 0), margin));
    EXPECT_TRUE(colorIs(sign.at(10, 10), frame));
    // Column 1013 mirrors column 10 across the 1024 pixel width (1023 - 10), so the frame is
    // checked near both ends.
    EXPECT_TRUE(colorIs(sign.at(1013, 170), frame));
    EXPECT_TRUE(colorIs(sign.at(1016, 172), margin));
    // The panel holds the lettering: dark brown letters inside the big title's box.
    EXPECT_GT(countColour(sign.image, Color{83, 58, 43, 255}, 124, 25, 900, 120), 2000);
    EXPECT_GT(countColour(sign.image, Color{93, 74, 49, 255}, 212, 125, 900, 160), 300);
    // The big title's colour must stay out of the rows from 125 down, where the smaller line has
    // its own colour.
    EXPECT_EQ(countColour(sign.image, Color{83, 58, 43, 255}, 0, 125, 1024, 180), 0);
    // The weathering scratches show up across the board, and nowhere in a second colour.
    const int scratches = countColour(sign.image, scratch, 0, 0, 1024, 180);
    EXPECT_GT(scratches, 1000);
    // Together with the lower bound this keeps the scratches between 1000 and 6650 of the board's
    // 184320 pixels: visible, but not covering it.
    EXPECT_LT(scratches, 350 * 19);
    // The box holds 994 * 150 = 149100 pixels, so about two thirds of it must remain plain panel.
    EXPECT_GT(countColour(sign.image, panel, 15, 15, 1009, 165), 100000);
}

TEST(GeneratedTextures, DinerSignLayout)
{
    const OwnedPicture sign{paintDinerSignImage()};
    ASSERT_EQ(sign.image.width, 768);
    ASSERT_EQ(sign.image.height, 112);
    const Color board{132, 64, 43, 255};
    const Color outline{214, 192, 143, 255};
    EXPECT_TRUE(colorIs(sign.at(0, 0), board));
    EXPECT_TRUE(colorIs(sign.at(4, 4), board));
    EXPECT_TRUE(colorIs(sign.at(5, 5), outline));
    // With the samples around it this pins the outline's inner edge: on row 60 column 7 is still
    // outline and column 8 is board again.
    EXPECT_TRUE(colorIs(sign.at(7, 60), outline));
    EXPECT_TRUE(colorIs(sign.at(8, 60), board));
    EXPECT_TRUE(colorIs(sign.at(762, 106), outline));
    EXPECT_GT(countColour(sign.image, Color{218, 204, 164, 255}, 39, 19, 740, 95), 1500);
}

TEST(GeneratedTextures, GlowIsASymmetricSoftDisc)
{
    const OwnedPicture glow{paintGlowImage()};
    ASSERT_EQ(glow.image.width, 64);
    for (int y = 0; y < 64; ++y) {
        // With 64 pixels across, the centre lies between 31 and 32, so the mirror of x is 63 - x.
        for (int x = 0; x < 64; ++x) {
            const Color c = glow.at(x, y);
            ASSERT_EQ(c.r, 255);
            ASSERT_EQ(c.a, glow.at(63 - x, y).a) << x << "," << y;
            ASSERT_EQ(c.a, glow.at(x, 63 - y).a) << x << "," << y;
        }
    }
    for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}, {0, 31}, {31, 0}}) {
        EXPECT_EQ(glow.at(x, y).a, 0) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{31, 31}, {32, 31}, {31, 32}, {32, 32}}) {
        // The four middle pixels are equally far from the centre and share one alpha value.
        EXPECT_EQ(glow.at(x, y).a, 254);
    }
    // Falls off from the centre outwards.
    EXPECT_GT(glow.at(32, 24).a, glow.at(32, 16).a);
    EXPECT_GT(glow.at(32, 16).a, glow.at(32, 8).a);
}

class SignBoard : public gfxtest::WindowTest {};

TEST_F(SignBoard, PictureTopRowRunsAlongTheUpperEdge)
{
    // The corners run lower left, lower right, upper right, upper left, which is counter-clockwise
    // seen from +z and gives the normal checked below.
    Model board = buildSignBoardModel({-6.5f, 4.92f, 13.86f}, {6.5f, 4.92f, 13.86f}, {6.5f, 7.2f, 13.86f},
                                      {-6.5f, 7.2f, 13.86f});
    ASSERT_EQ(board.meshCount, 1);
    const Mesh& mesh = board.meshes[0];
    ASSERT_EQ(mesh.vertexCount, 6);
    for (int i = 0; i < mesh.vertexCount; ++i) {
        const float y = mesh.vertices[3 * i + 1];
        const float v = mesh.texcoords[2 * i + 1];
        // The board's heights are 4.92 and 7.2, so 6.0 separates the lower corners from the upper
        // ones; v = 0 is the picture's first row.
        EXPECT_FLOAT_EQ(v, y > 6.0f ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(mesh.texcoords2[2 * i], 7.0f);
        EXPECT_GT(mesh.normals[3 * i + 2], 0.99f);  // reads from +z
    }
    UnloadModel(board);
}

}  // namespace
}  // namespace korvale
