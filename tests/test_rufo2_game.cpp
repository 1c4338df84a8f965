// rufo2 end to end: the real program run headless on small levels, driven by input scripts,
// watched through its state trace, its screenshots, its sound log and its files.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "platform/picture.h"
#include "test_rufo2_harness.h"

using namespace platform;
using namespace rufo2;

using rufo2test::BuildLevel;
using rufo2test::FiveOf;
using rufo2test::Json;
using rufo2test::RunResult;
using rufo2test::RunRufo2;
using rufo2test::RunSetup;

namespace {

// Key codes of the default bindings (the fixed keys are the key-codes header's).
constexpr int KeyRight = KeyX, KeyUp = KeyApostrophe, KeyJump = KeySpace;

// Adds a piece of ambrel far away, so that a level is not completed at once.
std::vector<uint8_t> WithFarAmbrel(std::vector<uint8_t> map) {
    rufo2test::SetMapCell(map, 110, 60, 13);
    return map;
}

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

// Program times of the first frame of each pass of an attempt (index 0 is pass 1).
std::vector<long long> PassTimes(const std::vector<Json>& frames) {
    std::vector<long long> t;
    for (const Json& j : frames)
        if (j["frameCount"].Int() % 8 == 1) t.push_back(j["ms"].Int());
    return t;
}

// A time at which a key change is seen first by pass `pass` (1-based, 3 or more) of the attempt
// whose pass times are given: between the views of the two passes before it.
long long ForPass(const std::vector<long long>& t, int pass) {
    return (t.at(pass - 3) + t.at(pass - 2)) / 2;
}

// Holds a key for passes first..last.
std::string Hold(const std::vector<long long>& t, int key, int first, int last) {
    return std::to_string(ForPass(t, first)) + " down " + std::to_string(key) + "\n" +
           std::to_string(ForPass(t, last + 1)) + " up " + std::to_string(key) + "\n";
}

// The pass times of attempt 1 of a level when no key is pressed.
std::vector<long long> Baseline(const std::vector<uint8_t>& level, long quitAt = 20000) {
    RunSetup setup;
    setup.levels = FiveOf(level);
    setup.quitAt = quitAt;
    return PassTimes(Attempt(RunRufo2(setup), 1));
}

// The number of pixels of colour c in a rectangle of a screenshot (corners included).
int CountColour(const rufo2test::Shot& shot, uint8_t c, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (shot.At(x, y) == c) ++n;
    return n;
}

// The pass (1-based) that a frame belongs to.
long long PassOf(const Json& frame) { return (frame["frameCount"].Int() - 1) / 8 + 1; }

long long MinOf(const std::vector<Json>& frames, const char* key) {
    long long m = 1LL << 40;
    for (const Json& j : frames) m = std::min(m, j[key].Int());
    return m;
}

// ---- Movement through the keys ----

TEST(Rufo2Game, FromItsStartCellRufoFallsTwoPixelsAtATimeOntoTheFloor) {
    RunSetup setup;
    setup.levels = FiveOf(WithFarAmbrel(BuildLevel({"R", ".", ".", "="}, 10, 10)));
    setup.quitAt = 8000;
    RunResult r = RunRufo2(setup);
    ASSERT_EQ(r.status, 0);
    std::vector<Json> f = Attempt(r, 1);
    ASSERT_GT(f.size(), 40u);
    long long y = 144;
    for (const Json& j : f) {
        long long now = j["playerY"].Int();
        EXPECT_TRUE(now == y || now == y + 2) << "frame " << j["frameCount"].Int();
        EXPECT_LE(now, 184);
        y = now;
    }
    EXPECT_EQ(f.back()["playerY"].Int(), 184);  // 184 mod 16 = 8: standing on row 13
    EXPECT_FALSE(f.back()["falling"].True());
}

TEST(Rufo2Game, AClimbEndsAtTheLadderTopAt16mMinus26AndRufoSettlesOnIt) {
    // The top LadderFloor is in row m = 10.
    std::vector<uint8_t> level = WithFarAmbrel(BuildLevel({"..L..",
                                                           "..H..",
                                                           "..H..",
                                                           "R.H#.",
                                                           "==F=="}, 10, 10));
    std::vector<long long> t = Baseline(level);
    RunSetup setup;
    setup.levels = FiveOf(level);
    setup.script = Hold(t, KeyRight, 4, 16) + Hold(t, KeyUp, 18, 60);
    setup.quitAt = t.at(70);
    RunResult r = RunRufo2(setup);
    std::vector<Json> f = Attempt(r, 1);
    // The climb that reaches 16m - 26 = 134 ends there, and the Fall of the same pass's first
    // frame takes him at once to 136: no frame ends with him higher.
    EXPECT_EQ(MinOf(f, "playerY"), 136);
    bool climbed = false, reachedTop = false;
    for (const Json& j : f) {
        if (j["climbing"].True()) {
            climbed = true;
            EXPECT_EQ(j["playerX"].Int(), 176);
            continue;
        }
        if (climbed && !reachedTop) {
            reachedTop = true;
            EXPECT_EQ(j["playerY"].Int(), 136);
        }
    }
    EXPECT_TRUE(reachedTop);
    EXPECT_EQ(f.back()["playerY"].Int(), 136);  // 16m - 24: on the top cell
    EXPECT_FALSE(f.back()["climbing"].True());
    // The keys of a pass are the same on each of its frames and name the flags.
    for (const Json& j : f) {
        if (PassOf(j) == 10) {
            ASSERT_EQ(j["keys"].items.size(), 1u);
            EXPECT_EQ(j["keys"][0].text, "Right");
        }
        if (PassOf(j) == 30) {
            ASSERT_EQ(j["keys"].items.size(), 1u);
            EXPECT_EQ(j["keys"][0].text, "Up");
        }
    }
}

TEST(Rufo2Game, AJumpFromLevelGroundRisesTwentyPixelsStraightUp) {
    std::vector<uint8_t> level = WithFarAmbrel(BuildLevel({"R", "="}, 10, 10));
    std::vector<long long> t = Baseline(level);
    RunSetup setup;
    setup.levels = FiveOf(level);
    setup.script = Hold(t, KeyJump, 5, 5);
    setup.quitAt = t.at(20);
    std::vector<Json> f = Attempt(RunRufo2(setup), 1);
    EXPECT_EQ(MinOf(f, "playerY"), 152 - 20);
    bool tookOff = false;
    for (const Json& j : f) {
        EXPECT_EQ(j["playerX"].Int(), 144);
        if (j["jumping"].True()) tookOff = true;
        if (tookOff && j["playerY"].Int() < 152) {
            EXPECT_TRUE(j["jumping"].True());
        }
    }
    EXPECT_TRUE(tookOff);
    EXPECT_EQ(f.back()["playerY"].Int(), 152);
    EXPECT_FALSE(f.back()["jumping"].True());
}

TEST(Rufo2Game, SpikesHurtOnlyWhenRufoIsNotRising) {
    // Spikes in the row of Rufo's body, beside him: he walks under them (they lie in the row
    // above the floor) and jumps up through them.
    std::vector<uint8_t> level = WithFarAmbrel(BuildLevel({"R^#", "==="}, 10, 13));
    std::vector<long long> t = Baseline(level);
    RunSetup setup;
    setup.levels = FiveOf(level);
    setup.script = Hold(t, KeyRight, 4, 12) + Hold(t, KeyJump, 14, 14);
    setup.quitAt = t.at(30) + 3000;
    RunResult r = RunRufo2(setup);
    std::vector<Json> f = Attempt(r, 1);
    ASSERT_FALSE(f.empty());
    bool rosePast = false;
    for (const Json& j : f) {
        if (j["playerY"].Int() == 184 && j["jumping"].True() && j["jumpSpeed"].Int() > 0) {
            rosePast = true;
            EXPECT_FALSE(j["dead"].True());
        }
    }
    EXPECT_TRUE(rosePast);
    const Json& last = f.back();
    EXPECT_TRUE(last["dead"].True());
    EXPECT_EQ(last["playerY"].Int(), 184);
    EXPECT_EQ(last["playerX"].Int(), 164);
    EXPECT_LE(last["jumpSpeed"].Int(), 0);
    ASSERT_FALSE(r.attemptEnds.empty());
    EXPECT_EQ(r.attemptEnds[0]["result"].Int(), 1);
    EXPECT_EQ(r.attemptEnds[0]["lives"].Int(), 6);
}

// ---- Kelthars, capsules and the teleport through the keys ----

TEST(Rufo2Game, ACapsuleFreezesTheKelthartsWhoStillCatchAndF2F3TakeRufoBack) {
    // Rufo lands on a capsule; a Kelthar walks the floor to his right.
    std::vector<uint8_t> level = WithFarAmbrel(BuildLevel({"R.......k.",
                                                           "C========="}, 10, 10));
    std::vector<long long> t = Baseline(level);
    RunSetup setup;
    setup.levels = FiveOf(level);
    // F3 before any point: nothing. F2 marks the point at the start; Right walks towards the
    // Kelthar; F3 takes him back; then he walks into the frozen Kelthar.
    setup.script = Hold(t, KeyF3, 4, 4) + Hold(t, KeyF2, 6, 6) + Hold(t, KeyRight, 8, 15) +
                  Hold(t, KeyF3, 17, 17) + Hold(t, KeyRight, 19, 60);
    setup.quitAt = 40000;
    RunResult r = RunRufo2(setup);
    std::vector<Json> f = Attempt(r, 1);
    ASSERT_FALSE(f.empty());
    long long guardX = -1;
    bool teleported = false;
    for (const Json& j : f) {
        const long long pass = PassOf(j);
        if (pass == 4) {
            EXPECT_EQ(j["playerX"].Int(), 144);
        }
        if (pass == 6) {
            EXPECT_EQ(j["teleportX"].Int(), 144);
            EXPECT_FALSE(j["teleportAvailable"].True());
        }
        if (pass == 16) {
            EXPECT_EQ(j["playerX"].Int(), 144 + 8 * 4);
        }
        if (pass == 17 && j["frameCount"].Int() % 8 == 1) {
            EXPECT_EQ(j["playerX"].Int(), 144);
            teleported = true;
        }
        if (pass >= 3) {
            ASSERT_TRUE(j["guardsFrozen"].True()) << "pass " << pass;
            if (guardX < 0) guardX = j["guards"][0][0].Int();
            EXPECT_EQ(j["guards"][0][0].Int(), guardX);
        }
    }
    EXPECT_TRUE(teleported);
    EXPECT_TRUE(f.back()["dead"].True());
    ASSERT_FALSE(r.attemptEnds.empty());
    EXPECT_EQ(r.attemptEnds[0]["result"].Int(), 1);
}

// ---- The game sequence ----

TEST(Rufo2Game, ADeathKeepsTheMapAndTheKelthartsWhereTheyWere) {
    // Two pieces of ambrel; Rufo takes the first and walks on into spikes; a Kelthar walks its
    // own floor above.
    std::vector<uint8_t> level = BuildLevel({"K.....",
                                             "======",
                                             "......",
                                             "R.....",
                                             "=A=^=A"}, 10, 10);
    std::vector<long long> t = Baseline(level);
    RunSetup setup;
    setup.levels = FiveOf(level);
    setup.script = Hold(t, KeyRight, 4, 30);
    setup.quitAt = 30000;
    RunResult r = RunRufo2(setup);
    std::vector<Json> a1 = Attempt(r, 1), a2 = Attempt(r, 2);
    ASSERT_FALSE(a1.empty());
    ASSERT_FALSE(a2.empty());
    ASSERT_EQ(r.attemptEnds.size(), 1u);
    EXPECT_EQ(r.attemptEnds[0]["result"].Int(), 1);
    EXPECT_EQ(a1.back()["ambrelCollected"].Int(), 1);
    const Json& first = a2.front();
    EXPECT_EQ(first["level"].Int(), 1);
    EXPECT_EQ(first["ambrelCollected"].Int(), 1);
    EXPECT_EQ(first["ambrelTotal"].Int(), 2);
    EXPECT_EQ(first["lives"].Int(), 6);
    EXPECT_EQ(first["energy"].Int(), 99);
    EXPECT_EQ(first["playerX"].Int(), 144);
    EXPECT_EQ(first["playerY"].Int(), 192 + 2);
    // The Kelthar goes on from where it was (one step further, its pass's own).
    const long long before = a1.back()["guards"][0][0].Int();
    const long long after = first["guards"][0][0].Int();
    EXPECT_LE(std::abs(after - before), 4);
    EXPECT_NE(after, 144 + 4);  // not back at its start cell
    // Walking over the taken piece again takes nothing.
    std::vector<long long> t2 = PassTimes(a2);
    ASSERT_GT(t2.size(), 2u);
    for (const Json& j : a2) EXPECT_EQ(j["ambrelCollected"].Int(), 1);
}

TEST(Rufo2Game, EscapeAsksAndOnlyYesEndsTheGameWithGameOver) {
    std::vector<uint8_t> level = WithFarAmbrel(BuildLevel({"R", "="}, 10, 10));
    std::vector<long long> t = Baseline(level);
    RunSetup setup;
    setup.levels = FiveOf(level);
    // Esc in pass 5, answered "q" (ignored) and "n"; Esc again in pass 15, answered "y". The
    // prompt keeps the game standing, so the second Esc comes later than pass 15 would.
    const long long esc1 = ForPass(t, 5), esc2 = ForPass(t, 15) + 1000;
    setup.script = Hold(t, KeyEsc, 5, 5) + std::to_string(esc1 + 300) + " type q\n" +
                  std::to_string(esc1 + 600) + " type n\n" + std::to_string(esc2) + " down 1\n" +
                  std::to_string(esc2 + 200) + " up 1\n" + std::to_string(esc2 + 300) +
                  " type y\n";
    setup.quitAt = esc2 + 8000;
    setup.extra = {"--screenshot=" + std::to_string(esc2 + 2500) + ":gameover.png"};
    RunResult r = RunRufo2(setup);
    ASSERT_EQ(r.status, 0);
    std::vector<Json> f = Attempt(r, 1);
    ASSERT_EQ(r.attemptEnds.size(), 1u);
    EXPECT_EQ(r.attemptEnds[0]["result"].Int(), 2);
    EXPECT_EQ(r.attemptEnds[0]["lives"].Int(), 7);
    // "N" went on playing; "Y" ended it at once and for good.
    EXPECT_GE(PassOf(f.back()), 14);
    EXPECT_TRUE(Attempt(r, 2).empty());
    // GAME OVER in colour 14 over the dissolved picture.
    rufo2test::Shot shot = rufo2test::ReadShot(r.dir + "/gameover.png");
    ASSERT_EQ(shot.width, 320);
    EXPECT_GT(CountColour(shot, 14, 60, 70, 260, 110), 100);
}

TEST(Rufo2Game, LosingTheLastLifeEndsTheGameAfterSevenAttempts) {
    // Rufo starts in the bottom row and drops off the map at once.
    std::vector<uint8_t> level = WithFarAmbrel(BuildLevel({"R"}, 10, 66));
    RunSetup setup;
    setup.levels = FiveOf(level);
    setup.quitAt = 70000;
    RunResult r = RunRufo2(setup);
    ASSERT_EQ(r.attemptEnds.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(r.attemptEnds[i]["level"].Int(), 1);
        EXPECT_EQ(r.attemptEnds[i]["result"].Int(), 1);
        EXPECT_EQ(r.attemptEnds[i]["lives"].Int(), 6 - i);
    }
    // Each attempt dies with playerY at 1044.
    for (int a = 1; a <= 7; ++a) {
        std::vector<Json> f = Attempt(r, a);
        ASSERT_FALSE(f.empty());
        EXPECT_EQ(f.back()["playerY"].Int(), 1044);
    }
}

TEST(Rufo2Game, FiveLevelsWithoutAmbrelCompleteTheGameAndTheScoreIsEntered) {
    std::vector<uint8_t> level = BuildLevel({"R", "="}, 10, 10);
    RunSetup setup;
    setup.levels = FiveOf(level);
    setup.quitAt = 120000;
    RunResult first = RunRufo2(setup);
    ASSERT_EQ(first.attemptEnds.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(first.attemptEnds[i]["level"].Int(), i + 1);
        EXPECT_EQ(first.attemptEnds[i]["result"].Int(), 0);
        // 1000 for the level and 20 for each of the 99 units of energy left.
        EXPECT_EQ(first.attemptEnds[i]["score"].Int(), 2980 * (i + 1));
        // The level ends in its first frame: no view, one frame.
        EXPECT_EQ(Attempt(first, i + 1).size(), 1u);
    }
    // The completed screen waits for a key; then the name entry of the new high score.
    long long end = 0;
    for (const Json& j : first.all) end = std::max(end, j.Has("ms") ? j["ms"].Int() : end);
    setup.script = std::to_string(end + 9000) + " down 28\n" + std::to_string(end + 9050) +
                  " up 28\n" + std::to_string(end + 13000) + " type RUFO\n" +
                  std::to_string(end + 14000) + " down 28\n" + std::to_string(end + 14050) +
                  " up 28\n";
    setup.quitAt = end + 18000;
    RunResult r = RunRufo2(setup);
    std::vector<uint8_t> table = rufo2test::ReadBytes(r.dir + "/HISCORE.RK2");
    ASSERT_EQ(table.size(), 250u);
    std::string names(table.begin(), table.begin() + 210);
    EXPECT_NE(names.find("RUFO"), std::string::npos);
}

TEST(Rufo2Game, APauseLastsUntilAKeyTypesACharacter) {
    std::vector<uint8_t> level = WithFarAmbrel(BuildLevel({"R", "="}, 10, 10));
    std::vector<long long> t = Baseline(level);
    RunSetup setup;
    setup.levels = FiveOf(level);
    const long long paused = ForPass(t, 5);
    // P for pass 5; Shift alone types nothing; "a" ends the pause.
    setup.script = Hold(t, 25, 5, 5) + std::to_string(paused + 1000) + " down 42\n" +
                  std::to_string(paused + 1100) + " up 42\n" + std::to_string(paused + 2000) +
                  " type a\n";
    setup.extra = {"--screenshot=" + std::to_string(paused + 1500) + ":paused.png"};
    setup.quitAt = paused + 3000;
    RunResult r = RunRufo2(setup);
    long long during = 0, after = 0;
    for (const Json& j : r.frames) {
        if (j["ms"].Int() > paused + 200 && j["ms"].Int() < paused + 2000) ++during;
        if (j["ms"].Int() > paused + 2000) ++after;
    }
    EXPECT_EQ(during, 0);
    EXPECT_GT(after, 0);
    // The message in colour 14 in place of the status line.
    rufo2test::Shot shot = rufo2test::ReadShot(r.dir + "/paused.png");
    ASSERT_EQ(shot.width, 320);
    EXPECT_GT(CountColour(shot, 14, 0, 177, 319, 199), 100);
    EXPECT_EQ(CountColour(shot, 11, 0, 177, 319, 199), 0);  // "Energy" and "Score" are gone
}

TEST(Rufo2Game, AGameFromALaterLevelPlaysThatLevelToTheLastWithSevenLives) {
    std::vector<uint8_t> level = BuildLevel({"R", "="}, 10, 10);
    RunSetup setup;
    setup.levels = FiveOf(level);
    setup.startLevel = 4;
    setup.quitAt = 25000;
    RunResult r = RunRufo2(setup);
    ASSERT_EQ(r.attemptEnds.size(), 2u);
    EXPECT_EQ(r.attemptEnds[0]["level"].Int(), 4);
    EXPECT_EQ(r.attemptEnds[1]["level"].Int(), 5);
    ASSERT_FALSE(r.frames.empty());
    EXPECT_EQ(r.frames[0]["lives"].Int(), 7);
    EXPECT_EQ(r.frames[0]["score"].Int(), 0);
}

// ---- Start-up ----

TEST(Rufo2Game, DataFailuresEndWithDiskAccessError) {
    std::vector<uint8_t> level = WithFarAmbrel(BuildLevel({"R", "="}, 10, 10));
    struct Case {
        const char* name;
        int blocksBytes;  // -1: no file
        int mapRecords;   // -1: no file
        int startLevel;
    } cases[] = {
        {"no BLOCKS", -1, 5, 1},
        {"BLOCKS one byte short", 50687, 5, 1},
        {"no MAPS1", 50688, -1, 1},
        {"MAPS1 of four records, level 5", 50688, 4, 5},
        {"MAPS1 one byte short of level 1", 50688, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSetup setup;
        setup.writeBlocks = c.blocksBytes >= 0;
        if (c.blocksBytes >= 0) setup.blocks.resize(static_cast<size_t>(c.blocksBytes));
        setup.writeMaps = c.mapRecords >= 0;
        for (int i = 0; i < c.mapRecords; ++i) setup.levels.push_back(level);
        if (c.mapRecords == 0) setup.levels.push_back(std::vector<uint8_t>(level.begin(), level.end() - 1));
        setup.startLevel = c.startLevel;
        setup.quitAt = 20000;
        RunResult r = RunRufo2(setup);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "Disk access error.\n");
        EXPECT_TRUE(r.frames.empty());
    }
    // A named pipe in place of a data file is no data file: the run does not wait for a writer.
    for (const char* name : {"BLOCKS", "MAPS1"}) {
        SCOPED_TRACE(name);
        RunSetup setup;
        setup.levels = FiveOf(level);
        setup.writeBlocks = std::string(name) != "BLOCKS";
        setup.writeMaps = std::string(name) != "MAPS1";
        setup.pipes = {name};
        setup.quitAt = 20000;
        RunResult r = RunRufo2(setup);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "Disk access error.\n");
    }
    // A BLOCKS of exactly 50688 bytes and five records play.
    RunSetup ok;
    ok.levels = FiveOf(level);
    ok.quitAt = 5000;
    RunResult r = RunRufo2(ok);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(r.frames.empty());
}

