// The level state, the map cells as the rules read them, and the parts of the level set-up that
// find Rufo's start and count the ambrel.
#include "rufo2/level_state.h"

#include "rufo2/startup.h"
#include "world/cells.h"

using namespace world;

namespace rufo2 {

LevelStateRec LevelState;

uint8_t CellValue(int c, int r) {
    if (c < 1 || c > LevelColumns || r < 1 || r > LevelRows) return 0;
    return LevelMap[LevelRows * (c - 1) + (r - 1)];
}

uint8_t CellTypeAt(int c, int r) { return CellType(CellValue(c, r)); }

void SetCellValue(int c, int r, uint8_t v) {
    if (c < 1 || c > LevelColumns || r < 1 || r > LevelRows) return;
    LevelMap[LevelRows * (c - 1) + (r - 1)] = v;
}

void PlacePlayer() {
    LevelStateRec& s = LevelState;
    for (int c = 1; c <= LevelColumns; ++c) {
        for (int r = 1; r <= LevelRows; ++r) {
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
    for (int i = 0; i < LevelRecordBytes; ++i) {
        uint8_t v = LevelMap[i];
        if (CellType(v) == TypeAmbrelFloor && v < AmbrelCountLimit) ++total;
    }
    LevelState.ambrelTotal = total;
}

void TakeLife() {
    if (GameValues.lives > 0) --GameValues.lives;
}

}  // namespace rufo2
