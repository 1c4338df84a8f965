// The block and map files: whole fixed-size records located by record number times record size.
// Every operation opens the file, does its work and closes it, except the block file that a game
// holds open while it reads a level's blocks one by one. Every write goes through the platform's
// crash-safe writer.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "world/files.h"

#include <unistd.h>

#include "platform/display.h"
#include "platform/options.h"

namespace world {

using platform::OpenForReading;
using platform::ReadFileBytes;
using platform::ReadUpToAt;
using platform::ReplaceFile;
using platform::ReplaceFileRange;

namespace {

int openBlocks = -1;  // the block file held open, -1 for none

bool ReadAt(const char* path, long offset, uint8_t* out, long size) {
    return ReadFileBytes(path, offset, out, size) == 0;
}

}  // namespace

bool OpenBlockFile(const char* path) {
    CloseBlockFile();
    return OpenForReading(path, &openBlocks) == 0;
}

bool ReadOpenBlock(int n, uint8_t* block) {
    if (openBlocks < 0 || n < 0 || n >= BlockCount) return false;
    const long offset = static_cast<long>(n) * BlockBytes;
    return ReadUpToAt(openBlocks, offset, block, BlockBytes) == BlockBytes;
}

void CloseBlockFile() {
    if (openBlocks < 0) return;
    close(openBlocks);
    openBlocks = -1;
}

bool ReadBlocksFile(const char* path, uint8_t* blocks) {
    return ReadAt(path, 0, blocks, BlocksFileBytes);
}

bool WriteBlocksFile(const char* path, const uint8_t* blocks) {
    return WriteWholeFile(path, blocks, BlocksFileBytes);
}

void ShowBlockAsWindowIcon(int n) {
    if (platform::Headless()) return;
    uint8_t block[BlockBytes];
    if (ReadBlockRecord("BLOCKS", n, block)) platform::SetWindowIcon(block);
}

bool ReadBlockRecord(const char* path, int n, uint8_t* block) {
    if (n < 0 || n >= BlockCount) return false;
    return ReadAt(path, static_cast<long>(n) * BlockBytes, block, BlockBytes);
}

bool WriteBlockRecord(const char* path, int n, const uint8_t* block) {
    if (n < 0 || n >= BlockCount) return false;
    return ReplaceFileRange(path, static_cast<long>(n) * BlockBytes, block, BlockBytes) == 0;
}

bool ReadLevelRecord(const char* path, int record, uint8_t* map) {
    if (record < 0) return false;
    return ReadAt(path, static_cast<long>(record) * LevelRecordBytes, map, LevelRecordBytes);
}

bool ReadScreenRecord(const char* path, int record, uint8_t* map) {
    if (record < 0) return false;
    return ReadAt(path, static_cast<long>(record) * ScreenMapBytes, map, ScreenMapBytes);
}

bool ReadMapsLevel(const MapsLayout& m, const char* path, int level, uint8_t* cells) {
    if (level < 1) return false;
    return ReadFileBytes(path, MapsLevelOffset(m, level), cells, MapsRecordBytes(m)) == 0;
}

bool ReadMapFile(const char* path, uint8_t* map) {
    return ReadAt(path, 0, map, ScreenMapBytes);
}

bool WriteMapFile(const char* path, const uint8_t* map) {
    return WriteWholeFile(path, map, ScreenMapBytes);
}

bool WriteWholeFile(const char* path, const uint8_t* data, long size) {
    return ReplaceFile(path, data, size) == 0;
}

}  // namespace world
