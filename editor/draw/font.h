#pragma once

#include <cstdint>

#include "editor/draw/canvas.h"

namespace plomir {

inline constexpr int32_t kGlyphCount = 47;
inline constexpr int32_t kBlankGlyph = 46;

// 47 glyphs of 7 rows, top row first; bit 4 is the leftmost of 5 columns.
extern const uint8_t kFont5x7[kGlyphCount * 7];

// Lower case maps to the capitals; any byte without a glyph maps to the blank.
int32_t glyphIndex(uint8_t c);
// Pixel width of n characters: n * (5 * scale + spacing) - spacing, 0 for none.
int32_t textWidth(int32_t n, int32_t scale, int32_t spacing);
// Length of a NUL-terminated text, 0 for null.
int32_t textLength(const char* text);
// Draws until the NUL; every character, blank or unknown, advances the pen by
// 5 * scale + spacing. A null text draws nothing. At a canvas scale k every
// font pixel is a block k times as large, and the spacing k times as wide.
void drawText(Canvas& canvas, int32_t x, int32_t y, const char* text, uint32_t color, int32_t scale, int32_t spacing);

}  // namespace plomir
