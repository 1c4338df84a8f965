// The program's file layer: reading only regular files (a directory, a device or a named pipe in
// a file's place is refused at once instead of blocking or reading without end), and replacing a
// file crash-safely. Failures are run-time error numbers, as the Pascal-family run-time library
// numbers them.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <cstdio>

namespace platform {

// Run-time error numbers of file operations.
constexpr int ErrorFileNotFound = 2;
constexpr int ErrorPathNotFound = 3;
constexpr int ErrorTooManyOpenFiles = 4;
constexpr int ErrorAccessDenied = 5;
constexpr int ErrorDiskRead = 100;   // a read that reaches past the end of the file
constexpr int ErrorDiskWrite = 101;  // a write that fails (disk full)

// Opens path for reading in binary mode when it names a regular file; nullptr otherwise (missing,
// unreadable, or a directory, device, named pipe or socket). Never waits for a writer.
std::FILE* OpenRegularFile(const char* path);
// What a write's error number means, in a few words for a tool's one line ("read-only, or not a
// regular file" for 5).
const char* WriteErrorText(int error);
// Closes an output stream (the outputs of the testing options): true when every byte reached the
// file and it still takes more. A last write of no bytes asks the file: a device that is full
// refuses even that, so an output that received nothing is checked too.
bool CloseOutput(std::FILE* f);
// Opens an existing regular file for reading as a descriptor (*fd): 0, or the error number of the
// open (2, 3, 4, 5; 5 for a file that is not a regular one). Never waits for a writer.
int OpenForReading(const char* path, int* fd);
// Reads up to size bytes from the descriptor; the count read (less at the end of the file), or -1
// on an error.
long ReadUpTo(int fd, uint8_t* out, long size);
// The same from byte offset of the descriptor's file, in one call where the file gives it whole
// (its position is left as it was).
long ReadUpToAt(int fd, long offset, uint8_t* out, long size);
// Reads size bytes at byte offset of the file into out: 0, the error number of the open when the
// file cannot be opened (2, 3, 4, 5), or 100 when it ends before the last byte.
int ReadFileBytes(const char* path, long offset, uint8_t* out, long size);
// Replaces the file by size bytes, crash-safely: they are written to a temporary file beside it
// (path + ".tmp", or ".tmp1" to ".tmp99" while another writer holds that name), flushed to the
// disk and renamed over the old file, so that a failure or a crash at any point leaves the old
// file whole. Only a regular file is replaced: a symbolic link is written through to its target
// (the link stays); a file whose mode bits let the one who runs the program not write it (root
// too), and a directory, device, named pipe or socket, are refused with 5, nothing changed.
// 0 or the error number.
int ReplaceFile(const char* path, const uint8_t* data, long size);
// Changes size bytes at offset of an existing file as an in-place write would (the rest stays,
// a file too short is extended), but crash-safely and with the rules of ReplaceFile. 0, the error
// number of the open when the file cannot be opened, or that of the write.
int ReplaceFileRange(const char* path, long offset, const uint8_t* data, long size);
// Checks, without changing anything, that ReplaceFile would write path now: the name is one it
// replaces (or new) and a temporary file can be made beside it. 0 or the error number.
int CheckReplaceable(const char* path);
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

}  // namespace platform
