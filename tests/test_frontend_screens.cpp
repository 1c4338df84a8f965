// The menu screens of both games run in-process with each game's parameters: the title shows,
// the options page with its walking figure and marquee, the instructions and their legend, the
// key selection, the password start and the credits.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/credits.h"
#include "frontend/frontend_game.h"
#include "frontend/highscores.h"
#include "frontend/instructions.h"
#include "frontend/key_selection.h"
#include "frontend/options_page.h"
#include "frontend/password_start.h"
#include "frontend/screen_utils.h"
#include "frontend/title.h"
#include "platform/key_codes.h"
#include "platform/random.h"
#include "tests/frontend_harness.h"
#include "world/blocks.h"
#include "world/cells.h"
#include "world/files.h"
#include "world/portraits.h"

using namespace platform;
using namespace world;
using namespace frontend;
using namespace harness;

namespace {

// Figure pictures that tell which entry was drawn: Kelthar k is solid colour 100 + k, Rufo k
// solid colour 110 + k.

// A password table in which one word stands twice.
const char* const TestPasswords[5] = {"ONE", "TWO", "THREE", "TWO", "FIVE"};
const char* TestPassword(int level) { return TestPasswords[level - 1]; }

// The game the menu starts: it notes its start level and leaves the picture black, as a game does.
int gamesPlayed = 0;
int gameStartLevel = 0;
bool gameSawBlack = false, gameSawStartPalette = false;
void TestPlayGame() {
    ++gamesPlayed;
    gameStartLevel = GameValues.startLevel;
    uint8_t palette[768];
    ReadPalette(palette);
    gameSawBlack = CountColour(VisiblePicture, 0, 0, 319, 199, 0) == PictureBytes;
    gameSawStartPalette = std::memcmp(palette, StartPalette, 768) == 0;
    ClearPicture();
}

int backdrops = 0;
void TestBackdrop() {
    ++backdrops;
    std::memset(VisiblePicture + 320 * 196, 77, 320 * 4);
}

uint8_t workPicture[PictureBytes];

uint8_t* const workPictureAt = workPicture;

// A game as the screens see it: its look, five test levels, a test game.
GameDef TestGame(const char* name, const char* title, const ScreenStyle& style, MapShape map,
                 bool functionKeys, uint8_t* const* work, void (*backdrop)()) {
    GameDef g{};
    g.name = name;
    g.title = title;
    g.map = map;
    g.maps.levels = 5;
    g.functionKeys = functionKeys;
    g.highScoreFile = "HISCORE.TST";
    g.password = TestPassword;
    g.playGame = TestPlayGame;
    g.screens = &style;
    g.workPicture = work;
    g.backdrop = backdrop;
    return g;
}
const GameDef Rufo2Game = TestGame("rufo2", "Rufo's Kelthar Adventure II", Rufo2ScreenStyle,
                                   {1, LevelColumns, 1, LevelRows}, true, &workPictureAt, nullptr);
const GameDef Rufo1Game = TestGame("rufo1", "Rufo's Kelthar Adventure", Rufo1ScreenStyle,
                                   {0, ScreenColumns + 2, 0, ScreenRows + 1}, false, nullptr,
                                   TestBackdrop);

constexpr uint8_t Esc = KeyEsc, PageDown = KeyPageDown, LeftArrow = KeyLeftArrow, RightArrow = KeyRightArrow;

class Screens : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        StartHeadlessGraphics();
        // Kelthar picture k all of colour 100 + k, Rufo's picture k all of colour 110 + k.
        for (int k = 1; k <= 8; ++k) std::memset(FigurePictures[k - 1], 100 + k, 256);
        for (int k = 1; k <= 10; ++k) std::memset(FigurePictures[8 + k], 110 + k, 256);
        char pattern[] = "/tmp/rufo-screens-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        Serve(Rufo2Game);
        ClearTyped();
        Watchdog();
        ClearPicture();
        RestoreStartPalette();
        gamesPlayed = 0;
        backdrops = 0;
        KeyBindings = DefaultKeyBindings;
    }
    void TearDown() override {
        KeyBindings = DefaultKeyBindings;
        std::remove((dir + "/BLOCKS").c_str());
        std::remove((dir + "/HISCORE.TST").c_str());
        rmdir(dir.c_str());
    }
    static void Serve(const GameDef& game) {
        UseGame(game);
        UseFrontEndGame(game);
        DefaultHighScores();
    }
    static bool PaletteIsStart(const uint8_t* palette) {
        return std::memcmp(palette, StartPalette, 768) == 0;
    }
    static bool PaletteIsStart() {
        uint8_t now[768];
        ReadPalette(now);
        return PaletteIsStart(now);
    }
    static bool PictureIsBlack() {
        return CountColour(VisiblePicture, 0, 0, 319, 199, 0) == PictureBytes;
    }
    // A BLOCKS file of `records` records in which record n is solid colour n, but for record 31,
    // whose left half is colour 255.
    void WriteBlocks(int records) {
        std::FILE* f = std::fopen((dir + "/BLOCKS").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (int n = 0; n < records; ++n) {
            uint8_t block[256];
            for (int i = 0; i < 256; ++i) block[i] = (n == 31 && i % 16 < 8) ? 255 : n;
            std::fwrite(block, 1, 256, f);
        }
        std::fclose(f);
    }
};

