// The scrolling view: map cells, lifts, Kelthars, Rufo and the pickup effects composed in
// BackBuffer around Rufo's position, the frame edges on top, then one block copy to the picture;
// or, for a view no one can see yet, what it shows kept until something looks.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo2/view.h"

#include <cstring>

#include "platform/blockcopy.h"
#include "platform/picture.h"
#include "platform/shared.h"
#include "rufo2/level_state.h"
#include "rufo2/movement.h"
#include "rufo2/run_buffers.h"
#include "world/blocks.h"
#include "world/cells.h"
#include "world/level_map.h"

using namespace platform;
using namespace world;

namespace rufo2 {

namespace {

constexpr int Width = PictureWidth;
// Rows of the view window and of the frame bands.
constexpr int WindowTop = 16, WindowBottom = 159;
constexpr int BandRows = 16;
constexpr int LowerBandTop = 160;
// Frame blocks.
constexpr uint8_t CornerTopLeft = 184, CornerTopRight = 185;
constexpr uint8_t CornerBottomLeft = 187, CornerBottomRight = 186;
constexpr uint8_t EdgeTop = 182, EdgeBottom = 164, EdgeLeft = 183, EdgeRight = 165;

// Copies a block opaque into a buffer, clipping in unsigned 16-bit arithmetic.
void CopyBlock(uint8_t* buffer, uint16_t x, uint16_t y, uint8_t block) {
    if (block >= BlockCount) return;  // a value without a block draws nothing
    if (!ViewDrawing) return;
    CopyBlock16(ScreenBufferOf(buffer), x, y, Block(block), BlockLook::Opaque, 0);
}

// True when a figure at picture position (sx, sy) is drawn at all.
bool Visible(int32_t sx, int32_t sy) { return sx > 0 && sx < 304 && sy > 0 && sy < 160; }

// Rufo's picture, an index into PlayerPictures.
int PlayerPictureIndex() {
    const LevelRec& s = Level;
    if (Attempt.climbing) return (s.playerY / 2) % 2 == 0 ? 3 : 4;
    if (IsSupported()) {
        static const int walk[4] = {5, 6, 7, 6};
        return walk[(s.playerX / 4) % 4] + (s.facing < 0 ? 3 : 0);
    }
    return s.facing < 0 ? 2 : 1;
}

// A figure of a view: a 16 x 16 picture stamped with colour 0 transparent.
struct Figure {
    uint16_t x, y;           // its place in BackBuffer
    const uint8_t* picture;  // in the block store or the figure pictures
    uint8_t recolour;        // 0, or the colour of every opaque pixel
};
constexpr int MaxFigures = MaxLifts + MaxGuards + 1 + EffectSlots;
// Columns and rows of cells a view can show.
constexpr int PlanColumns = 21, PlanRows = 13;

// What one view draws, taken when it is composed, so that it can be drawn later exactly as it
// would have been drawn then: the cells around Rufo as they were, and the figures in the order
// they are drawn.
struct ViewPlan {
    bool animPhase;
    int16_t originX, originY;  // world position of the picture's top-left pixel
    int c0, c1, r0, r1;        // the cells taken, within the map
    uint8_t cells[PlanColumns][PlanRows];
    int figureCount;
    Figure figures[MaxFigures];
    bool bands;    // the frame bands are taken from BorderBuffer and shown with the window
    bool present;  // the view is copied to the picture
};
// Two plans: the one being taken and the one owed, which are never the same.
ViewPlan plans[2];
int owedPlan = 0;

// The plan being taken.
ViewPlan& Building() { return plans[1 - owedPlan]; }

void AddFigure(int32_t x, int32_t y, const uint8_t* picture, uint8_t recolour) {
    ViewPlan& p = Building();
    p.figures[p.figureCount++] = {static_cast<uint16_t>(x), static_cast<uint16_t>(y), picture, recolour};
}

// Calls draw(x, y, block) for every cell of the plan that the view shows, in the order they are
// drawn.
template <typename Draw>
void ForEachCell(const ViewPlan& p, Draw draw) {
    for (int c = p.c0; c <= p.c1; ++c) {
        const int32_t sx = 16 * c - p.originX - 16;
        if (!(sx > 0 && sx < 304)) continue;
        const uint8_t* column = p.cells[c - p.c0];
        for (int r = p.r0; r <= p.r1; ++r) {
            uint8_t v = column[r - p.r0];
            if (v == 0) continue;
            const int32_t sy = 16 * r - p.originY - 16;
            if (!(sy > 0 && sy < 160)) continue;
            if (p.animPhase) v = BlinkBlock(v);
            if (v >= BlockCount) continue;  // a value without a block draws nothing
            draw(static_cast<uint16_t>(sx), static_cast<uint16_t>(sy), Block(v));
        }
    }
}

// Draws a planned view into BackBuffer and, when it is shown, into the picture.
void ComposeView(const ViewPlan& p) {
    std::memset(BackBuffer + Width * WindowTop, 0, Width * (WindowBottom - WindowTop + 1));
    const PixelBuffer back = ScreenBufferOf(BackBuffer);
    ForEachCell(p, [&](uint16_t x, uint16_t y, const uint8_t* block) {
        CopyBlock16(back, x, y, block, BlockLook::Opaque, 0);
    });
    for (int i = 0; i < p.figureCount; ++i) {
        const Figure& f = p.figures[i];
        StampPictureInto(BackBuffer, f.x, f.y, f.picture, f.recolour);
    }
    if (p.bands) {
        std::memcpy(BackBuffer, BorderBuffer, Width * BandRows);
        std::memcpy(BackBuffer + Width * LowerBandTop, BorderBuffer + Width * LowerBandTop,
                    Width * BandRows);
    }
    for (int k = 1; k <= 9; ++k) {
        CopyBlock16(back, 0, static_cast<uint16_t>(16 * k), Block(EdgeLeft), BlockLook::Opaque, 0);
        CopyBlock16(back, 304, static_cast<uint16_t>(16 * k), Block(EdgeRight), BlockLook::Opaque, 0);
    }
    if (!p.present) return;
    if (p.bands)
        std::memcpy(VisiblePicture, BackBuffer, Width * (LowerBandTop + BandRows));
    else
        std::memcpy(VisiblePicture + Width * WindowTop, BackBuffer + Width * WindowTop,
                    Width * (WindowBottom - WindowTop + 1));
}

// The owed view, drawn when something looks.
void DrawOwedView() { ComposeView(plans[owedPlan]); }

}  // namespace

bool ViewDrawing = true;

uint8_t BlinkBlock(uint8_t v) {
    switch (v) {
        case 19: return 6;
        case 36:
        case 37: return 0;
        case 38: return 11;
        case 72: return 9;
        case 73: return 10;
        case 110: return 8;
        case 128: return 7;
        default: return v;
    }
}

void DrawBlockToBorder(uint16_t x, uint16_t y, uint8_t block) { CopyBlock(BorderBuffer, x, y, block); }

void DrawFrameBorder() {
    DrawBlockToBorder(0, 0, CornerTopLeft);
    DrawBlockToBorder(304, 0, CornerTopRight);
    DrawBlockToBorder(0, 160, CornerBottomLeft);
    DrawBlockToBorder(304, 160, CornerBottomRight);
    for (int k = 1; k <= 18; ++k) {
        DrawBlockToBorder(static_cast<uint16_t>(16 * k), 0, EdgeTop);
        DrawBlockToBorder(static_cast<uint16_t>(16 * k), 160, EdgeBottom);
    }
}

void RenderView() {
    LevelRec& s = Level;
    Attempt.animPhase = !Attempt.animPhase;
    ViewPlan& p = Building();
    p.figureCount = 0;

    // The origin is signed 16-bit: Rufo is always at (160, 80).
    const int16_t originX = static_cast<int16_t>(s.playerX - 160);
    const int16_t originY = static_cast<int16_t>(s.playerY - 80);

    // The cells around Rufo as they stand now, the lifts and the Kelthars; the planner, which
    // never looks, takes none of them.
    if (ViewDrawing) {
        const MapShape& m = LevelMap.shape;
        const int firstColumn = leftColumn(s.playerX) - 9;
        const int firstRow = centreRow(s.playerY) - 5;
        p.animPhase = Attempt.animPhase;
        p.originX = originX;
        p.originY = originY;
        p.c0 = firstColumn > m.firstColumn ? firstColumn : m.firstColumn;
        p.c1 = firstColumn + 20 < LastColumn() ? firstColumn + 20 : LastColumn();
        p.r0 = firstRow > m.firstRow ? firstRow : m.firstRow;
        p.r1 = firstRow + 12 < LastRow() ? firstRow + 12 : LastRow();
        if (p.r0 <= p.r1)
            for (int c = p.c0; c <= p.c1; ++c)
                std::memcpy(p.cells[c - p.c0], LevelMap.cells + m.rows * (c - m.firstColumn) + (p.r0 - m.firstRow),
                            static_cast<size_t>(p.r1 - p.r0 + 1));

        for (int i = 1; i <= s.liftCount; ++i) {
            const Lift& l = s.lifts[i];
            int32_t sx = l.x - originX, sy = l.y - originY;
            if (Visible(sx, sy) && l.block < BlockCount) AddFigure(sx, sy, Block(l.block), 0);
        }

        const uint8_t frozen = Attempt.guardsFrozen ? FrozenColour : 0;
        for (int i = 1; i <= s.guardCount; ++i) {
            const Guard& g = s.guards[i];
            static const int walk[4] = {3, 4, 5, 4};
            int picture = walk[(g.x / 4) % 4] + (g.step < 0 ? 3 : 0);
            int32_t sx = g.x - originX, sy = g.y - originY;
            if (Visible(sx, sy)) AddFigure(sx, sy, GuardPicture(picture), frozen);
        }
    }

    // Choosing the picture asks IsSupported, with its effects on ridingLift and falling.
    const int picture = PlayerPictureIndex();
    if (ViewDrawing && !Attempt.dead) AddFigure(s.playerX - originX, s.playerY - originY, PlayerPicture(picture), 0);

    for (int i = 1; i <= EffectSlots; ++i) {
        PickupEffect& e = Attempt.effects[i];
        if (e.free) continue;
        --e.y;
        ++e.age;
        if (e.age >= 20) e.free = true;  // drawn this once more
        int32_t sx = e.x - originX, sy = e.y - originY;
        if (ViewDrawing && Visible(sx, sy)) AddFigure(sx, sy, Block(e.block), 0);
    }

    if (!ViewDrawing) return;
    p.bands = Attempt.frameCount < 20;
    p.present = !Attempt.suppressPresent;
    // A view that draws only the window and shows it can wait until something looks at the
    // picture or the buffers: a later one draws everything it would have drawn there. What the
    // cells and figures at the window's edges draw beyond it into the frame bands of BackBuffer
    // is never read (see BackBuffer) and is not drawn for a view that is never looked at.
    if (!p.bands && p.present) {
        owedPlan = 1 - owedPlan;
        OwePicture(DrawOwedView, WindowTop, WindowBottom);
        return;
    }
    SettlePicture();
    ComposeView(p);
}

}  // namespace rufo2
