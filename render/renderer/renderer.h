#pragma once
// The client's one handle on everything that draws the 3D world. Making one needs
// no window (it only starts the horizon worker); load builds the GPU side once,
// on the thread that owns the GL context, and destruction releases it there.

#include <cstdint>
#include <memory>
#include <string>

namespace korvale {

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Shaders, textures, shadow targets and the model library, once: a second call
    // does nothing. assetsDirectory has no trailing separator. Reports nothing: a
    // missing shader file gives the default program, a missing moon file no texture.
    // Main thread, window open.
    void load(const std::string& assetsDirectory);
    // True once load has finished; nothing draws before.
    bool loaded() const;
    // Animals the last main world pass drew; shadow passes leave it alone.
    int32_t wildlifeDrawnCount() const;
    // Height of the drawn ground at world (x, z), metres: the near terrain tiles
    // where they lie, the terrain height function elsewhere. Main thread.
    float renderedTerrainHeight(uint32_t seed, int32_t generation, double x, double z) const;
    // The HUD brackets its prompt queries with these: identical aim picks inside the
    // bracket are answered from a memo, which both calls empty.
    void beginAimCache();
    void endAimCache();

    struct Impl;
    // The renderer's state, shared by its own source files (and its tests); null only
    // once destroyed.
    std::unique_ptr<Impl> impl;
};

}  // namespace korvale