// The palette entry e of a snapshot as (r, g, b).
bool EntryIs(const uint8_t* palette, int e, int r, int g, int b) {
    return palette[3 * e] == r && palette[3 * e + 1] == g && palette[3 * e + 2] == b;
}

// True when the picture shows text, drawn in the font and size with the justification at
// (x, y), in colours lo..hi within the rows y0..y1 and columns x0..x1, and nothing else in
// those colours there.
bool ShowsText(const uint8_t* picture, int font, int size, int hj, int vj, int x, int y, int lo,
               int hi, const char* text, int x0, int y0, int x1, int y1) {
    static uint8_t saved[PictureBytes];
    std::memcpy(saved, VisiblePicture, PictureBytes);
    ClearPicture();
    SetDrawColor(1);
    SetTextStyle(font, DirHorizontal, size);
    SetTextJustify(hj, vj);
    OutTextXY(x, y, text);
    bool same = true;
    for (int row = y0; row <= y1; ++row)
        for (int col = x0; col <= x1; ++col) {
            const int c = picture[320 * row + col];
            if ((VisiblePicture[320 * row + col] == 1) != (c >= lo && c <= hi)) same = false;
        }
    std::memcpy(VisiblePicture, saved, PictureBytes);
    return same;
}

// ---- The title show -----------------------------------------------------------------------

TEST_F(Screens, Rufo2TitleRunsItsBannersAndLogoAndEndsBlackWithTheStartPalette) {
    Snapshot halfRevealed, banner, logo;
    SnapshotAt(240, &halfRevealed);   // 80 of the 160 reveal steps done
    SnapshotAt(1000, &banner);        // "QUADRAMOUNT" held
    SnapshotAt(9000, &logo);          // the logo standing
    const uint64_t t0 = MachineTimeMs();
    TitleSequence();
    // Ten banners of 480 + 2000 + 480 ms, the logo's unseen dissolve, rise, hold and dissolve.
    EXPECT_EQ(MachineTimeMs() - t0, 9u * 2960 + 780 + 580 + 2800 + 780);
    EXPECT_TRUE(PictureIsBlack());
    EXPECT_TRUE(PaletteIsStart());

    ASSERT_TRUE(halfRevealed.taken);
    EXPECT_EQ(CountRange(halfRevealed.picture, 81, 60, 239, 110, 1, 255), 159 * 51);
    EXPECT_EQ(CountRange(halfRevealed.picture, 0, 0, 80, 199, 1, 255), 0);
    EXPECT_EQ(CountRange(halfRevealed.picture, 240, 0, 319, 199, 1, 255), 0);

    // The band: the sky of its row, or the text tinted into the grey scale; black below it.
    ASSERT_TRUE(banner.taken);
    int text = 0;
    for (int j = 0; j <= 50; ++j)
        for (int x = 1; x <= 319; ++x) {
            const uint8_t c = banner.picture[320 * (60 + j) + x];
            const uint8_t sky = SkyColour(j);
            ASSERT_TRUE(c == sky || c == 128 + sky) << x << "," << j;
            text += c == 128 + sky;
        }
    EXPECT_GT(text, 300);
    EXPECT_EQ(CountColour(banner.picture, 0, 111, 319, 199, 0), 320 * 89);
    EXPECT_EQ(CountColour(banner.picture, 0, 0, 319, 59, 0), 320 * 60);
    EXPECT_EQ(CountColour(banner.picture, 0, 60, 0, 140, 0), 81);  // column 0 is never copied
    EXPECT_TRUE(EntryIs(banner.palette, 0, 0, 0, 0));
    for (int k = 1; k <= 63; ++k) EXPECT_TRUE(EntryIs(banner.palette, k, k - 1, 0, 0)) << k;
    for (int i = 0; i < 64; ++i) EXPECT_TRUE(EntryIs(banner.palette, 128 + i, i, i, i)) << i;
    EXPECT_TRUE(EntryIs(banner.palette, 255, 0, 0, 0));

    // The risen logo: its rows 0..173 at picture rows 26..199, sky at the left edge.
    ASSERT_TRUE(logo.taken);
    EXPECT_EQ(CountColour(logo.picture, 0, 0, 319, 25, 0), 320 * 26);
    for (int y = 0; y <= 150; ++y) EXPECT_EQ(logo.picture[320 * (26 + y)], SkyColour(y)) << y;
    EXPECT_GT(CountRange(logo.picture, 50, 26, 270, 199, 129, 190), 1000);
}

TEST_F(Screens, SkyColoursFollowTheirSineBetween1And62) {
    EXPECT_EQ(SkyColour(0), 4);
    int low = 99, high = 0;
    for (int y = 0; y < 200; ++y) {
        low = std::min<int>(low, SkyColour(y));
        high = std::max<int>(high, SkyColour(y));
    }
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 62);
    // About 47 rows from one crest to the next.
    int crests[4], found = 0;
    for (int y = 1; y < 200 && found < 4; ++y)
        if (SkyColour(y) == 62 && SkyColour(y - 1) < 62) crests[found++] = y;
    ASSERT_GE(found, 3);
    EXPECT_NEAR(crests[1] - crests[0], 47, 1);
    EXPECT_NEAR(crests[2] - crests[1], 47, 1);
}

