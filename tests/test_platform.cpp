// The platform core: the virtual clock and its retrace waits, interrupt delivery at wait points,
// the random generator, the drawing operations, the stamp and the fade.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/blockcopy.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/exit.h"
#include "platform/graph.h"
#include "platform/interrupts.h"
#include "platform/picture.h"
#include "platform/ports.h"
#include "platform/random.h"
#include "platform/shared.h"

using namespace platform;

namespace {

int ticksSeen = 0;
uint64_t lastTickNs = 0;
void CountTick() {
    ++ticksSeen;
    lastTickNs = MachineTimeNs();
}

class Platform : public ::testing::Test {
protected:
    void SetUp() override {
        SetRealTime(false);
        std::memset(VisiblePicture, 0, PictureBytes);
        LoadDefaultPalette();
    }
};

TEST_F(Platform, DelayAdvancesVirtualTimeAtOnce) {
    uint64_t t0 = MachineTimeNs();
    Delay(60000);  // a minute of program time
    EXPECT_EQ(MachineTimeNs() - t0, 60000 * NsPerMs);
    Idle();
    EXPECT_EQ(MachineTimeNs() - t0, 60001 * NsPerMs);
}

TEST_F(Platform, UserTickRunsAtTheTimerRate) {
    InterruptHandler old = GetVector(VecUserTick);
    SetVector(VecUserTick, CountTick);
    ticksSeen = 0;
    uint64_t t0 = MachineTimeNs();
    Delay(10000);
    SetVector(VecUserTick, old);
    // 18.2065 ticks a second: 182 or 183 in ten seconds, each at a multiple of 54.9254 ms.
    EXPECT_GE(ticksSeen, 182);
    EXPECT_LE(ticksSeen, 183);
    EXPECT_GE(lastTickNs, t0);
    uint64_t k = (lastTickNs * 1193182ull + 65535999999999ull) / 65536000000000ull;
    EXPECT_NEAR(static_cast<double>(lastTickNs), k * 65536e9 / 1193182.0, 2.0);
}

TEST_F(Platform, RetraceWaitsFollowThe70HzFrame) {
    WaitRetraceStart();
    EXPECT_TRUE(InRetrace());
    EXPECT_EQ(InPort(0x3DA) & 0x08, 0x08);
    uint64_t first = MachineTimeNs();
    WaitInRetrace();  // already in retrace: no time passes
    EXPECT_EQ(MachineTimeNs(), first);
    WaitRetraceStart();  // the next one, a frame later
    uint64_t second = MachineTimeNs();
    EXPECT_NEAR(static_cast<double>(second - first), 14268123.0, 1.0);
    Delay(1);
    EXPECT_FALSE(InRetrace());
    EXPECT_EQ(InPort(0x3DA) & 0x08, 0);
    WaitInRetrace();
    EXPECT_NEAR(static_cast<double>(MachineTimeNs() - second), 2 * 14268123.0 - 14268123.0, 1.0);
}

std::vector<int> order;
void Mark1(void*) { order.push_back(1); }
void Mark2(void*) { order.push_back(2); }
void Mark3(void*) { order.push_back(3); }
uint64_t nestedAfter = 0;
void WaitsInside(void*) {
    RunAsInterrupt([] {
        uint64_t t = MachineTimeNs();
        Delay(2);  // inside a handler: time passes, nothing is delivered
        nestedAfter = MachineTimeNs() - t;
        order.push_back(9);
    });
}

TEST_F(Platform, TimedEventsRunInTimeOrderAndNotInsideHandlers) {
    order.clear();
    uint64_t t = MachineTimeNs();
    ScheduleAt(t + 5 * NsPerMs, Mark2, nullptr);
    ScheduleAt(t + 1 * NsPerMs, WaitsInside, nullptr);
    ScheduleAt(t + 2 * NsPerMs, Mark1, nullptr);  // falls due during the handler's wait
    ScheduleAt(t + 5 * NsPerMs, Mark3, nullptr);  // same time as Mark2: runs after it
    Delay(4);
    EXPECT_EQ(order, (std::vector<int>{9, 1}));
    EXPECT_EQ(nestedAfter, 2 * NsPerMs);
    Delay(1);
    EXPECT_EQ(order, (std::vector<int>{9, 1, 2, 3}));
}

// A backend that counts its sleeps and its refreshes, and really sleeps.
int sleepsSeen = 0, presentsSeen = 0;
const DisplayBackend countingBackend = {
    [] { return true; },
    [] { ++presentsSeen; },
    [] {},
    [](uint64_t ns) {
        ++sleepsSeen;
        std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
    },
    [](uint64_t, unsigned) {},
    [] {}};

// In real time a polling loop keeps its program time, millisecond by millisecond, but sleeps
// only towards the events that fall due (the refreshes and the ticks), never at every step,
// and keeps pace with the wall clock.
TEST_F(Platform, RealTimePollingSleepsOnlyTowardsEvents) {
    SetBackend(&countingBackend);
    SetRealTime(true);
    Delay(20);  // in step with the wall clock from here
    sleepsSeen = presentsSeen = 0;
    const uint64_t t0 = MachineTimeNs();
    const auto wall0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 300; ++i) Idle();
    const auto wallMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - wall0)
                            .count();
    SetRealTime(false);
    SetBackend(nullptr);
    EXPECT_EQ(MachineTimeNs() - t0, 300 * NsPerMs);
    // 300 ms hold 21 refreshes and 5 or 6 ticks; each may take one sleep and a short second.
    EXPECT_GE(presentsSeen, 20);
    EXPECT_LE(presentsSeen, 22);
    EXPECT_LE(sleepsSeen, 2 * (presentsSeen + 6));
    EXPECT_GE(wallMs, 280);
}

