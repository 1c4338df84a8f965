// The rules of a rufo1 level run in-process: a screen drawn as a small text picture, loaded as
// the game loads it, then single rules or whole passes run with the key flags set directly, and
// the attempt's state and the picture read back.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "frontend/level_screens.h"
#include "frontend/screen_utils.h"
#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/picture.h"
#include "platform/shared.h"
#include "rufo1/game.h"
#include "rufo1/guards.h"
#include "rufo1/level_loop.h"
#include "rufo1/level_screen.h"
#include "rufo1/movement.h"
#include "rufo1/pickups.h"
#include "rufo1/screen.h"
#include "rufo1/sprites.h"
#include "test_rufo1_harness.h"
#include "world/blocks.h"
#include "world/cells.h"
#include "world/keyflags.h"
#include "world/level_map.h"

using namespace platform;
using namespace world;
namespace r1 = rufo1;

namespace {

std::string workDir;

// Keys held for a pass.
struct Keys {
    bool left = false, right = false, up = false, down = false, jump = false;
};

// Fifteen rows of open air over a full floor in row 11; Rufo's start in column c, row 10.
std::vector<std::string> FloorWithRufoAt(int c) {
    std::vector<std::string> p(11, std::string(20, '.'));
    p[10] = std::string(20, '=');
    p[9][c - 1] = 'R';
    return p;
}

class Rufo1Rules : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { rufo1test::StartRufo1InProcess(&workDir); }

    void TearDown() override {
        if (KeyboardHandlerInstalled()) RemoveKeyboardHandler();
    }

    // Writes the screen as level 1 of MAPS1, loads it as the game does and starts an attempt.
    // A piece of ambrel in the top right corner keeps the level from being completed at once
    // unless farAmbrel is cleared.
    void Start(const std::vector<std::string>& picture, bool farAmbrel = true) {
        std::vector<uint8_t> map = rufo1test::Screen(picture);
        if (farAmbrel) rufo1test::SetScreenCell(map, 20, 1, 13);
        gametest::WriteBytes(workDir + "/MAPS1", rufo1test::Maps({map}));
        r1::LoadLevelMap(2);
        ClearPicture();
        GameValues = {0, 0, 6, 100, 1};
        r1::SetUpAttempt(1);
    }

    // One pass with the given keys held.
    void Pass(const Keys& k = {}) {
        KeyFlagSet held{0};
        held.Set(GameKey::Left, k.left);
        held.Set(GameKey::Right, k.right);
        held.Set(GameKey::Up, k.up);
        held.Set(GameKey::Down, k.down);
        held.Set(GameKey::Jump, k.jump);
        WriteKeyFlags(held);
        r1::RunPass();
    }

    // Passes until Rufo stands still on something (at most n).
    void Settle(int n = 20) {
        for (int i = 0; i < n && (r1::Attempt.falling || r1::Attempt.playerY % 16 != 8); ++i)
            Pass();
    }

    r1::AttemptRec& S() { return r1::Attempt; }
};

uint8_t Pixel(int x, int y) { return VisiblePicture[PictureWidth * y + x]; }

// ---- The map and its borders ----

TEST_F(Rufo1Rules, TheMapHasWallColumnsAtBothEdgesAnEmptyRowZeroAndNothingBelowRow11) {
    Start(FloorWithRufoAt(5));
    for (int r = 1; r <= 11; ++r) {
        EXPECT_EQ(CellValue(0, r), 9) << r;
        EXPECT_EQ(CellValue(21, r), 9) << r;
    }
    for (int c = 1; c <= 20; ++c) EXPECT_EQ(CellValue(c, 0), 0) << c;
    EXPECT_EQ(CellValue(5, 12), 0);
    EXPECT_EQ(CellValue(5, 11), 5);
}

TEST_F(Rufo1Rules, WalkingStopsAtWallsAndAtTheScreenEdges) {
    struct Case {
        const char* name;
        int start;     // Rufo's start column
        int wall;      // column of a wall in Rufo's rows (0: none)
        uint8_t wallValue;
        bool left;
        int expectX;
    } cases[] = {
        {"open to the left edge", 3, 0, 0, true, 0},
        {"wall in column 1", 3, 1, 9, true, 16},
        {"open to the right edge", 18, 0, 0, false, 304},
        {"wall in column 20", 17, 20, 9, false, 16 * 19 - 12},
    };
    for (const Case& c : cases) {
        auto p = FloorWithRufoAt(c.start);
        if (c.wall) p[9][c.wall - 1] = '#';
        Start(p);
        Settle();
        for (int i = 0; i < 30; ++i) {
            Keys k;
            (c.left ? k.left : k.right) = true;
            Pass(k);
        }
        EXPECT_EQ(S().playerX, c.expectX) << c.name;
        EXPECT_FALSE(S().dead) << c.name;
    }
}