TEST(Rufo2Game, ANamedPipeForTheHighScoresLeavesTheDefaults) {
    RunSetup setup;
    setup.levels = FiveOf(WithFarAmbrel(BuildLevel({"R", "="}, 10, 10)));
    setup.pipes = {"HISCORE.RK2"};
    setup.quitAt = 5000;
    RunResult r = RunRufo2(setup);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(r.frames.empty());
}

TEST(Rufo2Game, AnOutputOfTheTestingOptionsThatCannotBeWrittenEndsWithStatusTwo) {
    struct Case {
        std::string option;
        std::string message;
    } cases[] = {
        {"--trace=/dev/full", "--trace: cannot write /dev/full"},
        {"--trace=no/such/dir/trace.jsonl", "--trace: cannot write no/such/dir/trace.jsonl"},
        {"--sound-log=/dev/full", "--sound-log: cannot write /dev/full"},
        {"--wav=/dev/full", "--wav: cannot write /dev/full"},
        {"--record=/dev/full", "--record: cannot write /dev/full"},
        {"--screenshot=1000:/dev/full", "--screenshot: cannot write /dev/full"},
    };
    // Rufo drops off the map at once, so that the death jingle sounds and frames are traced.
    std::vector<uint8_t> level = WithFarAmbrel(BuildLevel({"R"}, 10, 66));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        RunSetup setup;
        setup.levels = FiveOf(level);
        setup.quitAt = 6000;
        setup.extra = {c.option};
        RunResult r = RunRufo2(setup);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");  // the run itself went to its orderly end
    }
}

