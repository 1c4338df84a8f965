// Shared pieces of the fuzz targets: a private working directory (and the paths of the command
// line made absolute before it is entered), whole files written from the fuzzed bytes, the fuzzed
// bytes split into several texts, and the headless platform started once.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <climits>
#include <cstring>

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

// libFuzzer reads its corpus directories and writes its findings after the first input has
// entered the working directory, where a relative path names nothing: every corpus directory,
// input file and path option is made absolute here, before libFuzzer reads the command line,
// and findings go to the starting directory unless an -artifact_prefix says otherwise.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<std::string> args;
    static std::vector<char*> pointers;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) {
        std::fprintf(stderr, "fuzz: cannot tell the current directory\n");
        std::exit(2);
    }
    const std::string here = std::string(cwd) + "/";
    auto absolute = [&](const std::string& path) { return path.empty() || path[0] == '/' ? path : here + path; };
    static const char* const pathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                            "-features_dir=", "-merge_control_file=",
                                            "-mutation_graph_file="};
    bool prefixed = false;
    for (int i = 0; i < *argc; ++i) {
        std::string a = (*argv)[i];
        if (i > 0 && a[0] != '-') a = absolute(a);
        for (const char* flag : pathFlags) {
            const size_t n = std::strlen(flag);
            if (a.compare(0, n, flag) == 0) a = flag + absolute(a.substr(n));
        }
        if (a.compare(0, 17, "-artifact_prefix=") == 0) prefixed = true;
        args.push_back(a);
    }
    if (!prefixed) args.push_back("-artifact_prefix=" + here);
    for (std::string& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(args.size());
    *argv = pointers.data();
    return 0;
}
