/*
 * Loads, edits and saves pictures in CPU memory, and moves pixels between them and GL textures and
 * render targets. Software drawing and format conversion go through one pair of pixel helpers that
 * translate between a stored format and Color, so the code above them does not depend on the
 * layout. Operations that replace a picture's buffer fill the new one before freeing the old, so a
 * failed allocation leaves the picture as it was. On the GL side, work on a texture runs with its
 * binding put back afterwards, and the batch is flushed first where queued draws could depend on
 * the old state.
 */
#include "gfx/image.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/gl_core.h"
#include "gfx/log.h"
#include "gfx/rlgl.h"
#include "stb_image.h"
#include "stb_image_resize.h"
#include "stb_image_write.h"

using korvale::detail::bytesPerPixel;

namespace {

std::size_t pixelCount(const Image& image)
{
    // Widened before multiplying, since a product such as 50000 * 50000 = 2500000000 does not fit
    // a 32-bit int.
    return static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
}

// Grey is spread over red, green and blue, and a format without alpha reads as opaque. Any format
// not named is read as four bytes, so callers check it with bytesPerPixel first.
Color readPixel(const unsigned char* p, int format)
{
    switch (format) {
    case PIXELFORMAT_UNCOMPRESSED_GRAYSCALE:
        return {p[0], p[0], p[0], 255};
    case PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA:
        return {p[0], p[0], p[0], p[1]};
    case PIXELFORMAT_UNCOMPRESSED_R8G8B8:
        return {p[0], p[1], p[2], 255};
    default:
        return {p[0], p[1], p[2], p[3]};
    }
}

// The reverse of readPixel. Formats without alpha drop it, and the grey ones reduce the colour to
// one brightness value.
void writePixel(unsigned char* p, int format, Color c)
{
    const auto grey = [&c]() {
        // The weights add up to 1000 and the 500 rounds to nearest, so a grey pixel keeps its
        // exact value. Pure red gives (255 * 299 + 500) / 1000 = 76.
        return static_cast<unsigned char>((c.r * 299 + c.g * 587 + c.b * 114 + 500) / 1000);
    };
    switch (format) {
    case PIXELFORMAT_UNCOMPRESSED_GRAYSCALE:
        p[0] = grey();
        break;
    case PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA:
        p[0] = grey();
        p[1] = c.a;
        break;
    case PIXELFORMAT_UNCOMPRESSED_R8G8B8:
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        break;
    default:
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
        break;
    }
}

// Pixel storage for count pixels of bpp bytes, or null when the byte count does
// not fit the allocator's 32-bit size (it would otherwise wrap and under-allocate).
void* allocPixels(std::size_t count, int bpp)
{
    const std::size_t bytes = count * static_cast<std::size_t>(bpp);
    // Dividing back reveals a product that wrapped in size_t. A 65536 x 16384 picture at 4 bytes
    // needs 4294967296 bytes, one more than the limit, and gets null.
    if (count == 0 || bpp <= 0 || bytes / static_cast<std::size_t>(bpp) != count || bytes > 0xFFFFFFFFu) {
        return nullptr;
    }
    return MemAlloc(static_cast<unsigned int>(bytes));
}

// The check the editing functions make before touching pixels; it also turns away formats whose
// pixel size is unknown.
bool drawable(const Image* image)
{
    return image != nullptr && image->data != nullptr && image->width > 0 && image->height > 0 &&
           bytesPerPixel(image->format) > 0;
}

void fillClipped(Image* dst, int x0, int y0, int x1, int y1, Color color)
{
    // Half-open [x0, x1) x [y0, y1), clipped to the image.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, dst->width);
    y1 = std::min(y1, dst->height);
    const int bpp = bytesPerPixel(dst->format);
    auto* data = static_cast<unsigned char*>(dst->data);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Rows follow each other without padding: in an RGB image 10 wide, pixel (2, 3) starts
            // at byte (3 * 10 + 2) * 3 = 96. The colour replaces what was there, alpha included,
            // with no blending. A rectangle wholly outside leaves an empty range and writes
            // nothing.
            writePixel(data + (static_cast<std::size_t>(y) * dst->width + x) * bpp, dst->format, color);
        }
    }
}

