#pragma once
// Fonts and text. A line of n glyphs is drawn with `spacing` pixels between
// neighbours; lines are fontSize + the line spacing (default 2) apart. Code
// points without a glyph are drawn as '?'.

#include "gfx/types.h"

// The built-in bitmap font: base size 10, every glyph 5 pixels wide, so its
// metrics never change between runs.
Font GetFontDefault();
// TrueType at fontSize pixels; codepoints null = 32..126. Falls back to the
// default font (with a warning) when the file cannot be read.
Font LoadFontEx(const char* fileName, int fontSize, const int* codepoints, int codepointCount);
Font LoadFont(const char* fileName);
bool IsFontValid(Font font);
// The default font is never freed.
void UnloadFont(Font font);
void SetTextLineSpacing(int spacing);

// Default font; sizes below 10 draw at 10; spacing = fontSize / 10 (integer).
void DrawText(const char* text, int posX, int posY, int fontSize, Color color);
int MeasureText(const char* text, int fontSize);
void DrawTextEx(Font font, const char* text, Vector2 position, float fontSize, float spacing, Color tint);
void DrawTextCodepoint(Font font, int codepoint, Vector2 position, float fontSize, Color tint);
// Width of the widest line and height of all lines, in pixels.
Vector2 MeasureTextEx(Font font, const char* text, float fontSize, float spacing);
// Index of the glyph drawn for the code point ('?' when missing).
int GetGlyphIndex(Font font, int codepoint);
// Decodes one UTF-8 sequence; malformed bytes give '?' with size 1.
int GetCodepointNext(const char* text, int* codepointSize);

// Drawing text into images uses the glyph bitmaps (no GPU) and blends the colour over the pixels.
void ImageDrawText(Image* dst, const char* text, int posX, int posY, int fontSize, Color color);
void ImageDrawTextEx(Image* dst, Font font, const char* text, Vector2 position, float fontSize, float spacing,
                     Color tint);