TEST_F(Screens, AKeyEndsTheTitleAtItsNextWaitAndIsUsedUpWhole) {
    struct Case {
        const char* when;
        uint64_t pressMs;
        bool extended;
        uint64_t endMs;
    } cases[] = {
        {"first banner held", 1010, false, 1020 + 780},
        {"Page Down in the first banner", 1010, true, 1020 + 780},
        {"second banner revealing: seen when it stands", 3100, false, 3440 + 780},
        {"logo rising", 6805, false, 6810 + 780},
        {"logo standing", 8005, false, 8020 + 780},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        ClearPicture();
        RestoreStartPalette();
        PressAt(c.pressMs, c.extended ? PageDown : ScanCodeOf('q'), c.extended);
        const uint64_t t0 = MachineTimeMs();
        TitleSequence();
        EXPECT_EQ(MachineTimeMs() - t0, c.endMs);
        EXPECT_TRUE(PictureIsBlack());
        EXPECT_TRUE(PaletteIsStart());
        Settle();
        EXPECT_FALSE(KeyWaiting());
    }
}

TEST_F(Screens, Rufo1TitleShowsTheLabelWithPortraitsThenTheRipplingTitle) {
    Serve(Rufo1Game);
    Snapshot label, still, rippling, settled;
    SnapshotAt(2000, &label);
    // Ripple frame f is drawn at 4780 + 10 (f - 1); frames 1 and 150 have no amplitude.
    SnapshotAt(4785, &still);
    SnapshotAt(4780 + 10 * 74 + 5, &rippling);
    SnapshotAt(4780 + 10 * 149 + 5, &settled);
    const uint64_t t0 = MachineTimeMs();
    TitleSequence();
    EXPECT_EQ(MachineTimeMs() - t0, 4000u + 780 + 1500 + 780);
    EXPECT_TRUE(PictureIsBlack());
    EXPECT_TRUE(PaletteIsStart());

    ASSERT_TRUE(label.taken);
    // Portrait 1, drawn last, whole at (211, 118); the corner of portrait 4 at (1, 1).
    for (int r = 0; r < PortraitHeight; ++r)
        ASSERT_EQ(std::memcmp(label.picture + 320 * (118 + r) + 211, Portraits[0] + PortraitWidth * r,
                              PortraitWidth), 0) << r;
    for (int r = 0; r < 39; ++r)
        ASSERT_EQ(std::memcmp(label.picture + 320 * (1 + r) + 1, Portraits[3] + PortraitWidth * r, 70), 0);
    // "Quadramount" beside the portraits: background, shadow, or grey bright on the left.
    int grey = 0;
    for (int y = 10; y <= 39; ++y)
        for (int x = 159; x <= 300; ++x) {
            const uint8_t c = label.picture[320 * y + x];
            const uint8_t tint = static_cast<uint8_t>(63 - (x - 100) / 3);
            ASSERT_TRUE(c == 128 + y / 3 || c == 0 || c == tint) << x << "," << y;
            grey += c == tint && c < 64;
        }
    EXPECT_GT(grey, 100);
    EXPECT_EQ(CountColour(label.picture, 0, 191, 319, 199, 0), 320 * 9);
    for (int i = 0; i < 64; ++i) {
        EXPECT_TRUE(EntryIs(label.palette, i, i, i, i)) << i;
        EXPECT_TRUE(EntryIs(label.palette, 128 + i, 63, 0, 63 - i)) << i;
    }

    ASSERT_TRUE(still.taken && rippling.taken && settled.taken);
    EXPECT_GT(CountRange(still.picture, 60, 40, 260, 95, 128, 191), 1000);  // "Rufo's"
    EXPECT_GT(CountRange(still.picture, 60, 100, 260, 195, 192, 254), 500);
    // Rows with text in them move while the amplitude is high.
    int withText = 0, moved = 0;
    for (int y = 40; y <= 94; ++y) {
        if (CountRange(still.picture, 0, y, 319, y, 128, 191) < 10) continue;
        ++withText;
        moved += std::memcmp(still.picture + 320 * y, rippling.picture + 320 * y, 320) != 0;
    }
    EXPECT_GT(withText, 20);
    EXPECT_GT(moved * 10, withText * 8);
    EXPECT_EQ(std::memcmp(still.picture + 320 * 40, settled.picture + 320 * 40, 320 * 55), 0);
    EXPECT_EQ(std::memcmp(still.picture + 320 * 100, rippling.picture + 320 * 100, 320 * 100), 0);
}

TEST_F(Screens, AKeyEndsRufo1sTitleOnEitherPage) {
    Serve(Rufo1Game);
    struct Case {
        uint64_t pressMs, endMs;
    } cases[] = {{1005, 1020 + 780}, {5005, 5010 + 780}};
    for (const Case& c : cases) {
        PressAt(c.pressMs, ScanCodeOf(' '));
        const uint64_t t0 = MachineTimeMs();
        TitleSequence();
        EXPECT_EQ(MachineTimeMs() - t0, c.endMs) << c.pressMs;
        EXPECT_TRUE(PictureIsBlack());
        EXPECT_TRUE(PaletteIsStart());
        Settle();
        EXPECT_FALSE(KeyWaiting());
    }
}

// ---- The options page ----------------------------------------------------------------------

// Where the figure stands in rows top..top + 15 of a picture, and which picture it shows: the
// left column, and the colour of the block (-1 when no figure is there).
struct FigureSeen {
    int x = -1;
    int colour = -1;
};
FigureSeen FindFigure(const uint8_t* picture, int top) {
    FigureSeen f;
    for (int x = 0; x < 320 && f.x < 0; ++x)
        if (picture[320 * top + x] != 0) {
            f.x = x;
            f.colour = picture[320 * top + x];
        }
    return f;
}

