// Shared pieces of the fuzz targets: a private working directory, whole files written from the
// fuzzed bytes, the fuzzed bytes split into several texts, and the headless platform started once.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/graphstart.h"
#include "platform/options.h"
#include "frontend/screen_utils.h"

namespace fuzzing {

// Makes a fresh directory the current one, once per process: in memory (/dev/shm) where there
// is one, as the targets write a file for every input.
inline void EnterWorkDir() {
    static bool entered = false;
    if (entered) return;
    entered = true;
    char shm[] = "/dev/shm/rufo_fuzz_XXXXXX", tmp[] = "/tmp/rufo_fuzz_XXXXXX";
    char* dir = mkdtemp(shm);
    if (!dir) dir = mkdtemp(tmp);
    if (!dir || chdir(dir) != 0) std::abort();
}

// Writes the bytes as the whole file name in the working directory.
inline void WriteFile(const char* name, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    if (std::fclose(f) != 0) std::abort();
}

// The fuzzed bytes as texts separated by lines of "%%": the first is the main source, the
// others the files it may name.
inline std::vector<std::string> SplitTexts(const uint8_t* data, size_t size, size_t most) {
    std::vector<std::string> texts(1);
    const std::string all(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    while (at <= all.size()) {
        size_t mark = all.find("\n%%\n", at);
        if (mark == std::string::npos || texts.size() == most) {
            texts.back() = all.substr(at);
            break;
        }
        texts.back() = all.substr(at, mark + 1 - at);
        texts.emplace_back();
        at = mark + 4;
    }
    return texts;
}

// Starts the headless platform and graphics once per process.
inline void StartHeadless() {
    static bool started = false;
    if (started) return;
    started = true;
    platform::StartPlatformHeadless("fuzz");
    platform::InitGraphics();
    frontend::SaveStartPalette();
}

}  // namespace fuzzing
