// rufo2 from its title end to end: the real program run headless without --start-level, driven
// by input scripts through the title show, the options page and its screens, and seen through
// its screenshots, its trace and its exit. "-s" keeps the tick silent, so that every wait of
// the screens lasts exactly its own time.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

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
using rufo2test::ReadShot;
using rufo2test::RunResult;
using rufo2test::RunRufo2;
using rufo2test::RunSetup;
using rufo2test::Shot;

namespace {

// An input script written event by event.
struct Script {
    std::string text;
    // A key down at ms and up 40 ms later; extended keys send the 224 prefix.
    Script& Key(long ms, int code, bool extended = false) {
        const std::string e = extended ? "e0 " : "";
        text += std::to_string(ms) + " down " + e + std::to_string(code) + "\n";
        text += std::to_string(ms + 40) + " up " + e + std::to_string(code) + "\n";
        return *this;
    }
    // A key held from ms to until.
    Script& Hold(long ms, long until, int code, bool extended = false) {
        const std::string e = extended ? "e0 " : "";
        text += std::to_string(ms) + " down " + e + std::to_string(code) + "\n";
        text += std::to_string(until) + " up " + e + std::to_string(code) + "\n";
        return *this;
    }
    Script& Type(long ms, const std::string& what) {
        text += std::to_string(ms) + " type " + what + "\n";
        return *this;
    }
};

constexpr int ArrowUp = KeyUpArrow, ArrowLeft = KeyLeftArrow, ArrowRight = KeyRightArrow,
              ArrowDown = KeyDownArrow, PageDown = KeyPageDown;

// A key during the first banner (noticed at 1020) ends the show after one dissolve: the
// options page is drawn at 1800 and its tick k starts at 1800 + 120 (k - 1).
constexpr long PageStart = 1800;
long TickStart(int k) { return PageStart + 120L * (k - 1); }

// A level on which Rufo stands in the middle of a long floor, with ambrel far away.
std::vector<uint8_t> OpenFloor() {
    std::vector<uint8_t> level = BuildLevel({"..........R..........", "====================="}, 20, 10);
    rufo2test::SetMapCell(level, 110, 60, 13);
    return level;
}

// A run from the title with the script, silent, with screenshots at the given times.
RunResult RunFromTitle(const Script& script, long quitAt, const std::vector<long>& shots) {
    RunSetup setup;
    setup.levels = FiveOf(OpenFloor());
    setup.startLevel = 0;
    setup.script = script.text;
    setup.quitAt = quitAt;
    setup.extra = {"-s"};
    for (long t : shots) setup.extra.push_back("--screenshot=" + std::to_string(t) + ":shot" + std::to_string(t) + ".png");
    return RunRufo2(setup);
}

Shot ShotAt(const RunResult& r, long t) { return ReadShot(r.dir + "/shot" + std::to_string(t) + ".png"); }

int Count(const Shot& s, int x0, int y0, int x1, int y1, int lo, int hi) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += s.At(x, y) >= lo && s.At(x, y) <= hi;
    return n;
}

// The options page of rufo2 is on show: its bar, its outline, its stripes, and the palette of
// the page (the start palette with the red-to-yellow ramp in 128..191).
bool OptionsPageShown(const Shot& s) {
    if (s.width != 320) return false;
    if (s.At(87, 149) != 24 || s.At(85, 24) != 15 || s.At(5, 174) != 170 || s.At(5, 180) != 188) return false;
    const uint8_t* start = DefaultPalette();
    for (int e = 0; e < 256; ++e)
        for (int k = 0; k < 3; ++k) {
            int want = Level8(start[3 * e + k]);
            if (e >= 128 && e < 192) want = Level8(k == 0 ? 63 : k == 1 ? e - 128 : 0);
            if (e == 255) want = 0;
            if (s.palette[3 * e + k] != want) return false;
        }
    return true;
}