TEST(Rufo2Game, TheSoundSwitchIsMinusSAsFirstOrSecondArgument) {
    // Rufo drops off the map at once: the death jingle sounds unless the sound is off.
    std::vector<uint8_t> level = WithFarAmbrel(BuildLevel({"R"}, 10, 66));
    struct Case {
        std::vector<std::string> args;
        bool sound;
    } cases[] = {
        {{}, true},          {{"-s"}, false},      {{"x", "-S"}, false}, {{"-S", "y"}, false},
        {{"s"}, true},       {{"/s"}, true},       {{"a", "b", "-s"}, true},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const auto& a : c.args) label += a + " ";
        SCOPED_TRACE(label);
        RunSetup setup;
        setup.levels = FiveOf(level);
        setup.quitAt = 6000;
        setup.extra = {"--sound-log=sound.txt"};
        for (const auto& a : c.args) setup.extra.push_back(a);
        RunResult r = RunRufo2(setup);
        ASSERT_EQ(r.attemptEnds.size(), 1u);
        std::istringstream log(rufo2test::ReadText(r.dir + "/sound.txt"));
        long ms, hz;
        bool tones = false;
        while (log >> ms >> hz)
            if (hz != 0) tones = true;
        EXPECT_EQ(tones, c.sound);
    }
}

