// The rules of a rufo2 level run in-process: a level drawn as a small text picture, passes run
// with the key flags set directly (unpaced), and the state read back after each pass or from
// the frame trace.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/graph.h"
#include "platform/graphstart.h"
#include "platform/options.h"
#include "platform/picture.h"
#include "platform/random.h"
#include "platform/shared.h"
#include "platform/tune.h"
#include "frontend/screen_utils.h"
#include "rufo2/guards.h"
#include "rufo2/level_loop.h"
#include "rufo2/level_state.h"
#include "rufo2/movement.h"
#include "rufo2/pickups.h"
#include "rufo2/run_buffers.h"
#include "rufo2/startup.h"
#include "world/trace.h"
#include "rufo2/view.h"
#include "test_rufo2_harness.h"
#include "world/cells.h"
#include "world/keyflags.h"

using namespace platform;
using namespace world;
using namespace frontend;
using namespace rufo2;

using rufo2test::BuildLevel;
using rufo2test::Json;

namespace {

std::string workDir;

// Keys held for a pass.
struct Keys {
    bool left = false, right = false, up = false, down = false, jump = false;
    bool f1 = false, f2 = false, f3 = false;
};

class Rufo2Rules : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { rufo2test::StartRulesInProcess(&workDir); }

    void TearDown() override {
        if (KeyboardHandlerInstalled()) RemoveKeyboardHandler();
        CloseTrace();
    }

    // Starts a first attempt at a level: the picture at column `column`, row `row`; a piece of
    // ambrel far away keeps the level from being completed at once unless noAmbrel is set.
    void Start(const std::vector<std::string>& picture, int column = 10, int row = 10,
               bool farAmbrel = true) {
        std::vector<uint8_t> map = BuildLevel(picture, column, row);
        if (farAmbrel) rufo2test::SetMapCell(map, 110, 60, 13);
        std::memcpy(LevelMap.cells, map.data(), map.size());
        GameValues = {0, 0, 7, 100, 1};
        Level = LevelRec{};
        Attempt = AttemptRec{};
        Level.restart = false;
        ClearPicture();
        std::memset(BorderBuffer, 0, ScreenBufferBytes);
        OpenTrace((workDir + "/trace.jsonl").c_str());
        SetUpAttempt(1);
    }

    // One pass with the given keys held.
    void Pass(const Keys& k = {}) {
        KeyFlagSet held{0};
        held.Set(GameKey::Left, k.left);
        held.Set(GameKey::Right, k.right);
        held.Set(GameKey::Up, k.up);
        held.Set(GameKey::Down, k.down);
        held.Set(GameKey::Jump, k.jump);
        held.Set(GameKey::F1, k.f1);
        held.Set(GameKey::F2, k.f2);
        held.Set(GameKey::F3, k.f3);
        WriteKeyFlags(held);
        RunPass();
    }
    void Passes(int n, const Keys& k = {}) {
        for (int i = 0; i < n && !AttemptOver(); ++i) Pass(k);
    }

    // The frames traced since the start (or the last call), in order.
    std::vector<Json> Frames() {
        CloseTrace();
        std::vector<Json> frames;
        std::istringstream lines(rufo2test::ReadText(workDir + "/trace.jsonl"));
        std::string line;
        while (std::getline(lines, line)) {
            Json j;
            rufo2test::JsonReader reader(line);
            if (reader.Read(&j) && !j.Has("event")) frames.push_back(j);
        }
        OpenTrace((workDir + "/trace.jsonl").c_str());
        return frames;
    }

    LevelRec& S() { return Level; }
    AttemptRec& A() { return Attempt; }
};

Keys Right() { Keys k; k.right = true; return k; }
Keys Left() { Keys k; k.left = true; return k; }
Keys Up() { Keys k; k.up = true; return k; }
Keys Down() { Keys k; k.down = true; return k; }
Keys Jump() { Keys k; k.jump = true; return k; }

// ---- Movement ----

// The trace's numbers at the edges of each way of writing them: one and two digits inline, three
// and four without a loop, five and more counted first, and the sign; the coordinates of the
// Kelthars and lifts (up to 65535) the same way as any number.
TEST(TraceNumbers, EveryWidthIsWrittenInFull) {
    const struct {
        long long value;
        const char* text;
    } cases[] = {{0, "0"},          {9, "9"},           {10, "10"},         {99, "99"},
                 {100, "100"},      {909, "909"},       {1000, "1000"},     {9999, "9999"},
                 {10000, "10000"},  {65535, "65535"},   {99999, "99999"},   {100000, "100000"},
                 {999, "999"},      {1234567, "1234567"},
                 {-1, "-1"},        {-10000, "-10000"}, {9223372036854775807ll, "9223372036854775807"},
                 {-9223372036854775807ll - 1, "-9223372036854775808"}};
    for (const auto& c : cases) {
        TraceLine line;
        line.Put('[');
        line.Signed(c.value);
        line.Put(']');
        EXPECT_EQ(std::string(line.text, line.length), "[" + std::string(c.text) + "]") << c.value;
        if (c.value >= 0 && c.value <= 65535) {
            TraceLine coordinate;
            coordinate.Coordinate(static_cast<unsigned>(c.value));
            EXPECT_EQ(std::string(coordinate.text, coordinate.length), c.text) << c.value;
        }
    }
    TraceLine line;
    line.Unsigned(18446744073709551615ull);
    EXPECT_EQ(std::string(line.text, line.length), "18446744073709551615");
}

