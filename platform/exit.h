// The program's one way out: every module that opens something registers its own closing, and
// ExitProgram runs them (last opened, first closed) before the process ends.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace platform {

// A module's closing step: undoes what it opened and reports a failed last write.
using ClosingStep = void (*)();
// Registers step to run once at the end of the program; registering the same step again keeps
// its first place. The steps also run when the program returns from main.
void AtProgramExit(ClosingStep step);
// Runs the registered closing steps (each once) and ends the program with status; with status 2
// instead when an output of the testing options failed.
[[noreturn]] void ExitProgram(int status);
// Reports on standard error that the output of a testing option (--trace, --sound-log, --wav,
// --record, --screenshot) to path could not be opened or written; the run goes on to its orderly
// end and then ends with status 2.
void ReportOutputFailure(const char* option, const char* path);

}  // namespace platform