// ---- Pictures ----

// A level of floors and ladders all round Rufo, so that map cells lie under every part of
// the frame.
std::vector<uint8_t> BusyLevel() {
    std::vector<std::string> picture;
    for (int r = 0; r < 16; ++r) picture.push_back(r % 2 ? "=========================" : "HHHHHHHHHHHHHHHHHHHHHHHHH");
    picture[8][12] = 'R';
    return WithFarAmbrel(BuildLevel(picture, 1, 1));
}

TEST(Rufo2Game, AfterThreeViewsOnlyTheWindowIsCopiedAndTheFrameStays) {
    std::vector<uint8_t> level = BusyLevel();
    std::vector<long long> t = Baseline(level);
    RunSetup setup;
    setup.levels = FiveOf(level);
    const long long early = t.at(1) + 20, late = t.at(12) + 20;
    setup.extra = {"--screenshot=" + std::to_string(early) + ":early.png",
                  "--screenshot=" + std::to_string(late) + ":late.png"};
    setup.quitAt = late + 500;
    RunResult r = RunRufo2(setup);
    for (const char* name : {"early.png", "late.png"}) {
        SCOPED_TRACE(name);
        rufo2test::Shot shot = rufo2test::ReadShot(r.dir + "/" + name);
        ASSERT_EQ(shot.width, 320);
        // Corners, edges: the frame blocks of the synthetic set are solid in their own colour.
        EXPECT_EQ(shot.At(0, 0), 184);
        EXPECT_EQ(shot.At(319, 0), 185);
        EXPECT_EQ(shot.At(0, 175), 187);
        EXPECT_EQ(shot.At(319, 175), 186);
        EXPECT_EQ(CountColour(shot, 182, 16, 0, 303, 15), 288 * 16);
        EXPECT_EQ(CountColour(shot, 164, 16, 160, 303, 175), 288 * 16);
        EXPECT_EQ(CountColour(shot, 183, 0, 16, 15, 159), 16 * 144);
        EXPECT_EQ(CountColour(shot, 165, 304, 16, 319, 159), 16 * 144);
        // Rufo at (160, 80), standing: PlayerPictures 5, block 192.
        EXPECT_EQ(shot.At(168, 88), 192);
        // The map fills the window but for Rufo's emptied start cell at (160, 72)..(175, 87).
        EXPECT_GT(CountColour(shot, 0, 160, 72, 175, 87), 0);
        EXPECT_EQ(CountColour(shot, 0, 16, 16, 303, 159), CountColour(shot, 0, 160, 72, 175, 87));
    }
}

