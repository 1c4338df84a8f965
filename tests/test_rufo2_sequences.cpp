// rufo2 rules checked against their exact figures: in-process the teleport's wipes and tones,
// the count-up after a completed level and the extra life; end to end the death sequence's two
// views, the game over after the last life and the extra life of a level bonus.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "frontend/screen_utils.h"
#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/graphstart.h"
#include "platform/options.h"
#include "platform/picture.h"
#include "platform/shared.h"
#include "platform/tone.h"
#include "platform/tune.h"
#include "rufo2/guards.h"
#include "rufo2/level_loop.h"
#include "rufo2/level_state.h"
#include "rufo2/movement.h"
#include "rufo2/pickups.h"
#include "rufo2/run_buffers.h"
#include "rufo2/startup.h"
#include "rufo2/trace.h"
#include "rufo2/view.h"
#include "test_rufo2_harness.h"
#include "world/cells.h"
#include "world/keyflags.h"

using namespace platform;
using namespace world;
using namespace frontend;
using namespace rufo2;

using rufo2test::BuildLevel;

namespace {

std::string workDir;

struct ToneChange {
    uint64_t ms;
    unsigned hz;
};

class Rufo2Sequences : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { rufo2test::StartRulesInProcess(&workDir); }

    void TearDown() override {
        if (KeyboardHandlerInstalled()) RemoveKeyboardHandler();
        SetSoundOff(false);
    }

    // A first attempt at a level drawn at column 10, row 10, with a piece of ambrel far away.
    void Start(const std::vector<std::string>& picture, bool farAmbrel = true) {
        std::vector<uint8_t> map = BuildLevel(picture, 10, 10);
        if (farAmbrel) rufo2test::SetMapCell(map, 110, 60, 13);
        std::memcpy(LevelMap.cells, map.data(), map.size());
        GameValues = {0, 0, 7, 100, 1};
        Level = LevelRec{};
        Attempt = AttemptRec{};
        ClearPicture();
        std::memset(BorderBuffer, 0, ScreenBufferBytes);
        SetUpAttempt(1);
    }

    void Pass() {
        ClearKeyFlags();
        RunPass();
    }
    void Passes(int n) {
        for (int i = 0; i < n && !AttemptOver(); ++i) Pass();
    }

    // The tone changes made from change number `from` on.
    static std::vector<ToneChange> TonesSince(int from) {
        std::vector<ToneChange> out;
        for (int i = from; i < ToneChangeCount(); ++i)
            out.push_back({ToneChangeNs(i) / NsPerMs, ToneChangeHz(i)});
        return out;
    }

    LevelRec& S() { return Level; }
    AttemptRec& A() { return Attempt; }
};

// The picture's pixel at (x, y), an owed view drawn first.
uint8_t Pixel(int x, int y) {
    SettlePicture();
    return VisiblePicture[320 * y + x];
}

// ---- Teleport ----

TEST_F(Rufo2Sequences, TeleportWipesWithRisingTonesAndOpensOnTheViewAtTheNewPlace) {
    for (bool soundOff : {false, true}) {
        SCOPED_TRACE(soundOff ? "sound off" : "sound on");
        Start({"R......", "======="});
        Passes(3);
        NoSound();
        SetSoundOff(soundOff);
        S().teleportX = 144;
        S().teleportY = 152;
        S().playerX = 192;
        const int from = ToneChangeCount();
        const uint64_t t0 = MachineTimeMs();
        Teleport();
        EXPECT_EQ(S().playerX, 144);
        EXPECT_EQ(S().playerY, 152);
        EXPECT_FALSE(TunePlayerView().speakerHeld);
        EXPECT_EQ(MachineTimeMs(), t0 + 6 * 219);  // three wipes of 73 lines, 6 ms each
        std::vector<ToneChange> tones = TonesSince(from);
        if (soundOff) {
            EXPECT_TRUE(tones.empty());
        } else {
            // (73 - k) x 2, (146 - k) x 2, (219 - k) x 2 Hz for k = 72 down to 0, one a line,
            // then silence.
            ASSERT_EQ(tones.size(), 3u * 73u + 1u);
            for (int wipe = 0; wipe < 3; ++wipe) {
                for (int k = 72; k >= 0; --k) {
                    const int line = 73 * wipe + (72 - k);
                    const ToneChange& t = tones[static_cast<size_t>(line)];
                    EXPECT_EQ(t.hz, static_cast<unsigned>((73 * (wipe + 1) - k) * 2)) << line;
                    EXPECT_EQ(t.ms, t0 + static_cast<uint64_t>(6 * line)) << line;
                }
            }
            EXPECT_EQ(tones.back().hz, 0u);
            EXPECT_EQ(tones.back().ms, t0 + 6 * 219);
        }
        // The window opened on the view composed at the new place (Rufo at (160, 80) on the
        // floor); the frame around it is untouched.
        for (int y = 16; y <= 159; ++y)
            for (int x = 16; x <= 303; ++x)
                ASSERT_EQ(Pixel(x, y), BackBuffer[320 * y + x]) << x << "," << y;
        EXPECT_EQ(Pixel(168, 88), 192);
        EXPECT_EQ(Pixel(168, 100), 5);
        EXPECT_EQ(Pixel(0, 0), 184);
        EXPECT_EQ(Pixel(8, 80), 183);
        EXPECT_EQ(Pixel(311, 80), 165);
    }
}

