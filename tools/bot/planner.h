// The planner of playbot: it plays an attempt in-process on a game's own rules, reached through a
// record of the operations it needs, and chooses the keys of every pass by searching ahead.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tools::playbot {

// The keys of one pass, as bits.
constexpr uint8_t KeyLeft = 1, KeyRight = 2, KeyUp = 4, KeyDown = 8, KeyJump = 16;

// What decides the player's next moves: his position and the state of his jump, fall, climb and
// ride.
struct Micro {
    uint16_t x = 0, y = 0;
    bool falling = false, climbing = false, jumping = false;
    int16_t jumpSpeed = 0;
    int8_t jumpDir = 0;
    uint8_t jumpPhase = 0;
    uint8_t lift = 0;  // the lift under him, 0 for none
};

// A lift as the planner sees it: a platform travelling up and down its shaft.
struct BotLift {
    uint16_t x = 0, y = 0;        // position of its top-left pixel
    uint16_t topY = 0, bottomY = 0;  // the ends of its travel
    int8_t speed = 0;             // pixels per move, 0 for one that stands
};

// An enemy as the planner sees it.
struct BotGuard {
    uint16_t x = 0, y = 0;
    int8_t step = 0;
};

// The counters of the attempt that the planner reads.
struct PlayStatus {
    int32_t frameCount = 0;  // frames played in the attempt
    bool dead = false, completed = false;
    uint16_t energy = 0, lives = 0;
    int32_t score = 0;
    uint16_t ambrel = 0, ambrelTotal = 0;  // pieces taken, pieces in the level
    bool guardsFrozen = false;   // the enemies stand still
    uint16_t freezeEnergy = 0;   // the energy when they were frozen
};

// What a cell holds for the planner: nothing to make for, a piece of ambrel, an energy capsule.
constexpr uint8_t GoalNone = 0, GoalAmbrel = 1, GoalCapsule = 2;

// The operations of a game that the planner plays on. Cells are numbered as the game's map
// stores them: index = rows * (column - 1) + (row - 1).
struct PlayRules {
    // Frames in a pass, and between two moves of a lift.
    int passFrames;
    int liftFrames;
    // Columns and rows of the map, and its cells (columns * rows bytes).
    int columns, rows;
    uint8_t* cells;
    // Times the rules have set a cell: while it stands, the cells are as they were.
    const uint32_t* cellWrites;
    // What the game does before the first attempt at a level (1..) of a new game; the attempt is
    // then set up and no pass has run.
    void (*setUpAttempt)(int level);
    // One pass of the real rules with these keys held.
    void (*pass)(uint8_t keys);
    // One pass of the player's own moves alone (no enemies, energy or pickups); notes in pick the
    // ambrel and capsule cells he stands on (-1 for none). False when he dies.
    bool (*ownMovesPass)(uint8_t keys, int16_t pick[2]);
    // True when the attempt has ended.
    bool (*attemptOver)();
    // The attempt's counters.
    PlayStatus (*status)();
    // The player's state, and putting him into one (alive, facing right).
    Micro (*player)();
    void (*placePlayer)(const Micro& m);
    // The lifts 1..liftCount(): read, overwrite, and one move of all of them.
    int (*liftCount)();
    BotLift (*lift)(int i);
    void (*setLift)(int i, const BotLift& l);
    void (*moveLifts)();
    // The enemies 1..guardCount().
    int (*guardCount)();
    BotGuard (*guard)(int i);
    // The whole changing state but the map: its size, saving it and putting it back.
    size_t (*stateBytes)();
    void (*saveState)(uint8_t* out);
    void (*restoreState)(const uint8_t* in);
    // What a cell value means to the planner (GoalNone, GoalAmbrel, GoalCapsule).
    uint8_t (*goalKind)(uint8_t value);
    // The column that holds pixel x and the row that holds pixel y, and the column and row of
    // the cell that holds a figure's centre.
    int (*leftColumn)(uint16_t x);
    int (*topRow)(uint16_t y);
    int (*centreColumn)(uint16_t x);
    int (*centreRow)(uint16_t y);
    // A letter for cell (c, r) in a printed map of the surroundings.
    char (*cellGlyph)(int c, int r);
};

// How the planner went: the keys of every pass from the attempt's first, or why it stopped.
struct PlanResult {
    bool ok = false;
    std::string why;               // the reason when it failed
    std::vector<uint8_t> keys;     // keys of passes 1, 2, ...
    // The state at the end, to compare the recorded run with.
    int32_t frameCount = 0;
    uint16_t playerX = 0, playerY = 0, energy = 0, ambrel = 0, ambrelTotal = 0, lives = 0;
    int32_t score = 0;
    long simulatedPasses = 0;
    int moveMapNodes = 0;
};

// Tuning of the planner.
struct PlanLimits {
    long expansions = 100000; // search nodes expanded in the search for one goal
    int safetyPasses = 16;    // passes he must be able to live on after taking a goal
    double weight = 4;        // weight of the distance estimate against the passes spent
    bool verbose = false;
    double seconds = 240;     // wall time allowed for the whole plan
};

// A region of Rufo's own moves that he can enter from his start but never leave alive, and from
// which some piece of ambrel cannot be reached: a soft-lock.
struct DeadEnd {
    int column = 0, row = 0;            // the cell of his centre where he first stands in it
    int pieces = 0;                     // the pieces of ambrel it cannot reach
    int pieceColumn = 0, pieceRow = 0;  // the first of them
    int states = 0;                     // the states of the move map it holds
};

// What FindDeadEnds found.
struct DeadEndReport {
    std::vector<DeadEnd> places;   // the soft-locks
    std::vector<DeadEnd> ladders;  // ladder ends that lead nowhere (only column, row and states)
    int states = 0;          // the states of the move map
    bool truncated = false;  // the move map was cut short: nothing is proved
};

// The most states a move map holds, the planner's and FindDeadEnds' (the shipped levels need
// under a million).
constexpr int MaxMoveMapStates = 3000000;

// Builds the move map of the attempt in progress (set up, no pass run; two passes without a key
// are run first, as the planner runs them) and finds every region of it that is a soft-lock, and
// every ladder end from which Rufo can go nowhere but back up or down the ladder.
DeadEndReport FindDeadEnds(const PlayRules& rules);

// Plans the attempt in progress (set up, no pass run yet) on the given rules and leaves the game
// in the state the plan ends in.
PlanResult PlanAttempt(const PlayRules& rules, const PlanLimits& limits);

}  // namespace tools::playbot