TEST_F(Rufo2Rules, ClimbingUnderACeilingRightStepKeepsTheClimbLeftStepEndsIt) {
    // A ladder that runs up into a wall; walls to the left at the top.
    Start({"##.",
           "#H.",
           ".H.",
           "RH#",
           "=F="}, 9, 10);
    Passes(3);
    ASSERT_EQ(S().playerY, 200);
    Passes(8, Right());  // stops against the wall at x 148
    ASSERT_EQ(S().playerX, 148);
    while (S().playerY > 152 && !AttemptOver()) Pass(Up());
    ASSERT_TRUE(A().climbing);
    ASSERT_EQ(S().playerX, 144);  // snapped to the ladder's left edge
    ASSERT_EQ(S().playerY, 152);

    Pass(Right());  // the probe finds the wall at head height in his own column
    EXPECT_TRUE(A().climbing);
    EXPECT_EQ(S().playerX, 144);
    EXPECT_EQ(S().playerY, 152);

    Pass(Left());  // blocked too, but a left step always ends the climb
    EXPECT_FALSE(A().climbing);
    EXPECT_EQ(S().playerX, 144);
    EXPECT_EQ(S().facing, -1);
    Passes(10);
    EXPECT_EQ(S().playerY, 200);  // he drops down the ladder to its foot
}

TEST_F(Rufo2Rules, TheClimbEndsAt16mMinus26AndTheNextFallSettlesOnTheTopCell) {
    // The top LadderFloor in row m = 10.
    Start({"L", "H", "H", "F", "="}, 10, 10);
    S().playerX = 144;
    S().playerY = 138;
    A().climbing = true;
    ClimbUp();
    EXPECT_EQ(S().playerY, 136);
    EXPECT_TRUE(A().climbing);  // the centre row is still the ladder's top cell
    ClimbUp();
    EXPECT_EQ(S().playerY, 16 * 10 - 26);
    EXPECT_FALSE(A().climbing);
    Fall();
    EXPECT_EQ(S().playerY, 136);
    EXPECT_TRUE(A().falling);
    Fall();
    EXPECT_EQ(S().playerY, 136);  // standing on row 10
    EXPECT_FALSE(A().falling);
}

TEST_F(Rufo2Rules, ClimbDownStartsOnALadderFloorNotOnALadderFoot) {
    struct Case {
        char top;
        bool climbs;
    } cases[] = {{'L', true}, {'F', false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("standing on ") + c.top);
        Start({"R",
               std::string(1, c.top),
               "H",
               "H",
               "="});
        Passes(3);
        ASSERT_EQ(S().playerY, 152);
        Pass(Down());
        EXPECT_EQ(A().climbing, c.climbs);
        EXPECT_EQ(S().playerY, c.climbs ? 154 : 152);
        if (c.climbs) {
            // Ladder cells cannot be stood on: only climbing holds him on them.
            Passes(30, Down());
            EXPECT_EQ(S().playerY, 200);
        }
    }
}

TEST_F(Rufo2Rules, StepsPastSolidFloorButNotAWallInTheFloorRow) {
    Start({"R....",
           "SSS#="}, 10, 13);
    Passes(3);
    ASSERT_EQ(S().playerY, 200);
    Passes(20, Right());
    // The wall in column 13 of the floor row blocks at the lower probe; the SolidFloor cells
    // under his feet never do.
    EXPECT_EQ(S().playerX, 180);
    EXPECT_FALSE(A().falling);
}

TEST_F(Rufo2Rules, LeftAndRightTogetherOrUpAndDownTogetherMoveNothing) {
    Start({".L.",
           ".H.",
           ".R.",
           "=F="}, 10, 10);
    Passes(3);
    const uint16_t x = S().playerX, y = S().playerY;
    Keys both = Right();
    both.left = true;
    Passes(4, both);
    Keys upDown = Up();
    upDown.down = true;
    Passes(4, upDown);
    EXPECT_EQ(S().playerX, x);
    EXPECT_EQ(S().playerY, y);
    EXPECT_FALSE(A().climbing);
}

