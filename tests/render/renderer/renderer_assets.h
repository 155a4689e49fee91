#pragma once
// A throwaway assets folder for one renderer test: the world, sky and shadow-caster
// shaders from the source tree, optionally a moon and a flame picture, removed again at
// the end.

#include <filesystem>
#include <string>
#include <system_error>

#include "gfx/image.h"
#include "tests/support/build_paths.h"

namespace korvale::rendertest {

struct TestAssets {
    std::filesystem::path root;

    explicit TestAssets(const std::string& name, bool shaders = true)
    {
        root = std::filesystem::temp_directory_path() / ("korvale-renderer-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "shaders");
        std::filesystem::create_directories(root / "textures");
        if (shaders) {
            for (const char* file : {"world.vs", "world.fs", "sky.fs", "shadow_caster.fs"}) {
                std::filesystem::copy_file(std::filesystem::path(korvale::test::sourceDir()) / "assets/shaders" / file,
                                           root / "shaders" / file);
            }
        }
    }
    TestAssets(const TestAssets&) = delete;
    TestAssets& operator=(const TestAssets&) = delete;
    ~TestAssets()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // A flat-coloured moon picture.
    void addMoon(Color color) const
    {
        Image moon = GenImageColor(64, 64, color);
        ExportImage(moon, (root / "textures" / "moon.png").c_str());
        UnloadImage(moon);
    }

    // A flame picture on a transparent ground: opaque only in a block over the lower
    // two thirds of the middle half, so its corners and its top are clear.
    void addFlame() const
    {
        std::filesystem::create_directories(root / "hud");
        Image flame = GenImageColor(128, 128, BLANK);
        ImageDrawRectangle(&flame, 32, 40, 64, 80, WHITE);
        ExportImage(flame, (root / "hud" / "flame.png").c_str());
        UnloadImage(flame);
    }

    std::string directory() const { return root.string(); }
};

}  // namespace korvale::rendertest
