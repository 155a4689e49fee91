#pragma once
// An App on a temporary save root with the UI fonts (and, on request, the HUD atlas as
// skin) loaded from the build's assets, in one hidden window per test program; frames
// are drawn through the App's own frame set-up and read back after EndDrawing.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "app/core/app.h"
#include "app/dispatch/game_screens.h"
#include "gfx/gfx.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_dir.h"

namespace korvale::uitest {

// An image released when it goes out of scope.
struct Shot {
    Image image{};
    explicit Shot(Image i) : image(i) {}
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;
    ~Shot() { UnloadImage(image); }
    Color at(float x, float y) const { return GetImageColor(image, static_cast<int>(x), static_cast<int>(y)); }
};

// What a colour with alpha leaves over an opaque background.
inline Color blended(Color top, Color under)
{
    auto mix = [&](unsigned char a, unsigned char b) {
        const float t = top.a / 255.0f;
        return static_cast<unsigned char>(a * t + b * (1.0f - t) + 0.5f);
    };
    return Color{mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), 255};
}

inline Color modulated(Color texel, Color tint)
{
    auto m = [](unsigned char a, unsigned char b) { return static_cast<unsigned char>(a * b / 255.0f + 0.5f); };
    return Color{m(texel.r, tint.r), m(texel.g, tint.g), m(texel.b, tint.b), m(texel.a, tint.a)};
}

inline int colourDistance(Color a, Color b)
{
    auto d = [](int x, int y) { return x > y ? x - y : y - x; };
    const int rg = d(a.r, b.r) > d(a.g, b.g) ? d(a.r, b.r) : d(a.g, b.g);
    return rg > d(a.b, b.b) ? rg : d(a.b, b.b);
}

