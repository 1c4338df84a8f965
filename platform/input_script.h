// Scripted input and recording: --input=FILE feeds timed key and mouse events in virtual time;
// --record=FILE writes the real events of a window session in the same format (docs/INPUT.md).
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// Reads the script of --input=FILE, if given, and schedules its events; a bad line ends the
// program with a message naming the file and line and exit status 2. Safe to call twice.
void StartInputScript();
// Reads a script file and schedules its events, its times counted from virtual time originNs
// (0 for --input).
void LoadInputScript(const char* path, uint64_t originNs);
// Checks a script held in memory line by line as LoadInputScript reads a file, and throws its
// events away; nullptr when every line is good, else why the first bad line is bad (*line).
const char* CheckInputScript(const char* text, size_t size, int* line);
// Opens the recording of --record=FILE, if given. Safe to call twice.
void StartRecording();
// True while a recording is being written.
bool Recording();
// Closes the recording, reporting a failed write (the program's end does this).
void FinishRecording();

// Called by the keyboard and mouse sides for every event they are given; they write it to the
// recording unless the event comes from the input script itself.
void RecordKey(bool down, uint8_t code, bool extended);
// The pointer moved to (x, y) in picture pixels.
void RecordMouseMove(int x, int y);
// The left button went down or up.
void RecordMouseButton(bool down);

}  // namespace platform
