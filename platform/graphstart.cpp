// Graphics start-up of the games: the built-in driver and fonts are registered, the display is
// checked (this platform always has a 256-colour picture, so the "-v" switch stays harmless),
// the picture is opened, and the TunePlayer state is reset.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/exit.h"
#include "platform/graphstart.h"

#include <cstring>

#include "platform/graph.h"
#include "platform/options.h"
#include "platform/shared.h"
#include "platform/tune.h"

namespace platform {

namespace {
const char* const* refusalLines = nullptr;
int refusalCount = 0;

bool ArgIs(int i, const char* a, const char* b) {
    const char* arg = ProgramArg(i);
    return arg && (std::strcmp(arg, a) == 0 || std::strcmp(arg, b) == 0);
}
}  // namespace

void SetDisplayRefusal(const char* const* lines, int count) {
    refusalLines = lines;
    refusalCount = count;
}

void InitGraphics() {
    int driver = RegisterDriverName("VGA256");
    if (RegisterBuiltinDriver() < 0) {
        PrintLine("Cannot initialise myself (graphics setup problem).");
        ExitProgram(0);
    }
    if (RegisterBuiltinFont(FontTriplex) < 0) {
        PrintLine("Cannot initialise myself (font 1 setup problem).");
        ExitProgram(0);
    }
    if (RegisterBuiltinFont(FontSmall) < 0) {
        PrintLine("Cannot initialise myself (font 2 setup problem).");
        ExitProgram(0);
    }
    int display = DetectDisplay();
    if (ArgIs(1, "-v", "-V") || ArgIs(2, "-v", "-V")) display = DisplayVga;
    if (display != DisplayVga && display != DisplayMcga) {
        for (int i = 0; i < refusalCount; ++i) PrintLine(refusalLines[i]);
        ExitProgram(0);
    }
    if (driver < 0 || OpenGraph(driver, 0, "") != 0) {
        PrintLine("Cannot initialise graphics subsystem.");
        ExitProgram(0);
    }
    ResetTunePlayer();
}

}  // namespace platform
