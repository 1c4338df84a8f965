// rufo1 end to end: the real program run headless on small screens, driven by input scripts,
// watched through its state trace, its screenshots, its sound log and its output.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "test_rufo1_harness.h"

using rufo1test::Json;
using rufo1test::Maps;
using rufo1test::RunResult;
using rufo1test::RunRufo1;
using rufo1test::RunSetup;
using rufo1test::Screen;
using rufo1test::SetScreenCell;

namespace {

constexpr int KeyRight = platform::KeyX;  // the default binding

// The frames of attempt n (1-based) of a run.
std::vector<Json> Attempt(const RunResult& r, int n) {
    std::vector<Json> out;
    int attempt = 1;
    for (const Json& j : r.all) {
        if (j.Has("event")) {
            ++attempt;
            continue;
        }
        if (attempt == n) out.push_back(j);
    }
    return out;
}

// A screen with a full floor in row 11 and Rufo's start in column c, row 10.
std::vector<std::string> FloorWithRufoAt(int c) {
    std::vector<std::string> p(11, std::string(20, '.'));
    p[10] = std::string(20, '=');
    p[9][c - 1] = 'R';
    return p;
}

TEST(Rufo1Game, AGameFromLevel20PlaysThatLevelOnlyAndEndsWithTheCompletedPageOverTheFrame) {
    RunSetup setup;
    std::vector<uint8_t> frame(220, 0);
    for (int c = 1; c <= 20; ++c) SetScreenCell(frame, c, 1, 100);  // a band along the top
    setup.maps = Maps({Screen(FloorWithRufoAt(5))}, frame);
    setup.startLevel = 20;
    setup.quitAt = 40000;
    setup.extra = {"--screenshot=38000:done.png"};
    const RunResult r = RunRufo1(setup);
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.attemptEnds.size(), 1u);
    EXPECT_EQ(r.attemptEnds[0]["level"].Int(), 20);
    EXPECT_EQ(r.attemptEnds[0]["result"].Int(), 0);
    // 1000 for the level and 20 for each of the 99 units of energy left.
    EXPECT_EQ(r.attemptEnds[0]["score"].Int(), 2980);
    ASSERT_FALSE(r.frames.empty());
    EXPECT_EQ(r.frames[0]["lives"].Int(), 6);
    const gametest::Shot shot = gametest::ReadShot(r.dir + "/done.png");
    ASSERT_EQ(shot.width, 320);
    EXPECT_EQ(shot.At(310, 4), 100) << "the frame is built up behind the page";
    EXPECT_EQ(shot.At(310, 100), 0);
}

TEST(Rufo1Game, ADeathGivesBackTheScoreOfTheAttemptsStartAndTheLastAttemptKeepsItsPoints) {
    // Rufo lands on a piece of ambrel and walks right into spikes; another piece stays.
    auto p = FloorWithRufoAt(5);
    p[10][4] = 'A';
    p[10][7] = '^';
    p[10][15] = 'A';
    RunSetup setup;
    setup.maps = Maps({Screen(p)});
    setup.script = "3000 down " + std::to_string(KeyRight) + "\n";
    setup.quitAt = 120000;
    const RunResult r = RunRufo1(setup);
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.attemptEnds.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(r.attemptEnds[i]["result"].Int(), 1) << i;
        EXPECT_EQ(r.attemptEnds[i]["lives"].Int(), static_cast<long long>(5 - i)) << i;
        // The line shows the points the attempt made.
        EXPECT_EQ(r.attemptEnds[i]["score"].Int(), 200) << i;
    }
    for (int n = 2; n <= 6; ++n) {
        const std::vector<Json> frames = Attempt(r, n);
        ASSERT_FALSE(frames.empty()) << n;
        EXPECT_EQ(frames[0]["score"].Int(), 0) << "attempt " << n << " starts from 0 again";
        EXPECT_EQ(frames[0]["lives"].Int(), 7 - n);
    }
}

