// Glyph tables of the three fonts. They are converted at build time from the Debian console
// and Hershey font files and from the small font's own pixel pictures, and compiled into every
// program, so no font file is read at run time.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace platform {

// The 8 x 8 bitmap font in code page 437: glyph c, row r from the top, bit 7 the leftmost pixel.
extern const uint8_t BitmapGlyphs[256][8];

// The character codes that the stroked fonts have glyphs for.
constexpr int StrokeFirst = 32, StrokeLast = 126;
// Both coordinates of a point pair are PenUp where the pen lifts between two strokes.
constexpr int8_t PenUp = -128;

// One stroked glyph: left and right bearings and count point pairs from index first.
struct StrokeGlyph {
    int8_t left;
    int8_t right;
    uint16_t first;
    uint16_t count;
};

// A stroked font in font units (y down).
struct StrokeFont {
    const StrokeGlyph* glyphs;  // StrokeLast - StrokeFirst + 1 glyphs
    const int8_t* points;       // x, y pairs
    int8_t capTop;              // the font unit row of the top of the capitals
    int8_t baseline;            // the font unit row of the baseline (the capitals' bottom row)
};

// Font 1, the triplex font.
extern const StrokeFont TriplexFont;
// Font 2, the small font: one font unit is one pixel at size 4.
extern const StrokeFont SmallFont;

}  // namespace platform
