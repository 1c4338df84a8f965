// The block and map files: BLOCKS, the two MAPS1 layouts and "MAP." files, read and written as
// whole fixed-size records with explicit byte layouts; every write replaces the file crash-safely
// through the platform's file layer. Each operation reports failure to its caller.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

#include "platform/files.h"

namespace world {

// Blocks in BLOCKS.
constexpr int BlockCount = 198;
// Bytes in one block: 16 rows of 16 palette indices, top row first.
constexpr int BlockBytes = 256;
// Bytes in a whole BLOCKS file.
constexpr int BlocksFileBytes = BlockCount * BlockBytes;
// Columns and rows of a rufo2 level.
constexpr int LevelColumns = 120;
constexpr int LevelRows = 66;
// Bytes in one rufo2 MAPS1 record, stored column after column.
constexpr int LevelRecordBytes = LevelColumns * LevelRows;
// Columns and rows of a ScreenMap (rufo1 level, "MAP." file).
constexpr int ScreenColumns = 20;
constexpr int ScreenRows = 11;
// Bytes in a ScreenMap.
constexpr int ScreenMapBytes = ScreenColumns * ScreenRows;

// The layout of a game's MAPS1: one record of columns x rows cells a level, stored column after
// column, level 1 at record firstLevelRecord (0-based) and each level after it in the next.
struct MapsLayout {
    int16_t columns;           // columns of one level's record
    int16_t rows;              // rows of one level's record
    int16_t firstLevelRecord;  // record (0-based) of level 1
    int16_t levels;            // levels the file holds
};
// rufo2's MAPS1: five levels of 120 x 66 cells from the first record on.
constexpr MapsLayout Rufo2Maps = {LevelColumns, LevelRows, 0, 5};
// rufo1's MAPS1: twenty ScreenMaps after two records that no level reads.
constexpr MapsLayout Rufo1Maps = {ScreenColumns, ScreenRows, 2, 20};
// The record (0-based) of level (1..) in a MAPS1 of this layout.
constexpr int MapsRecord(const MapsLayout& m, int level) { return m.firstLevelRecord + level - 1; }
// Bytes of one level's record.
constexpr int MapsRecordBytes(const MapsLayout& m) { return m.columns * m.rows; }
// Where the record of level (1..) begins in the file.
constexpr long MapsLevelOffset(const MapsLayout& m, int level) {
    return static_cast<long>(MapsRecord(m, level)) * MapsRecordBytes(m);
}
// Bytes of a whole MAPS1: every record up to the last level's.
constexpr long MapsFileBytes(const MapsLayout& m) { return MapsLevelOffset(m, m.levels + 1); }
// Reads level (1..) from the MAPS1 at path, as stored; false when the level is below 1, the file
// is too short or it cannot be read.
bool ReadMapsLevel(const MapsLayout& m, const char* path, int level, uint8_t* cells);

// Reads the first 50688 bytes of the file into blocks; false when missing or short.
bool ReadBlocksFile(const char* path, uint8_t* blocks);
// Writes a whole block file (replacing it); false on failure.
bool WriteBlocksFile(const char* path, const uint8_t* blocks);
// Reads block record n (0..197); false when missing or short.
bool ReadBlockRecord(const char* path, int n, uint8_t* block);
// Gives the window the icon of block record n of BLOCKS in the current directory; nothing
// when running headless or when the block cannot be read.
void ShowBlockAsWindowIcon(int n);
// Writes block record n as in place (the file must exist); false on failure.
bool WriteBlockRecord(const char* path, int n, const uint8_t* block);
// Opens the block file to read records one at a time (rufo1 holds it open while it sets a level
// up); false when it cannot be opened. An open file is closed first.
bool OpenBlockFile(const char* path);
// Reads block record n (0..197) of the open block file; false when none is open or it is short.
bool ReadOpenBlock(int n, uint8_t* block);
// Closes the open block file (nothing when none is open).
void CloseBlockFile();
// Reads rufo2 MAPS1 record (0-based) into map (7920 bytes); false when missing or short.
bool ReadLevelRecord(const char* path, int record, uint8_t* map);
// Reads a 220-byte ScreenMap record (0-based) of rufo1's MAPS1; false when missing or short.
bool ReadScreenRecord(const char* path, int record, uint8_t* map);
// Reads a "MAP." file; false when it cannot be read whole.
bool ReadMapFile(const char* path, uint8_t* map);
// Writes a "MAP." file of exactly 220 bytes, replacing it; false on failure.
bool WriteMapFile(const char* path, const uint8_t* map);
// Writes a whole file of bytes, replacing it; false on failure.
bool WriteWholeFile(const char* path, const uint8_t* data, long size);

}  // namespace world