// ---- The end of an attempt ----

TEST_F(Rufo2Sequences, TheCountUpClicksOnceForEveryTenPointsFromTheOldScoreToTheNew) {
    struct Case {
        bool soundOff;
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soundOff ? "sound off" : "sound on");
        Start({"R", "A"}, false);
        Passes(10);
        ASSERT_TRUE(A().completed);
        SetSoundOff(c.soundOff);
        NoSound();
        const int32_t oldScore = GameValues.score;
        const int32_t bonus = 1000 + 20 * GameValues.energy;
        const int from = ToneChangeCount();
        EndAttempt();
        EXPECT_EQ(GameValues.score, oldScore + bonus);
        EXPECT_FALSE(TunePlayerView().speakerHeld);
        std::vector<ToneChange> tones = TonesSince(from);
        // From score div 10 before the bonuses to score div 10 after them, both included.
        const size_t steps = c.soundOff ? 0 : static_cast<size_t>(bonus / 10 + 1);
        ASSERT_EQ(tones.size(), 2 * steps);
        for (size_t i = 0; i < tones.size(); ++i)
            ASSERT_EQ(tones[i].hz, i % 2 == 0 ? 1500u : 0u) << "change " << i;
    }
}

// ---- Extra lives ----

TEST_F(Rufo2Sequences, AnExtraLifeComesWhenTheScorePassesAMultipleOf20000) {
    struct Case {
        const char* name;
        int32_t score, lastLifeScore;
        uint16_t lives;
        char pickup;  // 'B' a bonus box (50), 'A' ambrel (200), '=' nothing
        uint16_t livesAfter;
        int iconsShown;  // life icons the status line drew at that moment (-1: not redrawn)
    } cases[] = {
        {"just short", 19790, 0, 7, 'A', 7, -1},
        {"reaching it", 19800, 0, 7, 'A', 8, 7},
        {"the multiple of the last life does not count again", 20050, 20000, 7, 'B', 7, -1},
        {"past two multiples at once: one life", 45000, 0, 7, '=', 8, 7},
        {"held at ten, drawn before it is held", 59950, 40000, 10, 'B', 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({"R.", std::string("=") + c.pickup});
        Passes(2);
        ASSERT_EQ(S().playerY, 152);
        GameValues.score = c.score;
        GameValues.lastLifeScore = c.lastLifeScore;
        GameValues.lives = c.lives;
        ClearPicture();
        S().playerX = 160;  // onto column 11
        Pass();
        const int32_t points = c.pickup == 'A' ? 200 : c.pickup == 'B' ? 50 : 0;
        ASSERT_EQ(GameValues.score, c.score + points);
        EXPECT_EQ(GameValues.lives, c.livesAfter);
        const bool given = c.iconsShown >= 0;
        EXPECT_EQ(GameValues.lastLifeScore, given ? c.score + points : c.lastLifeScore);
        // PlayerPictures 7 is block 194: the icons on the status line.
        int icons = 0;
        for (int i = 1; i <= 11; ++i)
            if (Pixel(9 * i + 35 + 8, 184 + 8) == 194) ++icons;
        if (given) {
            EXPECT_EQ(icons, c.iconsShown);
        }
        Pass();  // no second life for the same multiple
        EXPECT_EQ(GameValues.lives, c.livesAfter);
    }
}

// ---- End to end: the game sequence ----

// The program time of the last frame of attempt n (1-based) of a run.
long long LastFrameMs(const rufo2test::RunResult& r, int n) {
    int attempt = 1;
    long long ms = -1;
    for (const rufo2test::Json& j : r.all) {
        if (j.Has("event")) {
            if (attempt == n) return ms;
            ++attempt;
            continue;
        }
        if (attempt == n) ms = j["ms"].Int();
    }
    return ms;
}

TEST(Rufo2SequencesGame, ADeathShowsRufoWhereHeDiedThenWithoutHimAndOnlyTheLastLifeSkipsTheDissolve) {
    // Rufo falls onto spikes at once, seven times.
    std::vector<uint8_t> level = BuildLevel({"R", ".", "^"}, 10, 10);
    rufo2test::SetMapCell(level, 110, 60, 13);
    rufo2test::RunSetup setup;
    setup.levels = rufo2test::FiveOf(level);
    setup.quitAt = 80000;
    rufo2test::RunResult first = rufo2test::RunRufo2(setup);
    ASSERT_EQ(first.attemptEnds.size(), 7u);
    const long long died = LastFrameMs(first, 1), diedLast = LastFrameMs(first, 7);
    ASSERT_GT(died, 0);
    ASSERT_GT(diedLast, 0);

    // The death sequence: the view with Rufo, 700 ms later the view without him, 1200 ms later
    // the dissolve; after the last life GAME OVER is written over the last view instead.
    setup.extra = {"--screenshot=" + std::to_string(died + 350) + ":with.png",
                   "--screenshot=" + std::to_string(died + 1300) + ":without.png",
                   "--screenshot=" + std::to_string(died + 1900 + 1200) + ":dissolved.png",
                   "--screenshot=" + std::to_string(diedLast + 1900 + 1500) + ":gameover.png"};
    setup.quitAt = diedLast + 1900 + 2000;
    rufo2test::RunResult r = rufo2test::RunRufo2(setup);
    rufo2test::Shot with = rufo2test::ReadShot(r.dir + "/with.png");
    rufo2test::Shot without = rufo2test::ReadShot(r.dir + "/without.png");
    rufo2test::Shot dissolved = rufo2test::ReadShot(r.dir + "/dissolved.png");
    rufo2test::Shot gameover = rufo2test::ReadShot(r.dir + "/gameover.png");
    ASSERT_EQ(with.width, 320);
    ASSERT_EQ(without.width, 320);
    ASSERT_EQ(dissolved.width, 320);
    ASSERT_EQ(gameover.width, 320);
    // Standing on the spikes: PlayerPictures 5 (block 192) at (160, 80); then the spikes of
    // row 12 (block 2) show where he was.
    EXPECT_EQ(with.At(168, 88), 192);
    EXPECT_EQ(without.At(168, 88), 2);
    EXPECT_EQ(without.At(0, 0), 184);
    // With lives left the picture is dissolved (and the next level-start screen follows).
    EXPECT_NE(dissolved.At(0, 0), 184);
    // The last life: the frame of the last view is still there under GAME OVER.
    EXPECT_EQ(gameover.At(0, 0), 184);
    EXPECT_EQ(gameover.At(319, 175), 186);
    int yellow = 0;
    for (int y = 70; y <= 110; ++y)
        for (int x = 60; x <= 260; ++x)
            if (gameover.At(x, y) == 14) ++yellow;
    EXPECT_GT(yellow, 100);
}

TEST(Rufo2SequencesGame, AnExtraLifeFromTheLevelBonusComesWithTheNextLevel) {
    // Ninety pieces of ambrel in a row: 18000 points; the level bonus takes the score past
    // 20000 during the count-up, after the last frame of the level.
    std::string floor = "#" + std::string(90, 'A') + "#";
    std::vector<uint8_t> level = BuildLevel({"#R" + std::string(89, '.') + "#", floor}, 1, 2);
    rufo2test::RunSetup setup;
    setup.levels = rufo2test::FiveOf(level);
    setup.script = "3300 down 45\n";
    setup.quitAt = 80000;
    rufo2test::RunResult first = rufo2test::RunRufo2(setup);
    ASSERT_GE(first.attemptEnds.size(), 1u);
    const rufo2test::Json& end = first.attemptEnds[0];
    ASSERT_EQ(end["result"].Int(), 0);
    ASSERT_GE(end["score"].Int(), 20000);
    // The frames never saw 20000; the attempt ended with 7 lives and 18000 points.
    long long lastLevel1Ms = LastFrameMs(first, 1);
    for (const rufo2test::Json& j : first.frames) {
        if (j["level"].Int() != 1) continue;
        EXPECT_EQ(j["lives"].Int(), 7);
        EXPECT_LT(j["score"].Int(), 20000);
    }
    EXPECT_EQ(end["lives"].Int(), 7);
    // Level 2 starts with the life given.
    long long level2Ms = -1;
    for (const rufo2test::Json& j : first.frames) {
        if (j["level"].Int() == 2) {
            EXPECT_EQ(j["lives"].Int(), 8);
            if (level2Ms < 0) level2Ms = j["ms"].Int();
        }
    }
    ASSERT_GT(level2Ms, lastLevel1Ms);
    // Its status line shows seven icons (PlayerPictures 7, block 194).
    setup.extra = {"--screenshot=" + std::to_string(level2Ms + 50) + ":level2.png"};
    setup.quitAt = level2Ms + 500;
    rufo2test::RunResult r = rufo2test::RunRufo2(setup);
    rufo2test::Shot shot = rufo2test::ReadShot(r.dir + "/level2.png");
    ASSERT_EQ(shot.width, 320);
    int icons = 0;
    for (int i = 1; i <= 10; ++i)
        if (shot.At(9 * i + 35 + 8, 192) == 194) ++icons;
    EXPECT_EQ(icons, 7);
}

}  // namespace
