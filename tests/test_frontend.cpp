// The screen utilities (blocks, dissolve, palettes, tinting), the level start and level complete
// screens, and the game over and game completed screens, run headless in virtual time.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "frontend/endscreens.h"
#include "frontend/frontend_game.h"
#include "frontend/highscores.h"
#include "frontend/key_selection.h"
#include "frontend/password_start.h"
#include "rufo1/game_def.h"
#include "world/blocks.h"
#include "rufo1/screen.h"
#include "rufo1/game.h"
#include "rufo2/game.h"
#include "frontend/screen_utils.h"
#include "platform/random.h"
#include "platform/shared.h"
#include "tests/frontend_harness.h"
#include "frontend/level_screens.h"

using namespace platform;
using namespace frontend;

using namespace harness;

namespace {

class Frontend : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadlessGraphics();
        ClearTyped();
        Watchdog();
        std::memset(VisiblePicture, 0, PictureBytes);
        RestoreStartPalette();
    }
    static bool PaletteIsStart() {
        uint8_t now[768];
        ReadPalette(now);
        return std::memcmp(now, StartPalette, 768) == 0;
    }
};

TEST_F(Frontend, DrawBlockIsOpaqueAndSkipsRowsBelowThePicture) {
    uint8_t block[256];
    for (int i = 0; i < 256; ++i) block[i] = static_cast<uint8_t>(i % 3);  // colour 0 included
    std::memset(VisiblePicture, 9, PictureBytes);
    DrawBlock(32, 10, block);
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            ASSERT_EQ(VisiblePicture[320 * (10 + i) + 32 + j], block[16 * i + j]) << i << "," << j;
    EXPECT_EQ(VisiblePicture[320 * 9 + 32], 9);
    EXPECT_EQ(VisiblePicture[320 * 26 + 32], 9);
    EXPECT_EQ(VisiblePicture[320 * 10 + 48], 9);

    struct Case {
        uint16_t y;
        int rows;
    } cases[] = {{184, 16}, {192, 8}, {199, 1}, {200, 0}, {250, 0}};
    std::memset(block, 5, sizeof block);
    for (const Case& c : cases) {
        std::memset(VisiblePicture, 0, PictureBytes);
        DrawBlock(304, c.y, block);  // the rightmost column a caller may use
        EXPECT_EQ(CountColour(VisiblePicture, 0, 0, 319, 199, 5), 16 * c.rows) << "y " << c.y;
        EXPECT_EQ(CountColour(VisiblePicture, 304, 0, 319, 199, 5), 16 * c.rows) << "y " << c.y;
    }
    // Past the right edge the columns are dropped, not wrapped into the next row.
    std::memset(VisiblePicture, 0, PictureBytes);
    DrawBlock(310, 192, block);
    EXPECT_EQ(CountColour(VisiblePicture, 0, 0, 319, 199, 5), 10 * 8);
    EXPECT_EQ(CountColour(VisiblePicture, 310, 192, 319, 199, 5), 10 * 8);
}

TEST_F(Frontend, DissolveCoversEverySquareInRandomOrderWithoutTouchingThePalette) {
    // Two runs: over a picture, and over one that is black already; both take the full time.
    for (int run = 0; run < 2; ++run) {
        if (run == 0) std::memset(VisiblePicture, 7, PictureBytes);
        SetPaletteEntry(3, 1, 2, 3);
        uint8_t before[768];
        ReadPalette(before);
        uint32_t seed = RandomSeed();
        Snapshot first;
        SnapshotAt(1, &first);
        uint64_t t0 = MachineTimeMs();
        DissolveToBlack();
        EXPECT_EQ(MachineTimeMs() - t0, 260u * 3) << "run " << run;
        EXPECT_EQ(CountColour(VisiblePicture, 0, 0, 319, 199, 0), PictureBytes) << "run " << run;
        uint8_t after[768];
        ReadPalette(after);
        EXPECT_EQ(std::memcmp(before, after, 768), 0);
        if (run == 1) break;

        // The first square comes from the first two draws: the column, then the row.
        uint32_t s = seed * 134775813u + 1;
        int c = static_cast<int>((s >> 16) % 20);
        s = s * 134775813u + 1;
        int r = static_cast<int>((s >> 16) % 13);
        ASSERT_TRUE(first.taken);
        EXPECT_EQ(CountColour(first.picture, 0, 0, 319, 199, 0), 256);
        EXPECT_EQ(CountColour(first.picture, 16 * c, 16 * r, 16 * c + 15, 16 * r + 15, 0), 256);
    }
}