TEST_F(Rufo2Rules, AHeadBumpTurnsTheJumpStepIntoAFullStep) {
    Start({"#..",
           "R..",
           "==="}, 10, 12);
    Passes(3);
    ASSERT_EQ(S().playerY, 200);
    ASSERT_EQ(A().jumpPhase, 0);
    Frames();
    Keys k = Right();
    k.jump = true;
    Pass(k);  // a step of 4, then the jump carries him right at 1 pixel a moving step
    Passes(6);
    std::vector<Json> f = Frames();
    long long minY = 1 << 20;
    for (const Json& j : f) minY = std::min(minY, j["playerY"].Int());
    // Rises 4 and 4 (the first call stands still), then the wall of row 12 stops him.
    EXPECT_EQ(minY, 192);
    // 144 + 4 (walking) + 1 + 1 (jump steps) + 4 (the bump's step is a full one).
    EXPECT_EQ(S().playerX, 154);
    EXPECT_EQ(S().playerY, 200);
    // The first frame that ends the jump is the bump: falling, and the same frame's Fall has
    // already taken him 2 pixels down from 192.
    bool tookOff = false;
    for (const Json& j : f) {
        if (j["jumping"].True()) tookOff = true;
        if (!tookOff || j["jumping"].True()) continue;
        EXPECT_TRUE(j["falling"].True());
        EXPECT_EQ(j["playerY"].Int(), 194);
        break;
    }
    EXPECT_TRUE(tookOff);
}

TEST_F(Rufo2Rules, JumpPhaseCarriesOverBetweenJumps) {
    Start({"R", "="});
    Passes(3);
    for (int jump = 0; jump < 3; ++jump) {
        Frames();
        Pass(Jump());
        Passes(8);
        std::vector<Json> f = Frames();
        long long minY = 1 << 20;
        for (const Json& j : f) minY = std::min(minY, j["playerY"].Int());
        EXPECT_EQ(minY, 152 - 20) << "jump " << jump;
        EXPECT_FALSE(A().jumping);
        EXPECT_EQ(S().playerY, 152);
    }
}

// ---- Kelthars ----

TEST_F(Rufo2Rules, AKelthartTurnsAtTheLastFloorCellAndWalksThroughWalls) {
    Start({"K.....r",
           "===....",
           ".......",
           "...k#..",
           "......."});
    // Kelthar 1 walks right on a floor of three cells; Kelthar 2 walks left on no floor but
    // would turn at once; put a floor under it with a wall in its way.
    for (int c = 11; c <= 15; ++c) SetCellValue(c, 14, 5);
    ASSERT_EQ(S().guardCount, 2);
    int min1 = 1 << 20, max1 = 0, min2 = 1 << 20, max2 = 0;
    for (int i = 0; i < 60; ++i) {
        Pass();
        min1 = std::min<int>(min1, S().guards[1].x);
        max1 = std::max<int>(max1, S().guards[1].x);
        min2 = std::min<int>(min2, S().guards[2].x);
        max2 = std::max<int>(max2, S().guards[2].x);
    }
    EXPECT_EQ(min1, 144);
    EXPECT_EQ(max1, 176);  // the left edge of the last floor cell
    // Kelthar 2 starts in column 13 and walks on the floor of columns 11 to 15, through the
    // wall in column 14.
    EXPECT_EQ(min2, 160);
    EXPECT_EQ(max2, 224);
}

TEST_F(Rufo2Rules, FrozenKelthartsStandStillButStillCatch) {
    Start({"R...k",
           "C===="});
    Passes(2);
    ASSERT_TRUE(A().guardsFrozen);
    const uint16_t gx = S().guards[1].x;
    Frames();
    while (!AttemptOver()) Pass(Right());
    EXPECT_EQ(S().guards[1].x, gx);
    EXPECT_TRUE(A().dead);
    EXPECT_EQ(A().result, ResultDied);
    EXPECT_EQ(GameValues.lives, 6);
    std::vector<Json> f = Frames();
    ASSERT_FALSE(f.empty());
    EXPECT_TRUE(f.back()["guardsFrozen"].True());
}

TEST_F(Rufo2Rules, TwoKelthartsTakeTwoLivesButNeverBelowZero) {
    struct Case {
        uint16_t livesBefore, livesAfter;
    } cases[] = {{7, 5}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.livesBefore);
        Start({"R.K.K", "====="});
        Passes(2);
        GameValues.lives = c.livesBefore;
        A().guardsFrozen = true;
        for (int i = 1; i <= 2; ++i) {
            S().guards[i].x = S().playerX;
            S().guards[i].y = S().playerY;
        }
        Pass();
        EXPECT_TRUE(A().dead);
        EXPECT_EQ(GameValues.lives, c.livesAfter);
    }
}