TEST_F(Rufo1Rules, OpposingKeysTogetherMoveRufoNowhere) {
    auto p = FloorWithRufoAt(5);
    p[10][4] = 'L';
    p[9][4] = 'H';
    Start(p);
    Settle();
    const uint16_t x = S().playerX, y = S().playerY;
    for (int i = 0; i < 4; ++i) Pass({.left = true, .right = true, .up = true, .down = true});
    EXPECT_EQ(S().playerX, x);
    EXPECT_EQ(S().playerY, y);
    EXPECT_FALSE(S().climbing);
}

TEST_F(Rufo1Rules, AFloorCellOfRawValue11PushesAStepBackButOneOfType11DoesNot) {
    for (uint8_t v : {uint8_t{11}, uint8_t{29}}) {
        auto p = FloorWithRufoAt(10);
        Start(p);
        SetCellValue(5, 11, v);
        Settle();
        for (int i = 0; i < 40; ++i) Pass({.left = true});
        // The raw 11 under his new left column sends him back to column 6's left edge.
        EXPECT_EQ(S().playerX, v == 11 ? 80 : 0) << int(v);
    }
}

// ---- The build-up ----

TEST_F(Rufo1Rules, TheBuildUpDrawsEveryCellOutsideTheSkipSetWaiting8MsForEach) {
    const uint8_t skipped[] = {0, 21, 39, 172, 175, 179, 188, 192, 197};
    const uint8_t drawn[] = {5, 20, 38, 100, 171, 180, 187};
    std::vector<uint8_t> map(220, 0);
    int c = 1;
    for (uint8_t v : skipped) rufo1test::SetScreenCell(map, c++, 3, v);
    c = 1;
    for (uint8_t v : drawn) rufo1test::SetScreenCell(map, c++, 7, v);
    gametest::WriteBytes(workDir + "/MAPS1", rufo1test::Maps({map}));
    r1::LoadLevelMap(2);
    SetSolidFill(99);
    FillRect(0, 0, 319, 199);
    const uint64_t t0 = MachineTimeNs();
    r1::BuildScreen();
    EXPECT_EQ(MachineTimeNs() - t0, sizeof drawn * 8 * NsPerMs);
    for (size_t i = 0; i < sizeof skipped; ++i)
        EXPECT_EQ(Pixel(16 * static_cast<int>(i) + 8, 40), 0) << int(skipped[i]);
    for (size_t i = 0; i < sizeof drawn; ++i)
        EXPECT_EQ(Pixel(16 * static_cast<int>(i) + 8, 104), drawn[i]) << int(drawn[i]);
    EXPECT_EQ(Pixel(300, 190), 0) << "the whole picture is cleared first";

    // A map of skipped cells only is finished at once.
    gametest::WriteBytes(workDir + "/MAPS1", rufo1test::Maps({std::vector<uint8_t>(220, 0)}));
    r1::LoadLevelMap(2);
    const uint64_t t1 = MachineTimeNs();
    r1::BuildScreen();
    EXPECT_EQ(MachineTimeNs(), t1);
}

// ---- Support, ladders ----

TEST_F(Rufo1Rules, RufoStandsOnAFloorUnderEitherProbeColumnAndOnlyAtStandingHeight) {
    std::vector<std::string> p(11, std::string(20, '.'));
    p[10][4] = '=';  // one floor cell: column 5, pixels 64..79
    Start(p);
    struct Case {
        uint16_t x, y;
        bool supported;
    } cases[] = {
        {76, 152, true},   // only x + 2 over it
        {58, 152, true},   // only x + 8 over it
        {78, 152, false},  // both probes beyond it
        {64, 150, false},  // not at a standing height
    };
    for (const Case& c : cases) {
        S().playerX = c.x;
        S().playerY = c.y;
        S().falling = true;
        EXPECT_EQ(r1::IsSupported(), c.supported) << c.x << "," << c.y;
        EXPECT_EQ(S().falling, !c.supported);
    }
}

TEST_F(Rufo1Rules, ClimbingNeedsTheLeftEdgeAtMostFourPixelsIntoTheLadderColumn) {
    for (int d : {4, 5}) {
        std::vector<std::string> p(11, std::string(20, '.'));
        p[10] = std::string(20, '=');
        p[10][4] = 'L';  // a ladder floor over a ladder that Rufo stands on
        p[9][4] = 'H';
        p[8][4] = 'H';
        Start(p);
        S().playerX = static_cast<uint16_t>(64 + d);
        S().playerY = 152;
        r1::ClimbUp();
        EXPECT_EQ(S().climbing, d == 4) << d;
        EXPECT_EQ(S().playerY, d == 4 ? 150 : 152) << d;
        EXPECT_EQ(S().playerX, d == 4 ? 64 : 64 + d) << d;
    }
}

// ---- Jumps ----

// The heights of a jump from standing, one a step, until it ends.
std::vector<int> JumpHeights(r1::AttemptRec& s) {
    std::vector<int> ys;
    r1::StartJump();
    for (int i = 0; i < 40 && s.jumping; ++i) {
        r1::JumpStep();
        ys.push_back(s.playerY);
    }
    return ys;
}