TEST_F(Frontend, PaletteBlocksAndTheStartPalette) {
    for (int i = 0; i < 64; ++i) SetRampEntry(i, 63, static_cast<uint8_t>(i), 0);
    LoadPaletteBlock(128, 64);
    // A screen that changed the text colours too (credits, title).
    for (int i = 0; i < 64; ++i) SetPaletteEntry(static_cast<uint8_t>(i), 9, 9, 9);
    uint8_t now[768];
    ReadPalette(now);
    EXPECT_EQ(now[3 * 128 + 1], 0);
    EXPECT_EQ(now[3 * 191 + 1], 63);
    EXPECT_EQ(std::memcmp(now + 3 * 192, StartPalette + 3 * 192, 3 * 64), 0);
    EXPECT_EQ(std::memcmp(now + 3 * 64, StartPalette + 3 * 64, 3 * 64), 0);
    RestoreStartPalette();
    EXPECT_TRUE(PaletteIsStart());
    // The standard palette: colour 14 yellow, 255 black.
    EXPECT_EQ(StartPalette[3 * 14], 63);
    EXPECT_EQ(StartPalette[3 * 14 + 2], 21);
    EXPECT_EQ(StartPalette[3 * 255] | StartPalette[3 * 255 + 1] | StartPalette[3 * 255 + 2], 0);
}

uint8_t ByRow(int, int y) { return static_cast<uint8_t>(100 + y); }

TEST_F(Frontend, TintMarkedReplacesOnlyColour255InsideTheRectangle) {
    for (int i = 0; i < PictureBytes; ++i) VisiblePicture[i] = (i % 2) ? 255 : 4;
    TintMarked(10, 20, 30, 40, ByRow);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            int i = 320 * y + x;
            uint8_t want = (i % 2 == 0) ? 4 : (x >= 10 && x <= 30 && y >= 20 && y <= 40) ? 100 + y : 255;
            ASSERT_EQ(VisiblePicture[i], want) << x << "," << y;
        }
}

// --- Level start -----------------------------------------------------------------------------

TEST_F(Frontend, LevelStartShowsTintedTextsForThreeSecondsAndLeavesABlankStartPicture) {
    for (int level : {1, 2}) {
        std::memset(VisiblePicture, 6, PictureBytes);
        PressAt(0, ScanCodeOf('x'));  // typed before the screen: thrown away, ends nothing
        Settle(20);
        Snapshot shown;
        SnapshotAt(1000, &shown);
        uint64_t t0 = MachineTimeMs();
        ShowLevelStart(level, "MORTIMER");
        EXPECT_EQ(MachineTimeMs() - t0, 3000u) << "level " << level;
        EXPECT_EQ(CountColour(VisiblePicture, 0, 0, 319, 199, 0), PictureBytes);
        EXPECT_TRUE(PaletteIsStart());
        EXPECT_FALSE(KeyWaiting());

        ASSERT_TRUE(shown.taken);
        const uint8_t* p = shown.picture;
        // The picture was cleared, so only the texts are left, each tinted by its column.
        int heading = CountRange(p, 30, 71, 290, 145, 128, 180);
        EXPECT_GT(heading, 200);
        EXPECT_EQ(heading + CountColour(p, 30, 71, 290, 145, 0), 261 * 75);
        for (int y = 71; y <= 145; ++y)
            for (int x = 30; x <= 290; ++x) {
                uint8_t c = p[320 * y + x];
                if (c) {
                    ASSERT_EQ(c, 128 + (x - 30) / 5) << x << "," << y;
                }
            }
        int password = CountRange(p, 30, 170, 289, 190, 191, 254);
        if (level == 1) {
            EXPECT_EQ(CountColour(p, 0, 146, 319, 199, 0), 320 * 54);
        } else {
            EXPECT_GT(password, 100);
            for (int y = 170; y <= 190; ++y)
                for (int x = 32; x <= 289; ++x) {
                    uint8_t c = p[320 * y + x];
                    if (c) {
                        ASSERT_EQ(c, 192 + (x - 32) / 4) << x << "," << y;
                    }
                }
        }
        // Yellow to red in 128..191, cyan to blue in 192..254, and 255 still black.
        EXPECT_EQ(shown.palette[3 * 128 + 1], 63);
        EXPECT_EQ(shown.palette[3 * 191 + 1], 0);
        EXPECT_EQ(shown.palette[3 * 192 + 1], 63);
        EXPECT_EQ(shown.palette[3 * 192 + 2], 63);
        EXPECT_EQ(shown.palette[3 * 254 + 1], 1);
        EXPECT_EQ(shown.palette[3 * 255] + shown.palette[3 * 255 + 1] + shown.palette[3 * 255 + 2], 0);
    }
}

