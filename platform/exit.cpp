// The closing steps of the modules and the one exit of every program.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/exit.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
constexpr int MaxClosingSteps = 16;
ClosingStep steps[MaxClosingSteps];
int stepCount = 0;
bool outputFailed = false;

// Runs the steps from the last registered to the first; each is taken off before it runs, so a
// step that itself ends the program does not run again.
void RunClosingSteps() {
    while (stepCount > 0) {
        ClosingStep step = steps[--stepCount];
        step();
    }
}
}  // namespace

void AtProgramExit(ClosingStep step) {
    for (int i = 0; i < stepCount; ++i) {
        if (steps[i] == step) return;
    }
    if (stepCount == 0) {
        static bool hooked = false;
        if (!hooked) std::atexit(RunClosingSteps);
        hooked = true;
    }
    if (stepCount == MaxClosingSteps) {
        std::fprintf(stderr, "platform: too many closing steps\n");
        std::abort();
    }
    steps[stepCount++] = step;
}

void ReportOutputFailure(const char* option, const char* path) {
    std::fprintf(stderr, "%s: cannot write %s\n", option, path);
    outputFailed = true;
}

void ExitProgram(int status) {
    RunClosingSteps();
    std::fflush(stdout);
    std::exit(outputFailed ? 2 : status);
}

}  // namespace platform
