#pragma once
// One hidden window per test process, reset to 320 x 240 before each test.
// Hidden windows keep parallel test programs on the same display apart.

#include <gtest/gtest.h>

#include <utility>

#include "gfx/gfx.h"

namespace korvale::gfxtest {

constexpr int testWidth = 320;
constexpr int testHeight = 240;

// An image released when it goes out of scope.
struct OwnedImage {
    Image image{};
    OwnedImage() = default;
    explicit OwnedImage(Image i) : image(i) {}
    OwnedImage(const OwnedImage&) = delete;
    OwnedImage& operator=(const OwnedImage&) = delete;
    ~OwnedImage() { UnloadImage(image); }
    Color at(int x, int y) const { return GetImageColor(image, x, y); }
};

// Pixels whose colour differs between two frames of width x height; every pixel (and a
// failed expectation) when either frame has another size.
inline int differingPixels(const OwnedImage& a, const OwnedImage& b, int width, int height)
{
    for (const OwnedImage* frame : {&a, &b}) {
        EXPECT_EQ(frame->image.width, width);
        EXPECT_EQ(frame->image.height, height);
        if (frame->image.width != width || frame->image.height != height) {
            return width * height;
        }
    }
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Color p = a.at(x, y);
            const Color q = b.at(x, y);
            differing += p.r != q.r || p.g != q.g || p.b != q.b ? 1 : 0;
        }
    }
    return differing;
}

// The mean colour of a rectangle of pixels, channels 0..255.
struct Average {
    double r = 0, g = 0, b = 0;
};

// Over the pixels x0 <= x < x1, y0 <= y < y1 of the frame.
inline Average averageOf(const OwnedImage& frame, int x0, int y0, int x1, int y1)
{
    Average a;
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Color c = frame.at(x, y);
            a.r += c.r;
            a.g += c.g;
            a.b += c.b;
            ++n;
        }
    }
    a.r /= n;
    a.g /= n;
    a.b /= n;
    return a;
}

inline void openTestWindow()
{
    if (!IsWindowReady()) {
        SetConfigFlags(FLAG_WINDOW_HIDDEN | FLAG_WINDOW_RESIZABLE);
        SetTraceLogLevel(LOG_WARNING);
        InitWindow(testWidth, testHeight, "gfx test");
        SetExitKey(KEY_NULL);
    }
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        openTestWindow();
        ASSERT_TRUE(IsWindowReady());
        if (GetScreenWidth() != testWidth || GetScreenHeight() != testHeight) {
            SetWindowSize(testWidth, testHeight);
        }
    }
};

// Resizes the test window and draws two empty frames: the first frame after a resize
// may still be drawn at the old size. False when the window did not take the size.
inline bool resizeTestWindow(int width, int height)
{
    SetWindowSize(width, height);
    for (int i = 0; i < 2; ++i) {
        BeginDrawing();
        ClearBackground(BLACK);
        EndDrawing();
    }
    return GetScreenWidth() == width && GetScreenHeight() == height;
}

// Draws one frame with draw() and captures it after EndDrawing, as the game does.
template <typename Fn>
Image captureFrame(Color background, Fn draw)
{
    BeginDrawing();
    ClearBackground(background);
    draw();
    EndDrawing();
    return LoadImageFromScreen();
}

inline bool sameColor(Color a, Color b, int tolerance = 0)
{
    auto close = [tolerance](int x, int y) { return x - y <= tolerance && y - x <= tolerance; };
    return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b) && close(a.a, b.a);
}

inline ::testing::AssertionResult colorIs(Color actual, Color expected, int tolerance = 0)
{
    if (sameColor(actual, expected, tolerance)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "colour (" << int(actual.r) << "," << int(actual.g) << ","
                                         << int(actual.b) << "," << int(actual.a) << "), expected ("
                                         << int(expected.r) << "," << int(expected.g) << "," << int(expected.b)
                                         << "," << int(expected.a) << ") within " << tolerance;
}

}  // namespace korvale::gfxtest
