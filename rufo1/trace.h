// The state trace for tests and tools (--trace=FILE): one JSON object a line, at the end of
// every frame of every attempt and when an attempt ends. Described in docs/TRACE.md.
#pragma once

namespace rufo1 {

// Opens the trace file (replacing it); without this call nothing is written.
void OpenTrace(const char* path);
// Flushes and closes the trace file.
void CloseTrace();
// Writes the state at the end of a frame.
void TraceFrame();
// Writes the end of an attempt: its level, result, score and lives.
void TraceAttemptEnd();

}  // namespace rufo1
