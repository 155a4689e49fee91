#pragma once
// CPU images, GPU textures and render textures. Image rows run top to bottom.
// Images hold PIXELFORMAT_UNCOMPRESSED_GRAYSCALE, _GRAY_ALPHA, _R8G8B8 or _R8G8B8A8.

#include "gfx/types.h"

// PNG; an empty image (data null) when the file cannot be read.
Image LoadImage(const char* fileName);
void UnloadImage(Image image);
bool IsImageValid(Image image);
// Writes a PNG (the extension must be .png); true when the file was written.
bool ExportImage(Image image, const char* fileName);
Image GenImageColor(int width, int height, Color color);
Image ImageCopy(Image image);
void ImageFormat(Image* image, int newFormat);
void ImageFlipVertical(Image* image);
void ImageFlipHorizontal(Image* image);
// Resampled with a filter, not nearest neighbour.
void ImageResize(Image* image, int newWidth, int newHeight);
// RGBA8 copy of the pixels, free with UnloadImageColors.
Color* LoadImageColors(Image image);
void UnloadImageColors(Color* colors);
// BLANK outside the image.
Color GetImageColor(Image image, int x, int y);

// Drawing into images writes the colour as given and is clipped to the image.
void ImageClearBackground(Image* dst, Color color);
void ImageDrawPixel(Image* dst, int posX, int posY, Color color);
void ImageDrawLine(Image* dst, int startPosX, int startPosY, int endPosX, int endPosY, Color color);
void ImageDrawRectangle(Image* dst, int posX, int posY, int width, int height, Color color);
void ImageDrawRectangleRec(Image* dst, Rectangle rec, Color color);
// The border lies inside rec.
void ImageDrawRectangleLines(Image* dst, Rectangle rec, int thick, Color color);

// The last finished frame (or the frame so far), upright, RGBA8 with alpha 255,
// at the size of the screen frame.
Image LoadImageFromScreen();
// Rows in GL order: for a render texture the picture comes back upside down.
Image LoadImageFromTexture(Texture2D texture);

Texture2D LoadTexture(const char* fileName);
// Id 0 for an invalid image or without a GL context.
Texture2D LoadTextureFromImage(Image image);
bool IsTextureValid(Texture2D texture);
void UnloadTexture(Texture2D texture);
// pixels in the texture's own format, covering the whole texture.
void UpdateTexture(Texture2D texture, const void* pixels);
void GenTextureMipmaps(Texture2D* texture);
// TEXTURE_FILTER_*; trilinear needs mipmaps, else it acts as bilinear.
void SetTextureFilter(Texture2D texture, int filter);
void SetTextureWrap(Texture2D texture, int wrap);

// RGBA8 colour texture with a depth buffer; id 0 on failure.
RenderTexture2D LoadRenderTexture(int width, int height);
// The same with one 32-bit float channel of colour (PIXELFORMAT_UNCOMPRESSED_R32), for
// depth maps: a depth is written and read whole, where eight-bit colour would need it
// spread over four channels. Read it in shaders; LoadImageFromTexture gives no image.
RenderTexture2D LoadFloatRenderTexture(int width, int height);
bool IsRenderTextureValid(RenderTexture2D target);
void UnloadRenderTexture(RenderTexture2D target);
