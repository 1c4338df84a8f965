// Fuzz target: the input-script parser over any bytes, line by line as a script file is read.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "fuzz_common.h"
#include "platform/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int line = 0;
    const char* why = platform::CheckInputScript(reinterpret_cast<const char*>(data), size, &line);
    if (why && line < 1) std::abort();
    return 0;
}