// The picture the figure shows walking right or left in phase k (1..3, 0).
int Picture(bool rufo, bool left, int phase) {
    static const int walk[4] = {3, 4, 5, 4};
    return walk[phase] + (rufo ? 2 : 0) + (left ? 3 : 0);
}

TEST_F(Screens, TheFigureWalksTurnsAt280And40AndOtherKeysAreDropped) {
    for (const GameDef* game : {&Rufo2Game, &Rufo1Game}) {
        Serve(*game);
        const bool two = game == &Rufo2Game;
        SCOPED_TRACE(two ? "rufo2" : "rufo1");
        const int tick = two ? 120 : 150, top = two ? 158 : 148;
        // Tick k draws the figure at its start, T0 + tick (k - 1), and then waits.
        const int ticks[] = {1, 2, 19, 20, 21, 79, 80, 81};
        Snapshot shots[8];
        for (int i = 0; i < 8; ++i) SnapshotAt(tick * (ticks[i] - 1) + 10, &shots[i]);
        PressAt(tick * 10 + 30, ScanCodeOf('5'));
        PressAt(tick * 30 + 30, ScanCodeOf('8'));
        PressAt(tick * 85 + 30, PageDown, true);  // arrives in tick 86: 0, then 81 in tick 87
        const uint64_t t0 = MachineTimeMs();
        const uint32_t seed = RandomSeed();
        OptionsPage();
        EXPECT_EQ(MachineTimeMs() - t0, static_cast<uint64_t>(tick) * 87 + 780);
        EXPECT_TRUE(PictureIsBlack());
        EXPECT_TRUE(PaletteIsStart());
        // The figure was drawn once: its choice is the page's first draw.
        SetRandomSeed(seed);
        const bool rufo = Random(2) == 1;
        for (int i = 0; i < 8; ++i) {
            const int k = ticks[i];
            SCOPED_TRACE(k);
            const int x = k <= 20 ? 200 + 4 * k : k <= 80 ? 280 - 4 * (k - 20) : 40 + 4 * (k - 80);
            const bool left = k >= 20 && k < 80;
            ASSERT_TRUE(shots[i].taken);
            FigureSeen f = FindFigure(shots[i].picture, top);
            EXPECT_EQ(f.x, x);
            EXPECT_EQ(f.colour, (rufo ? 110 : 100) + Picture(rufo, left, k % 4));
            // Only the one figure: the old place was wiped.
            EXPECT_EQ(CountRange(shots[i].picture, 0, top, 319, top + 15, 1, 255), 256);
        }
    }
}

TEST_F(Screens, TheTwoPagesDifferInHeadingBarStripesAndMarquee) {
    for (const GameDef* game : {&Rufo2Game, &Rufo1Game}) {
        Serve(*game);
        const bool two = game == &Rufo2Game;
        SCOPED_TRACE(two ? "rufo2" : "rufo1");
        Snapshot page;
        SnapshotAt(5, &page);
        PressAt(300, ScanCodeOf('q'));
        OptionsPage();
        ASSERT_TRUE(page.taken);
        const uint8_t* p = page.picture;
        // Ramp: red to yellow in rufo2, yellow to red in rufo1.
        EXPECT_TRUE(EntryIs(page.palette, 128, 63, two ? 0 : 63, 0));
        EXPECT_TRUE(EntryIs(page.palette, 191, 63, two ? 63 : 0, 0));
        EXPECT_EQ(CountColour(p, 0, 0, 319, 199, 255), 0);  // every mark was tinted
        // The heading: tinted by its rows in rufo2, colour 4 in rufo1.
        EXPECT_EQ(CountRange(p, 100, 3, 220, 13, 129, 132) > 50, two);
        EXPECT_EQ(CountColour(p, 100, 3, 220, 13, 4) > 50, !two);
        // The bar, its outline and the shadows of the entries.
        EXPECT_EQ(p[320 * 24 + 85] == 15 && p[320 * 150 + 240] == 15, two);
        EXPECT_EQ(p[320 * 149 + 87] == 24, two);
        if (two) {
            EXPECT_GT(CountColour(p, 86, 25, 239, 149, 0), 200);
        }
        // The menu in the tint of its rows, entry by entry at the game's heights.
        const int firstY = two ? 30 : 20, lastY = two ? 140 : 130;
        EXPECT_GT(CountRange(p, 100, firstY - 4, 220, firstY + 4, 128 + (firstY - 4) / 3,
                             128 + (firstY + 4) / 3), 100);
        EXPECT_GT(CountRange(p, 100, lastY - 4, 220, lastY + 4, 128 + (lastY - 4) / 3,
                             128 + (lastY + 4) / 3), 100);
        // Seven stripes, colour 128 + 3 (y - 160).
        const int stripes = two ? 174 : 164;
        for (int y = stripes; y < stripes + 7; ++y)
            EXPECT_EQ(CountColour(p, 0, y, 319, y, static_cast<uint8_t>(128 + 3 * (y - 160))), 320);
        EXPECT_EQ(CountColour(p, 0, stripes + 7, 319, stripes + 7, 0), 320);
    }
}

