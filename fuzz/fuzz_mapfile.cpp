// Fuzz target: a "MAP." file of any length and content, and the way back from it to a map source
// that includes the shipped legends, which must compile again to the same cells.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstring>
#include <map>

#include "fuzz_common.h"
#include "tools/datasrc.h"

namespace datasrc = tools::datasrc;
#include "world/files.h"

using namespace world;

namespace {

// The legend files, read from the disk once.
bool ReadLegendOnce(const std::string& path, std::string* text) {
    static std::map<std::string, std::string> known;
    auto it = known.find(path);
    if (it == known.end()) {
        std::string read;
        if (!datasrc::ReadTextFile(path, &read)) return false;
        it = known.emplace(path, read).first;
    }
    *text = it->second;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::EnterWorkDir();
    fuzzing::WriteFile("MAP.1", data, size);
    uint8_t map[ScreenMapBytes];
    const bool read = ReadMapFile("MAP.1", map);
    if (read != (size >= static_cast<size_t>(ScreenMapBytes))) std::abort();
    uint8_t record[ScreenMapBytes];
    if (ReadScreenRecord("MAP.1", 0, record) != read) std::abort();
    if (!read) return 0;
    if (std::memcmp(map, record, ScreenMapBytes) != 0) std::abort();
    // The legends are read from the source tree; a block that is no shipped character fails.
    const std::string dir = RUFO_SOURCE_DIR "/data/";
    std::string text;
    datasrc::SourceError err;
    if (!datasrc::MapSourceText(dir + "MAP.txt", map, ScreenColumns, ScreenRows,
                                {"legend.txt", "styles/brick.txt"}, ReadLegendOnce, &text,
                                &err))
        return 0;
    uint8_t back[ScreenMapBytes];
    if (!datasrc::CompileMap(dir + "MAP.txt", text, ScreenColumns, ScreenRows,
                             ReadLegendOnce, back, &err))
        std::abort();
    if (std::memcmp(map, back, ScreenMapBytes) != 0) std::abort();
    return 0;
}