TEST_F(Rufo1Rules, AJumpRisesTwentyPixelsAndLandsOnAFloorOneRowHigherOnTheWayDown) {
    const std::vector<int> open = {148, 144, 141, 138, 136, 134, 133, 132, 132, 132,
                                   132, 133, 134, 136, 138, 141, 144, 148, 152};
    // Rufo stands at 152 on row 11; a Floor cell in row 10 catches him at 136 coming down.
    const std::vector<int> upper = {148, 144, 141, 138, 136, 134, 133, 132, 132,
                                    132, 132, 133, 134, 136};
    for (bool withFloor : {false, true}) {
        auto p = FloorWithRufoAt(5);
        if (withFloor) p[9][4] = '=';
        Start(p);
        S().playerX = 64;
        S().playerY = 152;
        EXPECT_EQ(JumpHeights(S()), withFloor ? upper : open) << withFloor;
        EXPECT_FALSE(S().jumping);
        EXPECT_EQ(S().picture, r1::WalkPicture(64, 1));
    }
}

TEST_F(Rufo1Rules, AWallAboveTheHeadCutsTheJumpAtItsThirdStepAndRufoFallsBack) {
    auto p = FloorWithRufoAt(5);
    p[8][4] = '#';  // row 9, above the row that holds his head
    Start(p);
    S().playerX = 64;
    S().playerY = 152;
    r1::StartJump();
    r1::JumpStep();
    r1::JumpStep();
    EXPECT_EQ(S().playerY, 144);
    r1::JumpStep();
    EXPECT_EQ(S().playerY, 144);
    EXPECT_FALSE(S().jumping);
    EXPECT_TRUE(S().falling);
    Pass();
    EXPECT_EQ(S().playerY, 152);
    EXPECT_FALSE(S().falling);
}

TEST_F(Rufo1Rules, AJumpStartedWhileWalkingLeftCarriesRufoNineteenPixelsLeft) {
    Start(FloorWithRufoAt(10));
    Settle();
    const uint16_t x0 = S().playerX;
    Pass({.left = true, .jump = true});
    for (int i = 0; i < 10 && S().jumping; ++i) Pass();
    EXPECT_FALSE(S().jumping);
    EXPECT_EQ(S().playerY, 152);
    // 4 for the step and 19 in the air: a landing at the end of a step keeps the odd column.
    EXPECT_EQ(S().playerX, x0 - 4 - 19);
}

// ---- Lifts ----

TEST_F(Rufo1Rules, ALiftTurnsAtBothEndsOfItsTrack) {
    std::vector<std::string> p(11, std::string(20, '.'));
    p[4][9] = '1';  // stop in row 5: topY 80
    p[9][9] = 'T';  // start in row 10: bottomY 144
    p[10] = std::string(20, '=');
    Start(p);
    ASSERT_EQ(S().liftCount, 1);
    r1::Lift& l = S().lifts[1];
    EXPECT_EQ(l.topY, 80);
    EXPECT_EQ(l.bottomY, 144);
    EXPECT_EQ(l.y % 2, 0);
    EXPECT_GE(l.y, 80);
    EXPECT_LE(l.y, 144);
    EXPECT_EQ(CellValue(10, 10), 0);
    struct Case {
        uint16_t y;
        int8_t speed;
        uint16_t expectY;
        int8_t expectSpeed;
    } cases[] = {{144, 2, 142, -2}, {142, 2, 144, 2}, {80, -2, 82, 2}, {82, -2, 80, -2}};
    for (const Case& c : cases) {
        l.y = c.y;
        l.speed = c.speed;
        r1::MoveLifts();
        EXPECT_EQ(l.y, c.expectY) << c.y;
        EXPECT_EQ(l.speed, c.expectSpeed) << c.y;
    }
}

TEST_F(Rufo1Rules, SetUpTakesTheHighestStopAndCountsAmbrelBeforeTheStartCellsAreEmptied) {
    std::vector<uint8_t> map = rufo1test::Screen(std::vector<std::string>(11, std::string(20, '.')));
    rufo1test::SetScreenCell(map, 3, 2, 1);   // two stops above the lift: rows 2 and 5
    rufo1test::SetScreenCell(map, 3, 5, 1);
    rufo1test::SetScreenCell(map, 3, 10, 21); // value 21 is a lift start too (type 3)
    rufo1test::SetScreenCell(map, 8, 4, 175); // a Kelthar start of type 13
    rufo1test::SetScreenCell(map, 12, 4, 193); // a Rufo start of type 13
    rufo1test::SetScreenCell(map, 15, 4, 31); // ambrel
    gametest::WriteBytes(workDir + "/MAPS1", rufo1test::Maps({map}));
    r1::LoadLevelMap(2);
    ClearPicture();
    GameValues = {0, 0, 6, 100, 1};
    r1::SetUpAttempt(1);
    ASSERT_EQ(S().liftCount, 1);
    EXPECT_EQ(S().lifts[1].topY, 32);
    EXPECT_EQ(S().lifts[1].bottomY, 144);
    EXPECT_EQ(S().liftPicture[0], 21);
    EXPECT_EQ(S().ambrelTotal, 3);
    EXPECT_EQ(S().guardCount, 1);
    EXPECT_EQ(S().playerX, 176);
    EXPECT_EQ(CellValue(8, 4), 0);
    EXPECT_EQ(CellValue(12, 4), 0);
    // The picture of a taken pickup comes from the first ambrel found: 175 - 8.
    EXPECT_EQ(S().collectedPicture[0], 167);
}