// ---- Lifts ----

// The generator's draws, worked out independently of it.
struct Lcg {
    uint32_t seed;
    uint16_t Draw(uint16_t n) {
        seed = seed * 134775813u + 1u;
        return n == 0 ? 0 : static_cast<uint16_t>((seed >> 16) % n);
    }
};

TEST_F(Rufo2Rules, LiftsStartOnTheirTrackFromTheSharedDraws) {
    const uint32_t seeds[] = {0, 12345, 0xDEADBEEF};
    for (uint32_t seed : seeds) {
        SCOPED_TRACE(seed);
        SetRandomSeed(seed);
        // Two lifts in one column: the lower one's search passes the upper one's start cell and
        // finds the same stop. A third lift in the next column.
        Start({"11",
               "..",
               "..",
               "T.",
               "..",
               ".T",
               "T=",
               "==",
               "R."});
        ASSERT_EQ(S().liftCount, 3);
        Lcg lcg{seed};
        struct Expect {
            uint16_t bottomY, topY;
        } expect[] = {{16 * 12, 16 * 10}, {16 * 15, 16 * 10}, {16 * 14, 16 * 10}};
        // Found column by column: (10, 13), (10, 16), then (11, 15).
        for (int i = 0; i < 3; ++i) {
            const Lift& l = S().lifts[i + 1];
            EXPECT_EQ(l.bottomY, expect[i].bottomY) << "lift " << i + 1;
            EXPECT_EQ(l.topY, expect[i].topY) << "lift " << i + 1;
            uint16_t y = static_cast<uint16_t>(l.bottomY - lcg.Draw(l.bottomY - l.topY - 2) - 1);
            y = static_cast<uint16_t>(y & 0xFFFE);
            int speed = lcg.Draw(2) == 0 ? 2 : -2;
            EXPECT_EQ(l.speed, speed) << "lift " << i + 1;
            EXPECT_GE(l.y, l.topY + 2);
            EXPECT_LE(l.y, l.bottomY - 2);
            EXPECT_EQ(l.y % 2, 0);
            EXPECT_EQ(l.block, 3);
        }
        EXPECT_EQ(CellValue(10, 13), 0);  // the start cells are emptied
        EXPECT_EQ(CellValue(10, 10), 1);  // the stops stay
    }
}

TEST_F(Rufo2Rules, ALiftWithoutATrackStandsAtItsStartCell) {
    // Lift 1 has no stop above it, lift 2 has its stop directly above; lift 3 is whole. Every
    // lift takes its two draws, so lift 3 starts as if the others were whole as well.
    SetRandomSeed(777);
    Start({"..1",
           "...",
           ".1.",
           "TTT",
           "===",
           "R.."});
    ASSERT_EQ(S().liftCount, 3);
    Lcg lcg{777};
    lcg.Draw(0), lcg.Draw(2), lcg.Draw(0), lcg.Draw(2);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(S().lifts[i].y, S().lifts[i].bottomY);
        EXPECT_EQ(S().lifts[i].topY, S().lifts[i].bottomY);
        EXPECT_EQ(S().lifts[i].speed, 0);
    }
    const Lift& whole = S().lifts[3];
    uint16_t y = static_cast<uint16_t>(whole.bottomY - lcg.Draw(whole.bottomY - whole.topY - 2) - 1);
    EXPECT_EQ(whole.y, y & 0xFFFE);
    bool moved = false;
    const uint16_t firstY = whole.y;
    for (int pass = 0; pass < 40; ++pass) {
        Pass();
        for (int i = 1; i <= 2; ++i) ASSERT_EQ(S().lifts[i].y, S().lifts[i].bottomY);
        if (whole.y != firstY) moved = true;
    }
    EXPECT_TRUE(moved);
}

TEST_F(Rufo2Rules, ALiftTurnsAtTheTopAndBottomOfItsTrack) {
    Start({"1R",
           "..",
           "..",
           "..",
           "T.",
           "=="});
    const Lift& l = S().lifts[1];
    ASSERT_EQ(l.topY, 160);
    ASSERT_EQ(l.bottomY, 208);
    Frames();
    Passes(100);
    long long lo = 1 << 20, hi = 0;
    std::vector<long long> ys;
    for (const Json& j : Frames()) {
        const long long y = j["lifts"][0].Int();
        lo = std::min(lo, y);
        hi = std::max(hi, y);
        if (ys.empty() || ys.back() != y) ys.push_back(y);
    }
    EXPECT_EQ(lo, 160);
    EXPECT_EQ(hi, 208);
    // Two pixels at a time, turning on the end positions: ..., 206, 208, 206, ...
    for (size_t i = 1; i < ys.size(); ++i) EXPECT_EQ(std::abs(ys[i] - ys[i - 1]), 2);
}

