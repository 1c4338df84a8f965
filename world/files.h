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