TEST(Rufo1Game, AnExtraLifeEarnedInAFailedAttemptStaysWhileItsPointsAreLost) {
    // Six levels without ambrel bring 6 x 2980 = 17880 points; on level 7 eleven pieces of
    // ambrel pass 20000 before the spikes.
    std::vector<uint8_t> empty = Screen(FloorWithRufoAt(1));
    std::vector<std::string> p = FloorWithRufoAt(1);
    for (int c = 2; c <= 12; ++c) p[10][c - 1] = 'A';
    p[10][13] = '^';
    p[10][19] = 'A';
    const std::vector<uint8_t> seventh = Screen(p);
    RunSetup setup;
    setup.maps = Maps({empty, empty, empty, empty, empty, empty, seventh});
    setup.script = "100 down " + std::to_string(KeyRight) + "\n";
    setup.quitAt = 200000;
    const RunResult r = RunRufo1(setup);
    ASSERT_GE(r.attemptEnds.size(), 8u);
    EXPECT_EQ(r.attemptEnds[5]["score"].Int(), 17880);
    const Json& first = r.attemptEnds[6];
    EXPECT_EQ(first["level"].Int(), 7);
    EXPECT_EQ(first["result"].Int(), 1);
    EXPECT_EQ(first["score"].Int(), 20080);
    EXPECT_EQ(first["lives"].Int(), 6) << "six, plus the extra life, less the death";
    const std::vector<Json> again = Attempt(r, 8);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.front()["score"].Int(), 17880);
    EXPECT_EQ(again.front()["lives"].Int(), 6);
    const Json& second = r.attemptEnds[7];
    EXPECT_EQ(second["score"].Int(), 20080);
    EXPECT_EQ(second["lives"].Int(), 5) << "the same 20000 gives no second life";
}

TEST(Rufo1Game, AFrameWaitsNineMillisecondsAndEighteenBelowTenEnergy) {
    // Nothing moves once Rufo stands: each frame's time is its frame wait alone.
    RunSetup setup;
    std::vector<uint8_t> level = Screen(FloorWithRufoAt(5));
    SetScreenCell(level, 20, 1, 13);  // an unreachable piece of ambrel
    setup.maps = Maps({level});
    setup.quitAt = 70000;
    const RunResult r = RunRufo1(setup);
    const std::vector<Json> frames = Attempt(r, 1);
    ASSERT_GT(frames.size(), 5900u);
    int nine = 0, eighteen = 0;
    for (size_t i = 20; i < frames.size(); ++i) {
        const long long d = frames[i]["ms"].Int() - frames[i - 1]["ms"].Int();
        const long long energy = frames[i]["energy"].Int();
        if (energy == 0) break;
        EXPECT_EQ(d, energy < 10 ? 18 : 9) << "frame " << frames[i]["frameCount"].Int();
        (energy < 10 ? eighteen : nine) += 1;
    }
    EXPECT_GT(nine, 5000);
    EXPECT_GT(eighteen, 500);
    // Energy runs out at the hundredth tick: a death in that frame.
    ASSERT_FALSE(r.attemptEnds.empty());
    EXPECT_EQ(r.attemptEnds[0]["result"].Int(), 1);
    EXPECT_EQ(frames.back()["energy"].Int(), 0);
    EXPECT_EQ(frames.back()["frameCount"].Int(), 100 * 60 - 60 + 1);
}