TEST_F(Rufo1Rules, ALiftWhoseTopPassesThroughAJumpsDescentCatchesRufo) {
    std::vector<std::string> p(11, std::string(20, '.'));
    p[2][9] = '1';
    p[9][9] = 'T';
    Start(p);
    struct Case {
        uint16_t liftY;
        int16_t jumpSpeed;
        bool caught;
        bool stillJumping;
    } cases[] = {
        {110, -3, true, false},   // 102 lies between 100 and 103
        {112, -4, false, true},   // 104 is the bound itself
        {108, -4, true, true},    // standing height: a plain hit, the jump goes on
        {110, 3, false, true},    // rising: no catch
    };
    for (const Case& c : cases) {
        S().lifts[1].y = c.liftY;
        S().playerX = 144;
        S().playerY = 100;
        S().jumping = true;
        S().jumpSpeed = c.jumpSpeed;
        S().ridingLift = 0;
        EXPECT_EQ(r1::IsSupported(), c.caught) << c.liftY;
        EXPECT_EQ(S().ridingLift, c.caught ? 1 : 0) << c.liftY;
        EXPECT_EQ(S().jumping, c.stillJumping) << c.liftY;
        EXPECT_EQ(S().playerY, 100);
    }
}

TEST_F(Rufo1Rules, ALiftCarryingRufoUpUnderAWallLeavesHimWhereHeWasAndGoesOnWithoutHim) {
    std::vector<std::string> p(11, std::string(20, '.'));
    p[1][9] = '1';
    p[9][9] = 'T';
    Start(p);
    SetCellValue(10, 6, 9);  // a wall in the shaft, which the lift itself passes
    r1::Lift& l = S().lifts[1];
    l.y = 90;
    l.speed = -2;
    S().playerX = 144;
    S().playerY = 82;
    S().ridingLift = 1;
    r1::MoveLifts();
    EXPECT_EQ(l.y, 88);
    EXPECT_EQ(S().playerY, 82);
    EXPECT_EQ(S().ridingLift, 0);
    EXPECT_TRUE(S().falling);
    // Without the wall he rides up with it.
    SetCellValue(10, 6, 0);
    S().ridingLift = 1;
    r1::MoveLifts();
    EXPECT_EQ(l.y, 86);
    EXPECT_EQ(S().playerY, 80);
}

TEST_F(Rufo1Rules, RufoStepsOntoALiftAtTheFloorAndRidesItToTheTopOfItsShaft) {
    auto p = FloorWithRufoAt(7);
    p[2][7] = '1';   // stop in row 3: topY 48
    p[10][7] = 'T';  // start in the floor row: bottomY 160, a hole in the floor
    Start(p);
    Settle();
    // At the floor's edge, with the lift arriving at the bottom in the first frame.
    S().playerX = 108;
    r1::Lift& l = S().lifts[1];
    l.y = 158;
    l.speed = 2;
    Pass({.right = true});
    ASSERT_EQ(S().ridingLift, 1);
    EXPECT_EQ(S().playerX, 112);
    int lowest = 1000;
    for (int i = 0; i < 80; ++i) {
        Pass();
        ASSERT_FALSE(S().dead);
        EXPECT_EQ(S().playerY, l.y - 8) << "pass " << i;
        lowest = std::min<int>(lowest, S().playerY);
    }
    EXPECT_EQ(lowest, 40);
}

TEST_F(Rufo1Rules, ALiftWithoutAStopAboveOrWithItsStopDirectlyAboveStandsAtItsStartCell) {
    for (bool stopAbove : {false, true}) {
        std::vector<std::string> p(11, std::string(20, '.'));
        if (stopAbove) p[8][9] = '1';
        p[9][9] = 'T';
        Start(p);
        ASSERT_EQ(S().liftCount, 1);
        EXPECT_EQ(S().lifts[1].y, 144);
        for (int i = 0; i < 20; ++i) r1::MoveLifts();
        EXPECT_EQ(S().lifts[1].y, 144) << stopAbove;
    }
}

TEST_F(Rufo1Rules, AnEleventhLiftOrKeltharMakesNothingAndStaysInTheMap) {
    std::vector<std::string> p(11, std::string(20, '.'));
    for (int c = 0; c < 11; ++c) {
        p[2][c] = '1';
        p[6][c] = 'T';
        p[8][c] = 'K';
        p[9][c] = '=';
    }
    Start(p);
    EXPECT_EQ(S().liftCount, 10);
    EXPECT_EQ(S().guardCount, 10);
    EXPECT_EQ(CellValue(10, 7), 0);
    EXPECT_EQ(CellValue(11, 7), 3);
    EXPECT_EQ(CellValue(11, 9), 174);
}

