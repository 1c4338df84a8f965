// The checks of the level checker: what makes a level of rufo1 or rufo2 unplayable, found on the
// map as the game would set it up, with the cell types and sets of world/cells.h.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/levelrules.h"

#include "world/cells.h"
#include "world/files.h"

using namespace world;

namespace tools::levelrules {

namespace {

// Types that stop a step to the left or right wherever the probe lies: the step walls but the
// solid floor, which is a wall only in its lower seven rows.
constexpr TypeSet FullStepWallTypes = StepWallTypes & ~MakeTypeSet({TypeSolidFloor});

}  // namespace

bool IsGuardValue(int v) { return v >= FirstGuardStart && v <= LastGuardStart; }
bool IsPlayerValue(int v) { return v >= FirstPlayerStart && v <= LastPlayerStart; }

// A lift's track as set-up finds it: the row of the LiftStop that gives its top, or 0.
int LiftStopRow(const LevelView& m, int c, int r) {
    int stop = 0;
    for (int k = r - 1; k >= 1; k--) {
        if (m.At(c, k) != LiftStopValue) continue;
        stop = k;
        // One game takes the nearest stop above the lift, the other goes on to the highest.
        if (m.game.nearestLiftStop) break;
    }
    return stop;
}

// The map after set-up has taken out the lifts, the Kelthars and the first Rufo start.
std::vector<uint8_t> AfterSetUp(const LevelView& m) {
    int cols = m.game.maps.columns, rows = m.game.maps.rows;
    std::vector<uint8_t> after(m.cells, m.cells + cols * rows);
    bool placed = false;
    for (int c = 1; c <= cols; c++)
        for (int r = 1; r <= rows; r++) {
            uint8_t& v = after[rows * (c - 1) + (r - 1)];
            if (CellType(v) == TypeLiftStart || IsGuardValue(v)) v = 0;
        }
    for (int c = 1; c <= cols && !placed; c++)
        for (int r = 1; r <= rows && !placed; r++) {
            uint8_t& v = after[rows * (c - 1) + (r - 1)];
            if (IsPlayerValue(v)) {
                v = 0;
                placed = true;
            }
        }
    return after;
}

// Checks one level; appends what it finds to out.
void CheckLevel(const Game& game, const uint8_t* cells, std::vector<Finding>* out) {
    LevelView m{game, cells};
    int cols = game.maps.columns, rows = game.maps.rows;
    int lifts = 0, guards = 0, starts = 0;
    int firstStartC = 0, firstStartR = 0;
    for (int c = 1; c <= cols; c++)
        for (int r = 1; r <= rows; r++) {
            int v = m.At(c, r);
            if (v >= BlockCount)
                out->push_back({c, r, "value " + std::to_string(v) + " is no block (blocks are 0..197)"});
            if (CellType(v) == TypeLiftStart) {
                lifts++;
                if (lifts == game.maxLifts + 1)
                    out->push_back({c, r, "lift " + std::to_string(lifts) + ": a level holds at most " +
                                              std::to_string(game.maxLifts) + " lifts"});
                int stop = LiftStopRow(m, c, r);
                if (stop == 0)
                    out->push_back({c, r, "LiftStart " + std::to_string(v) +
                                              " has no LiftStop (block 1) above it in column " +
                                              std::to_string(c)});
                else if (stop > r - 2)
                    out->push_back({c, r, "the LiftStop of LiftStart " + std::to_string(v) +
                                              " lies directly above it, leaving no track; it "
                                              "must be at least two rows above"});
            }
            if (IsGuardValue(v)) {
                guards++;
                if (guards == game.maxGuards + 1)
                    out->push_back({c, r, "Kelthar " + std::to_string(guards) +
                                              ": a level holds at most " +
                                              std::to_string(game.maxGuards) + " Kelthars"});
                if (game.levelTools.startOnAmbrelCounts && CellType(v) == TypeAmbrelFloor)
                    out->push_back({c, r, "Kelthar start " + std::to_string(v) +
                                              " is of type 13: rufo1 counts it as ambrel that "
                                              "can never be taken, so the level cannot be completed"});
            }
            if (IsPlayerValue(v)) {
                starts++;
                if (starts == 1) {
                    firstStartC = c;
                    firstStartR = r;
                    if (game.levelTools.startOnAmbrelCounts && CellType(v) == TypeAmbrelFloor)
                        out->push_back({c, r, "Rufo start " + std::to_string(v) +
                                                  " is of type 13: rufo1 counts it as ambrel "
                                                  "that can never be taken, so the level cannot "
                                                  "be completed"});
                } else {
                    out->push_back({c, r, "a second Rufo start cell: Rufo starts at (" +
                                              std::to_string(firstStartC) + ", " +
                                              std::to_string(firstStartR) +
                                              ") and this one stays in the map as block " +
                                              std::to_string(v)});
                }
            }
        }
    if (starts == 0) out->push_back({0, 0, "no Rufo start cell (blocks 192..197)"});

    std::vector<uint8_t> after = AfterSetUp(m);
    LevelView a{game, after.data()};
    int ambrel = 0;
    for (int c = 1; c <= cols; c++)
        for (int r = 1; r <= rows; r++) {
            int v = a.At(c, r);
            if (CellType(v) != TypeAmbrelFloor) continue;
            if (!game.levelTools.countsAllAmbrel && v >= AmbrelCountLimit)
                out->push_back({c, r, "ambrel of value " + std::to_string(v) +
                                          " is not counted (only values below 162 are)"});
            else
                ambrel++;
        }
    if (ambrel == 0) out->push_back({0, 0, "no ambrel to take: the level would be completed at once"});

    // A lift's start cell is emptied: while the lift is away, what lies below must carry Rufo.
    for (int c = 1; c <= cols; c++)
        for (int r = 1; r <= rows; r++) {
            if (CellType(m.At(c, r)) != TypeLiftStart) continue;
            int below = r < rows ? a.At(c, r + 1) : 0;
            if (!InSet(StandTypes, CellType(below)))
                out->push_back({c, r, "LiftStart " + std::to_string(m.At(c, r)) +
                                          " has nothing under it: while the lift is away, Rufo "
                                          "falls through its cell"});
        }

    // Kelthars stand on the row below their start cell and walk only on what can be stood on.
    for (int c = 1; c <= cols; c++)
        for (int r = 1; r <= rows; r++) {
            if (!IsGuardValue(m.At(c, r))) continue;
            int below = r < rows ? a.At(c, r + 1) : 0;
            if (!InSet(StandTypes, CellType(below)))
                out->push_back({c, r, "Kelthar start " + std::to_string(m.At(c, r)) +
                                          " has nothing to stand on below it"});
        }

    if (!game.levelTools.closedEdges) return;
    // Nothing stops a position at the edge of such a map: the map itself must.
    for (int r = 1; r < rows; r++) {
        if (!InSet(FullStepWallTypes, CellType(a.At(1, r))))
            out->push_back({1, r, "the left edge lets Rufo walk off the map: edge cells must "
                                  "be walls (types 8, 9, 10, 15, 16)"});
        if (!InSet(FullStepWallTypes, CellType(a.At(cols, r))))
            out->push_back({cols, r, "the right edge lets Rufo walk off the map: edge cells "
                                     "must be walls (types 8, 9, 10, 15, 16)"});
    }
    for (int c = 2; c < cols; c++) {
        if (!InSet(HeadWallTypes, CellType(a.At(c, 1))))
            out->push_back({c, 1, "the top edge lets Rufo jump or climb off the map: top cells "
                                  "must stop a jump (types 9, 10, 11, 15, 16)"});
        if (!InSet(StandTypes, CellType(a.At(c, rows))))
            out->push_back({c, rows, "the bottom edge lets Rufo fall off the map: bottom cells "
                                     "must carry him (a floor type that set-up keeps)"});
    }
}

}  // namespace tools::levelrules
