// What a map cell means in play, for both games: the cell type of a value, the five sets of
// types the rules test, the four cell probes of a position, and the values of one game.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <initializer_list>

namespace world {

// The cell type of a cell value: its column in the 18-wide block palette.
constexpr uint8_t CellType(uint8_t value) { return static_cast<uint8_t>(value % 18); }

// The cell types by name (the types 1, 10, 12, 15, 16 share a behaviour with one of these).
constexpr uint8_t TypeEmpty = 0;         // nothing (also type 1)
constexpr uint8_t TypeSpikes = 2;        // can be stood on; kills Rufo
constexpr uint8_t TypeLiftStart = 3;     // start cell of a lift, emptied at set-up
constexpr uint8_t TypeLadder = 4;        // climbed up and down, not stood on
constexpr uint8_t TypeFloor = 5;         // stood on, passable from below and from the sides
constexpr uint8_t TypeLadderFloor = 6;   // stood on, climbed up and down (also type 12)
constexpr uint8_t TypeLadderFoot = 7;    // stood on, climbed up only
constexpr uint8_t TypeMiddleWall = 8;    // blocks steps; stops a jump or ride at Rufo's centre
constexpr uint8_t TypeWall = 9;          // blocks steps; stops a jump or ride at his top row
constexpr uint8_t TypeSolidFloor = 11;   // stood on; a wall for the head and the lower 7 rows
constexpr uint8_t TypeAmbrelFloor = 13;  // stood on; holds a piece of ambrel
constexpr uint8_t TypeCapsuleFloor = 14; // stood on; holds an energy capsule
constexpr uint8_t TypeBonusFloor = 17;   // stood on; holds a bonus box

// Raw cell values with a role of their own.
constexpr uint8_t LiftStopValue = 1;           // marks the top of a lift's track
constexpr uint8_t FirstGuardStart = 172;       // Kelthar start cells 172..179
constexpr uint8_t LastGuardStart = 179;
constexpr uint8_t FirstPlayerStart = 192;      // Rufo's start cells 192..197 (195.. face left)
constexpr uint8_t FirstLeftPlayerStart = 195;
constexpr uint8_t LastPlayerStart = 197;
constexpr uint8_t AmbrelCountLimit = 162;      // only ambrel values below this count

// A set of cell types: bit t stands for type t.
using TypeSet = uint32_t;
// The set holding the listed types.
constexpr TypeSet MakeTypeSet(std::initializer_list<int> types) {
    TypeSet s = 0;
    for (int t : types) s |= TypeSet{1} << t;
    return s;
}
// True when type t is in the set.
constexpr bool InSet(TypeSet set, uint8_t t) { return t < 32 && ((set >> t) & 1u) != 0; }

// Types that can be stood on.
constexpr TypeSet StandTypes = MakeTypeSet({2, 3, 5, 6, 7, 11, 12, 13, 14, 17});
// Types that block a step to the left or right (11 only in its lower seven rows).
constexpr TypeSet StepWallTypes = MakeTypeSet({8, 9, 10, 11, 15, 16});
// Types that stop a jump or a lift ride at Rufo's top row.
constexpr TypeSet HeadWallTypes = MakeTypeSet({9, 10, 11, 15, 16});
// Types that can be climbed up.
constexpr TypeSet ClimbUpTypes = MakeTypeSet({4, 6, 7, 12});
// Types that can be climbed down.
constexpr TypeSet ClimbDownTypes = MakeTypeSet({4, 6, 12});

// The cell probes of a position: column or row numbers from 1, on unsigned 16-bit values.
// The column that holds pixel x.
constexpr int leftColumn(uint16_t x) { return x / 16 + 1; }
// The column that holds the centre of a 16-pixel figure at x (x + 8 wraps in 16 bits).
constexpr int centreColumn(uint16_t x) { return static_cast<uint16_t>(x + 8) / 16 + 1; }
// The row that holds pixel y.
constexpr int topRow(uint16_t y) { return y / 16 + 1; }
// The row that holds the centre of a 16-pixel figure at y (y + 8 wraps in 16 bits).
constexpr int centreRow(uint16_t y) { return static_cast<uint16_t>(y + 8) / 16 + 1; }

// A step's probe of column c at height y: a wall, or a SolidFloor probed in its lower seven
// pixel rows.
bool StepBlocked(int c, uint16_t y);
// The raw cell values that push a step back when Rufo's centre row would lie in them.
constexpr bool PushesBack(uint8_t v) {
    return v == 8 || v == 9 || v == 10 || v == 11 || v == 15 || v == 16;
}
// Where a lift whose start cell is in row r starts on its track, with stop the row of the
// LiftStop above it (0 for none): its topY, y and speed. Both random draws are made for every
// lift, so that a lift without a track does not change where the others start; a lift without a
// LiftStop above it, or with one directly above (the draw's range would wrap), stands at its
// start cell.
void StartLiftOnTrack(int stop, int r, uint16_t* topY, uint16_t* y, int8_t* speed);

// One step of the glow of palette entry 72 (the ambrel's shine): the entry takes the level, and
// the level swings between 0 and 15.
void PulseGlow(uint8_t* level, int8_t* step);

// The values that last for one game, from its start level to its end.
struct GameValuesRec {
    int32_t score;          // points, always a multiple of 10
    int32_t lastLifeScore;  // score at which the last extra life was given
    uint16_t lives;         // 0..10
    uint16_t energy;        // 0..100
    uint16_t startLevel;    // the first level of the next game
};
// The game in progress.
extern GameValuesRec GameValues;
// An extra life for every 20000 points (one, even when the score passed more than one
// multiple), up to ten lives: at the end of every frame, where redraw draws the status line with
// the new life before the count is held to ten, and after every attempt, where redraw is nullptr.
void AwardExtraLife(void (*redraw)());

}  // namespace world
