// A game controller alone through the front end, in-process: the options page into a game, the
// game's quit prompt answered, back to the page and out; letters picked on a typed line; the key
// selection page deaf to the pad.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstring>
#include <string>

#include "frontend/frontend_game.h"
#include "frontend/highscores.h"
#include "frontend/key_selection.h"
#include "frontend/options_page.h"
#include "platform/gamepad.h"
#include "tests/frontend_harness.h"
#include "world/cells.h"

using namespace platform;
using namespace world;
using namespace frontend;
using namespace harness;

namespace {

const char* Password(int) { return "X"; }

// The game the menu starts: a level in which Esc asks whether to quit, until the answer is yes;
// the answers are noted.
int gamesPlayed = 0;
std::string answers;
PadScreen screenInLevel = PadScreen::AnyKey;
void PlayUntilQuit() {
    ++gamesPlayed;
    InstallKeyboardHandler();
    screenInLevel = CurrentPadScreen();
    for (;;) {
        while (!KeyHeld(GameKey::Esc)) Idle();
        const bool yes = WaitForYesOrNo();
        answers += yes ? 'Y' : 'N';
        if (yes) break;
    }
    RemoveKeyboardHandler();
    ClearPicture();
}

uint8_t workPicture[PictureBytes];
uint8_t* const workPictureAt = workPicture;

// rufo2's screens around a game that asks to quit until the answer is yes.
GameDef PadGameDef() {
    GameDef g{};
    g.name = "rufo2";
    g.title = "Pad test";
    g.map = {1, LevelColumns, 1, LevelRows};
    g.maps.levels = 5;
    g.functionKeys = true;
    g.highScoreFile = "HISCORE.PAD";
    g.password = Password;
    g.playGame = PlayUntilQuit;
    g.screens = &Rufo2ScreenStyle;
    g.workPicture = &workPictureAt;
    return g;
}
const GameDef PadGame = PadGameDef();

// A control pressed at ms from now for 40 ms.
struct PadEvent {
    PadControl control;
    bool down;
};
PadEvent padEvents[256];
int padEventCount = 0;
void PostPad(void* context) {
    const PadEvent* e = static_cast<const PadEvent*>(context);
    PadControlChanged(e->control, e->down);
}
void PadAt(uint64_t ms, PadControl control) {
    if (padEventCount + 2 > 256) padEventCount = 0;
    PadEvent* down = &padEvents[padEventCount++];
    PadEvent* up = &padEvents[padEventCount++];
    *down = {control, true};
    *up = {control, false};
    const uint64_t t = MachineTimeNs() + ms * NsPerMs;
    ScheduleAt(t, PostPad, down);
    ScheduleAt(t + 40 * NsPerMs, PostPad, up);
}

class PadScreens : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadlessGraphics();
        UseGame(PadGame);
        UseFrontEndGame(PadGame);
        ClearTyped();
        Watchdog(120000);
        ClearPicture();
        RestoreStartPalette();
        KeyBindings = DefaultKeyBindings;
        SetPadScreen(PadScreen::AnyKey);
        gamesPlayed = 0;
    }
    void TearDown() override {
        PadReleaseAll();
        KeyBindings = DefaultKeyBindings;
        SetPadScreen(PadScreen::AnyKey);
    }
};

}  // namespace

TEST_F(PadScreens, StartPlaysFromTheOptionsPageBackAndAQuitTheGameAndBackLeavesThePage) {
    answers.clear();
    PadAt(300, PadControl::Start);  // '1': the game
    PadAt(4000, PadControl::Back);  // Esc in the level: the quit prompt
    PadAt(4500, PadControl::B);     // 'N': play on
    PadAt(5000, PadControl::Back);
    PadAt(5500, PadControl::A);     // 'Y': the game ends
    PadAt(9000, PadControl::Back);  // 'Q' on the page again: the program's end
    OptionsPage();
    EXPECT_EQ(gamesPlayed, 1);
    EXPECT_EQ(screenInLevel, PadScreen::Level);
    EXPECT_EQ(answers, "NY");
    EXPECT_EQ(CurrentPadScreen(), PadScreen::AnyKey);
    EXPECT_GE(MachineTimeMs(), 9000u);
}

TEST_F(PadScreens, OnATypedLineTheDPadPicksLettersAndAEndsTheLine) {
    // Up: A, Up: B in its place, Right: taken; Down from the end: the blank, Down: 9, Right;
    // Up: A, Left: taken back; A: Enter.
    const PadControl steps[] = {PadControl::PadUp,    PadControl::PadUp,   PadControl::PadRight,
                                PadControl::PadDown,  PadControl::PadDown, PadControl::PadRight,
                                PadControl::StickUp,  PadControl::PadLeft, PadControl::A};
    uint64_t t = 100;
    for (PadControl c : steps) {
        if (c == PadControl::StickUp) {
            // The stick picks as the d-pad does.
            ScheduleAt(MachineTimeNs() + t * NsPerMs, [](void*) { PadStickMoved(0, -32768); }, nullptr);
            ScheduleAt(MachineTimeNs() + (t + 40) * NsPerMs, [](void*) { PadStickMoved(0, 0); }, nullptr);
        } else {
            PadAt(t, c);
        }
        t += 200;
    }
    char line[32];
    const int length = EnterText(line);
    EXPECT_EQ(length, 2);
    EXPECT_STREQ(line, "B9");
    EXPECT_EQ(CurrentPadScreen(), PadScreen::AnyKey);
}

TEST_F(PadScreens, TheKeySelectionPageBindsOnlyKeyboardKeys) {
    // The pad's A and d-pad on the page send nothing; the five keyboard keys are taken.
    PadAt(100, PadControl::A);
    PadAt(300, PadControl::PadLeft);
    const char keys[] = "asdfg";
    for (int k = 0; k < 5; ++k) PressAt(500 + 200 * k, ScanCodeOf(keys[k]));
    KeySelectionPage();
    EXPECT_EQ(KeyBindings.left, ScanCodeOf('a'));
    EXPECT_EQ(KeyBindings.right, ScanCodeOf('s'));
    EXPECT_EQ(KeyBindings.up, ScanCodeOf('d'));
    EXPECT_EQ(KeyBindings.down, ScanCodeOf('f'));
    EXPECT_EQ(KeyBindings.jump, ScanCodeOf('g'));
    EXPECT_EQ(CurrentPadScreen(), PadScreen::AnyKey);
}

TEST_F(PadScreens, OnAScreenThatWaitsForAKeyAIsEnterAndBIsEscape) {
    struct Case {
        PadControl control;
        uint8_t typed;
    } cases[] = {{PadControl::A, 13}, {PadControl::Start, 13}, {PadControl::B, 27}, {PadControl::Back, 27}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.control));
        ClearTyped();
        PadAt(100, c.control);
        EXPECT_EQ(WaitForKey(), c.typed);
    }
}
