// Scripted runs of rufo2 on small levels of their own, whose traces, sound logs, screenshots and
// high-score files must stay byte for byte what the build before any speed-up wrote: a change
// made for speed that changes behaviour anywhere in them fails here.
//
// The expected SHA-256 sums are in fixtures/golden/expected.sha256. After a deliberate change
// of behaviour, write the outputs of a build and take their sums again:
//   RUFO_GOLDEN_KEEP=/tmp/golden build/bin/test_golden_runs
//   (cd /tmp/golden && sha256sum *.trace *.sound *.png *.hiscore) > tests/fixtures/golden/expected.sha256
// RUFO_GOLDEN_PROGRAM=PATH runs another build's rufo2 in the same way.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "run_command.h"
#include "test_rufo2_harness.h"

using namespace rufo2test;

namespace {

// The five levels of fixtures/golden/levels.txt, as MAPS1 records.
std::vector<std::vector<uint8_t>> FixtureLevels() {
    std::ifstream in(std::string(RUFO_FIXTURES_DIR) + "/golden/levels.txt");
    std::vector<std::vector<std::string>> pictures;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || (line[0] == '#' && pictures.empty())) continue;
        if (line.rfind("level ", 0) == 0) {
            pictures.emplace_back();
            continue;
        }
        pictures.back().push_back(line);
    }
    std::vector<std::vector<uint8_t>> levels;
    for (const auto& p : pictures) levels.push_back(BuildLevel(p));
    return levels;
}

// One scripted run: its level, its keys, its end and how often it is photographed.
struct GoldenRun {
    const char* name;
    int level;
    const char* script;
    long quitAt;
    long shotEvery;
    const char* extra;  // further options
};

const GoldenRun Runs[] = {
    // Walks right past a ladder and a lift, jumps, climbs, picks up ambrel and a capsule, then
    // meets the Kelthar; the quit prompt is answered N, then Esc and Y end the game.
    {"walk", 1,
     "1000 down 45\n2500 down 57\n2600 up 57\n4200 up 45\n4300 down 40\n6000 up 40\n"
     "6100 down 53\n7000 up 53\n7100 down 45\n12000 up 45\n12100 down 44\n13000 up 44\n"
     "13100 down 45\n20000 up 45\n21000 down 1\n21100 up 1\n22000 type n\n24000 down 1\n"
     "24100 up 1\n25000 type y\n27000 down 28\n27100 up 28\n",
     32000, 600, ""},
    // A capsule (the Kelthar frozen), the overview map (left with Space), pause, a teleport point set and used,
    // a bonus and cells without a block.
    {"keys", 2,
     "1000 down 45\n3000 up 45\n3500 down 59\n3600 up 59\n5000 down 57\n5100 up 57\n"
     "6000 type p\n8000 type p\n9000 down 60\n9100 up 60\n9500 down 45\n15000 up 45\n"
     "16000 down 61\n16100 up 61\n17000 down 45\n24000 up 45\n",
     26000, 500, ""},
    // Rufo falls onto spikes at every attempt until the game is over; the sound is off.
    {"spikes", 3, "", 90000, 2000, "-s"},
};

std::string Program() {
    const char* p = std::getenv("RUFO_GOLDEN_PROGRAM");
    return p && *p ? p : std::string(RUFO_BIN_DIR) + "/rufo2";
}

TEST(GoldenRuns, OutputsMatchTheRecordedSums) {
    const char* keep = std::getenv("RUFO_GOLDEN_KEEP");
    std::string out = keep && *keep ? keep : MakeWorkDir();
    mkdir(out.c_str(), 0755);
    const std::vector<std::vector<uint8_t>> levels = FixtureLevels();
    ASSERT_EQ(levels.size(), 5u);
    std::vector<uint8_t> maps;
    for (const auto& l : levels) maps.insert(maps.end(), l.begin(), l.end());

    for (const GoldenRun& run : Runs) {
        SCOPED_TRACE(run.name);
        const std::string dir = MakeWorkDir();
        WriteBytes(dir + "/BLOCKS", SyntheticBlocks());
        WriteBytes(dir + "/MAPS1", maps);
        {
            std::ofstream script(dir + "/input.txt");
            script << run.script;
        }
        const std::string base = out + "/" + run.name;
        std::string cmd = "cd '" + dir + "' && '" + Program() + "' --headless --input=input.txt" +
                          " --start-level=" + std::to_string(run.level) +
                          " --quit-at=" + std::to_string(run.quitAt) + " --trace='" + base +
                          ".trace' --sound-log='" + base + ".sound'";
        for (long t = run.shotEvery; t <= run.quitAt; t += run.shotEvery) {
            char shot[64];
            std::snprintf(shot, sizeof shot, "-%06ld.png", t);
            cmd += " --screenshot=" + std::to_string(t) + ":'" + base + shot + "'";
        }
        if (*run.extra) cmd += std::string(" ") + run.extra;
        std::string printed;
        EXPECT_EQ(RunCommand(cmd, &printed), 0) << printed;
        const std::vector<uint8_t> scores = ReadBytes(dir + "/HISCORE.RK2");
        if (!scores.empty()) WriteBytes(base + ".hiscore", scores);
    }

    std::string report;
    const int status = RunCommand("cd '" + out + "' && sha256sum --quiet -c '" +
                                      std::string(RUFO_FIXTURES_DIR) + "/golden/expected.sha256'",
                                  &report);
    EXPECT_EQ(status, 0) << "outputs that differ from the recorded ones (kept in " << out << "):\n"
                         << report;
}

}  // namespace
