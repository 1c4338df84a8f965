// The start of the emulated PC for the test programs: the platform headless, once per program.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/options.h"

namespace harness {

// Starts the platform headless once per test program; option, when given, is one more platform
// option for that start (such as --record=FILE). Later calls do nothing.
inline void StartHeadless(const char* option = nullptr) {
    static bool started = false;
    if (started) return;
    started = true;
    platform::StartPlatformHeadless("test", option);
}

}  // namespace harness
