// The map of the level being played, for both games: one byte per cell, stored column after
// column, in a grid that knows its own columns and rows.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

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
// True when (c, r) is a cell of the map.
bool InMap(int c, int r);
// The value of cell (c, r); 0 beyond the grid.
uint8_t CellValue(int c, int r);
// The cell type of cell (c, r).
uint8_t CellTypeAt(int c, int r);
// Sets cell (c, r); a cell beyond the grid is left alone.
void SetCellValue(int c, int r, uint8_t v);
// Number of the map's last column.
inline int LastColumn() { return LevelMap.shape.firstColumn + LevelMap.shape.columns - 1; }
// Number of the map's last row.
inline int LastRow() { return LevelMap.shape.firstRow + LevelMap.shape.rows - 1; }

}  // namespace world