TEST_F(Rufo2Rules, ALiftCarryingRufoUnderAWallKnocksHimOff) {
    struct Case {
        char wall;
        int lowestY;
    } cases[] = {{'#', 96}, {'S', 96}, {'M', 88}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wall);
        Start({"1",
               ".",
               ".",
               ".",
               std::string(1, c.wall),
               ".",
               ".",
               ".",
               ".",
               ".",
               "T",
               "=",
               ".R"}, 10, 2);
        Lift& l = S().lifts[1];
        l.y = 160;
        l.speed = -2;
        S().playerX = l.x;
        S().playerY = static_cast<uint16_t>(l.y - 8);
        Frames();
        bool rode = false, knocked = false;
        int lowest = 1 << 20;
        for (int i = 0; i < 60 && !knocked; ++i) {
            Pass();
            for (const Json& j : Frames()) {
                lowest = std::min<int>(lowest, static_cast<int>(j["playerY"].Int()));
                if (j["ridingLift"].Int() == 1) rode = true;
                if (rode && j["ridingLift"].Int() == 0 && j["falling"].True()) knocked = true;
            }
        }
        EXPECT_TRUE(rode);
        EXPECT_TRUE(knocked);
        // The lift goes on up through the wall to the top of its track.
        for (int i = 0; i < 100 && l.y != l.topY; ++i) Pass();
        EXPECT_EQ(l.y, l.topY);
        // A wall at his top row stops him with his head just under it; a middle wall at his
        // centre lets him rise half a cell further.
        EXPECT_EQ(lowest, c.lowestY);
    }
}

// ---- Pickups and energy ----

TEST_F(Rufo2Rules, PickupsNeedRufoWithinFourPixelsOfTheColumnEdge) {
    Start({"R.....", "=B=A=C"});
    Passes(2);
    struct Step {
        uint16_t x;
        bool taken;
    };
    // Bonus box in column 11 (x 160), ambrel in column 13 (x 192).
    const Step steps[] = {{165, false}, {164, true}};
    for (const Step& s : steps) {
        SetCellValue(11, 11, 17);
        GameValues.score = 0;
        S().playerX = s.x;
        S().playerY = 152;
        Pass();
        EXPECT_EQ(GameValues.score, s.taken ? 50 : 0) << "x " << s.x;
        EXPECT_EQ(CellValue(11, 11), s.taken ? 5 : 17) << "x " << s.x;
    }
    GameValues.score = 0;
    S().playerX = 192;
    Pass();
    EXPECT_EQ(S().ambrelCollected, 1);
    EXPECT_EQ(GameValues.score, 200);
    EXPECT_EQ(CellValue(13, 11), 5);
    int effects = 0;
    for (int i = 1; i <= EffectSlots; ++i)
        if (!A().effects[i].free && A().effects[i].block == 14) ++effects;
    EXPECT_EQ(effects, 1);
}

TEST_F(Rufo2Rules, WithEveryEffectBusyAPickupStillCounts) {
    Start({"R.", "=B"});
    for (int i = 1; i <= EffectSlots; ++i) A().effects[i] = {false, 0, 0, 0, 99};
    S().playerX = 160;
    S().playerY = 152;
    Pass();
    EXPECT_EQ(GameValues.score, 50);
    EXPECT_EQ(CellValue(11, 11), 5);
    for (int i = 1; i <= EffectSlots; ++i) EXPECT_EQ(A().effects[i].block, 99) << "slot " << i;
}

TEST_F(Rufo2Rules, ACapsuleAtEnergy80FreezesForExactlySixTicks) {
    Start({"R..", "==C"});
    Passes(2);
    GameValues.energy = 80;
    Frames();
    S().playerX = 176;
    S().playerY = 152;
    int frames = 0;
    while (GameValues.energy > 90 || frames == 0) {
        Pass();
        frames += 8;
        ASSERT_LT(frames, 4000);
    }
    std::vector<Json> f = Frames();
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(f.front()["energy"].Int(), 99);  // min(80 + 50, 100), less the capsule's tick
    EXPECT_TRUE(f.front()["guardsFrozen"].True());
    EXPECT_TRUE(f.front()["teleportAvailable"].True());
    // The freeze holds while the ticks find 99, 98, 97, 96 and 95; the tick that finds 94
    // (94 + 4 < 99) ends it.
    for (const Json& j : f) {
        const long long e = j["energy"].Int();
        EXPECT_EQ(j["guardsFrozen"].True(), e >= 94) << "energy " << e;
    }
}