bool endsWithPng(const char* fileName)
{
    const std::size_t n = std::strlen(fileName);
    // Shorter names cannot hold the extension, and the pointer below would start before the
    // string.
    if (n < 4) {
        return false;
    }
    std::string ext(fileName + n - 4);
    // Upper case is accepted too, so a name ending in .PNG passes. The character is taken as
    // unsigned because tolower is undefined for negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".png";
}

// Runs fn with the texture bound on unit 0, leaving every unit's binding and the
// active unit as they were.
template <typename Fn>
void withTexture(unsigned int id, Fn fn)
{
    GLint activeUnit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    // The binding query answers for the active unit, so unit 0 has to be active before the old
    // binding is read. For the same reason the binding is put back below before the active unit
    // is.
    glActiveTexture(GL_TEXTURE0);
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, id);
    fn();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    glActiveTexture(static_cast<GLenum>(activeUnit));
}

// Gives GL the channel layout that matches the bytes readPixel expects for the format.
GLenum layoutOf(int format)
{
    switch (format) {
    case PIXELFORMAT_UNCOMPRESSED_GRAYSCALE:
        return GL_RED;
    case PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA:
        return GL_RG;
    case PIXELFORMAT_UNCOMPRESSED_R8G8B8:
        return GL_RGB;
    default:
        return GL_RGBA;
    }
}

}  // namespace