// A display whose refreshes would show nothing new lets the program run through them: it sleeps
// only towards the ticks and whenever it is 30 ms ahead, far fewer times than it refreshes, and
// still keeps pace with the wall clock.
TEST_F(Platform, RealTimeStillPictureSleepsLessThanItRefreshes) {
    SetBackend(&countingBackend);
    SetRealTime(true);
    Delay(20);
    SetRefreshWanted([] { return false; });
    sleepsSeen = presentsSeen = 0;
    const auto wall0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 300; ++i) Idle();
    const auto wallMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - wall0)
                            .count();
    SetRefreshWanted(nullptr);
    SetRealTime(false);
    SetBackend(nullptr);
    EXPECT_GE(presentsSeen, 20);  // every refresh still runs
    EXPECT_LT(sleepsSeen, presentsSeen);
    EXPECT_GE(wallMs, 300 - 30 - 15);  // never more than 30 ms (and one refresh) ahead
}

TEST(Random, FirstDrawsAndZero) {
    SetRandomSeed(0);
    // Expected values worked out by hand from seed * 134775813 + 1.
    const uint16_t expected[] = {0, 56, 29, 76, 86, 17};
    for (uint16_t e : expected) EXPECT_EQ(Random(100), e);
    EXPECT_EQ(Random(0), 0);
    SetRandomSeed(0);
    EXPECT_EQ(Random(0), 0);
    EXPECT_EQ(RandomSeed(), 1u);  // random(0) still moves the seed
}

int CountColour(uint8_t c, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) n += VisiblePicture[320 * y + x] == c;
    return n;
}