TEST(Rufo2Game, F1ShowsTheWholeLevelInMiniatureUntilJumpIsPressedAndReleased) {
    std::vector<uint8_t> level = BuildLevel({"R.#", "=AC"}, 10, 10);
    rufo2test::SetMapCell(level, 1, 1, 9);      // a wall in the corner
    rufo2test::SetMapCell(level, 120, 66, 13);  // ambrel in the far corner
    rufo2test::SetMapCell(level, 60, 30, 3);    // a lift start (not shown)
    rufo2test::SetMapCell(level, 61, 30, 1);    // a lift stop (type 1, not shown)
    rufo2test::SetMapCell(level, 70, 40, 172);  // a Kelthar (not shown)
    std::vector<long long> t = Baseline(level);
    RunSetup setup;
    setup.levels = FiveOf(level);
    const long long open = ForPass(t, 5);
    setup.script = Hold(t, KeyF1, 5, 5) + std::to_string(open + 3000) + " down 57\n" +
                  std::to_string(open + 3100) + " up 57\n";
    setup.extra = {"--screenshot=" + std::to_string(open + 1000) + ":map.png",
                  "--screenshot=" + std::to_string(open + 3400) + ":back.png"};
    setup.quitAt = open + 4000;
    RunResult r = RunRufo2(setup);
    rufo2test::Shot map = rufo2test::ReadShot(r.dir + "/map.png");
    ASSERT_EQ(map.width, 320);
    EXPECT_EQ(map.At(101, 21), 1);    // the wall at (1, 1)
    EXPECT_EQ(map.At(220, 86), 10);   // the ambrel at (120, 66)
    EXPECT_EQ(map.At(110, 31), 1);    // the floor under Rufo's start, (10, 11)
    EXPECT_EQ(map.At(111, 31), 10);   // ambrel (11, 11)
    EXPECT_EQ(map.At(112, 31), 12);   // capsule (12, 11)
    EXPECT_EQ(map.At(112, 30), 1);    // the wall (12, 10)
    EXPECT_EQ(map.At(110, 30), 0);    // Rufo is not shown
    EXPECT_EQ(map.At(160, 50), 0);    // the lift start became empty; its stop is type 1
    EXPECT_EQ(map.At(161, 50), 0);
    EXPECT_EQ(map.At(170, 60), 0);    // nor are the Kelthars
    // Black around the map, the legend and the count below it.
    EXPECT_EQ(CountColour(map, 1, 16, 16, 100, 90), 0);
    EXPECT_GT(CountColour(map, 13, 16, 127, 303, 136), 0);
    EXPECT_GT(CountColour(map, 9, 16, 142, 303, 151), 0);
    // The frames stopped while the map was open, and the view came back after Jump.
    rufo2test::Shot back = rufo2test::ReadShot(r.dir + "/back.png");
    ASSERT_EQ(back.width, 320);
    EXPECT_EQ(CountColour(back, 13, 16, 127, 303, 136), 0);
    EXPECT_EQ(back.At(168, 88), 192);
    long long before = 0, after = 0;
    for (const Json& j : r.frames) {
        if (j["ms"].Int() > open + 200 && j["ms"].Int() < open + 3000) ++before;
        if (j["ms"].Int() > open + 3000) ++after;
    }
    EXPECT_EQ(before, 0);
    EXPECT_GT(after, 0);
}

