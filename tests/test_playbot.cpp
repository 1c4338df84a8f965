// The proof that every shipped level of rufo2 and every screen of rufo1 can be finished: the
// player bot plays each level for several random draw counts, and the input script it writes is
// replayed through the real program, whose trace must end that attempt completed, with no life
// lost, within the time bound. Fixture levels check the bot itself: a Kelthar to jump, a lift as
// the only way, and a piece of ambrel that cannot be reached (in either game), which the bot
// must refuse and name.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "run_command.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Program time an attempt may take (energy alone lasts about 412 s, every capsule 206 s more).
constexpr long BoundMs = 1200000;

const std::string Bin = RUFO_BIN_DIR;

// A command's exit status and what it printed.
struct Ran {
    int status = -1;
    std::string output;
};

Ran RunCommand(const std::string& command) {
    Ran r;
    r.status = ::RunCommand(command, &r.output);
    return r;
}

// A fresh directory holding the game's BLOCKS and a MAPS1, as the games expect to run in.
fs::path DataDirectory(const std::string& name, const fs::path& maps, const std::string& game = "rufo2") {
    const fs::path dir = fs::current_path() / "playbot-runs" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(RUFO_DATA_DIR) / game / "BLOCKS", dir / "BLOCKS");
    fs::copy_file(maps, dir / "MAPS1");
    return dir;
}

// The integer after "key": in a JSON line, or `fallback`.
long Number(const std::string& line, const char* key, long fallback = -1) {
    const std::string k = std::string("\"") + key + "\":";
    const size_t at = line.find(k);
    return at == std::string::npos ? fallback : std::strtol(line.c_str() + at + k.size(), nullptr, 10);
}

bool Flag(const std::string& line, const char* key) {
    return line.find(std::string("\"") + key + "\":true") != std::string::npos;
}

// What the trace of a replay says about its first attempt.
struct Attempt {
    bool ended = false;
    long level = -1, result = -1, lives = -1, startLives = -1;
    long firstMs = -1, lastMs = -1, energy = -1, ambrel = -1, ambrelTotal = -1;
    bool deadInLastFrame = false;
};

Attempt FirstAttempt(const fs::path& trace) {
    Attempt a;
    std::ifstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("\"event\":\"attemptEnd\"") != std::string::npos) {
            a.ended = true;
            a.level = Number(line, "level");
            a.result = Number(line, "result");
            a.lives = Number(line, "lives");
            break;
        }
        if (a.firstMs < 0) {
            a.firstMs = Number(line, "ms");
            a.startLives = Number(line, "lives");
        }
        a.lastMs = Number(line, "ms");
        a.energy = Number(line, "energy");
        a.ambrel = Number(line, "ambrelCollected");
        a.ambrelTotal = Number(line, "ambrelTotal");
        a.deadInLastFrame = Flag(line, "dead");
    }
    return a;
}

// Plays `level` of `game` with the bot in `dir`, replays its script through the game and checks
// the replay's first attempt; prints the level's time, energy left and lives lost, and returns
// the attempt.
Attempt ProveLevel(const fs::path& dir, int level, long skip, bool botReplays, const std::string& game = "rufo2") {
    Attempt a;
    const fs::path script = dir / "bot.input";
    const fs::path trace = dir / "replay.jsonl";
    const std::string cd = "cd '" + dir.string() + "' && ";
    const Ran bot = RunCommand(cd + "'" + Bin + "/playbot' " + game + " " + std::to_string(level) + " " + std::to_string(skip) +
                        " '" + script.string() + "' --limit-ms=" + std::to_string(BoundMs) +
                        (botReplays ? "" : " --no-replay"));
    EXPECT_EQ(bot.status, 0) << bot.output;
    if (bot.status != 0 || !fs::exists(script)) return a;

    // The replay, by the program itself; a quit time keeps a wrong script from running forever.
    const Ran replay = RunCommand(cd + "'" + Bin + "/" + game + "' --headless --start-level=" + std::to_string(level) +
                           " --random-skip=" + std::to_string(skip) + " '--input=" + script.string() +
                           "' '--trace=" + trace.string() + "' --quit-at=" + std::to_string(BoundMs + 600000));
    EXPECT_EQ(replay.status, 0) << replay.output;
    if (replay.status != 0) return a;
    a = FirstAttempt(trace);
    EXPECT_TRUE(a.ended) << "the replay's trace has no end of an attempt";
    if (!a.ended) return a;
    EXPECT_EQ(a.level, level);
    EXPECT_EQ(a.result, 0) << "the replayed attempt did not complete the level";
    EXPECT_FALSE(a.deadInLastFrame);
    EXPECT_EQ(a.ambrel, a.ambrelTotal);
    const long ms = a.lastMs - a.firstMs;
    EXPECT_LE(ms, BoundMs);
    std::printf("level %d, %ld random draws: time %ld ms, energy left %ld, lives lost %ld\n", level, skip, ms,
                a.energy, a.startLives - a.lives);
    testing::Test::RecordProperty("time_ms", std::to_string(ms));
    testing::Test::RecordProperty("energy_left", std::to_string(a.energy));
    testing::Test::RecordProperty("lives_lost", std::to_string(a.startLives - a.lives));
    EXPECT_EQ(a.startLives - a.lives, 0) << "a life was lost";
    // The trace is large; it stays only when something went wrong.
    if (!testing::Test::HasFailure()) fs::remove(trace);
    return a;
}