// ---- Kelthars ----

TEST_F(Rufo1Rules, KeltharsStepFourPixelsAPassAndTurnWhereNoFloorLiesAheadBelowTheNextColumn) {
    // Each case: a Kelthar walking right first from its start cell, and its x and picture after
    // each pass. The synthetic picture k is filled with colour 171 + k, so the pixel at the
    // Kelthar's centre names the picture drawn: 3, 4, 5, 4 by (x div 4) mod 4, plus 3 walking left.
    struct Pos {
        int x, picture;
    };
    struct Case {
        const char* name;
        int column, row;          // the Kelthar's start cell
        int floorFrom, floorTo;   // columns of Floor in the row below (0: none)
        std::vector<Pos> passes;
    } cases[] = {
        // Row 12 reads 0: he turns at every cell boundary and shuffles 16 pixels to and fro.
        {"in row 11", 5, 11, 0, 0,
         {{60, 7}, {56, 8}, {52, 7}, {48, 6}, {52, 4}, {56, 5}, {60, 4}, {64, 3}, {60, 7}}},
        // From one end of the floor to the other and back, the left edge at 64 and at 80.
        {"on a floor two cells long", 5, 5, 5, 6,
         {{68, 4}, {72, 5}, {76, 4}, {80, 3}, {76, 7}, {72, 8}, {68, 7}, {64, 6}, {68, 4}}},
        // At x = 304 the cell below column 21 is the edge's wall.
        {"at the right edge", 20, 5, 1, 20, {{300, 7}, {296, 8}, {292, 7}, {288, 6}, {284, 7}}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> p(11, std::string(20, '.'));
        p[c.row - 1][c.column - 1] = 'K';
        for (int col = c.floorFrom; col >= 1 && col <= c.floorTo; ++col) p[c.row][col - 1] = '=';
        Start(p);
        const int y = S().guards[1].y;
        for (size_t i = 0; i < c.passes.size(); ++i) {
            r1::MoveGuards();
            EXPECT_EQ(S().guards[1].x, c.passes[i].x) << c.name << ", pass " << i + 1;
            EXPECT_EQ(Pixel(S().guards[1].x + 8, y + 8), 171 + c.passes[i].picture)
                << c.name << ", pass " << i + 1;
        }
    }
}

TEST_F(Rufo1Rules, AKeltharCatchesWithinItsSpanAndTenPixelsUpOrDownAndTwoTakeTwoLives) {
    std::vector<std::string> p(11, std::string(20, '.'));
    p[4][9] = 'K';  // x 144, y 72
    Start(p);
    struct Case {
        int dx, dy;
        bool caught;
    } cases[] = {{1, 0, true}, {-8, 0, false}, {-7, 0, true}, {8, 0, true},
                 {9, 0, false}, {0, 10, true}, {0, -10, true}, {0, 11, false}};
    for (const Case& c : cases) {
        GameValues.lives = 6;
        S().dead = false;
        S().playerX = static_cast<uint16_t>(144 + c.dx);
        S().playerY = static_cast<uint16_t>(72 + c.dy);
        r1::CatchTest();
        EXPECT_EQ(S().dead, c.caught) << c.dx << "," << c.dy;
        EXPECT_EQ(GameValues.lives, c.caught ? 5 : 6) << c.dx << "," << c.dy;
    }
    S().guardCount = 2;
    S().guards[2] = S().guards[1];
    GameValues.lives = 6;
    S().playerX = 144;
    S().playerY = 72;
    r1::CatchTest();
    EXPECT_EQ(GameValues.lives, 4);
}

TEST_F(Rufo1Rules, AFrozenKeltharStandsShowsInColour28AndStillCatches) {
    std::vector<std::string> p(11, std::string(20, '.'));
    p[4][9] = 'K';
    p[5] = std::string(20, '=');
    Start(p);
    S().guardsFrozen = true;
    r1::MoveGuards();
    EXPECT_EQ(S().guards[1].x, 144);
    // The synthetic Kelthar is opaque in its columns and rows 2 to 13.
    EXPECT_EQ(Pixel(144 + 8, 72 + 8), FrozenColour);
    S().playerX = 144;
    S().playerY = 72;
    r1::CatchTest();
    EXPECT_TRUE(S().dead);
}

// ---- Pickups, spikes, energy ----

TEST_F(Rufo1Rules, AmbrelIsTakenOnlyWithTheLeftEdgeAtMostFourPixelsIntoItsColumn) {
    for (int d : {0, 4, 5, 8}) {
        std::vector<std::string> p(11, std::string(20, '.'));
        p[10] = std::string(20, '=');
        p[10][4] = 'A';
        p[10][10] = 'A';
        Start(p, false);
        S().playerX = static_cast<uint16_t>(64 + d);
        S().playerY = 152;
        r1::PickUpAmbrel();
        const bool taken = d <= 4;
        EXPECT_EQ(S().ambrelCollected, taken ? 1 : 0) << d;
        EXPECT_EQ(GameValues.score, taken ? 200 : 0) << d;
        EXPECT_EQ(CellValue(5, 11), taken ? 5 : 13) << d;
        // The taken cell shows the picture of block 13 - 8, below Rufo's feet.
        EXPECT_EQ(Pixel(79, 175), taken ? 5 : 0) << d;
    }
}

TEST_F(Rufo1Rules, ACapsuleGivesFiftyLessItsOwnTickAndTheFreezeEndsTwentyOneUnitsLater) {
    for (uint16_t before : {uint16_t{80}, uint16_t{30}}) {
        std::vector<std::string> p(11, std::string(20, '.'));
        p[10] = std::string(20, '=');
        p[10][4] = 'C';
        Start(p);
        GameValues.energy = before;
        S().playerX = 64;
        S().playerY = 152;
        r1::PickUpCapsule();
        const uint16_t after = before == 80 ? 99 : 79;
        EXPECT_EQ(GameValues.energy, after);
        EXPECT_EQ(S().freezeEnergy, after);
        EXPECT_TRUE(S().guardsFrozen);
        EXPECT_EQ(GameValues.score, 100);
        EXPECT_EQ(CellValue(5, 11), 5);
        while (GameValues.energy > after - 30) {
            const uint16_t from = GameValues.energy;
            r1::EnergyTick();
            EXPECT_EQ(S().guardsFrozen, from > after - 21) << "tick from " << from;
        }
    }
}

TEST_F(Rufo1Rules, SpikesKillAtPlayerXPlus5WhenStandingOrComingDownButNotRising) {
    std::vector<std::string> p(11, std::string(20, '.'));
    p[10] = std::string(20, '=');
    p[10][4] = '^';  // column 5: pixels 64..79
    Start(p);
    struct Case {
        uint16_t x, y;
        bool jumping;
        int16_t jumpSpeed;
        bool dies;
    } cases[] = {
        {58, 152, false, 0, false}, {59, 152, false, 0, true}, {74, 152, false, 0, true},
        {75, 152, false, 0, false}, {64, 150, false, 0, false}, {64, 152, true, 1, false},
        {64, 152, true, 0, true},   {64, 152, true, -3, true},
    };
    for (const Case& c : cases) {
        S().dead = false;
        S().playerX = c.x;
        S().playerY = c.y;
        S().jumping = c.jumping;
        S().jumpSpeed = c.jumpSpeed;
        r1::SpikeTest();
        EXPECT_EQ(S().dead, c.dies) << c.x << "," << c.y << " speed " << c.jumpSpeed;
    }
}

TEST_F(Rufo1Rules, TheFirstFrameTakesOneUnitOfEnergyAndDrawsTheBar) {
    Start(FloorWithRufoAt(5));
    Pass();
    EXPECT_EQ(GameValues.energy, 99);
    EXPECT_EQ(Pixel(50, 181), 60);
    EXPECT_EQ(Pixel(148, 181), 60);
    EXPECT_EQ(Pixel(149, 181), 0);
    EXPECT_EQ(Pixel(150, 181), 0);
}

TEST_F(Rufo1Rules, ALevelWithoutAmbrelIsCompletedInItsFirstFrame) {
    Start(FloorWithRufoAt(5), false);
    EXPECT_EQ(S().ambrelTotal, 0);
    Pass();
    EXPECT_TRUE(S().completed);
    EXPECT_TRUE(r1::AttemptOver());
    EXPECT_EQ(S().result, r1::ResultCompleted);
    EXPECT_EQ(S().frameCount, 1);
}

TEST_F(Rufo1Rules, CaughtInTheFrameOfTheLastAmbrelRufoDiesAndTheLevelStillCountsAsCompleted) {
    std::vector<std::string> p(11, std::string(20, '.'));
    p[10] = std::string(20, '=');
    p[10][4] = 'A';
    p[9][4] = 'K';
    Start(p, false);
    S().playerX = 64;
    S().playerY = 152;
    Pass();
    EXPECT_TRUE(S().dead);
    EXPECT_TRUE(S().completed);
    EXPECT_EQ(S().result, r1::ResultCompleted);
    EXPECT_EQ(GameValues.lives, 5);
    EXPECT_EQ(S().frameCount, 1);
}

TEST_F(Rufo1Rules, TheStatusLineShowsOneIconForEachLifeAfterTheOneInPlay) {
    Start(FloorWithRufoAt(5));
    for (uint16_t lives : {uint16_t{1}, uint16_t{6}, uint16_t{10}}) {
        ClearPicture();
        GameValues.lives = lives;
        r1::DrawStatusLine();
        // Icon i covers x 9i + 35 to 9i + 50; its column 8 lies under no other icon.
        for (int i = 1; i <= 10; ++i)
            EXPECT_EQ(Pixel(9 * i + 43, 190) == 194, i < lives) << lives << " lives, icon " << i;
    }
}

TEST_F(Rufo1Rules, FallingOffTheBottomKillsAtPlayerY164) {
    std::vector<std::string> p(11, std::string(20, '.'));
    p[8][4] = 'R';
    Start(p);
    for (int i = 0; i < 10 && !S().dead; ++i) Pass();
    EXPECT_TRUE(S().dead);
    EXPECT_EQ(S().playerY, 164);
    EXPECT_EQ(GameValues.lives, 5);

    // Held at 163 (on a ladder, so that he does not fall) he lives on.
    Start(p);
    S().climbing = true;
    S().playerY = 163;
    Pass();
    EXPECT_FALSE(S().dead);
}

TEST_F(Rufo1Rules, PassingAMultipleOf20000PointsGivesALifeInTheSameFrame) {
    std::vector<std::string> p(11, std::string(20, '.'));
    p[10] = std::string(20, '=');
    p[10][4] = 'A';
    p[9][4] = 'R';
    Start(p);
    GameValues.score = 19900;
    for (int i = 0; i < 3 && S().ambrelCollected == 0; ++i) Pass();
    EXPECT_EQ(GameValues.score, 20100);
    EXPECT_EQ(GameValues.lives, 7);
    EXPECT_EQ(GameValues.lastLifeScore, 20100);
}

// ---- Sprites with saved backgrounds ----

TEST_F(Rufo1Rules, ASaveTakesThirteenPixelsARowSoAnEraseLeavesColumns13To15AsTheSlotHeldThem) {
    Start(FloorWithRufoAt(5));
    uint8_t picture[256];
    std::memset(picture, 0x33, sizeof picture);
    SetSolidFill(77);
    FillRect(100, 60, 131, 75);
    r1::SaveSprite(2, 100, 60, picture);
    StampPicture(100, 60, picture);
    r1::EraseSprite(2);
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 16; ++j)
            EXPECT_EQ(Pixel(100 + j, 60 + i), j < 13 ? 77 : 0) << j << "," << i;
    }
}

