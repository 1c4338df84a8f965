// Fuzz target: the manifest compiler over any text and up to eight map sources it may name.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "fuzz_mkdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::SourceTexts = fuzzing::SplitTexts(data, size, 9);
    std::vector<uint8_t> out;
    datasrc::SourceError err;
    if (!datasrc::CompileManifest("m.txt", fuzzing::SourceTexts[0], fuzzing::ReadSourceText, &out, &err))
        fuzzing::CheckRefusal(err);
    return 0;
}
