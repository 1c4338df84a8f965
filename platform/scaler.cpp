// The window's own scaling of the picture: the layout, the two steps (whole multiples, then a
// smooth last step) done at once per window pixel, and the rows a change makes to be drawn again.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/scaler.h"

#include <cmath>
#include <cstring>

#include "platform/picture.h"

namespace platform {

void IntegerMultiples(int maxX, int maxY, bool square, int* mx, int* my) {
    const double want = square ? 1.0 : 1.2;
    if (maxX < 1) maxX = 1;
    if (maxY < 1) maxY = 1;
    int bestX = 1, bestY = 1;
    double bestErr = 1e9;
    long bestArea = 0;
    bool bestOk = false;
    for (int x = 1; x <= maxX; x++) {
        for (int y = 1; y <= maxY; y++) {
            if (square && x != y) continue;
            const double err = std::fabs(std::log((double)y / x / want));
            const bool ok = err <= 0.12;
            const long area = (long)x * y;
            bool better;
            if (ok != bestOk) better = ok;
            else if (ok) better = area > bestArea;
            else better = err < bestErr - 1e-9 || (std::fabs(err - bestErr) < 1e-9 && area > bestArea);
            if (better) {
                bestX = x;
                bestY = y;
                bestErr = err;
                bestArea = area;
                bestOk = ok;
            }
        }
    }
    *mx = bestX;
    *my = bestY;
}

ScaleLayout ComputeLayout(int outW, int outH, bool integer, bool square) {
    ScaleLayout l;
    if (integer) {
        IntegerMultiples(outW / PictureWidth, outH / PictureHeight, square, &l.mx, &l.my);
        l.w = PictureWidth * l.mx;
        l.h = PictureHeight * l.my;
    } else {
        // The shape of the shown picture: 4:3 as on a PC monitor, or 16:10 with square pixels.
        const int aw = square ? 16 : 4, ah = square ? 10 : 3;
        if ((long)outW * ah > (long)outH * aw) {
            l.h = outH;
            l.w = (int)(((long)outH * aw + ah / 2) / ah);
        } else {
            l.w = outW;
            l.h = (int)(((long)outW * ah + aw / 2) / aw);
        }
        if (l.w < 1) l.w = 1;
        if (l.h < 1) l.h = 1;
        l.mx = l.w / PictureWidth > 0 ? l.w / PictureWidth : 1;
        l.my = l.h / PictureHeight > 0 ? l.h / PictureHeight : 1;
    }
    l.x = (outW - l.w) / 2;
    l.y = (outH - l.h) / 2;
    return l;
}

void BuildSteps(ScaleStep* steps, int out, int n, int m) {
    const int64_t step = ((int64_t)n << 16) / out;
    for (int i = 0; i < out; i++) {
        int64_t s = step * i + step / 2 - 32768;
        if (s < 0) s = 0;
        int i0 = (int)(s >> 16);
        if (i0 > n - 1) i0 = n - 1;
        const int i1 = i0 + 1 < n ? i0 + 1 : n - 1;
        ScaleStep& st = steps[i];
        st.a = (int16_t)(i0 / m);
        st.b = (int16_t)(i1 / m);
        st.weight = st.a == st.b ? 0 : (int16_t)((s >> 9) & 127);
    }
}

bool PrepareScaler(Scaler* s, const ScaleLayout& l) {
    const ScaleLayout& had = s->layout;
    if (had.w == l.w && had.h == l.h && had.mx == l.mx && had.my == l.my) {
        s->layout = l;  // only moved: the same steps
        return false;
    }
    BuildSteps(s->column, l.w, PictureWidth * l.mx, l.mx);
    BuildSteps(s->row, l.h, PictureHeight * l.my, l.my);
    s->layout = l;
    return true;
}

void ResetScaler(Scaler* s) { s->layout = ScaleLayout{0, 0, 0, 0, 0, 0}; }

void WindowRowsShowing(const Scaler& s, int r0, int r1, int* y0, int* y1) {
    const int h = s.layout.h;
    // A row shows picture row b only when it blends it in (weight above 0).
    int top = 0;
    while (top < h && (s.row[top].weight > 0 ? s.row[top].b : s.row[top].a) < r0) top++;
    int bottom = h - 1;
    while (bottom >= top && s.row[bottom].a > r1) bottom--;
    *y0 = top;
    *y1 = bottom;
}

namespace {

// Picture row r (of pixels) enlarged to the layout's width through the column steps: copies
// of each pixel when the width is a whole multiple, else through the steps.
void EnlargeRow(const Scaler& s, const uint32_t* picture, int r, uint32_t* __restrict line) {
    const uint32_t* __restrict src = picture + r * PictureWidth;
    const int w = s.layout.w, m = s.layout.mx;
    if (w == PictureWidth * m) {
        for (int x = 0; x < PictureWidth; x++)
            for (int k = 0; k < m; k++) *line++ = src[x];
        return;
    }
    const ScaleStep* __restrict column = s.column;
    for (int x = 0; x < w; x++) {
        const ScaleStep st = column[x];
        line[x] = Mix(src[st.a], src[st.b], st.weight);
    }
}

}  // namespace

void ScaleRows(Scaler* s, const uint32_t* picture, uint8_t* out, size_t pitch, int y0, int y1) {
    const int w = s->layout.w;
    // Window rows take the same picture rows in turn: each is enlarged once, into lineA (the
    // upper of the two a row blends) or lineB (the lower).
    int shownA = -1, shownB = -1;
    for (int y = y0; y <= y1; y++) {
        const ScaleStep& st = s->row[y];
        if (st.a != shownA) {
            if (st.a == shownB) std::memcpy(s->lineA, s->lineB, (size_t)w * 4);
            else EnlargeRow(*s, picture, st.a, s->lineA);
            shownA = st.a;
        }
        uint32_t* line = reinterpret_cast<uint32_t*>(out + (size_t)y * pitch);
        if (st.weight == 0) {
            std::memcpy(line, s->lineA, (size_t)w * 4);
            continue;
        }
        if (st.b != shownB) {
            EnlargeRow(*s, picture, st.b, s->lineB);
            shownB = st.b;
        }
        const uint32_t* __restrict a = s->lineA;
        const uint32_t* __restrict b = s->lineB;
        uint32_t* __restrict to = line;
        for (int x = 0; x < w; x++) to[x] = Mix(a[x], b[x], st.weight);
    }
}

bool Recolour(const uint8_t* palette, uint32_t colour[256], bool recoloured[256]) {
    bool any = false;
    for (int i = 0; i < 256; i++) {
        const uint32_t c = 0xFF000000u | (uint32_t)Level8(palette[3 * i]) << 16 |
                           (uint32_t)Level8(palette[3 * i + 1]) << 8 | Level8(palette[3 * i + 2]);
        recoloured[i] = c != colour[i];
        any |= recoloured[i];
        colour[i] = c;
    }
    return any;
}

void NoteRowColours(RowColours* c, const uint8_t* shown, int r0, int r1) {
    static_assert(sizeof c->bits / sizeof c->bits[0] == PictureHeight, "a set for each row");
    for (int r = r0; r <= r1; r++) {
        uint64_t bits[4] = {};
        const uint8_t* row = shown + r * PictureWidth;
        for (int x = 0; x < PictureWidth; x++) bits[row[x] >> 6] |= 1ull << (row[x] & 63);
        std::memcpy(c->bits[r], bits, sizeof bits);
    }
}

void ChangedRows(const uint8_t* shown, const uint8_t* picture, const RowColours& shownColours,
                 const bool recoloured[256], bool anyRecoloured, int* r0, int* r1) {
    uint64_t changedColours[4] = {};
    if (anyRecoloured)
        for (int i = 0; i < 256; i++)
            if (recoloured[i]) changedColours[i >> 6] |= 1ull << (i & 63);
    *r0 = PictureHeight;
    *r1 = -1;
    for (int r = 0; r < PictureHeight; r++) {
        bool changed = std::memcmp(shown + r * PictureWidth, picture + r * PictureWidth, PictureWidth) != 0;
        // A row like the shown one shows the shown row's colours.
        const uint64_t* bits = shownColours.bits[r];
        if (!changed && anyRecoloured)
            changed = ((bits[0] & changedColours[0]) | (bits[1] & changedColours[1]) |
                       (bits[2] & changedColours[2]) | (bits[3] & changedColours[3])) != 0;
        if (!changed) continue;
        if (r < *r0) *r0 = r;
        *r1 = r;
    }
}

}  // namespace platform