// ---- The shipped levels ----

class ShippedLevel : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(ShippedLevel, TheBotFinishesItAndTheReplayAgrees) {
    const auto [level, skip] = GetParam();
    const fs::path dir = DataDirectory("level" + std::to_string(level) + "-k" + std::to_string(skip),
                                       fs::path(RUFO_DATA_DIR) / "rufo2" / "MAPS1");
    ProveLevel(dir, level, skip, false);
}

INSTANTIATE_TEST_SUITE_P(Proof, ShippedLevel,
                         testing::Combine(testing::Range(1, 6), testing::Values(0, 1, 7, 42, 1000)),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return "Level" + std::to_string(std::get<0>(info.param)) + "_K" +
                                    std::to_string(std::get<1>(info.param));
                         });

// ---- The screens of rufo1 ----

// Every screen for the five draw counts; beyond finishing it, no screen after the second is done
// within ten seconds and none leaves Rufo with less than 10 energy.
class ShippedScreen : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(ShippedScreen, TheBotFinishesItAndTheReplayAgrees) {
    const auto [level, skip] = GetParam();
    const fs::path dir = DataDirectory("rufo1-level" + std::to_string(level) + "-k" + std::to_string(skip),
                                       fs::path(RUFO_DATA_DIR) / "rufo1" / "MAPS1", "rufo1");
    const Attempt a = ProveLevel(dir, level, skip, false, "rufo1");
    if (!a.ended) return;
    if (level > 2) {
        EXPECT_GE(a.lastMs - a.firstMs, 10000) << "the screen is done within ten seconds";
    }
    EXPECT_GE(a.energy, 10) << "the screen leaves too little energy";
}

INSTANTIATE_TEST_SUITE_P(Proof, ShippedScreen,
                         testing::Combine(testing::Range(1, 21), testing::Values(0, 1, 7, 42, 1000)),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return "Rufo1Level" + std::to_string(std::get<0>(info.param)) + "_K" +
                                    std::to_string(std::get<1>(info.param));
                         });

// ---- A whole game in one run ----

// rufo1 from the program's start: the bot plays every screen in turn in one recorded run, and the
// script replays without a start level: each attempt completes its level in turn with no life
// lost, score and lives carried on from the last, and the game ends through its end screens
// (the high-score table is written there).
TEST(WholeGame, Rufo1FromTheProgramsStartToItsEnd) {
    const fs::path dir = DataDirectory("rufo1-game", fs::path(RUFO_DATA_DIR) / "rufo1" / "MAPS1", "rufo1");
    const fs::path script = dir / "game.input";
    const fs::path trace = dir / "replay.jsonl";
    const std::string cd = "cd '" + dir.string() + "' && ";
    const Ran bot = RunCommand(cd + "'" + Bin + "/playbot' rufo1 game 0 '" + script.string() + "' --no-replay");
    ASSERT_EQ(bot.status, 0) << bot.output;
    const Ran replay = RunCommand(cd + "'" + Bin + "/rufo1' --headless '--input=" + script.string() + "' '--trace=" +
                                  trace.string() + "' --quit-at=3000000");
    ASSERT_EQ(replay.status, 0) << replay.output;
    EXPECT_TRUE(fs::exists(dir / "HISCORE.RF1")) << "the game did not reach its high-score entry";

    std::ifstream in(trace);
    std::string line;
    long level = 0, score = 0, lives = -1;
    bool first = true;  // the next frame line is the first of an attempt
    while (std::getline(in, line)) {
        if (line.find("\"event\":\"attemptEnd\"") != std::string::npos) {
            ++level;
            EXPECT_EQ(Number(line, "level"), level);
            EXPECT_EQ(Number(line, "result"), 0) << "level " << level;
            EXPECT_GE(Number(line, "lives"), lives) << "a life was lost at level " << level;
            score = Number(line, "score");
            lives = Number(line, "lives");
            first = true;
        } else if (first) {
            first = false;
            EXPECT_EQ(Number(line, "score"), score) << "the score at the start of level " << level + 1;
            if (lives >= 0) {
                EXPECT_EQ(Number(line, "lives"), lives) << "the lives at the start of level " << level + 1;
            }
        }
    }
    EXPECT_EQ(level, 20) << "levels completed";
    if (!testing::Test::HasFailure()) fs::remove(trace);
}

// ---- The fixture levels ----

