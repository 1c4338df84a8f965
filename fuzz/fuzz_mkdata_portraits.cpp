// Fuzz target: the portrait source compiler over any text.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "fuzz_mkdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    datasrc::SourceError err;
    const std::string text(reinterpret_cast<const char*>(data), size);
    static uint8_t pixels[1 << 16];
    if (!datasrc::CompilePortraits("m.txt", text, pixels, &err)) fuzzing::CheckRefusal(err);
    return 0;
}
