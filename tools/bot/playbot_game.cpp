// The parts of the bot's rules records that are the same for both games.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/bot/playbot_game.h"

#include "world/level_map.h"

using namespace world;

namespace tools::playbot {

KeyFlagSet HeldKeys(uint8_t keys) {
    // Each key is tested on its own, so opposite directions can be held together; bits outside
    // these five are ignored.
    KeyFlagSet held{0};
    held.Set(GameKey::Left, (keys & KeyLeft) != 0);
    held.Set(GameKey::Right, (keys & KeyRight) != 0);
    held.Set(GameKey::Up, (keys & KeyUp) != 0);
    held.Set(GameKey::Down, (keys & KeyDown) != 0);
    held.Set(GameKey::Jump, (keys & KeyJump) != 0);
    return held;
}

// Goes by the cell's type alone, so different values of one type give the same goal.
uint8_t GoalKind(uint8_t value) {
    const uint8_t t = CellType(value);
    if (t == TypeAmbrelFloor) return GoalAmbrel;
    if (t == TypeCapsuleFloor) return GoalCapsule;
    return GoalNone;
}

int LeftColumn(uint16_t x) { return leftColumn(x); }
int TopRow(uint16_t y) { return topRow(y); }
int CentreColumn(uint16_t x) { return centreColumn(x); }
int CentreRow(uint16_t y) { return centreRow(y); }

void NotePickup(uint16_t x, uint16_t y, int columns, int rows, int storedRows, int16_t pick[2]) {
    // Only the first five pixels of a 16-pixel column count, and y must be exactly 8 past a
    // multiple of 16.
    if (x % 16 > 4 || y % 16 != 8) return;
    const int c = leftColumn(x), r = centreRow(y);  // both from 1 on
    const uint8_t t = CellTypeAt(c, r);
    if ((t != TypeAmbrelFloor && t != TypeCapsuleFloor) || c > columns || r > rows) return;
    // Columns are stored one after another: with storedRows 20, column 3, row 5 gives 20 * 2 + 4 =
    // 44.
    const int16_t i = static_cast<int16_t>(storedRows * (c - 1) + (r - 1));
    // A negative entry is free, so the caller must set both negative first; a repeated cell is not
    // noted twice.
    if (pick[0] < 0)
        pick[0] = i;
    else if (pick[0] != i && pick[1] < 0)
        pick[1] = i;
}

char CellGlyph(int c, int r) {
    static const char glyph[18] = {'.', '.', '^', 'u', 'H', '=', '+', 'F', '|',
                                   '#', '#', 'S', '+', 'a', 'e', '#', '#', 'b'};
    // Tested before the table, which sees only the type and would give the stop its type's glyph.
    if (CellValue(c, r) == LiftStopValue) return '!';
    return glyph[CellTypeAt(c, r)];  // a type is below 18
}

}  // namespace tools::playbot
