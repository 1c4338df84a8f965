// Fuzz target: the map source compiler over any text and up to eight files it may include, for
// a ScreenMap and for a map of a size taken from the input; a map that compiles must also come
// back through the way from cells to a source that includes the same legends.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstring>

#include "fuzz_mkdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int width = 1 + data[0] % 40, height = 1 + data[1] % 40;
    fuzzing::SourceTexts = fuzzing::SplitTexts(data + 2, size - 2, 9);
    static uint8_t cells[40 * 40];
    datasrc::SourceError err;
    if (!datasrc::CompileMap("m.txt", fuzzing::SourceTexts[0], width, height,
                             fuzzing::ReadSourceText, cells, &err)) {
        fuzzing::CheckRefusal(err);
        return 0;
    }
    // Back to a source through the included files, where each of them is a whole legend.
    std::vector<std::string> includes;
    for (size_t n = 1; n < fuzzing::SourceTexts.size(); ++n) includes.push_back(std::to_string(n) + ".txt");
    std::string text;
    if (!datasrc::MapSourceText("m.txt", cells, width, height, includes, fuzzing::ReadSourceText,
                                &text, &err))
        return 0;
    static uint8_t back[40 * 40];
    if (!datasrc::CompileMap("m.txt", text, width, height, fuzzing::ReadSourceText, back, &err))
        std::abort();
    if (std::memcmp(cells, back, static_cast<size_t>(width * height)) != 0) std::abort();
    return 0;
}
