// The block and map files: whole fixed-size records read and written through stdio, located by
// record number times record size. Every operation opens the file, does its work and closes it.
#include "world/files.h"

#include <cstdio>

#include "platform/regular_file.h"

namespace world {

namespace {

// Reads size bytes at byte offset of the file into out; false unless all of them arrive. Anything
// but a regular file (a directory, a device, a named pipe) cannot be read.
bool ReadAt(const char* path, long offset, uint8_t* out, long size) {
    if (offset < 0) return false;
    FILE* f = platform::OpenRegularFile(path);
    if (f == nullptr) return false;
    bool ok = std::fseek(f, offset, SEEK_SET) == 0 &&
              std::fread(out, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
    std::fclose(f);
    return ok;
}

}  // namespace

bool ReadBlocksFile(const char* path, uint8_t* blocks) {
    return ReadAt(path, 0, blocks, BlocksFileBytes);
}

bool WriteBlocksFile(const char* path, const uint8_t* blocks) {
    return WriteWholeFile(path, blocks, BlocksFileBytes);
}

bool ReadBlockRecord(const char* path, int n, uint8_t* block) {
    if (n < 0 || n >= BlockCount) return false;
    return ReadAt(path, static_cast<long>(n) * BlockBytes, block, BlockBytes);
}

bool WriteBlockRecord(const char* path, int n, const uint8_t* block) {
    if (n < 0 || n >= BlockCount) return false;
    // "r+b" keeps the rest of the file and fails when it does not exist.
    FILE* f = std::fopen(path, "r+b");
    if (f == nullptr) return false;
    bool ok = std::fseek(f, static_cast<long>(n) * BlockBytes, SEEK_SET) == 0 &&
              std::fwrite(block, 1, BlockBytes, f) == static_cast<size_t>(BlockBytes);
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

bool ReadLevelRecord(const char* path, int record, uint8_t* map) {
    if (record < 0) return false;
    return ReadAt(path, static_cast<long>(record) * LevelRecordBytes, map, LevelRecordBytes);
}

bool ReadScreenRecord(const char* path, int record, uint8_t* map) {
    if (record < 0) return false;
    return ReadAt(path, static_cast<long>(record) * ScreenMapBytes, map, ScreenMapBytes);
}

bool ReadMapFile(const char* path, uint8_t* map) {
    return ReadAt(path, 0, map, ScreenMapBytes);
}

bool WriteMapFile(const char* path, const uint8_t* map) {
    return WriteWholeFile(path, map, ScreenMapBytes);
}

bool WriteWholeFile(const char* path, const uint8_t* data, long size) {
    if (size < 0) return false;
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(data, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

}  // namespace world