TEST_F(Frontend, PasswordTintWrapsInSixteenBitsAtTheLeftEdge) {
    // Level 2 with a password wide enough to reach columns 30 and 31 at size 6.
    Snapshot shown;
    SnapshotAt(100, &shown);
    PressAt(200, ScanCodeOf(' '));
    ShowLevelStart(2, "WWWWWWWWWWWWWWWWWWWW");
    ASSERT_TRUE(shown.taken);
    int wrapped = CountColour(shown.picture, 30, 170, 31, 190, 191);
    int left = CountRange(shown.picture, 30, 170, 31, 190, 1, 255);
    EXPECT_GT(left, 0);
    EXPECT_EQ(wrapped, left);
}

TEST_F(Frontend, AKeyEndsTheLevelStartAtOnceAndIsUsedUp) {
    PressAt(500, ScanCodeOf('a'));
    uint64_t t0 = MachineTimeMs();
    ShowLevelStart(3, "ANYWORD");
    uint64_t took = MachineTimeMs() - t0;
    EXPECT_GE(took, 500u);
    EXPECT_LE(took, 540u);
    EXPECT_EQ(CountColour(VisiblePicture, 0, 0, 319, 199, 0), PictureBytes);
    EXPECT_TRUE(PaletteIsStart());
    Settle();
    EXPECT_FALSE(KeyWaiting());
}

// --- Level complete --------------------------------------------------------------------------

// The picture rows of a bitmap line drawn centred at x 160 with its bottom at y.
bool LineShows(const uint8_t* picture, int y, const char* expected) {
    static uint8_t saved[PictureBytes];
    std::memcpy(saved, VisiblePicture, PictureBytes);
    std::memset(VisiblePicture, 0, PictureBytes);
    SetDrawColor(255);
    SetTextStyle(FontBitmap, DirHorizontal, 1);
    SetTextJustify(JustCentre, JustBottom);
    OutTextXY(160, y, expected);
    bool same = true;
    for (int row = y - 7; row <= y; ++row)
        for (int x = 31; x <= 288; ++x) {
            bool ink = VisiblePicture[320 * row + x] == 255;
            if (ink != (picture[320 * row + x] == 255)) same = false;
        }
    std::memcpy(VisiblePicture, saved, PictureBytes);
    return same;
}