TEST(Rufo2FrontEnd, AKeyDuringTheFirstBannerEndsTheShowAfterOneDissolveAndIsUsedUp) {
    // 'q' and Page Down (whose scan code reads as 'Q') would both quit the options page if
    // any of them reached it.
    struct Case {
        const char* key;
        int code;
        bool extended;
    } cases[] = {{"q", KeyQ, false}, {"Page Down", PageDown, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Script s;
        s.Key(1010, c.code, c.extended);
        RunResult r = RunFromTitle(s, 7000, {1000, 1400, PageStart + 5, 6000});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        Shot banner = ShotAt(r, 1000), dissolving = ShotAt(r, 1400), page = ShotAt(r, PageStart + 5),
             later = ShotAt(r, 6000);
        ASSERT_EQ(banner.width, 320);
        EXPECT_GT(Count(banner, 1, 60, 319, 110, 1, 62), 10000);  // the red sky of the banner
        // Half the squares dissolved, the banner's palette still in force.
        ASSERT_EQ(dissolving.width, 320);
        const int left = Count(dissolving, 1, 60, 319, 110, 1, 255);
        EXPECT_GT(left, 1000);
        EXPECT_LT(left, 15000);
        EXPECT_EQ(dissolving.palette[3 * 63], Level8(62));
        // The page at once after it, and still there seconds later.
        EXPECT_TRUE(OptionsPageShown(page));
        EXPECT_TRUE(OptionsPageShown(later));
    }
}

TEST(Rufo2FrontEnd, WithoutAKeyTheShowEndsWithTheLastBannerWipedAndThePageFollows) {
    // Nine banners of 2960 ms and the logo's 4940 end the show at 31580.
    const long end = 9 * 2960 + 4940;
    RunResult r = RunFromTitle(Script{}, end + 2000, {30000, end - 2, end + 5});
    EXPECT_EQ(r.status, 0);
    Shot last = ShotAt(r, 30000), wiped = ShotAt(r, end - 2), page = ShotAt(r, end + 5);
    ASSERT_EQ(last.width, 320);
    EXPECT_GT(Count(last, 1, 60, 319, 110, 1, 62), 10000);
    EXPECT_GT(Count(last, 1, 60, 319, 110, 129, 190), 300);  // "Enjoy yourself !!!"
    ASSERT_EQ(wiped.width, 320);
    EXPECT_EQ(Count(wiped, 0, 0, 319, 199, 0, 0), 64000);
    EXPECT_TRUE(OptionsPageShown(page));
}

// Where the figure stands: its left edge (its blocks have a two-pixel transparent ring) and
// the block it shows.
struct Figure {
    int x = -1, block = -1;
};
Figure FigureIn(const Shot& s) {
    Figure f;
    for (int x = 0; x < 320; ++x)
        if (s.At(x, 166) != 0) {
            f.x = x - 2;
            f.block = s.At(x, 166);
            break;
        }
    return f;
}

TEST(Rufo2FrontEnd, TheFigureWalksOnPastOtherKeysTurnsAt280And40AndPageDownEndsThePage) {
    const int ticks[] = {2, 19, 20, 21, 79, 80, 81};
    std::vector<long> times;
    for (int k : ticks) times.push_back(TickStart(k) + 10);
    const long pageDown = TickStart(86) + 30;  // 0 read after tick 86, 'Q' after tick 87
    const long gone = TickStart(88) + 780 + 100;
    times.push_back(gone);
    Script s;
    s.Key(1010, KeySpace).Key(TickStart(10) + 30, Key5).Key(TickStart(30) + 30, Key8);
    s.Key(pageDown, PageDown, true);
    RunResult r = RunFromTitle(s, gone + 5000, times);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ShotAt(r, gone).width, 0);  // the program had ended
    bool rufo = false;
    for (size_t i = 0; i < 7; ++i) {
        const int k = ticks[i];
        SCOPED_TRACE(k);
        Shot shot = ShotAt(r, times[i]);
        ASSERT_EQ(shot.width, 320);
        const Figure f = FigureIn(shot);
        // Not drawn afresh after '5' or '8': the walk goes on from 200.
        const int x = k <= 20 ? 200 + 4 * k : k <= 80 ? 280 - 4 * (k - 20) : 40 + 4 * (k - 80);
        EXPECT_EQ(f.x, x);
        // A Kelthar is blocks 172..179 (pictures 1..8), Rufo blocks 188..197 (pictures 1..10).
        if (i == 0) rufo = f.block >= 188;
        const int picture = f.block - (rufo ? 187 : 171);
        const bool left = k >= 20 && k < 80;
        const int first = (rufo ? 5 : 3) + (left ? 3 : 0);
        EXPECT_GE(picture, first) << f.block;
        EXPECT_LE(picture, first + 2) << f.block;
    }
}

