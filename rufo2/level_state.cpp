// The level state, the map cells as the rules read them, and the parts of the level set-up that
// find Rufo's start and count the ambrel.
#include "rufo2/level_state.h"

#include "world/cells.h"
#include "world/level_map.h"

using namespace world;

namespace rufo2 {

LevelStateRec LevelState;

void PlacePlayer() {
    LevelStateRec& s = LevelState;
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
    LevelState.ambrelTotal = total;
}

void TakeLife() {
    if (GameValues.lives > 0) --GameValues.lives;
}

}  // namespace rufo2