TEST_F(Rufo2Rules, F2SetsTheTeleportPointOnceAfterACapsuleAndF3ReturnsToIt) {
    Start({"R.......", "==C====="});
    Passes(2);
    Keys f2;
    f2.f2 = true;
    Keys f3;
    f3.f3 = true;
    Pass(f2);  // no capsule yet
    Pass(f3);  // no point yet
    EXPECT_EQ(S().teleportX, 0);
    EXPECT_EQ(S().teleportY, 0);
    EXPECT_EQ(S().playerX, 144);
    Passes(8, Right());  // over the capsule in column 12
    ASSERT_TRUE(S().teleportAvailable);
    const uint16_t pointX = S().playerX;
    const uint16_t energy = GameValues.energy;
    Pass(f2);
    EXPECT_EQ(S().teleportX, pointX);
    EXPECT_EQ(S().teleportY, 152);
    EXPECT_FALSE(S().teleportAvailable);
    EXPECT_EQ(GameValues.energy, energy - 1);  // setting the point costs one unit
    Passes(4, Right());
    Pass(f2);  // used up: nothing
    EXPECT_EQ(S().teleportX, pointX);
    EXPECT_EQ(GameValues.energy, energy - 1);
    Passes(4, Right());
    ASSERT_NE(S().playerX, pointX);
    for (int again = 0; again < 2; ++again) {
        Pass(f3);
        EXPECT_EQ(S().playerX, pointX);
        EXPECT_EQ(S().playerY, 152);
        Passes(3, Right());
    }
}

TEST_F(Rufo2Rules, EnergyStopsAtZeroAndZeroEnergyKills) {
    Start({"R", "="});
    Passes(2);
    // The point set at energy 1 in a pass whose first frame also has an energy tick: the tick
    // finds 0 and leaves it there, and the frame takes the life.
    GameValues.energy = 1;
    S().teleportAvailable = true;
    A().frameCount = 600;
    Keys f2;
    f2.f2 = true;
    Pass(f2);
    EXPECT_EQ(GameValues.energy, 0);
    EXPECT_TRUE(A().dead);
    EXPECT_EQ(A().result, ResultDied);
    EXPECT_EQ(GameValues.lives, 6);
    EXPECT_EQ(A().frameCount, 601);  // the pass ended with that frame
}

// ---- End conditions ----

TEST_F(Rufo2Rules, CaughtOnTheLastAmbrelCompletesTheLevelWithALifeLess) {
    Start({"R..", "==A"}, 10, 10, false);
    ASSERT_EQ(S().ambrelTotal, 1);
    Passes(2);
    S().playerX = 176;
    S().playerY = 152;
    S().guards[1] = {176, 152, 4};
    S().guardCount = 1;
    A().guardsFrozen = true;
    Pass();
    EXPECT_TRUE(A().dead);
    EXPECT_TRUE(A().completed);
    EXPECT_EQ(A().result, ResultCompleted);
    EXPECT_EQ(GameValues.lives, 6);
    const int32_t score = GameValues.score;
    const uint16_t energy = GameValues.energy;
    EndAttempt();
    EXPECT_EQ(GameValues.score, score + 1000 + 20 * energy);
}

TEST_F(Rufo2Rules, ALevelWithoutAmbrelEndsInItsFirstFrameWithoutAView) {
    Start({"R", "="}, 10, 10, false);
    std::memset(BackBuffer, 77, ScreenBufferBytes);
    Pass();
    EXPECT_TRUE(A().completed);
    EXPECT_EQ(A().frameCount, 1);
    EXPECT_EQ(BackBuffer[320 * 80 + 160], 77);  // nothing was composed
}

TEST_F(Rufo2Rules, FallingPastTheBottomRowKillsAt1044) {
    Start({"R"}, 10, 65);
    S().playerY = 1040;
    Frames();
    Passes(4);
    std::vector<Json> f = Frames();
    ASSERT_FALSE(f.empty());
    for (const Json& j : f) EXPECT_EQ(j["dead"].True(), j["playerY"].Int() >= 1044);
    EXPECT_TRUE(f.back()["dead"].True());
    EXPECT_EQ(f.back()["playerY"].Int(), 1044);
}

// ---- The view ----

// The BackBuffer pixel at picture position (x, y), an owed view drawn first.
uint8_t Back(int x, int y) {
    SettlePicture();
    return BackBuffer[320 * y + x];
}

TEST_F(Rufo2Rules, AValueWithoutABlockDrawsNothingButKeepsItsType) {
    Start({"R*", "@="});
    Passes(3);
    // 203 is a Floor by its type: Rufo stands on it.
    EXPECT_EQ(S().playerY, 152);
    EXPECT_FALSE(A().falling);
    // Rufo at (160, 80); the cell under him at (160, 88)..(175, 103) shows nothing but him.
    EXPECT_EQ(Back(165, 100), 0);
    EXPECT_EQ(Back(180, 100), 5);  // the floor beside it
}