TEST_F(Frontend, LevelCompleteBoxListsTheBonusesFadesThemInAndAddsTheEnergyBonus) {
    struct Case {
        uint16_t energy;
        const char* energyLine;
        const char* totalLine;
    } cases[] = {
        {7, "Energy bonus      -  0140", "Total bonus       -  1140"},
        {99, "Energy bonus      -  1980", "Total bonus       -  2980"},
        {100, "Energy bonus      -  2000", "Total bonus       -  3000"},
    };
    for (const Case& c : cases) {
        std::memset(VisiblePicture, 3, PictureBytes);  // the last view of the level
        int32_t score = 51230;
        Snapshot early, held;
        SnapshotAt(1, &early);
        SnapshotAt(1000, &held);
        uint64_t t0 = MachineTimeMs();
        ShowLevelComplete(4, c.energy, &score);
        EXPECT_EQ(MachineTimeMs() - t0, 31u * 10 + 2000);
        EXPECT_EQ(score, 51230 + 20 * c.energy);

        const uint8_t* p = VisiblePicture;
        EXPECT_TRUE(LineShows(p, 100, c.energyLine)) << c.energyLine;
        EXPECT_TRUE(LineShows(p, 110, "Level bonus       -  1000"));
        EXPECT_TRUE(LineShows(p, 120, "                     \xC4\xC4\xC4\xC4"));
        EXPECT_TRUE(LineShows(p, 130, c.totalLine)) << c.totalLine;
        // The box: outline in colour 10, black inside apart from the texts, view outside.
        EXPECT_EQ(CountColour(p, 30, 40, 289, 40, 10), 260);
        EXPECT_EQ(CountColour(p, 30, 150, 289, 150, 10), 260);
        EXPECT_EQ(CountColour(p, 30, 40, 30, 150, 10), 111);
        EXPECT_EQ(CountColour(p, 289, 40, 289, 150, 10), 111);
        EXPECT_EQ(CountRange(p, 31, 41, 288, 149, 1, 253), 0);
        EXPECT_GT(CountColour(p, 31, 41, 288, 80, 254), 200);  // "Level 4 completed!"
        EXPECT_EQ(CountColour(p, 0, 0, 319, 39, 3), 320 * 40);
        EXPECT_EQ(CountColour(p, 0, 151, 319, 199, 3), 320 * 49);
        // One step into the fade, then white figures and a red title.
        ASSERT_TRUE(early.taken);
        EXPECT_EQ(early.palette[3 * 255 + 1], 2);
        EXPECT_EQ(early.palette[3 * 254 + 1], 0);
        ASSERT_TRUE(held.taken);
        uint8_t now[768];
        ReadPalette(now);
        for (const uint8_t* pal : {held.palette, now}) {
            EXPECT_EQ(pal[3 * 255] + pal[3 * 255 + 1] + pal[3 * 255 + 2], 3 * 62);
            EXPECT_EQ(pal[3 * 254], 62);
            EXPECT_EQ(pal[3 * 254 + 1] + pal[3 * 254 + 2], 0);
        }
    }
}

// --- Game over and game completed ------------------------------------------------------------

TEST_F(Frontend, GameOverHoldsFourSecondsLeavesKeysWaitingAndEndsBlack) {
    std::memset(VisiblePicture, 2, PictureBytes);
    Snapshot shown;
    SnapshotAt(2000, &shown);
    PressAt(1000, ScanCodeOf('k'));
    uint64_t t0 = MachineTimeMs();
    GameOverScreen();
    EXPECT_EQ(MachineTimeMs() - t0, 4000u + 780);
    EXPECT_EQ(CountColour(VisiblePicture, 0, 0, 319, 199, 0), PictureBytes);
    ASSERT_TRUE(KeyWaiting());
    EXPECT_EQ(ReadChar(), 'k');
    ASSERT_TRUE(shown.taken);
    // Drawn over the picture: yellow text around the centre, the rest untouched.
    int text = CountColour(shown.picture, 40, 60, 280, 120, 14);
    EXPECT_GT(text, 300);
    EXPECT_EQ(text + CountColour(shown.picture, 0, 0, 319, 199, 2), PictureBytes);
}

int backdropCalls = 0;
void TestBackdrop() {
    ++backdropCalls;
    std::memset(VisiblePicture + 320 * 195, 77, 320 * 5);
}

TEST_F(Frontend, GameCompletedWaitsForAFreshKeyEscapeIncluded) {
    for (int game = 0; game < 2; ++game) {
        CompletedTexts texts = game == 0 ? rufo2::Rufo2CompletedTexts : rufo1::Rufo1CompletedTexts;
        if (game == 1) texts.backdrop = TestBackdrop;
        backdropCalls = 0;
        PressAt(0, ScanCodeOf('z'));  // typed before: thrown away
        Settle(20);
        Snapshot shown;
        SnapshotAt(5000, &shown);
        PressAt(10000, 1);  // Escape
        uint64_t t0 = MachineTimeMs();
        GameCompletedScreen(texts);
        uint64_t took = MachineTimeMs() - t0;
        EXPECT_GE(took, 10000u + 780);
        EXPECT_LE(took, 10040u + 780);
        EXPECT_EQ(CountColour(VisiblePicture, 0, 0, 319, 199, 0), PictureBytes);
        EXPECT_FALSE(KeyWaiting());
        EXPECT_EQ(backdropCalls, game);

        ASSERT_TRUE(shown.taken);
        const uint8_t* p = shown.picture;
        EXPECT_GT(CountColour(p, 10, 40, 40, 140, 10), 100);    // "WELL DONE!" upwards
        EXPECT_EQ(CountColour(p, 41, 0, 319, 199, 10), 0);
        EXPECT_GT(CountColour(p, 50, 30, 319, 95, 34), 500);    // the six lines
        EXPECT_GT(CountColour(p, 50, 100, 319, 135, 58), 200);  // the three closing lines
        EXPECT_GT(CountColour(p, 40, 170, 280, 185, 14), 100);  // "Press any key to continue..."
        EXPECT_EQ(CountColour(p, 0, 195, 319, 199, 77), game ? 320 * 5 : 0);
    }
}