Image LoadImage(const char* fileName)
{
    Image image{};
    if (fileName == nullptr) {
        return image;
    }
    int channels = 0;
    // The last 0 keeps the file's own channel count instead of converting, so channels comes back
    // as 1 to 4 and picks the format from the table below.
    unsigned char* data = stbi_load(fileName, &image.width, &image.height, &channels, 0);
    if (data == nullptr) {
        TraceLog(LOG_WARNING, "IMAGE: Failed to load image data: %s", fileName);
        return Image{};
    }
    static constexpr int formats[5] = {0, PIXELFORMAT_UNCOMPRESSED_GRAYSCALE, PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA,
                                       PIXELFORMAT_UNCOMPRESSED_R8G8B8, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    image.format = formats[channels];
    image.mipmaps = 1;
    // stb allocates with malloc, which MemFree releases.
    image.data = data;
    return image;
}

// Takes the image by value, so the caller's copy still holds the old pointer and must not be used
// or unloaded again.
void UnloadImage(Image image)
{
    MemFree(image.data);
}

bool IsImageValid(Image image)
{
    return image.data != nullptr && image.width > 0 && image.height > 0 && bytesPerPixel(image.format) > 0;
}

bool ExportImage(Image image, const char* fileName)
{
    if (!IsImageValid(image) || fileName == nullptr || !endsWithPng(fileName)) {
        TraceLog(LOG_WARNING, "IMAGE: Failed to export image: %s", fileName != nullptr ? fileName : "");
        return false;
    }
    // Each channel is one byte in these formats, so the pixel size doubles as the channel count,
    // and width times it is the row stride.
    const int channels = bytesPerPixel(image.format);
    const int ok = stbi_write_png(fileName, image.width, image.height, channels, image.data, image.width * channels);
    if (ok == 0) {
        TraceLog(LOG_WARNING, "IMAGE: Failed to export image: %s", fileName);
    }
    return ok != 0;
}

// An RGBA picture filled with one colour, which the caller releases with UnloadImage. A size of
// zero or less, or a failed allocation, gives an empty Image.
Image GenImageColor(int width, int height, Color color)
{
    if (width <= 0 || height <= 0) {
        return Image{};
    }
    Image image{nullptr, width, height, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    image.data = allocPixels(pixelCount(image), 4);
    if (image.data == nullptr) {
        return Image{};
    }
    auto* p = static_cast<unsigned char*>(image.data);
    for (std::size_t i = 0; i < pixelCount(image); ++i) {
        writePixel(p + i * 4, image.format, color);
    }
    return image;
}

Image ImageCopy(Image image)
{
    if (!IsImageValid(image)) {
        return Image{};
    }
    Image copy = image;
    const std::size_t bytes = pixelCount(image) * bytesPerPixel(image.format);
    copy.data = allocPixels(pixelCount(image), bytesPerPixel(image.format));
    if (copy.data == nullptr) {
        return Image{};
    }
    std::memcpy(copy.data, image.data, bytes);
    // Only the first level was copied, whatever count the source carried.
    copy.mipmaps = 1;
    return copy;
}

// Converts each pixel through Color, so no format needs to know another. What the new format
// cannot hold is lost: (255, 0, 0, 128) becomes 76 in greyscale, and converting back gives (76,
// 76, 76, 255).
void ImageFormat(Image* image, int newFormat)
{
    if (!drawable(image) || image->format == newFormat || bytesPerPixel(newFormat) == 0) {
        return;
    }
    const int from = bytesPerPixel(image->format);
    const int to = bytesPerPixel(newFormat);
    auto* out = static_cast<unsigned char*>(allocPixels(pixelCount(*image), to));
    if (out == nullptr) {
        return;
    }
    const auto* in = static_cast<const unsigned char*>(image->data);
    for (std::size_t i = 0; i < pixelCount(*image); ++i) {
        writePixel(out + i * to, newFormat, readPixel(in + i * from, image->format));
    }
    // The old pixels are freed only now, after the last read from them.
    MemFree(image->data);
    image->data = out;
    image->format = newFormat;
    image->mipmaps = 1;
}

void ImageFlipVertical(Image* image)
{
    if (!drawable(image)) {
        return;
    }
    const std::size_t row = static_cast<std::size_t>(image->width) * bytesPerPixel(image->format);
    std::vector<unsigned char> tmp(row);
    auto* data = static_cast<unsigned char*>(image->data);
    // Swaps the outer rows and works inwards. With 5 rows, 0 trades with 4 and 1 with 3, while the
    // middle row stays.
    for (int y = 0; y < image->height / 2; ++y) {
        unsigned char* a = data + row * y;
        unsigned char* b = data + row * (image->height - 1 - y);
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

void ImageFlipHorizontal(Image* image)
{
    if (!drawable(image)) {
        return;
    }
    const int bpp = bytesPerPixel(image->format);
    auto* data = static_cast<unsigned char*>(image->data);
    for (int y = 0; y < image->height; ++y) {
        unsigned char* row = data + static_cast<std::size_t>(y) * image->width * bpp;
        for (int x = 0; x < image->width / 2; ++x) {
            // Swaps whole pixels of bpp bytes, not single bytes, so the channel order inside each
            // pixel is kept.
            std::swap_ranges(row + x * bpp, row + (x + 1) * bpp, row + (image->width - 1 - x) * bpp);
        }
    }
}

void ImageResize(Image* image, int newWidth, int newHeight)
{
    if (!drawable(image) || newWidth <= 0 || newHeight <= 0) {
        return;
    }
    const int bpp = bytesPerPixel(image->format);
    auto* out = static_cast<unsigned char*>(allocPixels(static_cast<std::size_t>(newWidth) * newHeight, bpp));
    if (out == nullptr) {
        return;
    }
    // The stride arguments of 0 tell stb that rows are packed, and bpp serves as the channel
    // count. Alpha is filtered like any other channel.
    stbir_resize_uint8(static_cast<const unsigned char*>(image->data), image->width, image->height, 0, out, newWidth,
                       newHeight, 0, bpp);
    MemFree(image->data);
    image->data = out;
    image->width = newWidth;
    image->height = newHeight;
    image->mipmaps = 1;
}

// Gives width * height colours row by row, with pixel (x, y) at y * width + x. The array is
// separate from the image and is released with UnloadImageColors.
Color* LoadImageColors(Image image)
{
    if (!IsImageValid(image)) {
        return nullptr;
    }
    auto* colors = static_cast<Color*>(allocPixels(pixelCount(image), sizeof(Color)));
    if (colors == nullptr) {
        return nullptr;
    }
    const int bpp = bytesPerPixel(image.format);
    const auto* in = static_cast<const unsigned char*>(image.data);
    for (std::size_t i = 0; i < pixelCount(image); ++i) {
        colors[i] = readPixel(in + i * bpp, image.format);
    }
    return colors;
}

void UnloadImageColors(Color* colors)
{
    MemFree(colors);
}

// Coordinates outside the picture give BLANK, so callers may probe past the edges.
Color GetImageColor(Image image, int x, int y)
{
    if (!IsImageValid(image) || x < 0 || y < 0 || x >= image.width || y >= image.height) {
        return BLANK;
    }
    const int bpp = bytesPerPixel(image.format);
    return readPixel(static_cast<const unsigned char*>(image.data) + (static_cast<std::size_t>(y) * image.width + x) * bpp,
                     image.format);
}

void ImageClearBackground(Image* dst, Color color)
{
    if (drawable(dst)) {
        fillClipped(dst, 0, 0, dst->width, dst->height, color);
    }
}

// Draws a rectangle of one pixel, so the clipping in fillClipped drops positions outside the
// image.
void ImageDrawPixel(Image* dst, int posX, int posY, Color color)
{
    if (drawable(dst)) {
        fillClipped(dst, posX, posY, posX + 1, posY + 1, color);
    }
}

void ImageDrawLine(Image* dst, int startPosX, int startPosY, int endPosX, int endPosY, Color color)
{
    if (!drawable(dst)) {
        return;
    }
    // Bresenham over the whole line; pixels outside are dropped.
    int x = startPosX;
    int y = startPosY;
    const int dx = std::abs(endPosX - x);
    const int dy = -std::abs(endPosY - y);
    const int sx = x < endPosX ? 1 : -1;
    const int sy = y < endPosY ? 1 : -1;
    // The error term combines both distances, with dy kept negative. From (0, 0) to (3, 1), dx =
    // 3, dy = -1 and err starts at 2; the pixels are (0, 0), (1, 0), (2, 1) and (3, 1).
    int err = dx + dy;
    while (true) {
        ImageDrawPixel(dst, x, y, color);
        // Tested after drawing, so both ends are painted, and a line whose ends coincide paints
        // one pixel.
        if (x == endPosX && y == endPosY) {
            break;
        }
        // Taken once, so both tests below judge the same error, and one pass may step in x and y
        // together for a diagonal move.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void ImageDrawRectangle(Image* dst, int posX, int posY, int width, int height, Color color)
{
    if (drawable(dst) && width > 0 && height > 0) {
        fillClipped(dst, posX, posY, posX + width, posY + height, color);
    }
}

void ImageDrawRectangleRec(Image* dst, Rectangle rec, Color color)
{
    // The casts cut off fractions, for position and size separately: x = 1.6 with width 2.6 fills
    // the columns 1 and 2.
    ImageDrawRectangle(dst, static_cast<int>(rec.x), static_cast<int>(rec.y), static_cast<int>(rec.width),
                       static_cast<int>(rec.height), color);
}

void ImageDrawRectangleLines(Image* dst, Rectangle rec, int thick, Color color)
{
    const int x = static_cast<int>(rec.x);
    const int y = static_cast<int>(rec.y);
    const int w = static_cast<int>(rec.width);
    const int h = static_cast<int>(rec.height);
    if (thick <= 0 || w <= 0 || h <= 0) {
        return;
    }
    ImageDrawRectangle(dst, x, y, w, thick, color);
    ImageDrawRectangle(dst, x, y + h - thick, w, thick, color);
    // The side strips fit between the top and bottom ones: with h = 10 and thick = 2 they are 6
    // high. If nothing is left between them, the height is zero or less and ImageDrawRectangle
    // draws nothing.
    ImageDrawRectangle(dst, x, y + thick, thick, h - 2 * thick, color);
    ImageDrawRectangle(dst, x + w - thick, y + thick, thick, h - 2 * thick, color);
}

Image LoadImageFromScreen()
{
    if (!korvale::detail::glCoreReady()) {
        return Image{};
    }
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> pixels = korvale::detail::readScreenTarget(width, height);
    Image image{nullptr, width, height, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    // An empty frame asks for zero pixels, which yields null and so an empty Image.
    auto* out = static_cast<unsigned char*>(allocPixels(pixels.size() / 4, 4));
    if (out == nullptr) {
        return Image{};
    }
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        // GL delivers the bottom row first and an Image starts at the top, so rows are copied in
        // reverse order: with 3 rows, output row 0 comes from row 2.
        std::memcpy(out + row * y, pixels.data() + row * (height - 1 - y), row);
    }
    // Steps through the alpha bytes only. Blending can leave any alpha in the frame, and the
    // capture should be opaque.
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
        out[i] = 255;
    }
    image.data = out;
    return image;
}

// Rows keep the order in which the texture stores them, so a render texture, stored bottom-up,
// comes out upside down until ImageFlipVertical is applied.
Image LoadImageFromTexture(Texture2D texture)
{
    if (texture.id == 0 || bytesPerPixel(texture.format) == 0 || texture.width <= 0 || texture.height <= 0) {
        return Image{};
    }
    // Queued draws may be aimed at this very texture and have to land before it is read.
    rlDrawRenderBatchActive();
    Image image{nullptr, texture.width, texture.height, 1, texture.format};
    image.data = allocPixels(pixelCount(image), bytesPerPixel(texture.format));
    if (image.data == nullptr) {
        return Image{};
    }
    withTexture(texture.id, [&]() {
        glGetTexImage(GL_TEXTURE_2D, 0, layoutOf(texture.format), GL_UNSIGNED_BYTE, image.data);
    });
    return image;
}

Texture2D LoadTexture(const char* fileName)
{
    Image image = LoadImage(fileName);
    if (!IsImageValid(image)) {
        return Texture2D{};
    }
    Texture2D texture = LoadTextureFromImage(image);
    // The picture in CPU memory is only a stopover; the texture stays usable without it.
    UnloadImage(image);
    return texture;
}

Texture2D LoadTextureFromImage(Image image)
{
    // Without a GL context there is nothing to load into: no texture, as for meshes.
    if (!IsImageValid(image) || !korvale::detail::glCoreReady()) {
        return Texture2D{};
    }
    Texture2D texture{};
    texture.id = korvale::detail::loadTexture(image.data, image.width, image.height, image.format, 1);
    if (texture.id == 0) {
        return Texture2D{};
    }
    texture.width = image.width;
    texture.height = image.height;
    texture.mipmaps = 1;
    texture.format = image.format;
    return texture;
}

bool IsTextureValid(Texture2D texture)
{
    return texture.id != 0 && texture.width > 0 && texture.height > 0;
}

void UnloadTexture(Texture2D texture)
{
    korvale::detail::unloadTexture(texture.id);
}

// pixels must hold width * height pixels in the texture's own format, as no size is passed to
// check against.
void UpdateTexture(Texture2D texture, const void* pixels)
{
    if (texture.id == 0 || pixels == nullptr || bytesPerPixel(texture.format) == 0) {
        return;
    }
    // Draws queued before the update should still show the old pixels.
    rlDrawRenderBatchActive();
    withTexture(texture.id, [&]() {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.width, texture.height, layoutOf(texture.format),
                        GL_UNSIGNED_BYTE, pixels);
        // The smaller levels were made from the old picture and would show it at a distance.
        if (texture.mipmaps > 1) {
            glGenerateMipmap(GL_TEXTURE_2D);
        }
    });
}

// Takes a pointer because the level count is written back. UpdateTexture and SetTextureFilter go
// by that count, so copies of the struct made earlier still describe the old one.
void GenTextureMipmaps(Texture2D* texture)
{
    if (texture == nullptr || texture->id == 0) {
        return;
    }
    withTexture(texture->id, [&]() {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
        glGenerateMipmap(GL_TEXTURE_2D);
        GLint minFilter = GL_NEAREST;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        // A plain minifying filter ignores the smaller levels, so it is replaced by its mipmap
        // counterpart; filters that already use mipmaps stay.
        if (minFilter == GL_NEAREST) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
        } else if (minFilter == GL_LINEAR) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        }
    });
    int levels = 1;
    // Counts the halvings of the longer side down to 1, plus the full size: 256 x 64 gives 9
    // levels, and 100 gives 7 (100, 50, 25, 12, 6, 3, 1).
    for (int size = std::max(texture->width, texture->height); size > 1; size /= 2) {
        ++levels;
    }
    texture->mipmaps = levels;
}

void SetTextureFilter(Texture2D texture, int filter)
{
    if (texture.id == 0) {
        return;
    }
    // The filter belongs to the texture, not to a draw, so what is queued must be drawn under the
    // old one.
    rlDrawRenderBatchActive();
    const bool mips = texture.mipmaps > 1;
    GLint minFilter = GL_NEAREST;
    GLint magFilter = GL_NEAREST;
    switch (filter) {
    case TEXTURE_FILTER_BILINEAR:
        // Mipmap modes are chosen only when the texture has the levels for them. Magnifying uses
        // the full-size level alone, so magFilter has no such variants.
        minFilter = mips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
        magFilter = GL_LINEAR;
        break;
    case TEXTURE_FILTER_TRILINEAR:
        minFilter = mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
        magFilter = GL_LINEAR;
        break;
    default:
        minFilter = mips ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
        break;
    }
    withTexture(texture.id, [&]() {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    });
}

void SetTextureWrap(Texture2D texture, int wrap)
{
    if (texture.id == 0) {
        return;
    }
    rlDrawRenderBatchActive();
    // Repeat is also the answer to a wrap value the switch does not know.
    GLint mode = GL_REPEAT;
    switch (wrap) {
    case TEXTURE_WRAP_CLAMP:
        mode = GL_CLAMP_TO_EDGE;
        break;
    case TEXTURE_WRAP_MIRROR_REPEAT:
        mode = GL_MIRRORED_REPEAT;
        break;
    case TEXTURE_WRAP_MIRROR_CLAMP:
        // Core 3.3 has no mirror-once mode; mirrored repeat is the nearest.
        mode = GL_MIRRORED_REPEAT;
        break;
    default:
        break;
    }
    withTexture(texture.id, [&]() {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
    });
}

namespace {

// A colour texture of the format with a 24-bit depth buffer; id 0 on failure.
RenderTexture2D loadRenderTarget(int width, int height, int format)
{
    RenderTexture2D target{};
    if (!korvale::detail::glCoreReady() || width <= 0 || height <= 0) {
        TraceLog(LOG_WARNING, "FBO: Framebuffer object can not be created");
        return target;
    }
    rlDrawRenderBatchActive();
    // Remembered so that making a target in the middle of texture mode does not redirect the
    // drawing that follows.
    GLint previousFbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFbo);
    const unsigned int color = korvale::detail::loadTexture(nullptr, width, height, format, 1);
    GLuint depth = 0;
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    // The status is that of the bound framebuffer, so it is read before the previous one is bound
    // again.
    const bool complete = color != 0 && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFbo));
    if (!complete) {
        TraceLog(LOG_WARNING, "FBO: Framebuffer object can not be created");
        // All three objects are released here, since the caller gets id 0 and could not free them.
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &depth);
        korvale::detail::unloadTexture(color);
        return target;
    }
    target.id = fbo;
    target.texture = {color, width, height, 1, format};
    // This id names a renderbuffer, not a texture: it serves depth testing but cannot be sampled,
    // and UnloadRenderTexture deletes it as a renderbuffer.
    target.depth = {depth, width, height, 1, 0};
    return target;
}

}  // namespace

RenderTexture2D LoadRenderTexture(int width, int height)
{
    return loadRenderTarget(width, height, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
}

RenderTexture2D LoadFloatRenderTexture(int width, int height)
{
    return loadRenderTarget(width, height, PIXELFORMAT_UNCOMPRESSED_R32);
}

bool IsRenderTextureValid(RenderTexture2D target)
{
    return target.id != 0 && target.texture.id != 0;
}

void UnloadRenderTexture(RenderTexture2D target)
{
    if (target.id == 0) {
        return;
    }
    // Queued draws may still target this framebuffer or sample its texture, so they go out while
    // both exist.
    rlDrawRenderBatchActive();
    GLuint fbo = target.id;
    GLuint depth = target.depth.id;
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &depth);
    korvale::detail::unloadTexture(target.texture.id);
}
