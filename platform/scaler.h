// The window's own scaling of the picture, free of SDL: where the picture lands in the window,
// which picture pixels each window pixel shows, and which rows a change makes to be drawn again.
// The window module draws with it when it scales by hand; the tests check it without a window.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// Where the picture lands in the window's drawable area (x, y, w, h), and the whole multiples
// (mx, my) it is enlarged by with plain pixel copies before the last, smooth step.
struct ScaleLayout {
    int x, y, w, h;
    int mx, my;
};

// Whole multiples (mx, my) for --integer within maxX, maxY: the largest whose pixel shape
// (my / mx) is within about 12% of the wanted one (1.2, or 1 with square pixels); if none is,
// the closest shape.
void IntegerMultiples(int maxX, int maxY, bool square, int* mx, int* my);
// The picture's place in a drawable area of outW x outH: 4:3 (16:10 with square pixels) as large
// as it fits, or whole multiples only with integer; centred.
ScaleLayout ComputeLayout(int outW, int outH, bool integer, bool square);

// The largest drawable width or height the hand scaler draws.
constexpr int MaxScaledSize = 8192;

// One window column or row of the smooth last step: the two picture pixels it blends and the
// second one's weight (0..127, in 128ths). A window pixel of weight 0 shows picture pixel a alone.
struct ScaleStep {
    int16_t a, b;
    int16_t weight;
};

// Linear steps from n source pixels (each picture pixel m of them) onto out pixels, sampled at
// the centres in 16.16 fixed point (a truncated step, added up) as SDL's own linear scaling
// samples them.
void BuildSteps(ScaleStep* steps, int out, int n, int m);
// a and b (0xAARRGGBB) mixed, weight/128 of b; opaque. Inline: it runs for every pixel drawn.
inline uint32_t Mix(uint32_t a, uint32_t b, int weight) {
    if (weight == 0) return a;
    const uint32_t w = (uint32_t)weight, v = 128 - w;
    const uint32_t rb = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w) >> 7) & 0xFF00FFu;
    const uint32_t g = (((a & 0x00FF00u) * v + (b & 0x00FF00u) * w) >> 7) & 0x00FF00u;
    return 0xFF000000u | rb | g;
}

// The hand scaler: the steps of one layout, and two picture rows enlarged to its width.
struct Scaler {
    ScaleLayout layout;  // the layout the steps were built for (w 0: none yet)
    ScaleStep column[MaxScaledSize];
    ScaleStep row[MaxScaledSize];
    uint32_t lineA[MaxScaledSize], lineB[MaxScaledSize];
};

// Makes the scaler's steps those of layout (w and h at most MaxScaledSize); true when they were
// built anew, so that every window row must be drawn again.
bool PrepareScaler(Scaler* s, const ScaleLayout& layout);
// Forgets the steps: the next PrepareScaler builds them anew.
void ResetScaler(Scaler* s);
// The window rows y0..y1 (relative to the layout's top) that show any of picture rows r0..r1;
// y1 < y0 when none do.
void WindowRowsShowing(const Scaler& s, int r0, int r1, int* y0, int* y1);
// Draws window rows y0..y1 (relative to the layout's top) of the picture (320 x 200 opaque
// 0xAARRGGBB pixels) into out, the top-left pixel of the layout's place, rows pitch bytes apart.
void ScaleRows(Scaler* s, const uint32_t* picture, uint8_t* out, size_t pitch, int y0, int y1);

// The picture's colours (0xFF and 8 bits each of red, green, blue) for a palette of 6-bit levels
// (768 bytes) into colour; recoloured[i] tells whether entry i changed. True when any did.
bool Recolour(const uint8_t* palette, uint32_t colour[256], bool recoloured[256]);
// The colours each row of the shown picture uses, a bit for each of the 256 (200 rows): a new
// palette draws again only the rows whose bits meet the colours it changed.
struct RowColours {
    uint64_t bits[200][4];
};
// Notes the colours of rows r0..r1 of the shown picture (320 x 200 palette indices).
void NoteRowColours(RowColours* c, const uint8_t* shown, int r0, int r1);
// The picture rows r0..r1 that show something other than the shown picture did: a pixel that
// differs, or (when anyRecoloured) a colour that recoloured marks, in a row whose colours
// shownColours holds. r1 < r0 when none do.
void ChangedRows(const uint8_t* shown, const uint8_t* picture, const RowColours& shownColours,
                 const bool recoloured[256], bool anyRecoloured, int* r0, int* r1);

}  // namespace platform
