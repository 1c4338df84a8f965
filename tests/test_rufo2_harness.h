// Shared pieces of the rufo2 tests: levels drawn as small text pictures, runs of the real program
// headless with an input script and a trace, and the rules started in-process; what the tests of
// both games share is in game_harness.h.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "frontend_harness.h"
#include "game_harness.h"
#include "rufo2/level_loop.h"
#include "rufo2/run_buffers.h"
#include "world/blocks.h"
#include "rufo2/startup.h"
#include "world/files.h"
#include "rufo2/game_def.h"
#include "world/rules.h"

using namespace world;
using namespace rufo2;

namespace rufo2test {

using namespace gametest;  // the pieces that the tests of both games share

// ---- Levels as text pictures ----

// A level record: the picture's first row at map row `row`, its first character at map column
// `column`; everything else empty.
inline std::vector<uint8_t> BuildLevel(const std::vector<std::string>& picture, int column = 1,
                                       int row = 1) {
    std::vector<uint8_t> map(LevelRecordBytes, 0);
    for (size_t i = 0; i < picture.size(); ++i) {
        for (size_t j = 0; j < picture[i].size(); ++j) {
            int c = column + static_cast<int>(j), r = row + static_cast<int>(i);
            if (c < 1 || c > LevelColumns || r < 1 || r > LevelRows) continue;
            map[LevelRows * (c - 1) + (r - 1)] = CellOf(picture[i][j]);
        }
    }
    return map;
}

// The value of map cell (c, r) of a level record.
inline uint8_t MapCell(const std::vector<uint8_t>& map, int c, int r) {
    return map[LevelRows * (c - 1) + (r - 1)];
}
inline void SetMapCell(std::vector<uint8_t>& map, int c, int r, uint8_t v) {
    map[LevelRows * (c - 1) + (r - 1)] = v;
}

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

// What to run: the levels, the script, the options.
struct RunSetup {
    std::vector<std::vector<uint8_t>> levels;  // MAPS1 records (empty: none written)
    bool writeMaps = true;
    std::vector<uint8_t> blocks = SyntheticBlocks();
    bool writeBlocks = true;
    std::string script;            // input script text
    int startLevel = 1;            // 0: no --start-level
    long quitAt = 30000;           // --quit-at
    std::vector<std::string> extra;  // further arguments (options or program arguments)
    std::vector<std::string> pipes;  // names made into named pipes in the run's directory
};

// Runs build/bin/rufo2 headless in a fresh directory and reads back its trace.
inline RunResult RunRufo2(const RunSetup& setup) {
    RunResult r;
    r.dir = MakeWorkDir();
    if (setup.writeBlocks) WriteBytes(r.dir + "/BLOCKS", setup.blocks);
    if (setup.writeMaps) {
        std::vector<uint8_t> maps;
        for (const auto& l : setup.levels) maps.insert(maps.end(), l.begin(), l.end());
        WriteBytes(r.dir + "/MAPS1", maps);
    }
    for (const std::string& name : setup.pipes) EXPECT_EQ(mkfifo((r.dir + "/" + name).c_str(), 0600), 0);
    {
        std::ofstream script(r.dir + "/input.txt");
        script << setup.script;
    }
    std::string cmd = "cd '" + r.dir + "' && '" + std::string(RUFO_BIN_DIR) +
                      "/rufo2' --headless --input=input.txt --trace=trace.jsonl";
    if (setup.startLevel > 0) cmd += " --start-level=" + std::to_string(setup.startLevel);
    if (setup.quitAt > 0) cmd += " --quit-at=" + std::to_string(setup.quitAt);
    for (const auto& e : setup.extra) cmd += " " + e;
    cmd += " > stdout.txt 2> stderr.txt";
    int rc = std::system(cmd.c_str());
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = ReadText(r.dir + "/stdout.txt");
    r.err = ReadText(r.dir + "/stderr.txt");
    std::istringstream lines(ReadText(r.dir + "/trace.jsonl"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        Json j;
        JsonReader reader(line);
        if (!reader.Read(&j)) {
            ADD_FAILURE() << "unreadable trace line: " << line;
            continue;
        }
        r.all.push_back(j);
        if (j.Has("event"))
            r.attemptEnds.push_back(j);
        else
            r.frames.push_back(j);
    }
    return r;
}

// Five copies of one level: enough records for a whole game.
inline std::vector<std::vector<uint8_t>> FiveOf(const std::vector<uint8_t>& level) {
    return std::vector<std::vector<uint8_t>>(5, level);
}

// ---- The rules in-process ----

// Starts the headless platform, graphics and rufo2's buffers once per test program, loads the
// synthetic blocks from a fresh working directory (left as the current one, its path in
// *workDir), and lets the rules run without waiting for the tick.
inline void StartRulesInProcess(std::string* workDir) {
    static bool started = false;
    if (started) return;
    started = true;
    harness::StartHeadless();
    rufo2::StartUp(0);
    *workDir = MakeWorkDir();
    WriteBytes(*workDir + "/BLOCKS", SyntheticBlocks());
    ASSERT_EQ(chdir(workDir->c_str()), 0);
    LoadBlocks();
    PaceByTick = false;
}

}  // namespace rufo2test