inline ::testing::AssertionResult near(Color actual, Color expected, int tolerance)
{
    if (colourDistance(actual, expected) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "colour (" << int(actual.r) << "," << int(actual.g) << ","
                                         << int(actual.b) << "), expected (" << int(expected.r) << ","
                                         << int(expected.g) << "," << int(expected.b) << ") within " << tolerance;
}

// Whether the skinned backdrop's bottom border line (its brightest window row among the
// ten above the panel's bottom edge at layout y 878, found at layout column freeX) runs
// unbroken under each layout column: no button sits on it.
inline ::testing::AssertionResult bottomBorderUnbroken(const Shot& shot, const Ui& ui, float freeX,
                                                       std::initializer_list<float> columns)
{
    const int bottom = static_cast<int>(ui.toScreen(0.0f, 878.0f).y);
    const float free = ui.toScreen(freeX, 0.0f).x;
    int line = bottom - 1;
    int brightest = -1;
    for (int row = bottom - 10; row < bottom; ++row) {
        const Color c = shot.at(free, static_cast<float>(row));
        if (c.r + c.g + c.b > brightest) {
            brightest = c.r + c.g + c.b;
            line = row;
        }
    }
    const Color lineColour = shot.at(free, static_cast<float>(line));
    for (float column : columns) {
        const Color under = shot.at(ui.toScreen(column, 0.0f).x, static_cast<float>(line));
        if (colourDistance(under, lineColour) > 12) {
            return ::testing::AssertionFailure()
                   << "window row " << line << " under layout x " << column << " is (" << int(under.r) << ", "
                   << int(under.g) << ", " << int(under.b) << "), the line (" << int(lineColour.r) << ", "
                   << int(lineColour.g) << ", " << int(lineColour.b) << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

inline AutomationEvent inputEvent(unsigned int type, int p0, int p1 = 0)
{
    return AutomationEvent{0, type, {p0, p1, 0, 0}};
}

inline void moveMouse(float x, float y)
{
    PlayAutomationEvent(inputEvent(INPUT_MOUSE_POSITION, static_cast<int>(x), static_cast<int>(y)));
}

inline void setButton(int button, bool down)
{
    PlayAutomationEvent(inputEvent(down ? INPUT_MOUSE_BUTTON_DOWN : INPUT_MOUSE_BUTTON_UP, button));
}

inline void setKey(int key, bool down)
{
    PlayAutomationEvent(inputEvent(down ? INPUT_KEY_DOWN : INPUT_KEY_UP, key));
}

inline void typeText(const std::string& text)
{
    for (const char c : text) {
        PlayAutomationEvent(inputEvent(INPUT_CHAR_TYPED, static_cast<unsigned char>(c)));
    }
}

class UiWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!IsWindowReady()) {
            SetConfigFlags(FLAG_WINDOW_HIDDEN | FLAG_WINDOW_RESIZABLE);
            SetTraceLogLevel(LOG_WARNING);
            InitWindow(1280, 720, "ui test");
            SetExitKey(KEY_NULL);
        }
        ASSERT_TRUE(IsWindowReady());
        std::filesystem::create_directories(data.path / "saves");
        app = std::make_unique<App>(data.path / "saves", data.path.string() + "/");
        app->screenTable = gameScreens();
        app->ui.font = loadFont("fonts/Barlow-Regular.ttf", 48);
        app->ui.titleFont = loadFont("fonts/BarlowCondensed-SemiBold.ttf", 144);
        ASSERT_NE(app->ui.font.texture.id, 0u);
        ASSERT_NE(app->ui.titleFont.texture.id, 0u);
        resize(1280, 720);
        releaseInput();
    }
    void TearDown() override
    {
        releaseInput();
        if (skin.id != 0) {
            UnloadTexture(skin);
        }
        if (app) {
            UnloadFont(app->ui.font);
            UnloadFont(app->ui.titleFont);
            app->ui = Ui{};
        }
        app.reset();
    }
    static Font loadFont(const std::string& file, int size)
    {
        Font font = LoadFontEx(korvale::test::assetFile(file).c_str(), size, nullptr, 0);
        SetTextureFilter(font.texture, TEXTURE_FILTER_BILINEAR);
        return font;
    }
    // The generated HUD atlas as the UI skin, loaded as the HUD loads it.
    void useSkin()
    {
        skin = LoadTexture(korvale::test::assetFile("hud/survival-atlas.png").c_str());
        ASSERT_NE(skin.id, 0u);
        SetTextureFilter(skin, TEXTURE_FILTER_BILINEAR);
        app->ui.skin = skin;
    }
    // The window at width x height with the App's layout for it.
    void resize(int width, int height)
    {
        if (GetScreenWidth() != width || GetScreenHeight() != height) {
            SetWindowSize(width, height);
        }
        ASSERT_EQ(GetScreenWidth(), width);
        ASSERT_EQ(GetScreenHeight(), height);
        app->ui.layOut(width, height);
    }
    // Keys, buttons and typed characters of earlier tests are gone.
    static void releaseInput()
    {
        for (int key : {KEY_LEFT_SHIFT, KEY_RIGHT_SHIFT, KEY_LEFT_CONTROL, KEY_RIGHT_CONTROL}) {
            setKey(key, false);
        }
        setButton(MOUSE_BUTTON_LEFT, false);
        setButton(MOUSE_BUTTON_RIGHT, false);
        PollInputEvents();
    }
    // One frame through the App's frame set-up, read back after EndDrawing (which also
    // takes the next input poll, so pressed edges last one frame).
    template <typename Fn>
    Image frame(Fn draw)
    {
        app->ui.beginFrame();
        draw();
        EndDrawing();
        return LoadImageFromScreen();
    }
    // A press of the button at the layout point for one frame that drawScreen draws, then
    // one frame released there; the pointer stays on the point.
    template <typename Fn>
    void clickWith(float x, float y, Fn drawScreen, int button = MOUSE_BUTTON_LEFT)
    {
        const Vector2 at = app->ui.toScreen(x, y);
        moveMouse(at.x, at.y);
        setButton(button, true);
        {
            const Shot pressed(drawScreen());
        }
        setButton(button, false);
        const Shot released(drawScreen());
    }
    // The window pixel under a layout point.
    Color pixel(const Shot& shot, float x, float y) const
    {
        const Vector2 at = app->ui.toScreen(x, y);
        return shot.at(at.x, at.y);
    }
    // Whether hovering the layout point changes its pixel in the frames drawScreen gives
    // (enabled buttons light up); the pointer rests in the corner before and after.
    template <typename Fn>
    bool hoverChanges(float x, float y, Fn drawScreen)
    {
        const Vector2 at = app->ui.toScreen(x, y);
        moveMouse(2.0f, 2.0f);
        const Shot away(drawScreen());
        moveMouse(at.x, at.y);
        const Shot over(drawScreen());
        moveMouse(2.0f, 2.0f);
        return colourDistance(away.at(at.x, at.y), over.at(at.x, at.y)) > 10;
    }
    // Whether the shot shows exactly this line at the layout position: the line is drawn
    // alone over the shot's local background and the text-coloured pixels of its box must
    // agree.
    bool showsText(const Shot& shot, const std::string& text, float x, float y, float size, Color colour)
    {
        const Vector2 extent = MeasureTextEx(app->ui.font, text.c_str(), size * app->ui.scale, 0.5f * app->ui.scale);
        const Rectangle box = app->ui.toScreen(Rectangle{x - 2.0f, y - 2.0f, 0.0f, size + 4.0f});
        const Color under = shot.at(box.x, box.y);
        const Shot reference(frame([&] {
            DrawRectangleRec(Rectangle{box.x, box.y, extent.x + 8.0f * app->ui.scale, box.height}, under);
            app->ui.text(text, x, y, size, colour, false);
        }));
        int ink = 0, differing = 0;
        for (int py = static_cast<int>(box.y) + 1; py < static_cast<int>(box.y + box.height); ++py) {
            for (int px = static_cast<int>(box.x) + 1; px < static_cast<int>(box.x + extent.x + 6.0f * app->ui.scale);
                 ++px) {
                const bool want = colourDistance(reference.at(px, py), colour) <= 25;
                const bool have = colourDistance(shot.at(px, py), colour) <= 25;
                ink += want ? 1 : 0;
                differing += want != have ? 1 : 0;
            }
        }
        return ink > 20 && differing * 20 <= ink;
    }

    test::TempDir data;
    std::unique_ptr<App> app;
    Texture2D skin{};
};

}  // namespace korvale::uitest