TEST(Rufo2Game, TheLevelCompleteBoxListsTheBonusesAndTheScoreCountsUp) {
    // The only ambrel is the cell Rufo lands on.
    std::vector<uint8_t> level = BuildLevel({"R", "A"}, 10, 10);
    RunSetup setup;
    setup.levels = FiveOf(level);
    setup.quitAt = 12000;
    RunResult first = RunRufo2(setup);
    std::vector<Json> f = Attempt(first, 1);
    ASSERT_FALSE(f.empty());
    ASSERT_TRUE(f.back()["completed"].True());
    const long long done = f.back()["ms"].Int();
    const long long energy = f.back()["energy"].Int();
    ASSERT_FALSE(first.attemptEnds.empty());
    EXPECT_EQ(first.attemptEnds[0]["result"].Int(), 0);
    EXPECT_EQ(first.attemptEnds[0]["score"].Int(), 200 + 1000 + 20 * energy);

    setup.extra = {"--screenshot=" + std::to_string(done + 1500) + ":complete.png"};
    RunResult r = RunRufo2(setup);
    rufo2test::Shot shot = rufo2test::ReadShot(r.dir + "/complete.png");
    ASSERT_EQ(shot.width, 320);
    // The box: black inside, outlined in colour 10.
    EXPECT_EQ(shot.At(30, 40), 10);
    EXPECT_EQ(shot.At(289, 150), 10);
    EXPECT_EQ(shot.At(160, 40), 10);
    EXPECT_EQ(shot.At(35, 45), 0);
    // The title in entry 254 (faded in to red), the figures in entry 255 (white).
    EXPECT_GT(CountColour(shot, 254, 31, 41, 288, 80), 0);
    EXPECT_GT(CountColour(shot, 255, 31, 90, 288, 131), 0);
    EXPECT_EQ(shot.palette[3 * 255], 251);  // level 62
    EXPECT_EQ(shot.palette[3 * 254 + 1], 0);
    // Outside the box the last view stays: the frame.
    EXPECT_EQ(shot.At(0, 0), 184);
}

}  // namespace