TEST_F(Screens, TheMarqueeScrollsTwoPixelsAStepAndStartsAgainWithoutAGap) {
    // After s marquee steps the text stands as one line from x = 318 - 2 s, the characters 8
    // pixels apart; once it has all gone by, its first character follows its last.
    const int length = static_cast<int>(std::strlen(MarqueeText));
    const int steps[] = {1, 4, 180, 4 * length + 82};
    Snapshot shots[4];
    for (int i = 0; i < 4; ++i) {
        const int s = steps[i];
        // Step m (1..6) of tick k comes after its wait, at 120 (k - 1) + 20 m.
        SnapshotAt(static_cast<uint64_t>(120 * ((s - 1) / 6) + 20 * ((s - 1) % 6 + 1) + 5), &shots[i]);
    }
    PressAt(120 * (steps[3] / 6 + 2), ScanCodeOf('q'));
    OptionsPage();
    const std::string twice = std::string(MarqueeText) + MarqueeText;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(steps[i]);
        ASSERT_TRUE(shots[i].taken);
        // Character j comes in at step 4 (j - 1) + 1.
        const std::string shown = twice.substr(0, static_cast<size_t>((steps[i] + 3) / 4));
        EXPECT_TRUE(ShowsText(shots[i].picture, FontBitmap, 1, JustLeft, JustCentre, 318 - 2 * steps[i],
                              192, 14, 14, shown.c_str(), 0, 185, 319, 199));
    }
}

TEST_F(Screens, EveryMenuKeyRunsItsScreenAfterADissolveAndThePageComesBack) {
    WriteBlocks(198);
    // '1' starts a game at level 1 (the page sets it so at every tick).
    GameValues.startLevel = 4;
    Snapshot again;
    PressAt(500, ScanCodeOf('1'));
    SnapshotAt(500 + 120 + 780 + 60, &again);
    PressAt(3000, ScanCodeOf('q'));
    OptionsPage();
    EXPECT_EQ(gamesPlayed, 1);
    EXPECT_EQ(gameStartLevel, 1);
    EXPECT_TRUE(gameSawBlack);
    EXPECT_TRUE(gameSawStartPalette);
    ASSERT_TRUE(again.taken);
    EXPECT_EQ(again.picture[320 * 149 + 87], 24);  // the page drawn again

    // The other keys, each screen ended by a key of its own (Escape where it leaves at once).
    struct Case {
        char key;
        const char* screen;
        Snapshot shot;
    } cases[] = {{'7', "high scores", {}}, {'6', "credits", {}}, {'3', "instructions", {}}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.screen);
        PressAt(200, ScanCodeOf(c.key));
        SnapshotAt(200 + 120 + 780 + 300, &c.shot);
        PressAt(2000, Esc);
        PressAt(4000, Esc);  // the credits' second page, or a key for the page: nothing
        PressAt(6000, ScanCodeOf('q'));
        const uint64_t t0 = MachineTimeMs();
        OptionsPage();
        EXPECT_GT(MachineTimeMs() - t0, 6000u);
        ASSERT_TRUE(c.shot.taken);
        EXPECT_NE(c.shot.picture[320 * 149 + 87], 24);
    }
    EXPECT_GT(CountRange(cases[0].shot.picture, 40, 40, 280, 160, 128, 191), 500);  // the table
}