TEST_F(Rufo2Rules, BlinkingCellsChangeTheirPictureOnEverySecondView) {
    Start({"R*", "=="});
    // The blinking cell (value 36, type 0) beside Rufo: view origin (playerX - 160, ...).
    Passes(2);
    for (int v = 0; v < 4; ++v) {
        Pass();
        const int sx = 16 * 11 - (S().playerX - 160) - 16 + 8;
        const int sy = 16 * 10 - (S().playerY - 80) - 16 + 8;
        EXPECT_EQ(Back(sx, sy), A().animPhase ? 0 : 36) << "view " << v;
    }
}

TEST_F(Rufo2Rules, FrozenKelthartsAreDrawnAsFlatSilhouettes) {
    Start({"R.K", "C=="});
    Passes(2);
    ASSERT_TRUE(A().guardsFrozen);
    S().guards[1].x = static_cast<uint16_t>(S().playerX + 32);
    for (int i = 1; i <= EffectSlots; ++i) A().effects[i].free = true;  // the capsule's effect
    Pass();
    // The Kelthar's picture: colour 28 inside, its transparent ring shows the empty cell behind;
    // Rufo keeps his own colours.
    EXPECT_EQ(Back(160 + 32 + 8, 84), 28);
    EXPECT_EQ(Back(160 + 32 + 0, 84), 0);
    EXPECT_GE(Back(160 + 8, 84), 188);
    EXPECT_LE(Back(160 + 8, 84), 197);
}

// What a run has shown: the picture and the window's rows of BackBuffer (the rows that are read:
// its frame bands are only ever written over) at each moment something looked, as hashes.
std::vector<uint64_t> Seen;
// While set, the run is looked at every millisecond, as a display that never misses a view.
bool LookingAlways = false;

// A look at the picture, as a screenshot takes it.
void LookAt(void*) {
    SettlePicture();
    Seen.push_back(gametest::HashBytes(VisiblePicture, PictureBytes));
    Seen.push_back(gametest::HashBytes(BackBuffer + PictureWidth * 16, PictureWidth * 144));
}

void LookEveryMillisecond(void*) {
    if (!LookingAlways) return;
    SettlePicture();
    ScheduleAt(MachineTimeNs() + NsPerMs, LookEveryMillisecond, nullptr);
}

// Looks at every `step` ms for `ms` ms from now.
void LookAtMoments(uint64_t ms, uint64_t step) {
    for (uint64_t t = step; t <= ms; t += step) ScheduleAt(MachineTimeNs() + t * NsPerMs, LookAt, nullptr);
}

