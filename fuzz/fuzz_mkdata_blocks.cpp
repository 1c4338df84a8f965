// Fuzz target: the block source compiler over any text.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "fuzz_mkdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uint8_t blocks[world::BlocksFileBytes];
    datasrc::SourceError err;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!datasrc::CompileBlocks("m.txt", text, blocks, &err)) fuzzing::CheckRefusal(err);
    return 0;
}