TEST_F(Rufo1Rules, AnEraseWaitsForTheNextRetraceAnd3MsMoreInTheTop33Rows) {
    Start(FloorWithRufoAt(5));
    uint8_t picture[256];
    std::memset(picture, 1, sizeof picture);
    WaitRetraceStart();
    r1::SaveSprite(2, 100, 33, picture);
    S().elapsed = 0;
    const uint64_t a = MachineTimeNs();
    r1::EraseSprite(2);
    const uint64_t b = MachineTimeNs();
    EXPECT_TRUE(InRetrace());
    EXPECT_EQ(S().elapsed, 0);
    r1::SaveSprite(2, 100, 32, picture);
    r1::EraseSprite(2);
    const uint64_t c = MachineTimeNs();
    EXPECT_EQ(S().elapsed, 3);
    const int64_t extra = static_cast<int64_t>(c - b) - static_cast<int64_t>(b - a);
    EXPECT_NEAR(static_cast<double>(extra), 3e6, 1000.0);
}

TEST_F(Rufo1Rules, LiftsNearRufoAreLeftOutOfHisSavedBackgroundUnlessHeRidesThem) {
    for (uint8_t riding : {uint8_t{0}, uint8_t{1}}) {
        std::vector<std::string> p(11, std::string(20, '.'));
        p[2][6] = '1';
        p[9][6] = 'T';  // the lift's picture is block 3
        Start(p);
        r1::Lift& l = S().lifts[1];
        l.y = 100;
        frontend::DrawBlock(l.x, l.y, S().liftPicture);
        S().playerX = l.x;
        S().playerY = 100;
        S().ridingLift = riding;
        r1::SaveSprite(1, l.x, 100, PlayerPicture(1));
        EXPECT_EQ(S().slots[1].saved[8][8], riding ? 3 : 0) << int(riding);
        EXPECT_EQ(Pixel(l.x + 8, 108), 3) << "the lift is drawn again";
    }
}

