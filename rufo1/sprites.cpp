// Save-under drawing on the visible picture. Only 13 pixels of each row are saved; lifts are
// left out of the saved background (blanked while it is taken) unless Rufo rides them, and every
// erase first waits for the start of the display's next retrace.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo1/sprites.h"

#include <cstring>

#include "frontend/screen_utils.h"
#include "platform/blockcopy.h"
#include "platform/clock.h"
#include "platform/picture.h"
#include "platform/shared.h"
#include "rufo1/level_screen.h"
#include "world/blocks.h"

using namespace platform;
using namespace world;
using namespace frontend;

namespace rufo1 {

namespace {

// Pixels of each row that a save takes.
constexpr int SavedColumns = 13;
// Figures whose top lies above this row cost 3 ms more to erase.
constexpr int TopBandRows = 33;

// True for a pixel of the picture (positions as unsigned 16-bit sums, so left of or above 0
// wraps beyond the picture).
bool OnPicture(uint16_t x, uint16_t y) { return x < PictureWidth && y < PictureHeight; }

// The lifts that a save near Rufo blanks: all but the one he rides, in his part of the screen.
bool BlankedForSave(int n) {
    const AttemptRec& s = Attempt;
    return n != s.ridingLift && (s.lifts[n].x + 8) / 20 == (s.playerX + 8) / 20;
}

}  // namespace

bool SpriteDrawing = true;

void EraseSprite(int slot) {
    AttemptRec& s = Attempt;
    SpriteSlot& sl = s.slots[slot];
    WaitRetraceStart();
    if (static_cast<int16_t>(sl.lastY) < TopBandRows) {
        Delay(3);
        s.elapsed = static_cast<int8_t>(s.elapsed + 3);
    }
    if (!SpriteDrawing) return;
    SettleBlockRows(sl.lastY);
    if (sl.lastX <= PictureWidth - 16 && sl.lastY <= PictureHeight - 16) {
        // Wholly on the picture: the rows without a test of each pixel's place.
        uint8_t* row = VisiblePicture + PictureWidth * sl.lastY + sl.lastX;
        for (int i = 0; i < 16; ++i, row += PictureWidth) {
            Row16 mask, saved, under;
            std::memcpy(&mask, sl.mask[i], 16);
            std::memcpy(&saved, sl.saved[i], 16);
            std::memcpy(&under, row, 16);
            const Row16 m = reinterpret_cast<Row16>(mask != 0);
            under = (saved & m) | (under & ~m);
            std::memcpy(row, &under, 16);
        }
        return;
    }
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 16; ++j) {
            if (sl.mask[i][j] == 0) continue;
            const uint16_t x = static_cast<uint16_t>(sl.lastX + j);
            const uint16_t y = static_cast<uint16_t>(sl.lastY + i);
            if (OnPicture(x, y)) VisiblePicture[PictureWidth * y + x] = sl.saved[i][j];
        }
    }
}

void SaveSprite(int slot, uint16_t x, uint16_t y, const uint8_t* picture) {
    AttemptRec& s = Attempt;
    SpriteSlot& sl = s.slots[slot];
    if (!SpriteDrawing) {
        sl.lastX = x;
        sl.lastY = y;
        return;
    }
    uint8_t copy[16][16];
    std::memcpy(copy, picture, sizeof copy);
    for (int n = 1; n <= s.liftCount; ++n) {
        if (BlankedForSave(n)) DrawBlock(s.lifts[n].x, s.lifts[n].y, PlayerPicture(0));
    }
    SettleBlockRows(y);
    if (x <= PictureWidth - SavedColumns && y <= PictureHeight - 16) {
        for (int i = 0; i < 16; ++i) std::memcpy(sl.saved[i], VisiblePicture + PictureWidth * (y + i) + x, SavedColumns);
    } else {
        for (int i = 0; i < 16; ++i) {
            for (int j = 0; j < SavedColumns; ++j) {
                const uint16_t px = static_cast<uint16_t>(x + j);
                const uint16_t py = static_cast<uint16_t>(y + i);
                if (OnPicture(px, py)) sl.saved[i][j] = VisiblePicture[PictureWidth * py + px];
            }
        }
    }
    for (int n = 1; n <= s.liftCount; ++n) {
        if (BlankedForSave(n)) DrawBlock(s.lifts[n].x, s.lifts[n].y, s.liftPicture);
    }
    std::memcpy(sl.mask, copy, sizeof copy);
    sl.lastX = x;
    sl.lastY = y;
}

const uint8_t* CurrentPlayerPicture() { return PlayerPicture(Attempt.picture); }

void StampFigure(uint16_t x, uint16_t y, const uint8_t* picture, uint8_t recolour) {
    if (SpriteDrawing) StampPicture(x, y, picture, recolour);
}

void RedrawPlayer() {
    const AttemptRec& s = Attempt;
    EraseSprite(1);
    SaveSprite(1, s.playerX, s.playerY, CurrentPlayerPicture());
    StampFigure(s.playerX, s.playerY, CurrentPlayerPicture());
}

}  // namespace rufo1
