// The map of the level being played, for both games: one byte per cell, stored column after
// column, in a grid that knows its own columns and rows.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

#include "world/cells.h"
#include "world/files.h"
#include "world/rules.h"

namespace world {

// Cells of the largest map (rufo2's 120 x 66).
constexpr int MaxMapCells = LevelRecordBytes;

// The grid and its cells.
struct LevelMapRec {
    MapShape shape;              // its columns and rows
    uint8_t cells[MaxMapCells];  // cell (c, r) at rows * (c - firstColumn) + (r - firstRow)
};
// The map of the level being played.
extern LevelMapRec LevelMap;

// Gives the map a shape and clears every cell.
void SetMapShape(const MapShape& shape);
// Cells in the map (columns x rows).
int MapCellCount();
// True when (c, r) is a cell of the map. (These three are inline: the rules ask them several
// times a frame, and a planner runs millions of frames.)
inline bool InMap(int c, int r) {
    const MapShape& m = LevelMap.shape;
    return c >= m.firstColumn && c < m.firstColumn + m.columns && r >= m.firstRow &&
           r < m.firstRow + m.rows;
}
// The value of cell (c, r); 0 beyond the grid.
inline uint8_t CellValue(int c, int r) {
    if (!InMap(c, r)) return 0;
    const MapShape& m = LevelMap.shape;
    return LevelMap.cells[m.rows * (c - m.firstColumn) + (r - m.firstRow)];
}
// The cell type of cell (c, r).
inline uint8_t CellTypeAt(int c, int r) { return CellType(CellValue(c, r)); }
// Sets cell (c, r); a cell beyond the grid is left alone.
void SetCellValue(int c, int r, uint8_t v);
// Times SetCellValue has set a cell: for a program that keeps copies of the map during play, an
// unchanged count means an unchanged map.
extern uint32_t CellWrites;
// Number of the map's last column.
inline int LastColumn() { return LevelMap.shape.firstColumn + LevelMap.shape.columns - 1; }
// Number of the map's last row.
inline int LastRow() { return LevelMap.shape.firstRow + LevelMap.shape.rows - 1; }

}  // namespace world
