// Scripted input and recording: --input=FILE feeds timed key and mouse events in virtual time;
// --record=FILE writes the real events of a window session in the same format (docs/INPUT.md).
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// Reads a script file and schedules its events, its times counted from virtual time originNs
// (0 for --input); a bad line ends the program with a message naming the file and line and exit
// status 2.
void LoadInputScript(const char* path, uint64_t originNs);
// Checks a script held in memory line by line as LoadInputScript reads a file, and throws its
// events away; nullptr when every line is good, else why the first bad line is bad (*line).
const char* CheckInputScript(const char* text, size_t size, int* line);
// Opens the recording into path (--record=FILE): it observes the keys and mouse events the
// backend posts, except those of the input script itself, and is closed at the program's exit.
// Safe to call twice.
void StartRecording(const char* path);
// True while a recording is being written.
bool Recording();

}  // namespace platform
