// The level being played: its lifts, Kelthars and pickup effects, Rufo's movement state and the
// end conditions of an attempt; the map cells as the rules see them; the level set-up.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>

#include "world/level_map.h"
#include "world/rules.h"

namespace rufo2 {

// Most lifts and Kelthars a level holds.
constexpr int MaxLifts = 160;
constexpr int MaxGuards = 160;
// Pickup effect slots.
constexpr int EffectSlots = 10;

// A rising picture shown where something was taken.
struct PickupEffect {
    bool free = true;  // the slot is unused
    uint16_t age;   // views since it appeared
    uint16_t x, y;  // world position of its top-left pixel
    uint8_t block;  // BlockSet block drawn
};

// A platform that travels up and down its shaft.
struct Lift {
    uint16_t x;        // fixed
    uint16_t y;        // current, always even
    uint16_t topY;     // highest position of y
    uint16_t bottomY;  // lowest position of y
    int8_t speed;      // +2 or -2 (0 for a lift without a track: it stands)
    uint8_t block;     // block drawn for it: the value of its start cell
};

// A Kelthar walking to and fro along a floor.
struct Guard {
    uint16_t x, y;
    int8_t step;  // +4 or -4
};

// Results of an attempt.
constexpr uint16_t ResultCompleted = 0;
constexpr uint16_t ResultDied = 1;
constexpr uint16_t ResultQuit = 2;

// What lasts for the level being played, across its attempts (a restart after a death keeps
// it as the death left it): Rufo's place and start, the lifts and Kelthars, the ambrel, the
// teleport point.
struct LevelRec {
    uint16_t playerX, playerY;  // Rufo's position: top-left pixel of his picture
    uint16_t startX, startY;    // Rufo's start point
    int8_t facing;              // +1 right, -1 left
    uint16_t liftCount;
    Lift lifts[MaxLifts + 1];               // lifts 1..liftCount
    uint16_t guardCount;
    Guard guards[MaxGuards + 1];            // Kelthars 1..guardCount
    uint16_t ambrelTotal;       // pieces of ambrel in the level
    uint16_t ambrelCollected;   // pieces taken
    bool teleportAvailable;     // one teleport point may be set
    uint16_t teleportX, teleportY;  // the teleport point; 0, 0 when none
    bool restart;               // the next attempt follows a death in the same level
};
// The level being played.
extern LevelRec Level;

// One attempt at the level: Rufo's movement state, the end conditions, the counters and the
// effects; a fresh record at every attempt.
struct AttemptRec {
    bool falling, climbing, jumping;
    int16_t jumpSpeed;          // 9 at take-off, decreasing
    int16_t jumpDir;            // -1, 0, +1: motion sideways during a jump
    uint8_t jumpPhase;          // 0..2; one jump step in three does not move
    uint8_t ridingLift;         // number of the lift carrying Rufo, 0 for none
    bool dead, completed, quit; // end conditions of the attempt
    uint16_t result;            // ResultCompleted, ResultDied or ResultQuit
    int32_t frameCount;         // game steps played in this attempt
    bool animPhase;             // flips at every view
    uint8_t glowLevel = 15;     // pulse of palette entry 72
    int8_t glowStep = 1;
    bool guardsFrozen;          // Kelthars stand still and are drawn as silhouettes
    uint16_t freezeEnergy;      // energy just after the last capsule
    bool suppressPresent;       // compose the view without copying it to the picture
    PickupEffect effects[EffectSlots + 1];  // slots 1..10
};
// The attempt being played.
extern AttemptRec Attempt;

// Bytes that SaveLevelState writes for the level being played.
size_t LevelStateSavedBytes();
// Writes the whole of Level but its unused lift and Kelthar slots, and the whole of Attempt,
// to out (LevelStateSavedBytes() bytes), for a program that goes back to earlier states.
void SaveLevelState(uint8_t* out);
// Puts a state written by SaveLevelState back into Level and Attempt.
void RestoreLevelState(const uint8_t* in);

// Finds Rufo's start cell, puts him there, takes his facing from it and empties it.
void PlacePlayer();
// Counts the ambrel cells of the map that count towards the level's total.
void CountAmbrel();
// Takes a life; lives never go below 0.
void TakeLife();

}  // namespace rufo2
