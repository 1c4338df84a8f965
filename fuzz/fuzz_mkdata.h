// The in-memory files of the data-compiler fuzz targets: the fuzzed texts named m.txt (the main
// source), 1.txt, 2.txt and so on, read through the compilers' own reader interface.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "world/files.h"
#include "tools/datasrc.h"

namespace datasrc = tools::datasrc;

namespace fuzzing {

// The texts of the current input.
inline std::vector<std::string> SourceTexts;

// Reads "N.txt" (N from 1) from the texts; false for any other name.
inline bool ReadSourceText(const std::string& path, std::string* text) {
    const size_t dot = path.find(".txt");
    if (dot == std::string::npos || dot == 0 || dot + 4 != path.size()) return false;
    size_t n = 0;
    for (size_t i = 0; i < dot; ++i) {
        if (path[i] < '0' || path[i] > '9' || n > 100) return false;
        n = 10 * n + static_cast<size_t>(path[i] - '0');
    }
    if (n == 0 || n >= SourceTexts.size()) return false;
    *text = SourceTexts[n];
    return true;
}

// A refusal must say where: a file and a sentence.
inline void CheckRefusal(const datasrc::SourceError& err) {
    if (err.file.empty() || err.message.empty()) std::abort();
}

}  // namespace fuzzing
