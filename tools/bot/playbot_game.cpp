// The parts of the bot's rules records that are the same for both games.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/bot/playbot_game.h"

#include "world/level_map.h"

using namespace world;

namespace tools::playbot {

KeyFlagSet HeldKeys(uint8_t keys) {
    KeyFlagSet held{0};
    held.Set(GameKey::Left, (keys & KeyLeft) != 0);
    held.Set(GameKey::Right, (keys & KeyRight) != 0);
    held.Set(GameKey::Up, (keys & KeyUp) != 0);
    held.Set(GameKey::Down, (keys & KeyDown) != 0);
    held.Set(GameKey::Jump, (keys & KeyJump) != 0);
    return held;
}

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

char CellGlyph(int c, int r) {
    static const char glyph[18] = {'.', '.', '^', 'u', 'H', '=', '+', 'F', '|',
                                   '#', '#', 'S', '+', 'a', 'e', '#', '#', 'b'};
    if (CellValue(c, r) == LiftStopValue) return '!';
    return glyph[CellTypeAt(c, r)];  // a type is below 18
}

}  // namespace tools::playbot