TEST(Rufo1Game, LiftsMoveEverySeventhFrameWhileRufoIsInTheAirAndEveryEighthOtherwise) {
    std::vector<std::string> p(11, std::string(20, '.'));
    p[10] = std::string(20, '=');
    p[1][14] = '1';
    p[10][14] = 'T';
    p[0][2] = 'R';  // Rufo falls from the top row to the floor
    std::vector<uint8_t> level = Screen(p);
    SetScreenCell(level, 20, 1, 13);
    RunSetup setup;
    setup.maps = Maps({level});
    setup.quitAt = 12000;
    const RunResult r = RunRufo1(setup);
    const std::vector<Json> frames = Attempt(r, 1);
    ASSERT_GT(frames.size(), 400u);
    std::set<long long> airMoves, groundMoves;
    long long lastY = -1;
    for (const Json& f : frames) {
        const long long y = f["lifts"][0].Int();
        const long long frame = f["frameCount"].Int() - 1;  // as the frame saw it
        if (lastY >= 0 && y != lastY) (frame < 140 ? airMoves : groundMoves).insert(frame);
        lastY = y;
    }
    for (long long f : airMoves) EXPECT_EQ(f % 7, 0) << f;
    EXPECT_GE(airMoves.size(), 18u);
    for (long long f : groundMoves) {
        if (f > 170) {
            EXPECT_EQ(f % 8, 0) << f;
        }
    }
    EXPECT_GE(groundMoves.size(), 30u);
    EXPECT_EQ(frames.back()["playerY"].Int(), 152);
}

TEST(Rufo1Game, EscapeAsksAndOnlyYesEndsTheGame) {
    std::vector<uint8_t> level = Screen(FloorWithRufoAt(5));
    SetScreenCell(level, 20, 1, 13);
    RunSetup setup;
    setup.maps = Maps({level});
    // Esc is held longer than a pass, so that a pass start sees it.
    setup.script = "5000 down 1\n5150 up 1\n5600 type n\n7000 down 1\n7150 up 1\n7600 type y\n";
    setup.quitAt = 20000;
    const RunResult r = RunRufo1(setup);
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.attemptEnds.size(), 1u);
    EXPECT_EQ(r.attemptEnds[0]["result"].Int(), 2);
    EXPECT_EQ(r.attemptEnds[0]["lives"].Int(), 6);
    // Frames ran between the two prompts, and the pass that read Esc names it.
    bool between = false, escSeen = false;
    for (const Json& f : r.frames) {
        between |= f["ms"].Int() > 5600 && f["ms"].Int() < 7000;
        for (const Json& k : f["keys"].items) escSeen |= k.text == "Esc";
    }
    EXPECT_TRUE(between);
    EXPECT_TRUE(escSeen);
}

TEST(Rufo1Game, APauseStopsTheGameUntilAKeyTypesACharacter) {
    std::vector<uint8_t> level = Screen(FloorWithRufoAt(5));
    SetScreenCell(level, 20, 1, 13);
    RunSetup setup;
    setup.maps = Maps({level});
    setup.script = "5000 down 25\n5150 up 25\n8000 type a\n";
    setup.quitAt = 10000;
    const RunResult r = RunRufo1(setup);
    int during = 0, after = 0;
    for (const Json& f : r.frames) {
        const long long ms = f["ms"].Int();
        during += ms > 5200 && ms < 8000;
        after += ms > 8000;
    }
    EXPECT_EQ(during, 0);
    EXPECT_GT(after, 100);
    EXPECT_TRUE(r.attemptEnds.empty());
}