// A view that no one looks at is drawn only when something does; whatever looks then sees what
// a display that looked at every view would see. Two copies of one run, paced by the tick, from
// the same moment (the process forked): one looked at every millisecond and after every pass,
// the other only at some moments of the passes (every few views, so most views are never drawn)
// and often through the death or the level's end. The level is tall and busy, with cells, lifts
// and Kelthars at the window's edges, and Rufo jumps, picks up a bonus (the status line drawn
// beside an owed view) and walks on until the end.
TEST_F(Rufo2Rules, AViewDrawnWhenLookedAtIsTheViewDrawnAtEveryPass) {
    const std::vector<std::string> walls = {
        "#W#M*#W#M*#W#M*#W#M*#W#M*#W#M*#W#M*#W#M*", "W#M*#W#M*#W#M*#W#M*#W#M*#W#M*#W#M*#W#M*#"};
    struct Case {
        const char* name;
        const char* walkway;  // Rufo's row
        const char* floor;
        bool farAmbrel;
    } cases[] = {
        {"caught by a Kelthar", "R...............................K.......",
         "=====B=========B========================", true},
        {"the last ambrel taken", "R.......................................",
         "=====B=========B=======A================", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({walls[0], walls[1],
               "..1.....1.....1.....1.....1.....1.......",
               "........................................",
               "........................................",
               "..T.....T.....T.....T.....T.....T.......",
               "........................................",
               c.walkway,
               c.floor,
               "........................................",
               "...1....1....1....1....1....1....1....1.",
               "*.*.*.*.*.*.*.*.*.*.*.*.*.*.*.*.*.*.*.*.",
               "...T....T....T....T....T....T....T....T.",
               walls[0], walls[1]},
              10, 10, c.farAmbrel);
        CloseTrace();  // the writer's thread would not be in the forked copy
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // Paced by the tick as the game is, so that the passes take their time.
        const bool tickWasInstalled = TunePlayerInstalled();
        if (!tickWasInstalled) InstallTunePlayer();
        PaceByTick = true;
        LookAtMoments(40000, 251);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        const bool everyPass = child != 0;
        Seen.clear();
        LookingAlways = everyPass;
        if (everyPass) LookEveryMillisecond(nullptr);
        for (int pass = 0; pass < 1000 && !AttemptOver(); ++pass) {
            Keys k;
            k.right = true;
            k.jump = pass % 13 == 5;
            Pass(k);
            if (everyPass) SettlePicture();
        }
        const bool over = AttemptOver();
        LookAtMoments(4000, 7);
        EndAttempt();
        Delay(45000);  // past every moment
        LookingAlways = false;
        PaceByTick = false;
        if (!tickWasInstalled) RemoveTunePlayer();
        if (!everyPass) {
            _exit(gametest::SendHashes(fds[1], Seen) && over ? 0 : 1);
        }
        bool childEndedWell = false;
        const std::vector<uint64_t> onDemand = gametest::HashesFromChild(fds, child, &childEndedWell);
        ASSERT_TRUE(childEndedWell);
        ASSERT_TRUE(over);
        ASSERT_EQ(onDemand.size(), Seen.size());
        // Many different pictures were seen, through the passes and the end.
        std::vector<uint64_t> pictures;
        for (size_t i = 0; i < Seen.size(); i += 2) pictures.push_back(Seen[i]);
        std::sort(pictures.begin(), pictures.end());
        EXPECT_GT(std::unique(pictures.begin(), pictures.end()) - pictures.begin(), 20);
        for (size_t i = 0; i < Seen.size(); ++i)
            ASSERT_EQ(onDemand[i], Seen[i]) << (i % 2 == 0 ? "picture" : "BackBuffer") << " at look " << i / 2;
    }
}

TEST_F(Rufo2Rules, StatusLineShowsOneIconForEveryLifeButTheOneInPlay) {
    Start({"R", "="});
    for (uint16_t lives : {1, 2, 7, 10}) {
        SCOPED_TRACE(lives);
        ClearPicture();
        GameValues.lives = lives;
        DrawStatusLine();
        // PlayerPictures 7 is block 194: colour 194 with a two-pixel transparent ring.
        int rightmost = -1;
        for (int x = 0; x < 320; ++x)
            if (VisiblePicture[320 * 190 + x] == 194) rightmost = x;
        EXPECT_EQ(rightmost, lives > 1 ? 9 * (lives - 1) + 35 + 13 : -1);
    }
}

}  // namespace

namespace {

// A saved level state holds every byte of the level's record but the lift and Kelthar slots
// beyond the level's counts, and every byte of the attempt's record, whatever the fields are and
// wherever they stand.
TEST(LevelStateSave, RestoresEveryByteButTheUnusedSlots) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&Level);
    uint8_t* attempt = reinterpret_cast<uint8_t*>(&Attempt);
    for (size_t i = 0; i < sizeof(LevelRec); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    for (size_t i = 0; i < sizeof(AttemptRec); ++i) attempt[i] = static_cast<uint8_t>(i * 5 + 1);
    Level.liftCount = 3;
    Level.guardCount = 2;
    std::vector<uint8_t> before(bytes, bytes + sizeof(LevelRec));
    std::vector<uint8_t> attemptBefore(attempt, attempt + sizeof(AttemptRec));
    std::vector<uint8_t> saved(LevelStateSavedBytes());
    SaveLevelState(saved.data());
    EXPECT_LT(saved.size(), sizeof(LevelRec) + sizeof(AttemptRec));

    std::memset(&Level, 0, sizeof(LevelRec));
    std::memset(static_cast<void*>(&Attempt), 0, sizeof(AttemptRec));
    RestoreLevelState(saved.data());
    const auto slot = [bytes](const void* p) {
        return static_cast<size_t>(static_cast<const uint8_t*>(p) - bytes);
    };
    const size_t unusedLifts = slot(&Level.lifts[4]), liftsEnd = slot(&Level.lifts[MaxLifts + 1]);
    const size_t unusedGuards = slot(&Level.guards[3]), guardsEnd = slot(&Level.guards[MaxGuards + 1]);
    for (size_t i = 0; i < sizeof(LevelRec); ++i) {
        const bool unused = (i >= unusedLifts && i < liftsEnd) || (i >= unusedGuards && i < guardsEnd);
        EXPECT_EQ(bytes[i], unused ? 0 : before[i]) << "byte " << i;
    }
    for (size_t i = 0; i < sizeof(AttemptRec); ++i) EXPECT_EQ(attempt[i], attemptBefore[i]) << "attempt byte " << i;
    Level = LevelRec{};
    Attempt = AttemptRec{};
}

}  // namespace
