// The LevelMap grid: cell access by column and row inside the grid's own shape.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "world/level_map.h"

#include <cstring>

#include "world/cells.h"

namespace world {

LevelMapRec LevelMap = {{1, LevelColumns, 1, LevelRows}, {}};  // the largest shape until a game chooses

void SetMapShape(const MapShape& shape) {
    LevelMap.shape = shape;
    std::memset(LevelMap.cells, 0, sizeof LevelMap.cells);
}

int MapCellCount() { return LevelMap.shape.columns * LevelMap.shape.rows; }

uint32_t CellWrites = 0;

void SetCellValue(int c, int r, uint8_t v) {
    if (!InMap(c, r)) return;
    ++CellWrites;
    const MapShape& m = LevelMap.shape;
    LevelMap.cells[m.rows * (c - m.firstColumn) + (r - m.firstRow)] = v;
}

}  // namespace world