// ---- Going back to an earlier state ----

TEST_F(Rufo1Rules, AStatePutBackPlaysOnExactlyAsItDidTheFirstTime) {
    // A Kelthar, a lift and a piece of ambrel on the way: every moving part of the attempt.
    std::vector<std::string> p = FloorWithRufoAt(2);
    p[9][19] = 'k';
    p[3][16] = '1';
    p[7][16] = 'T';
    p[8][16] = '=';
    p[10][4] = 'A';
    Start(p);
    Settle();
    std::vector<uint8_t> saved(r1::AttemptSavedBytes());
    r1::SaveAttempt(saved.data());
    const GameValuesRec values = GameValues;
    auto play = [&] {
        for (int i = 0; i < 20; ++i) Pass({.right = true, .jump = i == 5});
        std::vector<uint8_t> after(r1::AttemptSavedBytes());
        r1::SaveAttempt(after.data());
        return after;
    };
    const std::vector<uint8_t> first = play();
    EXPECT_EQ(S().ambrelCollected, 1);
    EXPECT_NE(first, saved);
    r1::RestoreAttempt(saved.data());
    GameValues = values;
    SetCellValue(5, 11, 13);  // the map is the caller's to put back
    EXPECT_EQ(S().ambrelCollected, 0);
    EXPECT_EQ(play(), first);
}