// rufo1 served with no backdrop, so that a snapshot of one of its screens holds its texts alone.
const char* NoPassword(int) { return "NONE"; }
void NoGame() { ClearPicture(); }
GameDef TextsAlone() {
    GameDef g = rufo1::Rufo1Def;
    g.password = NoPassword;
    g.playGame = NoGame;
    g.backdrop = nullptr;
    return g;
}
const GameDef Rufo1TextsAlone = TextsAlone();

// The stars and the planet that rufo1's shipped frame draws inside its border must keep clear of
// every text that the screens drawn over it write, by two pixels at least.
TEST_F(Frontend, Rufo1sBackdropKeepsClearOfTheTextsOfItsScreens) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("rufo-backdrop-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const char* f : {"BLOCKS", "MAPS1"})
        fs::copy_file(fs::path(RUFO_DATA_DIR) / "rufo1" / f, dir / f, fs::copy_options::overwrite_existing);
    const fs::path back = fs::current_path();
    fs::current_path(dir);

    // The frame's inside: every cell but the border ones.
    constexpr int X0 = 16, Y0 = 16, X1 = 303, Y1 = 159;
    ClearPicture();
    rufo1::DrawFrontEndFrame();
    static bool decor[PictureBytes];  // the pixels drawn inside the border
    int decoration = 0;
    for (int i = 0; i < PictureBytes; ++i) {
        const int x = i % 320, y = i / 320;
        decor[i] = x >= X0 && x <= X1 && y >= Y0 && y <= Y1 && VisiblePicture[i] != 0;
        decoration += decor[i];
    }
    EXPECT_GT(decoration, 20);  // the stars and the planet are there to keep clear of

    UseGame(Rufo1TextsAlone);
    UseFrontEndGame(Rufo1TextsAlone);
    std::memset(FigurePictures, 0, sizeof FigurePictures);  // blank figures: the texts alone
    struct Screen {
        const char* name;
        void (*run)();
        void (*keys)();  // the keys that lead the screen through, from now; the snapshot at 3000 ms
    } screens[] = {
        {"key selection", KeySelectionPage, [] {
             // The longest key names; the snapshot comes before the last, as the page then leaves.
             const uint8_t codes[5] = {75, 77, 72, 80, 57};
             for (int k = 0; k < 5; ++k) PressAt(k < 4 ? 500 + 500 * k : 3500, codes[k], k < 4);
         }},
        {"password", PasswordStart, [] {
             TypeAt(500, "wwwwwwwwwwwwwwwwwwww");
             PressAt(4000, ScanCodeOf('\r'));
         }},
        {"high scores", [] { DefaultHighScores(); ShowHighScores(); }, [] { PressAt(4000, 57); }},
        {"new high score", [] { DefaultHighScores(); EnterHighScore(99999990); }, [] {
             TypeAt(500, "wwwwwwwwwwwwwwwwwwww");
             PressAt(4000, ScanCodeOf('\r'));
             PressAt(8000, 57);
         }},
        {"game completed", [] {
             CompletedTexts texts = rufo1::Rufo1CompletedTexts;
             texts.backdrop = nullptr;
             GameCompletedScreen(texts);
         }, [] { PressAt(4000, 57); }},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        ClearPicture();
        Snapshot shown;
        SnapshotAt(3000, &shown);
        screen.keys();
        screen.run();
        ASSERT_TRUE(shown.taken);
        int text = 0, near = 0;
        for (int y = Y0; y <= Y1; ++y)
            for (int x = X0; x <= X1; ++x) {
                if (!shown.picture[320 * y + x]) continue;
                ++text;
                bool close = false;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) close = close || decor[320 * (y + dy) + x + dx];
                if (close && near++ == 0) ADD_FAILURE() << "text at " << x << "," << y << " touches the backdrop";
            }
        EXPECT_GT(text, 100);
        EXPECT_EQ(near, 0);
        RestoreStartPalette();
    }
    fs::current_path(back);
    fs::remove_all(dir);
}

}  // namespace
