// What the bot's rules records of both games share: the bot's keys as a set of game keys, the
// goals and probes of world's cells, and the accessors of an attempt's record, written once for
// any record whose fields both games name alike.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/options.h"
#include "tools/bot/planner.h"
#include "world/cells.h"
#include "world/keyflags.h"
#include "world/level_map.h"

namespace tools::playbot {

// The bot's key bits as the set of game keys held.
world::KeyFlagSet HeldKeys(uint8_t keys);
// What a cell of this value holds for the planner: ambrel, a capsule or nothing.
uint8_t GoalKind(uint8_t value);
// World's cell probes, as the planner's record takes them.
int LeftColumn(uint16_t x);
int TopRow(uint16_t y);
int CentreColumn(uint16_t x);
int CentreRow(uint16_t y);
// The cell by its type ('!' for the top of a lift's track), for the planner's pictures.
char CellGlyph(int c, int r);

// Notes in pick the ambrel or capsule cell that Rufo at (x, y) stands on, within columns x rows,
// as its index in a map of storedRows cells a column; a pass notes two distinct cells at most.
void NotePickup(uint16_t x, uint16_t y, int columns, int rows, int storedRows, int16_t pick[2]);

// One pass of a game (its RunPass) with the key flags as the keyboard handler would leave them
// with these keys held.
template <void (*RunPass)()>
void PassOf(uint8_t keys) {
    world::WriteKeyFlags(HeldKeys(keys));
    RunPass();
}

// The start-up of a game (its StartUp and StartPlay) as far as a game from a start level needs
// it, headless (sound on), with skip draws first; program names the program in its messages.
template <void (*StartUp)(long), void (*StartPlay)()>
void StartForBotOf(long skip, const char* program) {
    platform::StartPlatformHeadless(program);
    StartUp(skip);
    StartPlay();
}

// The records are the attempt's A and the level's L (rufo2's Attempt and Level); a game whose
// attempt record holds the level too (rufo1's Attempt) names it twice.

// The attempt's counters and the game values.
template <auto& A, auto& L>
PlayStatus StatusOf() {
    PlayStatus p;
    p.frameCount = A.frameCount;
    p.dead = A.dead;
    p.completed = A.completed;
    p.energy = world::GameValues.energy;
    p.lives = world::GameValues.lives;
    p.score = world::GameValues.score;
    p.ambrel = L.ambrelCollected;
    p.ambrelTotal = L.ambrelTotal;
    p.guardsFrozen = A.guardsFrozen;
    p.freezeEnergy = A.freezeEnergy;
    return p;
}

// Rufo's state after a pass: the jump's fields only in a jump, the lift only when he stands on
// it (a game without a jump phase has phase 0).
template <auto& A, auto& L>
Micro PlayerOf() {
    Micro m;
    m.x = L.playerX;
    m.y = L.playerY;
    m.falling = A.falling;
    m.climbing = A.climbing;
    m.jumping = A.jumping;
    m.jumpSpeed = A.jumping ? A.jumpSpeed : 0;
    m.jumpDir = A.jumping ? static_cast<int8_t>(A.jumpDir) : 0;
    if constexpr (requires { A.jumpPhase; }) m.jumpPhase = A.jumpPhase;
    else m.jumpPhase = 0;
    m.lift = (A.climbing || A.jumping || A.falling) ? 0 : A.ridingLift;
    return m;
}

// Puts Rufo in state m, facing right and alive.
template <auto& A, auto& L>
void PlacePlayerOf(const Micro& m) {
    L.playerX = m.x;
    L.playerY = m.y;
    A.falling = m.falling;
    A.climbing = m.climbing;
    A.jumping = m.jumping;
    A.jumpSpeed = m.jumpSpeed;
    A.jumpDir = m.jumpDir;
    if constexpr (requires { A.jumpPhase; }) A.jumpPhase = m.jumpPhase;
    A.ridingLift = m.lift;
    L.facing = 1;
    A.dead = false;
}

// The lifts of the level's record S.
template <auto& S>
int LiftCountOf() {
    return S.liftCount;
}
template <auto& S>
BotLift LiftOf(int i) {
    const auto& l = S.lifts[i];
    BotLift b;
    b.x = l.x;
    b.y = l.y;
    b.topY = l.topY;
    b.bottomY = l.bottomY;
    b.speed = l.speed;
    return b;
}
template <auto& S>
void SetLiftOf(int i, const BotLift& b) {
    auto& l = S.lifts[i];
    l.x = b.x;
    l.y = b.y;
    l.topY = b.topY;
    l.bottomY = b.bottomY;
    l.speed = b.speed;
}

// The Kelthars of the level's record S.
template <auto& S>
int GuardCountOf() {
    return S.guardCount;
}
template <auto& S>
BotGuard GuardOf(int i) {
    const auto& g = S.guards[i];
    BotGuard b;
    b.x = g.x;
    b.y = g.y;
    b.step = g.step;
    return b;
}

// The saved state: the attempt's record as it saves itself (Bytes, Save, Restore), then the game
// values.
template <size_t (*Bytes)()>
size_t StateBytesOf() {
    return Bytes() + sizeof(world::GameValuesRec);
}
template <size_t (*Bytes)(), void (*Save)(uint8_t*)>
void SaveStateOf(uint8_t* out) {
    Save(out);
    std::memcpy(out + Bytes(), &world::GameValues, sizeof(world::GameValuesRec));
}
template <size_t (*Bytes)(), void (*Restore)(const uint8_t*)>
void RestoreStateOf(const uint8_t* in) {
    Restore(in);
    std::memcpy(&world::GameValues, in + Bytes(), sizeof(world::GameValuesRec));
}

// What a game gives its rules record itself; RulesOf fills in the rest.
struct GamePlay {
    int passFrames;                                      // frames in a pass
    int liftFrames;                                      // frames between two moves of a lift
    int columns, rows;                                   // the map as the planner numbers it
    uint8_t* cells;                                      // cell (1, 1) of the map
    void (*setUpAttempt)(int level);                     // before the first attempt at a level
    void (*pass)(uint8_t keys);                          // one pass with these keys held
    bool (*ownMovesPass)(uint8_t keys, int16_t pick[2]);  // one pass of Rufo's own moves
    bool (*attemptOver)();                               // the attempt has ended
    void (*moveLifts)();                                 // one move of every lift
};

// A game's rules record: what the game gives, with the accessors of its records A and L, its
// saved state (Bytes, Save, Restore) and world's cell probes.
template <auto& A, auto& L, size_t (*Bytes)(), void (*Save)(uint8_t*), void (*Restore)(const uint8_t*)>
constexpr PlayRules RulesOf(const GamePlay& g) {
    return {
        .passFrames = g.passFrames,
        .liftFrames = g.liftFrames,
        .columns = g.columns,
        .rows = g.rows,
        .cells = g.cells,
        .cellWrites = &world::CellWrites,
        .setUpAttempt = g.setUpAttempt,
        .pass = g.pass,
        .ownMovesPass = g.ownMovesPass,
        .attemptOver = g.attemptOver,
        .status = StatusOf<A, L>,
        .player = PlayerOf<A, L>,
        .placePlayer = PlacePlayerOf<A, L>,
        .liftCount = LiftCountOf<L>,
        .lift = LiftOf<L>,
        .setLift = SetLiftOf<L>,
        .moveLifts = g.moveLifts,
        .guardCount = GuardCountOf<L>,
        .guard = GuardOf<L>,
        .stateBytes = StateBytesOf<Bytes>,
        .saveState = SaveStateOf<Bytes, Save>,
        .restoreState = RestoreStateOf<Bytes, Restore>,
        .goalKind = GoalKind,
        .leftColumn = LeftColumn,
        .topRow = TopRow,
        .centreColumn = CentreColumn,
        .centreRow = CentreRow,
        .cellGlyph = CellGlyph,
    };
}

}  // namespace tools::playbot