TEST_F(Screens, PageDownOnAScreenThatWaitsForAKeyIsUsedUpWholeAndThePageStays) {
    // Page Down types two bytes, 0 and 81 ('Q', which on the options page quits): the screen
    // that ends on it must take both, and the page must wait for the real 'q'.
    WriteBlocks(198);
    struct Case {
        char key;
        const char* screen;
        int presses;  // Page Downs, one every 2 s from 2 s: one for each page
    } cases[] = {{'7', "the high-score table", 1}, {'3', "instructions page 6", 6},
                 {'6', "the last credits page", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        PressAt(200, ScanCodeOf(c.key));
        for (int i = 1; i <= c.presses; ++i) PressAt(2000 * i, PageDown, true);
        const uint64_t quitMs = 2000 * (c.presses + 2);
        Snapshot back;
        SnapshotAt(quitMs - 200, &back);
        PressAt(quitMs, ScanCodeOf('q'));
        const uint64_t t0 = MachineTimeMs();
        OptionsPage();
        EXPECT_GT(MachineTimeMs() - t0, quitMs);
        EXPECT_TRUE(back.taken);
        if (back.taken) {
            EXPECT_EQ(back.picture[320 * 149 + 87], 24);  // the page drawn again
        }
    }
}

// ---- The instructions ----------------------------------------------------------------------

TEST_F(Screens, EscapeOnAnyOfTheFirstFivePagesLeavesAfterOneDissolve) {
    WriteBlocks(198);
    for (int page = 1; page <= 5; ++page) {
        SCOPED_TRACE(page);
        // A key for every page before, Escape on this one.
        for (int p = 1; p < page; ++p) PressAt(1780 * (p - 1) + 1000, ScanCodeOf('x'));
        PressAt(1780 * (page - 1) + 1000, Esc);
        const uint64_t t0 = MachineTimeMs();
        InstructionsPages();
        // Each page read its key at once and dissolved.
        EXPECT_EQ(MachineTimeMs() - t0, 1780u * page);
        EXPECT_TRUE(PictureIsBlack());
        // The palette is left for the options page to restore: still the frame's ramp.
        uint8_t now[768];
        ReadPalette(now);
        EXPECT_TRUE(EntryIs(now, 128, 63, 0, 0));
        EXPECT_TRUE(EntryIs(now, 191, 0, 0, 63));
        RestoreStartPalette();
    }
}

TEST_F(Screens, TheSixPagesOfEachGameAndTheLegendFromBlocks) {
    WriteBlocks(198);
    Snapshot pages[2][6];
    for (int g = 0; g < 2; ++g) {
        Serve(g == 0 ? Rufo2Game : Rufo1Game);
        // Page p stands from 1780 p to its key a second later, then dissolves.
        for (int p = 0; p < 6; ++p) {
            SnapshotAt(1780 * p + 500, &pages[g][p]);
            PressAt(1780 * p + 1000, p == 5 ? Esc : ScanCodeOf(' '));  // Escape ordinary on page 6
        }
        const uint64_t t0 = MachineTimeMs();
        InstructionsPages();
        EXPECT_EQ(MachineTimeMs() - t0, 6u * 1780);
        EXPECT_TRUE(PictureIsBlack());
        EXPECT_TRUE(PaletteIsStart());
    }
    for (int g = 0; g < 2; ++g)
        for (int p = 0; p < 6; ++p) {
            SCOPED_TRACE(std::to_string(g) + " page " + std::to_string(p + 1));
            const Snapshot& s = pages[g][p];
            ASSERT_TRUE(s.taken);
            // Texts tinted row by row inside the frame; outside it they stay black (255).
            int tinted = 0;
            for (int y = 25; y <= 190; ++y)
                for (int x = 30; x <= 289; ++x) {
                    const uint8_t c = s.picture[320 * y + x];
                    if (c >= 128 && c <= 191) {
                        ASSERT_EQ(c, 128 + y / 3) << x << "," << y;
                        ++tinted;
                    }
                }
            EXPECT_GT(tinted, 300);
            EXPECT_TRUE(EntryIs(s.palette, 128, 63, 0, 0));
            EXPECT_TRUE(EntryIs(s.palette, 191, 0, 0, 63));
            EXPECT_TRUE(ShowsText(s.picture, FontBitmap, 1, JustCentre, JustCentre, 160, 180, 128, 191,
                                  p < 5 ? "Press any key for next page..." : "Press any key for options page...",
                                  30, 170, 289, 190));
        }
    // The games' texts differ on every page but the legend, which both share.
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(std::memcmp(pages[0][p].picture, pages[1][p].picture, PictureBytes) == 0, p == 5) << p;
    // The legend: Rufo 7 and Kelthar 5 from the game, blocks 20, 31, 32, 35 from BLOCKS; the
    // marks in block 31 are tinted like the texts.
    const uint8_t* legend = pages[0][5].picture;
    EXPECT_EQ(CountColour(legend, 50, 30, 65, 45, 117), 256);
    EXPECT_EQ(CountColour(legend, 50, 50, 65, 65, 105), 256);
    EXPECT_EQ(CountColour(legend, 50, 70, 65, 85, 20), 256);
    EXPECT_EQ(CountColour(legend, 58, 90, 65, 105, 31), 128);
    for (int y = 90; y <= 105; ++y) EXPECT_EQ(CountColour(legend, 50, y, 57, y, 128 + y / 3), 8) << y;
    EXPECT_EQ(CountColour(legend, 50, 110, 65, 125, 32), 256);
    EXPECT_EQ(CountColour(legend, 50, 130, 65, 145, 35), 256);
    EXPECT_TRUE(ShowsText(legend, FontBitmap, 1, JustLeft, JustCentre, 90, 118, 128, 191,
                          "Energy capsule (100 pts)", 70, 113, 300, 123));
}

int OpenFiles() {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    if (!d) return -1;
    while (readdir(d)) ++n;
    closedir(d);
    return n;
}

TEST_F(Screens, TheLegendLeavesNoFileOpen) {
    WriteBlocks(198);
    const int before = OpenFiles();
    for (int run = 0; run < 3; ++run) {
        for (int p = 1; p <= 6; ++p) PressAt(1780 * (p - 1) + 100, ScanCodeOf(' '));
        InstructionsPages();
    }
    EXPECT_EQ(OpenFiles(), before);
}

TEST_F(Screens, ALegendWithoutItsBlocksEndsTheProgramWithDiskAccessErrorNamingBlocksAndItsDirectory) {
    struct Case {
        const char* what;
        int records;  // -1: no BLOCKS
    } cases[] = {{"no BLOCKS", -1}, {"BLOCKS that ends before record 35", 35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove((dir + "/BLOCKS").c_str());
        if (c.records >= 0) WriteBlocks(c.records);
        const std::string out = dir + "/out.txt", err = dir + "/err.txt";
        std::fflush(stdout);
        std::fflush(stderr);
        pid_t pid = fork();
        if (pid == 0) {
            if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) _exit(90);
            for (int p = 1; p <= 5; ++p) PressAt(1780 * (p - 1) + 100, ScanCodeOf(' '));
            InstructionsPages();
            _exit(3);  // not reached when the exit works
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        std::FILE* f = std::fopen(out.c_str(), "r");
        ASSERT_NE(f, nullptr);
        char line[64] = {};
        EXPECT_NE(std::fgets(line, sizeof line, f), nullptr);
        std::fclose(f);
        std::remove(out.c_str());
        EXPECT_STREQ(line, "Disk access error.\n");
        std::string said;
        if (std::FILE* e = std::fopen(err.c_str(), "r")) {
            char buf[512];
            while (std::fgets(buf, sizeof buf, e)) said += buf;
            std::fclose(e);
        }
        std::remove(err.c_str());
        char real[4096];
        ASSERT_NE(realpath(dir.c_str(), real), nullptr);
        EXPECT_NE(said.find(std::string("could not read BLOCKS in ") + real), std::string::npos) << said;
    }
}

// ---- Key selection -------------------------------------------------------------------------

TEST_F(Screens, KeySelectionRefusesReservedAndRepeatedKeysAndNamesTheArrows) {
    for (const GameDef* game : {&Rufo2Game, &Rufo1Game}) {
        Serve(*game);
        SCOPED_TRACE(game == &Rufo2Game ? "rufo2" : "rufo1");
        Snapshot asked, refused, done;
        // Left: Escape and P are refused, then the left arrow (after its 224 prefix).
        PressAt(100, Esc);
        PressAt(200, ScanCodeOf('p'));
        SnapshotAt(300, &refused);
        PressAt(400, LeftArrow, true);
        // Right: the left arrow again is refused; the right arrow is taken.
        PressAt(600, LeftArrow, true);
        SnapshotAt(700, &asked);
        PressAt(800, RightArrow, true);
        // Up: F1 may be chosen. Down: Num Lock, which has no name. Jump: the old Left key Z.
        PressAt(1000, 59);
        PressAt(1200, 69);
        PressAt(1400, ScanCodeOf('z'));
        SnapshotAt(1300, &done);
        const uint64_t t0 = MachineTimeMs();
        KeySelectionPage();
        EXPECT_GE(MachineTimeMs() - t0, 1400u + 780);
        EXPECT_LE(MachineTimeMs() - t0, 1405u + 780);
        EXPECT_EQ(KeyBindings.left, LeftArrow);
        EXPECT_EQ(KeyBindings.right, RightArrow);
        EXPECT_EQ(KeyBindings.up, 59);
        EXPECT_EQ(KeyBindings.down, 69);
        EXPECT_EQ(KeyBindings.jump, 44);
        EXPECT_TRUE(PictureIsBlack());
        EXPECT_FALSE(KeyboardHandlerInstalled());
        Settle();
        EXPECT_FALSE(KeyWaiting());  // the keys typed on the page are thrown away
        EXPECT_EQ(backdrops, game == &Rufo1Game ? 1 : 0);

        ASSERT_TRUE(refused.taken && asked.taken && done.taken);
        // Nothing but the heading and the first prompt before a key is taken.
        EXPECT_GT(CountRange(refused.picture, 30, 15, 289, 50, 128, 198), 300);
        EXPECT_GT(CountColour(refused.picture, 40, 66, 120, 74, 11), 20);
        EXPECT_EQ(CountColour(refused.picture, 0, 60, 319, 160, 15), 0);
        EXPECT_EQ(CountColour(refused.picture, 0, 80, 319, 160, 11), 0);
        // The refused left arrow shows nothing for Right.
        EXPECT_EQ(CountColour(asked.picture, 150, 84, 319, 96, 15), 0);
        const char* names[4] = {"Left Arrow", "Right Arrow", "F1", "???"};
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(ShowsText(done.picture, FontSmall, 4, JustLeft, JustCentre, 160, 70 + 20 * k, 15,
                                  15, names[k], 150, 62 + 20 * k, 319, 78 + 20 * k)) << names[k];
        KeyBindings = DefaultKeyBindings;
    }
}

TEST_F(Screens, KeyNamesForCodesWithAndWithoutAName) {
    struct Case {
        uint8_t code;
        const char* name;
    } cases[] = {{1, "Escape"}, {44, "Z"}, {57, "Spacebar"}, {68, "F10"}, {69, "???"},
                 {72, "Up Arrow"}, {83, "Delete"}, {84, "???"}, {0, "???"}, {200, "???"}};
    for (const Case& c : cases) EXPECT_STREQ(KeyName(c.code), c.name) << int(c.code);
}

// ---- Password start ------------------------------------------------------------------------

TEST_F(Screens, APasswordIsMatchedWithoutBlanksInUpperCaseAndTheLastMatchWins) {
    struct Case {
        const char* typed;
        int level;  // 0: no game
    } cases[] = {
        {"t h r e e", 3}, {"five", 5}, {"two", 4}, {"one", 1}, {"nothing", 1}, {"", 0}, {"   ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        gamesPlayed = 0;
        PressAt(0, ScanCodeOf('k'));  // typed before the screen: thrown away
        Settle(20);
        Snapshot shown;
        SnapshotAt(50, &shown);
        const uint64_t end = TypeAt(100, c.typed);
        PressAt(end + 50, ScanCodeOf('\r'));
        PasswordStart();
        EXPECT_EQ(gamesPlayed, c.level ? 1 : 0);
        if (c.level) {
            EXPECT_EQ(gameStartLevel, c.level);
            EXPECT_TRUE(gameSawBlack);
        }
        EXPECT_TRUE(PictureIsBlack());
        ASSERT_TRUE(shown.taken);
        // The two lines, tinted yellow to magenta by their rows.
        int tinted = 0;
        for (int y = 30; y <= 100; ++y)
            for (int x = 30; x <= 289; ++x) {
                const uint8_t c2 = shown.picture[320 * y + x];
                if (c2) {
                    ASSERT_EQ(c2, 128 + (y - 30)) << x << "," << y;
                    ++tinted;
                }
            }
        EXPECT_GT(tinted, 400);
        EXPECT_TRUE(EntryIs(shown.palette, 128, 63, 63, 0));
        EXPECT_TRUE(EntryIs(shown.palette, 191, 63, 0, 63));
        RestoreStartPalette();
    }
}

TEST_F(Screens, Rufo1sPasswordScreenDrawsItsBackdropFirst) {
    Serve(Rufo1Game);
    Snapshot shown;
    SnapshotAt(50, &shown);
    PressAt(100, ScanCodeOf('\r'));
    PasswordStart();
    EXPECT_EQ(backdrops, 1);
    ASSERT_TRUE(shown.taken);
    EXPECT_EQ(CountColour(shown.picture, 0, 196, 319, 199, 77), 320 * 4);
    EXPECT_GT(CountRange(shown.picture, 30, 30, 289, 100, 128, 198), 400);
}

// ---- Credits -------------------------------------------------------------------------------

TEST_F(Screens, CreditsShowTwoPagesInRufo2AndThreeInRufo1WithUntintedPortraits) {
    for (const GameDef* game : {&Rufo2Game, &Rufo1Game}) {
        Serve(*game);
        const bool two = game == &Rufo2Game;
        SCOPED_TRACE(two ? "rufo2" : "rufo1");
        Snapshot pages[3];
        const int count = two ? 2 : 3;
        for (int p = 0; p < count; ++p) {
            SnapshotAt(1780 * p + 500, &pages[p]);
            PressAt(1780 * p + 1000, ScanCodeOf(' '));
        }
        const uint64_t t0 = MachineTimeMs();
        CreditsPages();
        EXPECT_EQ(MachineTimeMs() - t0, 1780u * count);
        EXPECT_TRUE(PictureIsBlack());
        EXPECT_TRUE(PaletteIsStart());
        for (int p = 0; p < count; ++p) {
            SCOPED_TRACE(p + 1);
            const Snapshot& s = pages[p];
            ASSERT_TRUE(s.taken);
            for (int i = 0; i < 64; ++i) {
                EXPECT_TRUE(EntryIs(s.palette, i, i, i, i));
                EXPECT_TRUE(EntryIs(s.palette, 192 + i, 63, i, 0));
                if (two && i == 63) {
                    EXPECT_TRUE(EntryIs(s.palette, 191, StartPalette[573], StartPalette[574], StartPalette[575]));
                } else {
                    EXPECT_TRUE(EntryIs(s.palette, 128 + i, two ? 0 : i, 0, i));
                }
            }
            // Heading and introduction red to yellow down the rows; the background below.
            int tinted = 0;
            for (int y = 0; y <= 49; ++y)
                for (int x = 0; x <= 319; ++x) {
                    const uint8_t c = s.picture[320 * y + x];
                    if (c) {
                        ASSERT_EQ(c, 192 + y) << x << "," << y;
                        ++tinted;
                    }
                }
            EXPECT_GT(tinted, 400);
            const int clear = 319;  // a column without text or portrait
            for (int y = 50; y <= 191; ++y) EXPECT_EQ(s.picture[320 * y + clear], 128 + (y - 50) / 3) << y;
            EXPECT_EQ(CountColour(s.picture, 0, 192, 319, 199, 0), 320 * 8);
            if (p < 2) {
                // Two contributors with their portraits, drawn after the tint.
                for (int r = 0; r < PortraitHeight; ++r) {
                    ASSERT_EQ(std::memcmp(s.picture + 320 * (50 + r), Portraits[2 * p] + PortraitWidth * r,
                                          PortraitWidth), 0) << r;
                    ASSERT_EQ(std::memcmp(s.picture + 320 * (120 + r) + 231, Portraits[2 * p + 1] + PortraitWidth * r,
                                          PortraitWidth), 0) << r;
                }
                EXPECT_TRUE(ShowsText(s.picture, FontSmall, 4, JustLeft, JustTop, 100, 50, 63, 63,
                                      ContributorNames[2 * p], 89, 50, 230, 57));
                EXPECT_GT(CountColour(s.picture, 100, 120, 219, 140, 63), 60);
            } else {
                // rufo1's helpers in yellow, without portraits.
                EXPECT_GT(CountColour(s.picture, 10, 70, 300, 120, 255), 300);
                EXPECT_EQ(CountColour(s.picture, 0, 50, 319, 191, 63), 0);
            }
        }
    }
}

TEST_F(Screens, EscapeLeavesTheCreditsAfterOneDissolveWithTheStartPalette) {
    struct Case {
        const GameDef* game;
        int page;  // the page on which Escape comes
    } cases[] = {{&Rufo2Game, 1}, {&Rufo1Game, 1}, {&Rufo1Game, 2}};
    for (const Case& c : cases) {
        Serve(*c.game);
        for (int p = 1; p < c.page; ++p) PressAt(1780 * (p - 1) + 1000, ScanCodeOf(' '));
        PressAt(1780 * (c.page - 1) + 1000, Esc);
        const uint64_t t0 = MachineTimeMs();
        CreditsPages();
        EXPECT_EQ(MachineTimeMs() - t0, 1780u * c.page) << c.page;
        EXPECT_TRUE(PictureIsBlack());
        EXPECT_TRUE(PaletteIsStart());
    }
}

}  // namespace