TEST_F(Platform, FillRectTakesCornersInEitherOrderAndClips) {
    struct Case {
        int x1, y1, x2, y2, expected;
    } cases[] = {
        {10, 10, 19, 14, 50}, {19, 14, 10, 10, 50}, {10, 14, 19, 10, 50},
        {-5, -5, 4, 4, 25},   {315, 195, 330, 210, 25},
    };
    for (const Case& c : cases) {
        std::memset(VisiblePicture, 0, PictureBytes);
        SetSolidFill(7);
        FillRect(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(CountColour(7, 0, 0, 319, 199), c.expected) << c.x1 << "," << c.y1;
    }
}

TEST_F(Platform, Outline) {
    SetDrawColor(10);
    OutlineRect(30, 40, 289, 150);
    EXPECT_EQ(CountColour(10, 0, 0, 319, 199), 2 * 260 + 2 * 109);
    EXPECT_EQ(VisiblePicture[320 * 40 + 30], 10);
    EXPECT_EQ(VisiblePicture[320 * 41 + 31], 0);
}

TEST_F(Platform, StampClipsWithWrappedPositions) {
    uint8_t picture[256];
    for (int i = 0; i < 256; ++i) picture[i] = static_cast<uint8_t>(100 + i % 16);  // column j: 100 + j
    struct Case {
        uint16_t x, y;
        int firstColumn, columns, rows;
    } cases[] = {
        {310, 50, 0, 10, 16},   // right edge: columns 0..9
        {50, 190, 0, 16, 10},   // bottom edge: rows 0..9
        {65532, 50, 4, 12, 16}, // x = -4: columns 4..15 at picture columns 0..11
    };
    for (const Case& c : cases) {
        std::memset(VisiblePicture, 0, PictureBytes);
        StampPicture(c.x, c.y, picture);
        EXPECT_EQ(CountColour(0, 0, 0, 319, 199), 64000 - c.columns * c.rows) << c.x;
        int px = static_cast<uint16_t>(c.x + c.firstColumn);
        int py = c.y;
        EXPECT_EQ(VisiblePicture[320 * py + px], 100 + c.firstColumn) << c.x;
    }
    uint8_t blank[256] = {};
    for (uint8_t recolour : {0, 28}) {
        std::memset(VisiblePicture, 5, PictureBytes);
        StampPicture(0, 0, blank, recolour);
        EXPECT_EQ(CountColour(5, 0, 0, 319, 199), 64000);
    }
    picture[0] = 0;
    std::memset(VisiblePicture, 0, PictureBytes);
    StampPicture(0, 0, picture, 28);
    EXPECT_EQ(CountColour(28, 0, 0, 15, 15), 255);
    EXPECT_EQ(VisiblePicture[0], 0);  // colour 0 stays transparent when frozen
}

// Every way of copying a block, at every place around the edges of a buffer and beyond them
// (positions wrap in 16 bits), against the copy pixel by pixel: colour 0 opaque or left out,
// the recolour on every other pixel; an opaque block with a recolour draws as a transparent
// one when it lies wholly inside, and as an opaque one when it is clipped.
TEST(BlockCopy, EveryLookAtEveryPlaceCopiesWhatThePixelByPixelCopyDoes) {
    uint8_t block[256];
    for (int i = 0; i < 256; ++i) block[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : 1 + i % 200);
    struct Look {
        BlockLook look;
        uint8_t recolour;
    } looks[] = {{BlockLook::Opaque, 0}, {BlockLook::Transparent, 0}, {BlockLook::Transparent, 28},
                 {BlockLook::Opaque, 28}};
    struct Shape {
        uint16_t width, height;
    } shapes[] = {{40, 30}, {320, 16}};
    for (const Shape& shape : shapes) {
        std::vector<int> xs, ys;
        for (int d = -18; d <= 18; ++d) {
            xs.push_back(static_cast<uint16_t>(d));
            xs.push_back(shape.width + d);
            ys.push_back(static_cast<uint16_t>(d));
            ys.push_back(shape.height + d);
        }
        const size_t bytes = static_cast<size_t>(shape.width) * shape.height;
        std::vector<uint8_t> got(bytes), want(bytes);
        for (const Look& l : looks)
            for (int x : xs)
                for (int y : ys) {
                    for (size_t i = 0; i < bytes; ++i) got[i] = want[i] = static_cast<uint8_t>(201 + i % 50);
                    const uint16_t bx = static_cast<uint16_t>(x), by = static_cast<uint16_t>(y);
                    CopyBlock16({got.data(), shape.width, shape.height}, bx, by, block, l.look, l.recolour);
                    const bool inside = bx + 16 <= shape.width && by + 16 <= shape.height;
                    const bool opaque = l.look == BlockLook::Opaque && !(inside && l.recolour != 0);
                    for (int i = 0; i < 16; ++i)
                        for (int j = 0; j < 16; ++j) {
                            const uint16_t px = static_cast<uint16_t>(bx + j), py = static_cast<uint16_t>(by + i);
                            if (px >= shape.width || py >= shape.height) continue;
                            const uint8_t c = block[16 * i + j];
                            if (c != 0) want[static_cast<size_t>(py) * shape.width + px] = l.recolour != 0 ? l.recolour : c;
                            else if (opaque) want[static_cast<size_t>(py) * shape.width + px] = 0;
                        }
                    ASSERT_EQ(got, want) << "at " << bx << "," << by << " in " << shape.width << "x" << shape.height
                                         << ", look " << static_cast<int>(l.look) << " recolour " << int(l.recolour);
                }
    }
}

TEST_F(Platform, FadePairTakes31StepsOfDEvenWithZeroFactors) {
    struct Case {
        uint8_t r1, g1, b1, r2, g2, b2, d;
        uint8_t end255[3], end254[3];
    } cases[] = {
        {1, 1, 1, 1, 0, 0, 10, {62, 62, 62}, {62, 0, 0}},
        {0, 0, 0, 0, 0, 0, 7, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        uint64_t t0 = MachineTimeNs();
        FadePair(c.r1, c.g1, c.b1, c.r2, c.g2, c.b2, c.d);
        EXPECT_EQ(MachineTimeNs() - t0, 31ull * c.d * NsPerMs);
        uint8_t pal[768];
        ReadPalette(pal);
        EXPECT_EQ(0, std::memcmp(pal + 3 * 255, c.end255, 3));
        EXPECT_EQ(0, std::memcmp(pal + 3 * 254, c.end254, 3));
    }
}

TEST_F(Platform, DefaultPaletteAndLevels) {
    uint8_t pal[768];
    ReadPalette(pal);
    EXPECT_EQ(pal[3 * 15], 63);       // white
    EXPECT_EQ(pal[3 * 1 + 2], 42);    // blue
    EXPECT_EQ(pal[3 * 255 + 0], 0);   // the last entries are black
    EXPECT_EQ(Level8(63), 255);
    EXPECT_EQ(Level8(0), 0);
    EXPECT_EQ(Level8(42), 170);
    const uint8_t run[6] = {1, 2, 3, 70, 5, 6};
    WritePaletteRun(254, 2, run);
    ReadPalette(pal);
    EXPECT_EQ(pal[3 * 254], 1);
    EXPECT_EQ(pal[3 * 255], 70 & 63);
}

// ---- The program's exit ----

// The closing steps of a child process write their letters into this pipe.
int stepsPipe = -1;
void StepA() { (void)!write(stepsPipe, "A", 1); }
void StepB() { (void)!write(stepsPipe, "B", 1); }
void StepC() {
    (void)!write(stepsPipe, "C", 1);
    ExitProgram(7);  // a step that ends the program itself: the others still run, none twice
}

// Runs body in a child process; its exit status, and the letters its closing steps wrote.
int InChild(void (*body)(), std::string* letters) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        stepsPipe = fds[1];
        body();
        _exit(99);  // not reached: every body ends the program
    }
    close(fds[1]);
    letters->clear();
    char c;
    while (read(fds[0], &c, 1) == 1) *letters += c;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Exit, ClosingStepsRunOnceLastRegisteredFirstWhateverEndsTheProgram) {
    struct Case {
        const char* what;
        void (*body)();
        int status;
        const char* letters;
    } cases[] = {
        {"ExitProgram",
         [] {
             AtProgramExit(StepA);
             AtProgramExit(StepB);
             AtProgramExit(StepA);  // registered again: keeps its first place, runs once
             ExitProgram(3);
         },
         3, "BA"},
        {"a return from main (the C exit)",
         [] {
             AtProgramExit(StepA);
             AtProgramExit(StepB);
             std::exit(4);
         },
         4, "BA"},
        {"a failed testing output",
         [] {
             AtProgramExit(StepA);
             ReportOutputFailure("--trace", "/nowhere");
             ExitProgram(0);
         },
         2, "A"},
        {"a step that exits itself",
         [] {
             AtProgramExit(StepA);
             AtProgramExit(StepC);
             AtProgramExit(StepB);
             ExitProgram(0);
         },
         7, "BCA"},
    };
    for (const Case& c : cases) {
        std::string letters;
        EXPECT_EQ(InChild(c.body, &letters), c.status) << c.what;
        EXPECT_EQ(letters, c.letters) << c.what;
    }
}

}  // namespace
