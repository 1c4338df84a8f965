// The level state, the map cells as the rules read them, and the parts of the level set-up that
// find Rufo's start and count the ambrel.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo2/level_state.h"

#include <cstring>

#include "world/cells.h"
#include "world/level_map.h"

using namespace world;

namespace rufo2 {

LevelRec Level;
AttemptRec Attempt;

namespace {

// A saved state leaves out the lift and Kelthar slots beyond the level's counts and holds every
// other byte of the level's record, then the whole attempt's record, so that a field added anywhere is saved with the rest: three spans,
// from the start to the last lift in use, from the end of the lift array to the last Kelthar in
// use, and from the end of the Kelthar array to the end of the record.
static_assert(offsetof(LevelRec, lifts) < offsetof(LevelRec, guards),
              "the saved spans expect the lifts before the Kelthars");

struct SavedSpans {
    size_t liftsEnd, guardsStart, guardsEnd, tailStart;
};

SavedSpans SpansFor(uint16_t liftCount, uint16_t guardCount) {
    SavedSpans p;
    p.liftsEnd = offsetof(LevelRec, lifts) + sizeof(Lift) * (size_t{liftCount} + 1);
    p.guardsStart = offsetof(LevelRec, lifts) + sizeof(LevelRec::lifts);
    p.guardsEnd = offsetof(LevelRec, guards) + sizeof(Guard) * (size_t{guardCount} + 1);
    p.tailStart = offsetof(LevelRec, guards) + sizeof(LevelRec::guards);
    return p;
}

// The two counts come first, so that a restore knows the spans before it copies them.
constexpr size_t CountBytes = 2 * sizeof(uint16_t);

}  // namespace

size_t LevelStateSavedBytes() {
    const SavedSpans p = SpansFor(Level.liftCount, Level.guardCount);
    return CountBytes + p.liftsEnd + (p.guardsEnd - p.guardsStart) + (sizeof(LevelRec) - p.tailStart) +
           sizeof(AttemptRec);
}

void SaveLevelState(uint8_t* out) {
    const uint16_t counts[2] = {Level.liftCount, Level.guardCount};
    const SavedSpans p = SpansFor(counts[0], counts[1]);
    const uint8_t* s = reinterpret_cast<const uint8_t*>(&Level);
    std::memcpy(out, counts, CountBytes);
    out += CountBytes;
    std::memcpy(out, s, p.liftsEnd);
    out += p.liftsEnd;
    std::memcpy(out, s + p.guardsStart, p.guardsEnd - p.guardsStart);
    out += p.guardsEnd - p.guardsStart;
    std::memcpy(out, s + p.tailStart, sizeof(LevelRec) - p.tailStart);
    out += sizeof(LevelRec) - p.tailStart;
    std::memcpy(out, &Attempt, sizeof(AttemptRec));
}

void RestoreLevelState(const uint8_t* in) {
    uint16_t counts[2];
    std::memcpy(counts, in, CountBytes);
    in += CountBytes;
    const SavedSpans p = SpansFor(counts[0], counts[1]);
    uint8_t* s = reinterpret_cast<uint8_t*>(&Level);
    std::memcpy(s, in, p.liftsEnd);
    in += p.liftsEnd;
    std::memcpy(s + p.guardsStart, in, p.guardsEnd - p.guardsStart);
    in += p.guardsEnd - p.guardsStart;
    std::memcpy(s + p.tailStart, in, sizeof(LevelRec) - p.tailStart);
    in += sizeof(LevelRec) - p.tailStart;
    std::memcpy(&Attempt, in, sizeof(AttemptRec));
}

void PlacePlayer() {
    LevelRec& s = Level;
    for (int c = LevelMap.shape.firstColumn; c <= LastColumn(); ++c) {
        for (int r = LevelMap.shape.firstRow; r <= LastRow(); ++r) {
            uint8_t v = CellValue(c, r);
            if (v < FirstPlayerStart || v > LastPlayerStart) continue;
            s.playerX = static_cast<uint16_t>(16 * (c - 1));
            s.playerY = static_cast<uint16_t>(16 * (r - 1));
            s.startX = s.playerX;
            s.startY = s.playerY;
            s.facing = v < FirstLeftPlayerStart ? 1 : -1;
            SetCellValue(c, r, 0);
            return;
        }
    }
    // No start cell: Rufo keeps the position and start point he had.
}

void CountAmbrel() {
    uint16_t total = 0;
    for (int i = 0; i < MapCellCount(); ++i) {
        uint8_t v = LevelMap.cells[i];
        if (CellType(v) == TypeAmbrelFloor && v < AmbrelCountLimit) ++total;
    }
    Level.ambrelTotal = total;
}

void TakeLife() {
    if (GameValues.lives > 0) --GameValues.lives;
}

}  // namespace rufo2
