// Text on the visible picture: the 8 x 8 bitmap font and the two stroked fonts, with size,
// direction and justification. Only the glyph pixels change; everything is clipped to the
// picture. All placement is integer arithmetic, so a text always lands on the same pixels.
//
// Placement rules (reference point (x, y)):
// - The text box is the row of glyph cells (bitmap) or the run of pen advances (stroked).
//   Left puts the box's first column at x, right its last (bitmap) or the pen's end (stroked)
//   at x, centre puts x at the box's middle (x - width / 2).
// - Bitmap font: top puts the cell's top row at y, bottom its bottom row, centre starts the
//   cell at y - height / 2.
// - Stroked fonts: top puts the top of the capitals at y, bottom the baseline (the bottom row
//   of the capitals), centre the middle of the capital height. Descenders hang below.
// - Vertical text is the horizontal text turned a quarter turn anticlockwise about (x, y), so
//   it reads upwards; the justification is applied before the turn, to the text's own frame.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdint>
#include <cstring>

#include "platform/fontdata.h"
#include "platform/graph.h"
#include "platform/picture.h"

namespace platform {

namespace {

// The font's own scale (size 4) in pixels per font unit, per axis, as num / den. The triplex
// width scale is chosen so that the longest texts of the screens fit their frames and its height
// is the width divided by 1.2, so that the letters keep their drawn proportions on the 4:3 display
// (its pixels are 1.2 times as tall as wide). The small font is drawn on the pixel grid of size 4:
// one unit a pixel, seven rows of capitals, so that lines 10 pixels apart clear each other,
// parentheses and descenders included.
struct Ratio {
    int64_t num, den;
};
constexpr Ratio TriplexScaleX{4, 5}, TriplexScaleY{2, 3};
constexpr Ratio SmallScaleX{1, 1}, SmallScaleY{1, 1};

// Sizes 1 to 10 of a stroked font, as factors of its own scale.
constexpr Ratio SizeFactor[11] = {{1, 1}, {3, 5}, {2, 3}, {3, 4}, {1, 1}, {4, 3},
                                  {5, 3}, {2, 1}, {5, 2}, {3, 1}, {4, 1}};

struct TextSettings {
    int font = FontBitmap;
    int direction = DirHorizontal;
    int size = 1;
    int multX = 1, divX = 1, multY = 1, divY = 1;
    int horizontal = JustLeft;
    int vertical = JustTop;
};
TextSettings Text;

// Rounds num / den to the nearest integer, halves upwards, for any sign of num (den > 0).
int64_t RoundDiv(int64_t num, int64_t den) {
    int64_t n = 2 * num + den, d = 2 * den;
    if (n >= INT32_MIN && n <= INT32_MAX && d <= INT32_MAX) {
        // The same sums in 32 bits, where they fit (always, for the screens' texts): a much
        // quicker division.
        const int32_t n32 = static_cast<int32_t>(n), d32 = static_cast<int32_t>(d);
        int32_t q32 = n32 / d32;
        if ((n32 % d32 != 0) && ((n32 < 0) != (d32 < 0))) q32--;
        return q32;
    }
    int64_t q = n / d;
    if ((n % d != 0) && ((n < 0) != (d < 0))) q--;
    return q;
}

void Plot(int x, int y, uint8_t c) {
    if (x < 0 || y < 0 || x >= PictureWidth || y >= PictureHeight) return;
    SettlePictureRows(y, y);
    VisiblePicture[y * PictureWidth + x] = c;
}

// A one-pixel line between two points, both ends included (Bresenham).
void Line(int x1, int y1, int x2, int y2, uint8_t c) {
    int dx = x2 > x1 ? x2 - x1 : x1 - x2, sx = x1 < x2 ? 1 : -1;
    int dy = y2 > y1 ? y2 - y1 : y1 - y2, sy = y1 < y2 ? 1 : -1;
    int err = dx - dy;
    for (;;) {
        Plot(x1, y1, c);
        if (x1 == x2 && y1 == y2) return;
        int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x1 += sx;
        }
        if (e2 < dx) {
            err += dx;
            y1 += sy;
        }
    }
}

// Places a point given in the text's own frame (dx along the text, dy down) relative to the
// reference point, turned for vertical text.
struct Frame {
    int x, y;
    bool vertical;
    void Point(int dx, int dy, int* px, int* py) const {
        if (vertical) {
            *px = x + dy;
            *py = y - dx;
        } else {
            *px = x + dx;
            *py = y + dy;
        }
    }
};

int Length(const char* text) {
    int n = 0;
    while (text[n]) n++;
    return n;
}

int BitmapSize() { return Text.size < 1 ? 1 : Text.size; }

// ----- stroked fonts -----

const StrokeFont& CurrentStrokeFont() { return Text.font == FontTriplex ? TriplexFont : SmallFont; }

// The pixels per font unit of the current stroked style along and across the text.
void StrokeScale(Ratio* sx, Ratio* sy) {
    Ratio bx = Text.font == FontTriplex ? TriplexScaleX : SmallScaleX;
    Ratio by = Text.font == FontTriplex ? TriplexScaleY : SmallScaleY;
    Ratio fx, fy;
    if (Text.size == UserCharSize) {
        fx = {Text.multX, Text.divX};
        fy = {Text.multY, Text.divY};
    } else {
        fx = fy = SizeFactor[Text.size];
    }
    *sx = {bx.num * fx.num, bx.den * fx.den};
    *sy = {by.num * fy.num, by.den * fy.den};
}

int64_t Scale(int64_t units, Ratio r) { return RoundDiv(units * r.num, r.den); }

const StrokeGlyph* GlyphOf(unsigned char c) {
    if (c < StrokeFirst || c > StrokeLast) return nullptr;
    return &CurrentStrokeFont().glyphs[c - StrokeFirst];
}

// The sum of the advances of the text in font units; codes without a glyph take no room.
int64_t StrokeAdvance(const char* text) {
    int64_t units = 0;
    for (const char* p = text; *p; p++)
        if (const StrokeGlyph* g = GlyphOf(static_cast<unsigned char>(*p))) units += g->right - g->left;
    return units;
}

void StrokeExtent(const char* text, int* along, int* across) {
    Ratio sx, sy;
    StrokeScale(&sx, &sy);
    *along = static_cast<int>(Scale(StrokeAdvance(text), sx));
    const StrokeFont& font = CurrentStrokeFont();
    *across = static_cast<int>(Scale(font.baseline - font.capTop, sy)) + 1;
}

// The pixel row offset of font unit row uy under the current vertical justification.
int StrokeRow(const StrokeFont& font, int uy, Ratio sy) {
    switch (Text.vertical) {
    case JustTop: return static_cast<int>(Scale(uy - font.capTop, sy));
    case JustBottom: return static_cast<int>(Scale(uy - font.baseline, sy));
    default:  // middle of the capitals, in half units to stay exact
        return static_cast<int>(Scale(2 * uy - (font.capTop + font.baseline), {sy.num, 2 * sy.den}));
    }
}

void DrawStroked(const Frame& frame, const char* text, uint8_t colour) {
    Ratio sx, sy;
    StrokeScale(&sx, &sy);
    int width = static_cast<int>(Scale(StrokeAdvance(text), sx));
    int start = Text.horizontal == JustLeft ? 0 : (Text.horizontal == JustRight ? -width : -(width / 2));
    const StrokeFont& font = CurrentStrokeFont();
    int64_t pen = 0;  // in font units, so rounding never accumulates along the text
    for (const char* p = text; *p; p++) {
        const StrokeGlyph* g = GlyphOf(static_cast<unsigned char>(*p));
        if (!g) continue;
        bool down = false;
        int lastX = 0, lastY = 0;
        const int8_t* pt = font.points + 2 * g->first;
        for (int i = 0; i < g->count; i++, pt += 2) {
            if (pt[0] == PenUp) {
                down = false;
                continue;
            }
            int dx = start + static_cast<int>(Scale(pen + pt[0] - g->left, sx));
            int dy = StrokeRow(font, pt[1], sy);
            int px, py;
            frame.Point(dx, dy, &px, &py);
            if (down)
                Line(lastX, lastY, px, py, colour);
            else
                Plot(px, py, colour);
            lastX = px;
            lastY = py;
            down = true;
        }
        pen += g->right - g->left;
    }
}

// ----- bitmap font -----

// The byte masks of a glyph row's lit pixels at sizes 1 and 2: for row bits v, LitMasks[s - 1][v]
// holds 8 * s bytes in picture order, 0xFF for each pixel of a lit bit and 0 for the others.
struct LitMaskTable {
    uint8_t masks[2][256][16];
};
constexpr LitMaskTable MakeLitMasks() {
    LitMaskTable t{};
    for (int s = 1; s <= 2; s++)
        for (int v = 0; v < 256; v++)
            for (int px = 0; px < 8 * s; px++)
                if (v & (0x80 >> (px / s))) t.masks[s - 1][v][px] = 0xFF;
    return t;
}
constexpr LitMaskTable LitMasks = MakeLitMasks();

void DrawBitmap(const Frame& frame, const char* text, uint8_t colour) {
    int s = BitmapSize();
    int width = 8 * s * Length(text), height = 8 * s;
    int u0 = Text.horizontal == JustLeft ? 0 : (Text.horizontal == JustRight ? 1 - width : -(width / 2));
    int v0 = Text.vertical == JustTop ? 0 : (Text.vertical == JustBottom ? 1 - height : -(height / 2));
    const int left = frame.x + u0, top = frame.y + v0;
    if (!frame.vertical && left >= 0 && left + width <= PictureWidth && top >= 0 && top + height <= PictureHeight) {
        SettlePictureRows(top, top + height - 1);
        if (s <= 2) {
            // Sizes 1 and 2, the common ones: a glyph's row is 8 or 16 pixels, each written
            // through a mask of its lit pixels, eight at a time.
            const uint64_t fill = colour * 0x0101010101010101ull;
            for (int i = 0; text[i]; i++) {
                const uint8_t* rows = BitmapGlyphs[static_cast<unsigned char>(text[i])];
                uint8_t* p = VisiblePicture + PictureWidth * top + left + 8 * s * i;
                for (int r = 0; r < 8; r++) {
                    if (rows[r] == 0) {
                        p += s * PictureWidth;
                        continue;
                    }
                    for (int yy = 0; yy < s; yy++, p += PictureWidth)
                        for (int h = 0; h < s; h++) {
                            uint64_t m, v;
                            std::memcpy(&m, LitMasks.masks[s - 1][rows[r]] + 8 * h, 8);
                            std::memcpy(&v, p + 8 * h, 8);
                            v = (fill & m) | (v & ~m);
                            std::memcpy(p + 8 * h, &v, 8);
                        }
                }
            }
            return;
        }
        // Larger and wholly on the picture: each run of lit bits of a glyph's row is s rows
        // of the run's pixels, written a row at a time.
        for (int i = 0; text[i]; i++) {
            const uint8_t* rows = BitmapGlyphs[static_cast<unsigned char>(text[i])];
            for (int r = 0; r < 8; r++) {
                for (int b = 0; b < 8;) {
                    if (!(rows[r] & (0x80 >> b))) {
                        ++b;
                        continue;
                    }
                    int e = b + 1;
                    while (e < 8 && (rows[r] & (0x80 >> e))) ++e;
                    uint8_t* p = VisiblePicture + PictureWidth * (top + r * s) + left + (8 * i + b) * s;
                    for (int yy = 0; yy < s; yy++, p += PictureWidth) std::memset(p, colour, static_cast<size_t>((e - b) * s));
                    b = e;
                }
            }
        }
        return;
    }
    for (int i = 0; text[i]; i++) {
        const uint8_t* rows = BitmapGlyphs[static_cast<unsigned char>(text[i])];
        for (int r = 0; r < 8; r++)
            for (int b = 0; b < 8; b++) {
                if (!(rows[r] & (0x80 >> b))) continue;
                int du = u0 + (8 * i + b) * s, dv = v0 + r * s;
                for (int yy = 0; yy < s; yy++)
                    for (int xx = 0; xx < s; xx++) {
                        int px, py;
                        frame.Point(du + xx, dv + yy, &px, &py);
                        Plot(px, py, colour);
                    }
            }
    }
}

int Positive(int v) { return v > 0 ? v : 1; }

}  // namespace