// ---- The score owed to the picture ----

// What a run has shown: a hash of the picture at each moment something looked.
std::vector<uint64_t> Seen;
// While set, the picture is looked at every millisecond, as a display that never misses a change.
bool LookingAlways = false;

// A look at the picture, as a screenshot takes it.
void LookAt(void*) {
    SettlePicture();
    Seen.push_back(gametest::HashBytes(VisiblePicture, PictureBytes));
}

void LookEveryMillisecond(void*) {
    if (!LookingAlways) return;
    SettlePicture();
    ScheduleAt(MachineTimeNs() + NsPerMs, LookEveryMillisecond, nullptr);
}

// Hashes of the picture every `step` ms for `ms` ms from now, through passes until the attempt
// is over and the count after the level.
template <typename PassFn>
std::vector<uint64_t> PlayLookedAt(bool always, uint64_t ms, uint64_t step, PassFn pass, bool* completed) {
    Seen.clear();
    for (uint64_t t = step; t <= ms; t += step) ScheduleAt(MachineTimeNs() + t * NsPerMs, LookAt, nullptr);
    LookingAlways = always;
    if (always) LookEveryMillisecond(nullptr);
    for (int i = 0; i < 400 && !r1::AttemptOver(); ++i) {
        pass(i);
        if (always) SettlePicture();
    }
    *completed = r1::Attempt.completed;
    frontend::LevelCompleteSequence(1, r1::DrawScore);
    Delay(ms);  // past every moment
    LookingAlways = false;
    return Seen;
}

// The score is drawn only when something looks at the picture (or draws over its rows), and what
// looks then sees what a display that looked at every millisecond would see. Two copies of one
// run from the same moment (the process forked): one looked at every millisecond and after every
// pass, the other only now and then, so that most scores it owes are never drawn. Rufo walks
// across the screen taking ambrel below a Kelthar, and the count after the level draws the score
// hundreds of times; from a score of six digits on, the digits run past the box the score clears.
TEST_F(Rufo1Rules, TheScoreDrawnWhenLookedAtIsTheScoreDrawnAtEveryChange) {
    struct Case {
        int32_t score;
        uint64_t step;  // ms between the looks of the copy that looks now and then
        int pictures;   // at least so many different pictures seen
    } cases[] = {
        {0, 53, 40},
        {9998000, 53, 40},
        // Rarely enough that a score is still owed when the level-complete box has changed the
        // colour and the text style.
        {0, 401, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        SCOPED_TRACE(c.step);
        const int32_t score = c.score;
        std::vector<std::string> p = FloorWithRufoAt(2);
        for (int c : {5, 8, 11, 14, 17}) p[10][c - 1] = 'A';
        p[5].replace(9, 7, "=======");
        p[4][12] = 'k';
        Start(p, false);
        GameValues.score = score;
        GameValues.lastLifeScore = score;
        r1::DrawStatusLine();
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        bool completed = false;
        const std::vector<uint64_t> seen = PlayLookedAt(
            child != 0, 30000, c.step, [&](int) { Pass({.right = true}); }, &completed);
        if (child == 0) {
            _exit(gametest::SendHashes(fds[1], seen) && completed ? 0 : 1);
        }
        bool childEndedWell = false;
        const std::vector<uint64_t> onDemand = gametest::HashesFromChild(fds, child, &childEndedWell);
        ASSERT_TRUE(childEndedWell);
        ASSERT_TRUE(completed);
        ASSERT_EQ(onDemand.size(), seen.size());
        // Many different pictures were seen, through the walk and the count.
        std::vector<uint64_t> pictures = seen;
        std::sort(pictures.begin(), pictures.end());
        EXPECT_GT(std::unique(pictures.begin(), pictures.end()) - pictures.begin(), c.pictures);
        for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(onDemand[i], seen[i]) << "at look " << i;
    }
}

// ---- The passwords ----

TEST(Rufo1Passwords, AreTwentyDifferentUpperCaseWordsOfThreeToEightLetters) {
    std::set<std::string> seen;
    for (int level = 1; level <= r1::Rufo1Levels; ++level) {
        const std::string word = r1::LevelPassword(level);
        EXPECT_GE(word.size(), 3u) << level;
        EXPECT_LE(word.size(), 8u) << level;
        for (char ch : word) EXPECT_TRUE(ch >= 'A' && ch <= 'Z') << word;
        seen.insert(word);
    }
    EXPECT_EQ(seen.size(), 20u);
}

}  // namespace
