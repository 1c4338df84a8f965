// Fuzz target: a high-score file of either game, of any length and content, loaded, packed back
// and shown as the table screen draws its lines.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstring>

#include "frontend/highscores.h"
#include "fuzz_common.h"

using namespace frontend;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::EnterWorkDir();
    if (size == 0) return 0;
    // The first byte picks the game; the rest is the file.
    const bool rufo1 = data[0] & 1;
    SetHighScoreStyle(rufo1 ? HighScoreStyle{"HISCORE.RF1", Rufo1HighScoreRamp, nullptr}
                            : HighScoreStyle{"HISCORE.RK2", Rufo2HighScoreRamp, nullptr});
    fuzzing::WriteFile(rufo1 ? "HISCORE.RF1" : "HISCORE.RK2", data + 1, size - 1);
    DefaultHighScores();
    HighScoreTableRec defaults = HighScoreTable;
    LoadHighScores();
    uint8_t bytes[HighScoreFileBytes];
    PackHighScores(HighScoreTable, bytes);
    if (size - 1 < static_cast<size_t>(HighScoreFileBytes)) {
        // A short file leaves the defaults.
        uint8_t expected[HighScoreFileBytes];
        PackHighScores(defaults, expected);
        if (std::memcmp(bytes, expected, sizeof bytes) != 0) std::abort();
        return 0;
    }
    // The file's first 250 bytes come back byte for byte, but for name lengths above 20, which are held at 20.
    for (int i = 0; i < HighScoreFileBytes; ++i) {
        uint8_t want = data[1 + i];
        if (i < 210 && i % 21 == 0 && want > 20) want = 20;
        if (bytes[i] != want) std::abort();
    }
    for (int i = 0; i < 10; ++i) {
        if (HighScoreTable.nameLength[i] > 20) std::abort();
        char line[64];
        std::snprintf(line, sizeof line, "%2d - %.20s%ld", i + 1, HighScoreTable.names[i],
                      static_cast<long>(HighScoreTable.scores[i]));
    }
    return 0;
}
