// The window's hand scaler without a window: where the picture lands, which picture pixels each
// window pixel shows, and which window rows a changed picture row or colour draws again.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "platform/picture.h"
#include "platform/scaler.h"

using namespace platform;

namespace {

struct LayoutCase {
    int outW, outH;
    bool integer, square;
    ScaleLayout want;
};

TEST(ScalerLayout, FitsTheShapeAndCentresIt) {
    const LayoutCase cases[] = {
        // 4:3 at a whole multiple of 320 x 240: three times across, 3.6 times down.
        {960, 720, false, false, {0, 0, 960, 720, 3, 3}},
        {640, 480, false, false, {0, 0, 640, 480, 2, 2}},
        // A window of another shape: as large as fits, centred on black.
        {1280, 1024, false, false, {0, 32, 1280, 960, 4, 4}},
        {1000, 720, false, false, {20, 0, 960, 720, 3, 3}},
        // The smallest window: less than one whole multiple across.
        {320, 200, false, false, {26, 0, 267, 200, 1, 1}},
        // Square pixels: 16:10.
        {960, 720, false, true, {0, 60, 960, 600, 3, 3}},
        // Whole multiples only, the pixel shape closest to 1.2 that fits.
        {960, 800, true, false, {0, 0, 960, 800, 3, 4}},
        {1280, 1000, true, false, {0, 0, 1280, 1000, 4, 5}},
        {1600, 1200, true, false, {0, 0, 1600, 1200, 5, 6}},
        {960, 720, true, false, {0, 60, 960, 600, 3, 3}},
        // With square pixels the two multiples are equal.
        {1280, 1024, true, true, {0, 112, 1280, 800, 4, 4}},
    };
    for (const LayoutCase& c : cases) {
        const ScaleLayout l = ComputeLayout(c.outW, c.outH, c.integer, c.square);
        SCOPED_TRACE(testing::Message() << c.outW << "x" << c.outH << (c.integer ? " integer" : "")
                                        << (c.square ? " square" : ""));
        EXPECT_EQ(l.x, c.want.x);
        EXPECT_EQ(l.y, c.want.y);
        EXPECT_EQ(l.w, c.want.w);
        EXPECT_EQ(l.h, c.want.h);
        EXPECT_EQ(l.mx, c.want.mx);
        EXPECT_EQ(l.my, c.want.my);
    }
}

// The layouts the window draws: smooth in one direction or both, and whole multiples only.
const ScaleLayout drawnLayouts[] = {
    ComputeLayout(960, 720, false, false),   // 3 across, 3.6 down
    ComputeLayout(640, 480, false, false),   // 2 across, 2.4 down
    ComputeLayout(1100, 825, false, false),  // smooth both ways
    ComputeLayout(320, 240, false, false),   // 1 across, 1.2 down: every row blends
    ComputeLayout(960, 800, true, false),    // whole multiples 3 x 4
    ComputeLayout(1280, 1024, false, true),  // square pixels, 4 x 4 exactly
};

Scaler scaler;

// Checks one direction's steps: window pixels take the picture pixels in order, each blends at
// most two neighbours, and with a whole multiple m window pixel i shows picture pixel i / m
// alone. Once the picture is at least twice enlarged every picture pixel is shown on its own
// somewhere, and at most two blended pixels separate two pure runs: the last step is then less
// than 1.5, and the blend between two picture pixels spans one pixel of the whole-multiple image,
// which such a step covers with one or two window pixels.
void CheckSteps(const ScaleStep* steps, int out, int n, int m) {
    const bool whole = out == n * m;
    int lastA = 0;
    int blendedRun = 0;
    std::vector<int> pureCount(static_cast<size_t>(n), 0);
    for (int i = 0; i < out; i++) {
        const ScaleStep& st = steps[i];
        SCOPED_TRACE(testing::Message() << "window pixel " << i << " of " << out);
        ASSERT_GE(st.a, 0);
        ASSERT_LT(st.b, n);
        EXPECT_GE(st.a, lastA);
        EXPECT_TRUE(st.b == st.a || st.b == st.a + 1);
        EXPECT_GE(st.weight, 0);
        EXPECT_LT(st.weight, 128);
        if (whole) {
            EXPECT_EQ(st.a, i / m);
            EXPECT_EQ(st.weight, 0);
        }
        if (st.weight == 0) {
            pureCount[static_cast<size_t>(st.a)]++;
            blendedRun = 0;
        } else {
            ++blendedRun;
            if (m >= 2) {
                EXPECT_LE(blendedRun, 2);
            }
        }
        lastA = st.a;
    }
    EXPECT_EQ(steps[0].a, 0);
    EXPECT_EQ(steps[out - 1].weight > 0 ? steps[out - 1].b : steps[out - 1].a, n - 1);
    if (out >= 2 * n) {
        for (int p = 0; p < n; p++) EXPECT_GT(pureCount[static_cast<size_t>(p)], 0) << "picture pixel " << p;
    }
}

TEST(ScalerSteps, EachWindowPixelShowsItsPicturePixels) {
    for (const ScaleLayout& l : drawnLayouts) {
        SCOPED_TRACE(testing::Message() << l.w << "x" << l.h << " from " << l.mx << "x" << l.my);
        PrepareScaler(&scaler, l);
        CheckSteps(scaler.column, l.w, PictureWidth, l.mx);
        CheckSteps(scaler.row, l.h, PictureHeight, l.my);
    }
}

// A picture of opaque colours, the same for the same seed.
std::vector<uint32_t> RandomPicture(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint32_t> picture(PictureBytes);
    for (uint32_t& p : picture) p = 0xFF000000u | (random() & 0xFFFFFFu);
    return picture;
}

// The whole picture scaled into a w x h image.
std::vector<uint32_t> ScaleAll(const ScaleLayout& l, const std::vector<uint32_t>& picture) {
    std::vector<uint32_t> image(static_cast<size_t>(l.w) * static_cast<size_t>(l.h), 0);
    PrepareScaler(&scaler, l);
    ScaleRows(&scaler, picture.data(), reinterpret_cast<uint8_t*>(image.data()), static_cast<size_t>(l.w) * 4, 0,
              l.h - 1);
    return image;
}

uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

TEST(ScalerRows, DrawThePictureThroughTheSteps) {
    const std::vector<uint32_t> picture = RandomPicture(1);
    for (const ScaleLayout& l : drawnLayouts) {
        SCOPED_TRACE(testing::Message() << l.w << "x" << l.h);
        const std::vector<uint32_t> image = ScaleAll(l, picture);
        const bool whole = l.w == PictureWidth * l.mx && l.h == PictureHeight * l.my;
        for (int y = 0; y < l.h; y++) {
            const ScaleStep row = scaler.row[y];
            for (int x = 0; x < l.w; x++) {
                const ScaleStep column = scaler.column[x];
                const uint32_t got = image[static_cast<size_t>(y) * static_cast<size_t>(l.w) + static_cast<size_t>(x)];
                if (whole) {
                    ASSERT_EQ(got, picture[static_cast<size_t>(y / l.my * PictureWidth + x / l.mx)])
                        << "window pixel " << x << "," << y;
                    continue;
                }
                const uint32_t corners[4] = {picture[static_cast<size_t>(row.a * PictureWidth + column.a)],
                                             picture[static_cast<size_t>(row.a * PictureWidth + column.b)],
                                             picture[static_cast<size_t>(row.b * PictureWidth + column.a)],
                                             picture[static_cast<size_t>(row.b * PictureWidth + column.b)]};
                if (row.weight == 0 && column.weight == 0) {
                    ASSERT_EQ(got, corners[0]) << "window pixel " << x << "," << y;
                    continue;
                }
                // A blend lies between the pixels it blends, in every channel.
                ASSERT_EQ(got >> 24, 0xFFu);
                for (int shift = 0; shift <= 16; shift += 8) {
                    uint32_t lo = 255, hi = 0;
                    for (uint32_t c : corners) {
                        lo = Channel(c, shift) < lo ? Channel(c, shift) : lo;
                        hi = Channel(c, shift) > hi ? Channel(c, shift) : hi;
                    }
                    ASSERT_GE(Channel(got, shift), lo) << "window pixel " << x << "," << y;
                    ASSERT_LE(Channel(got, shift), hi) << "window pixel " << x << "," << y;
                }
            }
        }
    }
}

TEST(ScalerRows, APictureTurnedAroundIsShownTurnedAround) {
    // Sampled at the pixels' centres, the scaling shifts the picture neither way: the picture
    // mirrored left to right (or top to bottom) is the shown image mirrored, but for the
    // rounding of the fixed-point steps.
    const std::vector<uint32_t> picture = RandomPicture(3);
    std::vector<uint32_t> acrossMirror(PictureBytes), downMirror(PictureBytes);
    for (int y = 0; y < PictureHeight; y++)
        for (int x = 0; x < PictureWidth; x++) {
            const uint32_t p = picture[static_cast<size_t>(y * PictureWidth + x)];
            acrossMirror[static_cast<size_t>(y * PictureWidth + PictureWidth - 1 - x)] = p;
            downMirror[static_cast<size_t>((PictureHeight - 1 - y) * PictureWidth + x)] = p;
        }
    for (const ScaleLayout& l : drawnLayouts) {
        SCOPED_TRACE(testing::Message() << l.w << "x" << l.h);
        const std::vector<uint32_t> shown = ScaleAll(l, picture), across = ScaleAll(l, acrossMirror),
                                    down = ScaleAll(l, downMirror);
        int worst = 0;
        for (int y = 0; y < l.h; y++)
            for (int x = 0; x < l.w; x++) {
                const uint32_t want = shown[static_cast<size_t>(y * l.w + x)];
                const uint32_t gotAcross = across[static_cast<size_t>(y * l.w + l.w - 1 - x)];
                const uint32_t gotDown = down[static_cast<size_t>((l.h - 1 - y) * l.w + x)];
                for (int shift = 0; shift <= 16; shift += 8) {
                    const int a = static_cast<int>(Channel(want, shift));
                    const int d1 = a - static_cast<int>(Channel(gotAcross, shift));
                    const int d2 = a - static_cast<int>(Channel(gotDown, shift));
                    worst = std::max(worst, std::max(d1 < 0 ? -d1 : d1, d2 < 0 ? -d2 : d2));
                }
            }
        EXPECT_LE(worst, 4);
    }
}

TEST(ScalerRows, AChangedPictureRowRedrawsExactlyTheWindowRowsShowingIt) {
    const int changedRows[][2] = {{0, 0}, {1, 1}, {57, 57}, {198, 198}, {199, 199}, {10, 12}, {0, 199}};
    for (const ScaleLayout& l : drawnLayouts) {
        for (const auto& range : changedRows) {
            SCOPED_TRACE(testing::Message() << l.w << "x" << l.h << ", picture rows " << range[0] << ".." << range[1]);
            // Rows from black to white: every window row that blends them in at all changes.
            std::vector<uint32_t> before = RandomPicture(2);
            for (int r = range[0]; r <= range[1]; r++)
                for (int x = 0; x < PictureWidth; x++) before[static_cast<size_t>(r * PictureWidth + x)] = 0xFF000000u;
            std::vector<uint32_t> after = before;
            for (int r = range[0]; r <= range[1]; r++)
                for (int x = 0; x < PictureWidth; x++) after[static_cast<size_t>(r * PictureWidth + x)] = 0xFFFFFFFFu;
            const std::vector<uint32_t> a = ScaleAll(l, before), b = ScaleAll(l, after);
            int first = -1, last = -1;
            for (int y = 0; y < l.h; y++) {
                const size_t at = static_cast<size_t>(y) * static_cast<size_t>(l.w);
                if (std::memcmp(&a[at], &b[at], static_cast<size_t>(l.w) * 4) == 0) continue;
                if (first < 0) first = y;
                EXPECT_TRUE(last < 0 || last == y - 1) << "window row " << y << " changed after a gap";
                last = y;
            }
            int y0 = 0, y1 = 0;
            WindowRowsShowing(scaler, range[0], range[1], &y0, &y1);
            EXPECT_EQ(y0, first);
            EXPECT_EQ(y1, last);

            // Those rows alone, drawn over the old image, give the new one.
            std::vector<uint32_t> patched = a;
            ScaleRows(&scaler, after.data(), reinterpret_cast<uint8_t*>(patched.data()), static_cast<size_t>(l.w) * 4,
                      y0, y1);
            EXPECT_TRUE(patched == b);
        }
    }
}

TEST(ScalerRows, PreparedAgainOnlyWhenTheStepsChange) {
    ResetScaler(&scaler);
    const ScaleLayout l = ComputeLayout(960, 720, false, false);
    EXPECT_TRUE(PrepareScaler(&scaler, l));
    EXPECT_FALSE(PrepareScaler(&scaler, l));
    // The same size elsewhere in a larger window: the same steps, at the new place.
    const ScaleLayout moved = ComputeLayout(1000, 720, false, false);
    EXPECT_FALSE(PrepareScaler(&scaler, moved));
    EXPECT_EQ(scaler.layout.x, moved.x);
    EXPECT_TRUE(PrepareScaler(&scaler, ComputeLayout(960, 800, true, false)));
    ResetScaler(&scaler);
    EXPECT_TRUE(PrepareScaler(&scaler, l));
}

// ---- Which picture rows a new picture or palette draws again ----

struct ChangeCase {
    const char* name;
    int pixels[2][2];  // picture pixels (x, y) given colour 200; x -1 none
    int entry;         // a palette entry given a new colour; -1 none
    int r0, r1;        // the rows drawn again; r1 -1 none
};

TEST(ScalerChanges, ThePictureRowsToDrawAgain) {
    // The shown picture: colour 1 everywhere, colour 7 in rows 50 and 60, colour 9 in row 120.
    static uint8_t shown[PictureBytes];
    std::memset(shown, 1, sizeof shown);
    shown[50 * PictureWidth + 3] = 7;
    shown[60 * PictureWidth + 319] = 7;
    std::memset(shown + 120 * PictureWidth, 9, PictureWidth);
    static RowColours colours;
    NoteRowColours(&colours, shown, 0, PictureHeight - 1);
    const ChangeCase cases[] = {
        {"nothing new", {{-1, 0}, {-1, 0}}, -1, PictureHeight, -1},
        {"one pixel", {{5, 70}, {-1, 0}}, -1, 70, 70},
        {"the first and the last row", {{0, 0}, {319, 199}}, -1, 0, 199},
        {"a colour of two rows", {{-1, 0}, {-1, 0}}, 7, 50, 60},
        {"a colour no pixel shows", {{-1, 0}, {-1, 0}}, 44, PictureHeight, -1},
        {"a colour and a pixel", {{8, 100}, {-1, 0}}, 9, 100, 120},
        {"the colour of every row", {{-1, 0}, {-1, 0}}, 1, 0, 199},
    };
    uint8_t palette[768];
    for (int i = 0; i < 768; i++) palette[i] = static_cast<uint8_t>(i % 64);
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t colour[256] = {};
        bool recoloured[256] = {};
        // The first palette gives every entry its colour; the same palette again changes none.
        EXPECT_TRUE(Recolour(palette, colour, recoloured));
        EXPECT_FALSE(Recolour(palette, colour, recoloured));
        uint8_t now[768];
        std::memcpy(now, palette, sizeof now);
        if (c.entry >= 0) now[3 * c.entry] = static_cast<uint8_t>((now[3 * c.entry] + 1) % 64);
        EXPECT_EQ(Recolour(now, colour, recoloured), c.entry >= 0);
        for (int i = 0; i < 256; i++) EXPECT_EQ(recoloured[i], i == c.entry) << "entry " << i;

        static uint8_t picture[PictureBytes];
        std::memcpy(picture, shown, sizeof picture);
        for (const auto& p : c.pixels)
            if (p[0] >= 0) picture[p[1] * PictureWidth + p[0]] = 200;
        int r0 = 0, r1 = 0;
        ChangedRows(shown, picture, colours, recoloured, c.entry >= 0, &r0, &r1);
        EXPECT_EQ(r0, c.r0);
        EXPECT_EQ(r1, c.r1);
    }
}

TEST(ScalerChanges, ARowNotedAgainShowsItsNewColoursOnly) {
    // Row 30 shows colour 5 and then, noted again, colour 6 instead: a new colour 6 draws it
    // again, a new colour 5 no longer does.
    static uint8_t shown[PictureBytes];
    std::memset(shown, 1, sizeof shown);
    shown[30 * PictureWidth + 10] = 5;
    static RowColours colours;
    NoteRowColours(&colours, shown, 0, PictureHeight - 1);
    shown[30 * PictureWidth + 10] = 6;
    NoteRowColours(&colours, shown, 30, 30);
    for (const int entry : {5, 6}) {
        bool recoloured[256] = {};
        recoloured[entry] = true;
        int r0 = 0, r1 = 0;
        ChangedRows(shown, shown, colours, recoloured, true, &r0, &r1);
        EXPECT_EQ(r1, entry == 6 ? 30 : -1) << "colour " << entry;
    }
}

}  // namespace
