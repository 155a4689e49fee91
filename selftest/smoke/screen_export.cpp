/*
 * Copies the screen into an image, writes it out and frees it whether or not the export succeeds.
 */
#include "selftest/smoke/screen_export.h"

#include "gfx/gfx.h"

namespace korvale {

bool exportScreen(const std::filesystem::path& file)
{
    Image image = LoadImageFromScreen();
    const bool exported = ExportImage(image, file.string().c_str());
    UnloadImage(image);
    return exported;
}

}  // namespace korvale