// True when the screenshot shows text in the small font at size 4, left-justified and centred
// vertically at (x, y), in colour c, and nothing else of that colour in the rows around it.
bool ShowsName(const Shot& s, int x, int y, uint8_t c, const char* text) {
    harness::StartHeadlessGraphics();
    ClearPicture();
    SetDrawColor(1);
    SetTextStyle(FontSmall, DirHorizontal, 4);
    SetTextJustify(JustLeft, 1);
    OutTextXY(x, y, text);
    for (int row = y - 8; row <= y + 8; ++row)
        for (int col = 150; col < 320; ++col)
            if ((VisiblePicture[320 * row + col] == 1) != (s.At(col, row) == c)) return false;
    return true;
}

TEST(Rufo2FrontEnd, ChosenKeysAreNamedAndMoveRufoWhileTheOldDefaultsDoNot) {
    // '4' is read after tick 2 (2040); the page stands from 2820.
    Script s;
    s.Key(1010, KeySpace).Key(2000, Key4);
    s.Key(3000, KeyEsc).Key(3200, KeyP);               // refused for Left
    s.Key(3400, ArrowLeft, true);                      // Left
    s.Key(3600, ArrowLeft, true);                      // refused for Right: chosen already
    s.Key(3800, ArrowRight, true).Key(4000, ArrowUp, true).Key(4200, ArrowDown, true);
    s.Key(4400, KeySpace);                             // Jump; the page ends and dissolves
    // Back on the page at 5180: '1' starts a game; Enter ends the level-start screen.
    s.Key(5500, Key1).Key(7000, KeyEnter);
    s.Hold(9000, 11000, KeyZ).Hold(12000, 14000, ArrowLeft, true);
    s.Hold(15000, 17000, KeyX).Hold(18000, 20000, ArrowRight, true);
    RunResult r = RunFromTitle(s, 21000, {3300, 4300});
    EXPECT_EQ(r.status, 0);

    Shot refused = ShotAt(r, 3300), chosen = ShotAt(r, 4300);
    ASSERT_EQ(refused.width, 320);
    EXPECT_EQ(Count(refused, 150, 60, 319, 160, 15, 15), 0);  // Escape and P showed nothing
    ASSERT_EQ(chosen.width, 320);
    const char* names[4] = {"Left Arrow", "Right Arrow", "Up Arrow", "Down Arrow"};
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(ShowsName(chosen, 160, 70 + 20 * k, 15, names[k])) << names[k];

    // The game: Rufo keeps still under Z and X and walks under the arrows.
    ASSERT_FALSE(r.frames.empty());
    auto xAt = [&](long ms) {
        long long x = -1;
        for (const Json& j : r.frames)
            if (j["ms"].Int() <= ms) x = j["playerX"].Int();
        return x;
    };
    const long long start = xAt(8900);
    ASSERT_GE(start, 0);
    EXPECT_EQ(xAt(11900), start);
    const long long walkedLeft = xAt(14900);
    EXPECT_LT(walkedLeft, start - 40);
    EXPECT_EQ(xAt(17900), walkedLeft);
    EXPECT_GT(xAt(20900), walkedLeft + 40);
}

