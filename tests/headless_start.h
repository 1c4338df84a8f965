// The start of the emulated PC for the test programs: the platform headless, once per program.
#pragma once

#include "platform/options.h"

namespace harness {

// Starts the platform headless once per test program; option, when given, is one more platform
// option for that start (such as --record=FILE). Later calls do nothing.
inline void StartHeadless(const char* option = nullptr) {
    static bool started = false;
    if (started) return;
    started = true;
    static char arg0[] = "test", arg1[] = "--headless";
    static char* argv[] = {arg0, arg1, const_cast<char*>(option), nullptr};
    int argc = option ? 3 : 2;
    platform::StartPlatform(&argc, argv);
}

}  // namespace harness
