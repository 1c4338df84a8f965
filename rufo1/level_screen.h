// One attempt at one single-screen level: its lifts, Kelthars, sprite slots and pictures, Rufo's
// movement state and the end conditions, with the picture cycle of walking figures.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>

#include "world/files.h"
#include "world/rules.h"

namespace rufo1 {

// Most lifts and Kelthars a level holds.
constexpr int MaxLifts = 10;
constexpr int MaxGuards = 10;
// Sprite slots: slot 1 is Rufo, slot 1 + n is Kelthar n.
constexpr int SlotCount = 1 + MaxGuards;
// Levels of a game.
constexpr int Rufo1Levels = world::Rufo1Maps.levels;

// Results of an attempt.
constexpr uint16_t ResultCompleted = 0;
constexpr uint16_t ResultDied = 1;
constexpr uint16_t ResultQuit = 2;

// A platform travelling up and down its shaft.
struct Lift {
    uint16_t x, y;     // top-left pixel; y always even
    uint16_t topY;     // highest position of y
    uint16_t bottomY;  // lowest position of y: the start cell's top
    int8_t speed;      // +2 or -2 (0 for a lift without a track: it stands)
};

// A Kelthar walking to and fro along a floor.
struct Guard {
    uint16_t x, y;  // top-left pixel; y is half a cell below the start cell's top
    int8_t step;    // +4 or -4
};

// What lies under a moving figure, kept to put back when it moves.
struct SpriteSlot {
    uint16_t lastX, lastY;      // where the figure was last saved
    uint8_t mask[16][16];       // the picture last saved for: non-zero bytes are restored
    uint8_t saved[16][16];      // the background under the figure (13 pixels a row are taken)
};

// One attempt at one level; every field is set afresh at each attempt.
struct AttemptRec {
    uint16_t result;                 // ResultCompleted, ResultDied or ResultQuit
    bool completed, dead, quit;      // end conditions of the attempt
    uint16_t frameCount;             // frames played, from 0
    int8_t elapsed;                  // milliseconds already waited in the current frame
    uint16_t playerX, playerY;       // top-left pixel of Rufo's sprite
    int8_t facing;                   // +1 right, -1 left
    uint8_t picture;                 // PlayerPictures entry shown; 0 until Rufo first moves
    bool falling, climbing, jumping; // movement state
    int16_t jumpSpeed;               // 9 at take-off, one less each jump step
    int16_t jumpDir;                 // -1, 0, +1: motion sideways during a jump
    uint8_t ridingLift;              // number of the lift carrying Rufo, 0 for none
    uint16_t liftCount;
    Lift lifts[MaxLifts + 1];        // lifts 1..liftCount
    uint16_t guardCount;
    Guard guards[MaxGuards + 1];     // Kelthars 1..guardCount
    bool guardsFrozen;               // set by a capsule: Kelthars stand and show flat
    uint16_t freezeEnergy;           // energy just after the last capsule of the attempt
    uint16_t ambrelTotal, ambrelCollected;
    SpriteSlot slots[SlotCount + 1]; // slots 1..11
    uint8_t liftPicture[world::BlockBytes];       // the picture of every lift of the level
    uint8_t collectedPicture[world::BlockBytes];  // drawn over every taken pickup
    uint8_t glowLevel;               // pulse of palette entry 72
    int8_t glowStep;
};
// The attempt being played.
extern AttemptRec Attempt;

// Bytes that SaveAttempt writes: the fields of the attempt up to the sprite slots (the
// slots and pictures only serve the drawing).
size_t AttemptSavedBytes();
// Writes the attempt's state (AttemptSavedBytes() bytes), for a program that goes back to
// earlier states.
void SaveAttempt(uint8_t* out);
// Puts a state written by SaveAttempt back into Attempt.
void RestoreAttempt(const uint8_t* in);

// The picture of a figure walking at x: 5, 6, 7, 6 by (x div 4) mod 4, plus 3 facing left.
uint8_t WalkPicture(uint16_t x, int facing);
// Takes a life; lives never go below 0.
void TakeLife();
// A hazard catches Rufo: result 1, dead, one life less.
void Die();

}  // namespace rufo1