TEST(Rufo2FrontEnd, APasswordTypedInLowerCaseWithBlanksStartsItsLevel) {
    // '2' read at 2040; the screen from 2820; Enter at 4000, the game from 4780 at level 3.
    Script s;
    s.Key(1010, KeySpace).Key(2000, Key2).Type(3000, "c a p s u l e").Key(4000, KeyEnter);
    RunResult r = RunFromTitle(s, 12000, {3900});
    EXPECT_EQ(r.status, 0);
    ASSERT_FALSE(r.frames.empty());
    EXPECT_EQ(r.frames.front()["level"].Int(), 3);
    EXPECT_EQ(r.frames.front()["lives"].Int(), 7);
    EXPECT_EQ(r.frames.front()["score"].Int(), 0);
    // The line as typed, blanks included, at character cell (15, 15).
    Shot typed = ShotAt(r, 3900);
    ASSERT_EQ(typed.width, 320);
    EXPECT_GT(Count(typed, 112, 112, 112 + 8 * 13, 119, 14, 14), 60);
}

TEST(Rufo2FrontEnd, EscapeLeavesTheInstructionsAndTheCreditsAfterOneDissolve) {
    struct Case {
        const char* screen;
        int key;
    } cases[] = {{"instructions", Key3}, {"credits", Key6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        // The screen from 2820; Escape at 3500 is read at once; the page is back at 4280.
        Script s;
        s.Key(1010, KeySpace).Key(2000, c.key).Key(3500, KeyEsc);
        RunResult r = RunFromTitle(s, 6000, {3000, 4270, 4290});
        EXPECT_EQ(r.status, 0);
        Shot screen = ShotAt(r, 3000), before = ShotAt(r, 4270), page = ShotAt(r, 4290);
        ASSERT_EQ(screen.width, 320);
        EXPECT_NE(screen.At(87, 149), 24);
        EXPECT_GT(Count(screen, 0, 0, 319, 199, 128, 255), 500);  // its tinted texts
        ASSERT_EQ(before.width, 320);
        EXPECT_GT(Count(before, 0, 0, 319, 199, 0, 0), 60000);  // the dissolve's last squares
        EXPECT_TRUE(OptionsPageShown(page));
    }
}

TEST(Rufo2FrontEnd, TheHighScoreTableShowsAndReturnsToThePage) {
    Script s;
    s.Key(1010, KeySpace).Key(2000, Key7).Key(3500, KeySpace);
    RunResult r = RunFromTitle(s, 6000, {3000, 4290});
    EXPECT_EQ(r.status, 0);
    Shot table = ShotAt(r, 3000);
    ASSERT_EQ(table.width, 320);
    // Ten lines of the default table, tinted by their rows, and the closing line in colour 12.
    for (int i = 1; i <= 10; ++i) EXPECT_GT(Count(table, 40, 12 * i + 31, 300, 12 * i + 39, 128, 191), 100) << i;
    EXPECT_GT(Count(table, 60, 183, 260, 197, 12, 12), 100);
    EXPECT_TRUE(OptionsPageShown(ShotAt(r, 4290)));
}

TEST(Rufo2FrontEnd, AGameFromTheMenuEndsAtTheMenuAndQuitEndsTheProgram) {
    // '1' at 2000 (read at 2040); Enter ends the level start; Esc and Y end the game; the
    // game-over screen holds 4 s; a score of 0 enters no table, so the page comes back.
    Script s;
    s.Key(1010, KeySpace).Key(2000, Key1).Key(3300, KeyEnter);
    s.Hold(5000, 5300, KeyEsc).Type(5600, "y");
    s.Key(14000, KeyQ);
    RunResult r = RunFromTitle(s, 30000, {8000, 13000, 17000});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(r.attemptEnds.size(), 1u);
    EXPECT_EQ(r.attemptEnds[0]["result"].Int(), 2);
    EXPECT_EQ(r.frames.front()["level"].Int(), 1);
    Shot over = ShotAt(r, 8000);
    ASSERT_EQ(over.width, 320);
    EXPECT_GT(Count(over, 60, 70, 260, 110, 14, 14), 100);  // GAME OVER
    EXPECT_TRUE(OptionsPageShown(ShotAt(r, 13000)));
    EXPECT_EQ(ShotAt(r, 17000).width, 0);  // Q ended the program before then
}

}  // namespace