void SetTextStyle(int font, int direction, int size) {
    Text.font = (font == FontTriplex || font == FontSmall) ? font : FontBitmap;
    Text.direction = direction == DirVertical ? DirVertical : DirHorizontal;
    Text.size = size < 0 ? 1 : (size > 10 ? 10 : size);
}

void SetUserCharSize(int multX, int divX, int multY, int divY) {
    // A zero or negative factor would fold the text over or divide by zero: taken as 1.
    Text.multX = Positive(multX);
    Text.divX = Positive(divX);
    Text.multY = Positive(multY);
    Text.divY = Positive(divY);
}

void SetTextJustify(int horizontal, int vertical) {
    Text.horizontal = (horizontal >= JustLeft && horizontal <= JustRight) ? horizontal : JustLeft;
    Text.vertical = (vertical >= JustBottom && vertical <= JustTop) ? vertical : JustTop;
}

void OutTextXY(int x, int y, const char* text) {
    if (!text) return;
    Frame frame{x, y, Text.direction == DirVertical};
    if (Text.font == FontBitmap)
        DrawBitmap(frame, text, DrawColor());
    else
        DrawStroked(frame, text, DrawColor());
}

DrawSettings CurrentDrawSettings() {
    return {DrawColor(), FillColor(), Text.font,   Text.direction,  Text.size,
            Text.multX,  Text.divX,   Text.multY,  Text.divY,       Text.horizontal, Text.vertical};
}

void RestoreDrawSettings(const DrawSettings& s) {
    SetDrawColor(s.drawColour);
    SetSolidFill(s.fillColour);
    Text.font = s.font;
    Text.direction = s.direction;
    Text.size = s.size;
    Text.multX = s.multX;
    Text.divX = s.divX;
    Text.multY = s.multY;
    Text.divY = s.divY;
    Text.horizontal = s.horizontal;
    Text.vertical = s.vertical;
}

// Width and height of the text box before any turn, swapped for vertical text. For a stroked
// font the height is the rows of its capitals, cap top to baseline.
void TextExtent(const char* text, int* width, int* height) {
    int along = 0, across = 0;
    if (text) {
        if (Text.font == FontBitmap) {
            along = 8 * BitmapSize() * Length(text);
            across = 8 * BitmapSize();
        } else {
            StrokeExtent(text, &along, &across);
        }
    }
    bool vertical = Text.direction == DirVertical;
    if (width) *width = vertical ? across : along;
    if (height) *height = vertical ? along : across;
}

}  // namespace platform
