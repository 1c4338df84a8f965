// The scrolling view: map cells, lifts, Kelthars, Rufo and the pickup effects composed in
// BackBuffer around Rufo's position, the frame edges on top, then one block copy to the picture.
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

void DrawBlockToBack(uint16_t x, uint16_t y, uint8_t block) {
    // Every caller keeps the block inside the buffer; the clipping costs nothing and keeps a
    // stray position from writing outside it.
    CopyBlock(BackBuffer, x, y, block);
}

void DrawSpriteToBack(uint16_t x, uint16_t y, const uint8_t* picture, uint8_t recolour) {
    if (!ViewDrawing) return;
    StampPictureInto(BackBuffer, x, y, picture, recolour);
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
    if (ViewDrawing) std::memset(BackBuffer + Width * WindowTop, 0, Width * (WindowBottom - WindowTop + 1));

    // The origin is signed 16-bit: Rufo is always at (160, 80).
    const int16_t originX = static_cast<int16_t>(s.playerX - 160);
    const int16_t originY = static_cast<int16_t>(s.playerY - 80);

    // The cells around Rufo; the planner, which never looks, skips them.
    if (ViewDrawing) {
        const MapShape& m = LevelMap.shape;
        const int firstColumn = leftColumn(s.playerX) - 9;
        const int firstRow = centreRow(s.playerY) - 5;
        const int c0 = firstColumn > m.firstColumn ? firstColumn : m.firstColumn;
        const int c1 = firstColumn + 20 < LastColumn() ? firstColumn + 20 : LastColumn();
        const int r0 = firstRow > m.firstRow ? firstRow : m.firstRow;
        const int r1 = firstRow + 12 < LastRow() ? firstRow + 12 : LastRow();
        const PixelBuffer back = ScreenBufferOf(BackBuffer);
        for (int c = c0; c <= c1; ++c) {
            const int32_t sx = 16 * c - originX - 16;
            if (!(sx > 0 && sx < 304)) continue;
            const uint8_t* column = LevelMap.cells + m.rows * (c - m.firstColumn);
            for (int r = r0; r <= r1; ++r) {
                uint8_t v = column[r - m.firstRow];
                if (v == 0) continue;
                const int32_t sy = 16 * r - originY - 16;
                if (!(sy > 0 && sy < 160)) continue;
                if (Attempt.animPhase) v = BlinkBlock(v);
                if (v >= BlockCount) continue;  // a value without a block draws nothing
                CopyBlock16(back, static_cast<uint16_t>(sx), static_cast<uint16_t>(sy), Block(v),
                            BlockLook::Opaque, 0);
            }
        }
    }

    for (int i = 1; i <= s.liftCount; ++i) {
        const Lift& l = s.lifts[i];
        int32_t sx = l.x - originX, sy = l.y - originY;
        if (Visible(sx, sy) && l.block < BlockCount)
            DrawSpriteToBack(static_cast<uint16_t>(sx), static_cast<uint16_t>(sy), Block(l.block));
    }

    const uint8_t frozen = Attempt.guardsFrozen ? FrozenColour : 0;
    for (int i = 1; i <= s.guardCount; ++i) {
        const Guard& g = s.guards[i];
        static const int walk[4] = {3, 4, 5, 4};
        int picture = walk[(g.x / 4) % 4] + (g.step < 0 ? 3 : 0);
        int32_t sx = g.x - originX, sy = g.y - originY;
        if (Visible(sx, sy))
            DrawSpriteToBack(static_cast<uint16_t>(sx), static_cast<uint16_t>(sy),
                             GuardPicture(picture), frozen);
    }

    // Choosing the picture asks IsSupported, with its effects on ridingLift and falling.
    const int picture = PlayerPictureIndex();
    if (!Attempt.dead)
        DrawSpriteToBack(static_cast<uint16_t>(s.playerX - originX),
                         static_cast<uint16_t>(s.playerY - originY), PlayerPicture(picture));

    for (int i = 1; i <= EffectSlots; ++i) {
        PickupEffect& e = Attempt.effects[i];
        if (e.free) continue;
        --e.y;
        ++e.age;
        if (e.age >= 20) e.free = true;  // drawn this once more
        int32_t sx = e.x - originX, sy = e.y - originY;
        if (Visible(sx, sy))
            DrawSpriteToBack(static_cast<uint16_t>(sx), static_cast<uint16_t>(sy), Block(e.block));
    }

    if (Attempt.frameCount < 20 && ViewDrawing) {
        std::memcpy(BackBuffer, BorderBuffer, Width * BandRows);
        std::memcpy(BackBuffer + Width * LowerBandTop, BorderBuffer + Width * LowerBandTop,
                    Width * BandRows);
    }
    for (int k = 1; k <= 9; ++k) {
        DrawBlockToBack(0, static_cast<uint16_t>(16 * k), EdgeLeft);
        DrawBlockToBack(304, static_cast<uint16_t>(16 * k), EdgeRight);
    }

    if (Attempt.suppressPresent || !ViewDrawing) return;
    if (Attempt.frameCount < 20)
        std::memcpy(VisiblePicture, BackBuffer, Width * (LowerBandTop + BandRows));
    else
        std::memcpy(VisiblePicture + Width * WindowTop, BackBuffer + Width * WindowTop,
                    Width * (WindowBottom - WindowTop + 1));
}

}  // namespace rufo2
