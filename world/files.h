// The block and map files: BLOCKS, the two MAPS1 layouts and "MAP." files, read and written as
// whole fixed-size records with explicit byte layouts; every write replaces the file crash-safely.
// Each operation reports failure to its caller.
#pragma once
#include <cstdint>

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

// Run-time error numbers of file operations, as the Pascal-family run-time library numbers them.
constexpr int ErrorFileNotFound = 2;
constexpr int ErrorPathNotFound = 3;
constexpr int ErrorTooManyOpenFiles = 4;
constexpr int ErrorAccessDenied = 5;
constexpr int ErrorDiskRead = 100;   // a read that reaches past the end of the file
constexpr int ErrorDiskWrite = 101;  // a write that fails (disk full)

// Reads size bytes at byte offset of the file into out: 0, the error number of the open when the
// file cannot be opened (2, 3, 4, 5), or 100 when it ends before the last byte.
int ReadFileBytes(const char* path, long offset, uint8_t* out, long size);
// Replaces the file by size bytes, crash-safely: they are written to path + ".tmp", flushed to
// the disk and renamed over the old file, so that a failure or a crash at any point leaves the
// old file whole. 0 or the error number.
int ReplaceFile(const char* path, const uint8_t* data, long size);
// Changes size bytes at offset of an existing file as an in-place write would (the rest stays,
// a file too short is extended), but crash-safely as ReplaceFile does. 0, the error number of the
// open when the file cannot be opened, or that of the write.
int ReplaceFileRange(const char* path, long offset, const uint8_t* data, long size);
// Tests only: every later crash-safe write puts at most bytes bytes into its temporary file; there
// fault runs (when not nullptr; it may end the process) and the write fails with 101. A negative
// count lifts the limit.
void SetWriteFault(long bytes, void (*fault)());
// Tests only: counts the steps of every later crash-safe write from 1 (creating the temporary
// file, each write into it, the sync, the close, the rename, the sync of the directory); at the
// given step fault runs (when not nullptr; it may end the process, as a crash there would) and
// the step fails as a failing system call would. 0 counts without a fault.
void SetStepFault(int step, void (*fault)());
// Tests only: the steps counted since SetStepFault.
int WriteStepsTaken();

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

namespace world {

// The ending of the journal that an in-place change keeps beside its file until it is done.
constexpr const char* JournalEnding = ".jnl";
// Changes size bytes at offset of an existing regular file in place, crash-safely and needing
// room on the disk only for those bytes: the old bytes are first put on the disk in a journal
// (path + ".jnl"), then the new ones are written over them, then the journal goes. A journal left
// by a crash is put back first. A file whose mode gives no write permission is refused (5), a
// symbolic link is written through to its target. 0 or the error number, the file unchanged.
int PatchFile(const char* path, long offset, const uint8_t* data, long size);
// Puts back the old bytes of an in-place change that a crash cut off (when its journal is whole)
// and removes the journal; a torn journal means the file was not yet touched. 0 or the error
// number (the journal is then kept for the next try).
int RecoverPatch(const char* path);

}  // namespace world