// The fixture MAPS1, compiled from its sources by the data compiler (one copy per test, as the
// tests run side by side).
fs::path FixtureMaps(const std::string& name, const std::string& manifest = "MAPS1.txt") {
    const fs::path out = fs::current_path() / "playbot-runs" / (name + "-MAPS1");
    fs::create_directories(out.parent_path());
    const Ran r = RunCommand("'" + Bin + "/mkdata' maps '" + std::string(RUFO_FIXTURES_DIR) + "/playbot/" + manifest +
                      "' '" + out.string() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    return out;
}

TEST(PlaybotFixture, JumpsOverAKeltharInTheWay) {
    ProveLevel(DataDirectory("fixture-kelthar", FixtureMaps("kelthar")), 1, 0, true);
    std::ifstream in(fs::current_path() / "playbot-runs" / "fixture-kelthar" / "bot.input");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(" down 57\n"), std::string::npos) << "no jump was pressed";
}

TEST(PlaybotFixture, RidesTheLiftThatIsTheOnlyWayUp) {
    for (long skip : {0L, 5L}) ProveLevel(DataDirectory("fixture-lift-k" + std::to_string(skip), FixtureMaps("lift")), 2, skip, true);
}

TEST(PlaybotFixture, RefusesALevelWithAPieceItCannotReachAndNamesIt) {
    const fs::path dir = DataDirectory("fixture-sealed", FixtureMaps("sealed"));
    const Ran bot = RunCommand("cd '" + dir.string() + "' && '" + Bin + "/playbot' rufo2 3 0 '" + (dir / "bot.input").string() + "'");
    EXPECT_EQ(bot.status, 1) << bot.output;
    EXPECT_NE(bot.output.find("1 piece of ambrel cannot be reached"), std::string::npos) << bot.output;
    EXPECT_NE(bot.output.find("(column 82, row 20)"), std::string::npos) << bot.output;
    EXPECT_EQ(bot.output.find("completed"), std::string::npos) << bot.output;
}

TEST(PlaybotFixture, RefusesARufo1ScreenWithASealedPieceAndNamesIt) {
    const fs::path dir = DataDirectory("fixture-rufo1-sealed", FixtureMaps("rufo1-sealed", "rufo1/MAPS1.txt"), "rufo1");
    const Ran bot = RunCommand("cd '" + dir.string() + "' && '" + Bin + "/playbot' rufo1 1 0 '" + (dir / "bot.input").string() + "'");
    EXPECT_EQ(bot.status, 1) << bot.output;
    EXPECT_NE(bot.output.find("1 piece of ambrel cannot be reached"), std::string::npos) << bot.output;
    EXPECT_NE(bot.output.find("(column 16, row 7)"), std::string::npos) << bot.output;
    EXPECT_EQ(bot.output.find("completed"), std::string::npos) << bot.output;
}

TEST(PlaybotFixture, LeavesTheDirectoryItRunsInAsItWas) {
    // For each game a level that the bot finishes, beside a high-score table of ten empty
    // entries at 0 points, which any score of a game would enter.
    const struct {
        std::string game, maps, highScores;
        int level;
    } cases[] = {
        {"rufo2", "", "HISCORE.RK2", 1},
        {"rufo1", (fs::path(RUFO_DATA_DIR) / "rufo1" / "MAPS1").string(), "HISCORE.RF1", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.game);
        const fs::path maps = c.maps.empty() ? FixtureMaps("untouched") : fs::path(c.maps);
        const fs::path dir = DataDirectory("fixture-untouched-" + c.game, maps, c.game);
        const fs::path script = fs::current_path() / "playbot-runs" / ("untouched-" + c.game + ".input");
        const std::string emptyTable(250, '\0');
        std::ofstream(dir / c.highScores, std::ios::binary) << emptyTable;
        const Ran bot = RunCommand("cd '" + dir.string() + "' && '" + Bin + "/playbot' " + c.game + " " +
                                   std::to_string(c.level) + " 0 '" + script.string() + "'");
        ASSERT_EQ(bot.status, 0) << bot.output;
        EXPECT_TRUE(fs::exists(script));
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"BLOCKS", c.highScores, "MAPS1"}));
        auto Bytes = [](const fs::path& p) {
            std::ifstream in(p, std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        };
        EXPECT_EQ(Bytes(dir / "BLOCKS"), Bytes(fs::path(RUFO_DATA_DIR) / c.game / "BLOCKS"));
        EXPECT_EQ(Bytes(dir / "MAPS1"), Bytes(maps));
        EXPECT_EQ(Bytes(dir / c.highScores), emptyTable);
    }
}

TEST(PlaybotFixture, RefusesWrongArguments) {
    for (const char* args : {"", "rufo3 1 0 x.input", "rufo1 21 0 x.input", "rufo1 0 0 x.input", "rufo2 6 0 x.input", "rufo2 1 -3 x.input", "rufo2 1 1000001 x.input", "rufo2 1 0", "rufo1 games 0 x.input", "rufo1 game 0"}) {
        const Ran bot = RunCommand("'" + Bin + "/playbot' " + args);
        EXPECT_EQ(bot.status, 2) << args;
    }
}

}  // namespace
