// Shared pieces of the rufo1 tests: screens drawn as small text pictures, a MAPS1 of them, runs
// of the real program headless with an input script and a trace, and the in-process start.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "rufo1/screen.h"
#include "game_harness.h"
#include "headless_start.h"
#include "world/files.h"
#include "rufo1/startup.h"
#include "world/rules.h"

namespace rufo1test {

using gametest::Json;

// A 220-byte screen record: row 1 of the picture first, its first character in column 1. The
// characters are those of the rufo2 tests' pictures.
inline std::vector<uint8_t> Screen(const std::vector<std::string>& picture) {
    std::vector<uint8_t> map(world::ScreenMapBytes, 0);
    for (size_t i = 0; i < picture.size() && i < 11; ++i)
        for (size_t j = 0; j < picture[i].size() && j < 20; ++j)
            map[11 * j + i] = gametest::CellOf(picture[i][j]);
    return map;
}

// Sets cell (c, r) of a screen record.
inline void SetScreenCell(std::vector<uint8_t>& map, int c, int r, uint8_t v) {
    map[11 * (c - 1) + (r - 1)] = v;
}

// A MAPS1 whose level L (1..20) is levels[L - 1] (or the last one given), with the front end's
// frame in record 1 and an unread record 0.
inline std::vector<uint8_t> Maps(const std::vector<std::vector<uint8_t>>& levels,
                                 const std::vector<uint8_t>& frame = {}) {
    std::vector<uint8_t> out(2 * world::ScreenMapBytes, 0);
    for (size_t i = 0; i < frame.size() && i < 220; ++i) out[220 + i] = frame[i];
    for (int l = 0; l < 20 && !levels.empty(); ++l) {
        const auto& rec = levels[std::min<size_t>(l, levels.size() - 1)];
        out.insert(out.end(), rec.begin(), rec.end());
    }
    return out;
}

// What to run: the data files, the script, the options.
struct RunSetup {
    std::vector<uint8_t> maps;                         // MAPS1 (empty: none written)
    std::vector<uint8_t> blocks = gametest::SyntheticBlocks();
    bool writeBlocks = true;
    std::string script;                                // input script text
    int startLevel = 1;                                // 0: no --start-level
    long quitAt = 30000;                               // --quit-at
    std::vector<std::string> extra;                    // further arguments
    std::vector<std::string> pipes;                    // names made into named pipes
};

// A finished run: exit status, standard output and error, the trace split into frames and
// attempt ends.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
    std::string dir;
    std::vector<Json> frames;
    std::vector<Json> attemptEnds;
    std::vector<Json> all;  // every line in order
};

// Runs build/bin/rufo1 headless in a fresh directory and reads back its trace.
inline RunResult RunRufo1(const RunSetup& setup) {
    RunResult r;
    r.dir = gametest::MakeWorkDir();
    if (setup.writeBlocks) gametest::WriteBytes(r.dir + "/BLOCKS", setup.blocks);
    if (!setup.maps.empty()) gametest::WriteBytes(r.dir + "/MAPS1", setup.maps);
    for (const std::string& name : setup.pipes) EXPECT_EQ(mkfifo((r.dir + "/" + name).c_str(), 0600), 0);
    {
        std::ofstream script(r.dir + "/input.txt");
        script << setup.script;
    }
    // A run that hangs ends after a minute with the timeout's status, not the suite's.
    std::string cmd = "cd '" + r.dir + "' && timeout 60 '" + std::string(RUFO_BIN_DIR) +
                      "/rufo1' --headless --input=input.txt --trace=trace.jsonl";
    if (setup.startLevel > 0) cmd += " --start-level=" + std::to_string(setup.startLevel);
    if (setup.quitAt > 0) cmd += " --quit-at=" + std::to_string(setup.quitAt);
    for (const auto& e : setup.extra) cmd += " " + e;
    cmd += " > stdout.txt 2> stderr.txt";
    const int rc = std::system(cmd.c_str());
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = gametest::ReadText(r.dir + "/stdout.txt");
    r.err = gametest::ReadText(r.dir + "/stderr.txt");
    std::istringstream lines(gametest::ReadText(r.dir + "/trace.jsonl"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        Json j;
        gametest::JsonReader reader(line);
        if (!reader.Read(&j)) {
            ADD_FAILURE() << "unreadable trace line: " << line;
            continue;
        }
        r.all.push_back(j);
        (j.Has("event") ? r.attemptEnds : r.frames).push_back(j);
    }
    return r;
}

// Starts the headless platform and graphics once per test program with rufo1's rules, writes
// the synthetic blocks into a fresh working directory (left as the current one, its path in
// *workDir) and reads the figure pictures from them.
inline void StartRufo1InProcess(std::string* workDir) {
    static bool started = false;
    if (started) return;
    started = true;
    harness::StartHeadless();
    rufo1::StartUp(0);
    *workDir = gametest::MakeWorkDir();
    gametest::WriteBytes(*workDir + "/BLOCKS", gametest::SyntheticBlocks());
    ASSERT_EQ(chdir(workDir->c_str()), 0);
    rufo1::LoadSpritePictures();
}

}  // namespace rufo1test
