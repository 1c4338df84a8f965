// Platform options: every argument that begins with "--" belongs to the platform layer and is
// removed before a program reads its own switches; programs can still ask for their values.
#pragma once

namespace platform {

// Takes the "--" options out of argv (argc updated) and starts the platform: clock mode,
// display backend, input script, logs. Call first in main.
void StartPlatform(int* argc, char** argv);
// True when "--name" or "--name=..." was given.
bool HasOption(const char* name);
// The value of the last "--name=value", or nullptr.
const char* OptionValue(const char* name);
// True when running headless (virtual time, no window).
bool Headless();
// Number of program arguments left after the platform options were taken out (argv[0] included).
int ProgramArgCount();
// Program argument i (0 is the program name), or nullptr beyond the end.
const char* ProgramArg(int i);

}  // namespace platform