TEST(Rufo1Game, DataFailuresEndWithDiskAccessErrorAndNameTheFileAndItsDirectory) {
    const std::vector<uint8_t> maps = Maps({Screen(FloorWithRufoAt(5))});
    // Level 1 without ambrel is completed at once; the MAPS1 ends before level 2.
    std::vector<uint8_t> onlyLevel1 = Maps({Screen(FloorWithRufoAt(5))});
    onlyLevel1.resize(3 * 220);
    struct Case {
        const char* name;
        bool blocks;
        std::vector<uint8_t> maps;  // empty: none
        const char* pipe;           // a data file that is a named pipe (nullptr: none)
        const char* file;           // the file named on standard error
        bool played;                // level 1 was played before the failure
    } cases[] = {
        {"no BLOCKS", false, maps, nullptr, "BLOCKS", false},
        {"no MAPS1", true, {}, nullptr, "MAPS1", false},
        // A named pipe in place of a data file is no data file: the run does not wait for a writer.
        {"BLOCKS a named pipe", false, maps, "BLOCKS", "BLOCKS", false},
        {"MAPS1 a named pipe", true, {}, "MAPS1", "MAPS1", false},
        {"MAPS1 without level 2", true, onlyLevel1, nullptr, "MAPS1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSetup setup;
        setup.writeBlocks = c.blocks;
        setup.maps = c.maps;
        if (c.pipe) setup.pipes = {c.pipe};
        const RunResult r = RunRufo1(setup);
        EXPECT_EQ(r.status, 0);
        // The screen says what the game says; standard error says which file and where.
        EXPECT_EQ(r.out, "Disk access error.\n");
        char real[4096];
        ASSERT_NE(realpath(r.dir.c_str(), real), nullptr);
        EXPECT_NE(r.err.find(std::string("could not read ") + c.file + " in " + real), std::string::npos)
            << r.err;
        EXPECT_EQ(!r.frames.empty(), c.played);
    }
}

TEST(Rufo1Game, ATraceThatCannotBeWrittenIsReportedAndEndsWithStatusTwo) {
    for (const char* option : {"--trace=/dev/full", "--trace=no/such/dir/trace.jsonl"}) {
        RunSetup setup;
        setup.maps = Maps({Screen(FloorWithRufoAt(5))});
        setup.quitAt = 5000;
        setup.extra = {option};
        const RunResult r = RunRufo1(setup);
        EXPECT_EQ(r.status, 2) << option;
        EXPECT_NE(r.err.find("--trace: cannot write"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << option;
    }
}

TEST(Rufo1Game, WithMinusSNoTickIsInstalledAndTheCountUpMakesNoSound) {
    for (bool quiet : {false, true}) {
        RunSetup setup;
        setup.maps = Maps({Screen(FloorWithRufoAt(5))});
        setup.startLevel = 20;
        setup.quitAt = 20000;
        setup.extra = {"--sound-log=sound.txt"};
        if (quiet) setup.extra.push_back("-s");
        const RunResult r = RunRufo1(setup);
        const std::string log = gametest::ReadText(r.dir + "/sound.txt");
        if (quiet) {
            EXPECT_EQ(log.find(" 1500"), std::string::npos);
            EXPECT_EQ(log.find_first_of("123456789"), std::string::npos) << log.substr(0, 200);
        } else {
            EXPECT_NE(log.find(" 1500"), std::string::npos);
        }
    }
}

}  // namespace

namespace {

TEST(Rufo1Game, FromTheTitleTheMenuStartsAGameAndComesBackAndQQuits) {
    // A key cuts the title show short; '1' starts a game from level 1, which Esc and Y leave;
    // Enter passes the game-over page and the table; Q on the menu ends the program.
    auto p = FloorWithRufoAt(5);
    p[10][15] = 'A';  // a piece he never reaches: the level lasts until he quits
    RunSetup setup;
    setup.maps = Maps({Screen(p)});
    setup.startLevel = 0;
    setup.quitAt = 0;
    setup.script =
        "1000 type x\n"
        "4000 type 1\n"
        "14000 down 1\n14100 up 1\n15000 type y\n"
        "24000 down 28\n24100 up 28\n26000 down 28\n26100 up 28\n"
        "30000 type q\n";
    // A program that does not quit would wait for keys for ever: the harness's timeout ends it.
    setup.extra = {"--screenshot=3000:menu.png"};
    const RunResult r = RunRufo1(setup);
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.attemptEnds.size(), 1u);
    EXPECT_EQ(r.attemptEnds[0]["level"].Int(), 1);
    EXPECT_EQ(r.attemptEnds[0]["result"].Int(), 2);
    const gametest::Shot menu = gametest::ReadShot(r.dir + "/menu.png");
    EXPECT_EQ(menu.width, 320) << "the options page is drawn once the show is cut short";
}

}  // namespace
