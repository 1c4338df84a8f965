// The game controller in-process: each control sends the key it stands for through the keyboard
// layer, so that the game's own handler sees the bound keys; the movement keys follow the keys
// chosen for the run; the numbered screenshots of the window's screenshot key.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/gamepad.h"
#include "platform/graphstart.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/options.h"
#include "platform/ports.h"
#include "platform/snapshot.h"
#include "world/keyflags.h"
#include "rufo1/game_def.h"
#include "rufo2/game_def.h"
#include "world/rules.h"

#include "headless_start.h"

using namespace platform;
using namespace world;

namespace {

// Every byte that reaches vector 9 while the game's handler is not installed.
std::vector<int> sent;
void RecordingHandler() {
    sent.push_back(InPort(0x60));
    SystemKeyboardHandler();
}

class GamepadTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness::StartHeadless();
        KeyBindings = DefaultKeyBindings;
        UseGame(rufo2::Rufo2Def);
        SetPadScreen(PadScreen::Level);
        SetVector(VecKeyboard, RecordingHandler);
        sent.clear();
    }
    void TearDown() override {
        PadReleaseAll();
        Delay(1);
        if (KeyboardHandlerInstalled()) RemoveKeyboardHandler();
        ReleaseAllKeys();
        Delay(1);
        DrainTypedKeys();
        SetPadScreen(PadScreen::AnyKey);
    }
    // One control pressed: the bytes it sent, then released: the bytes of the release.
    static std::vector<int> Press(PadControl c) {
        sent.clear();
        PadControlChanged(c, true);
        Delay(1);
        return sent;
    }
    static std::vector<int> Release(PadControl c) {
        sent.clear();
        PadControlChanged(c, false);
        Delay(1);
        return sent;
    }
};

}  // namespace

TEST_F(GamepadTest, EachControlSendsTheKeyItStandsForAndTheGameSeesIt) {
    struct Case {
        PadControl control;
        int code;      // the make code the game must see
        GameKey flag;  // the game's flag for it
    } cases[] = {
        {PadControl::PadLeft, DefaultKeyBindings.left, GameKey::Left},
        {PadControl::PadRight, DefaultKeyBindings.right, GameKey::Right},
        {PadControl::PadUp, DefaultKeyBindings.up, GameKey::Up},
        {PadControl::PadDown, DefaultKeyBindings.down, GameKey::Down},
        {PadControl::A, DefaultKeyBindings.jump, GameKey::Jump},
        {PadControl::Start, 25, GameKey::P},
        {PadControl::Back, 1, GameKey::Esc},
        {PadControl::X, 59, GameKey::F1},
        {PadControl::Y, 60, GameKey::F2},
        {PadControl::B, 61, GameKey::F3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SetVector(VecKeyboard, RecordingHandler);
        EXPECT_EQ(Press(c.control), std::vector<int>({c.code}));
        EXPECT_EQ(Release(c.control), std::vector<int>({c.code | 0x80}));

        // Through the game's handler during a level: the flag is held while the control is.
        InstallKeyboardHandler();
        ClearKeyFlags();
        PadControlChanged(c.control, true);
        Delay(1);
        EXPECT_TRUE(KeyHeld(c.flag));
        PadControlChanged(c.control, false);
        Delay(1);
        EXPECT_FALSE(KeyHeld(c.flag));
        RemoveKeyboardHandler();
    }
}

TEST_F(GamepadTest, FunctionKeysOnlyWhereTheGameHasThem) {
    UseGame(rufo1::Rufo1Def);
    for (PadControl c : {PadControl::X, PadControl::Y, PadControl::B}) {
        EXPECT_TRUE(Press(c).empty());
        EXPECT_TRUE(Release(c).empty());
    }
    EXPECT_EQ(Press(PadControl::A), std::vector<int>({DefaultKeyBindings.jump}));
}

TEST_F(GamepadTest, TheMovementKeysFollowTheKeysChosenAndAReleaseLetsGoOfWhatWasPressed) {
    KeyBindings = {30, 32, 17, 31, 28};  // A, D, W, S, Enter
    EXPECT_EQ(Press(PadControl::PadLeft), std::vector<int>({30}));
    EXPECT_EQ(Press(PadControl::A), std::vector<int>({28}));
    // Chosen again while the control is held: the release is of the key that went down.
    KeyBindings = DefaultKeyBindings;
    EXPECT_EQ(Release(PadControl::PadLeft), std::vector<int>({30 | 0x80}));
    EXPECT_EQ(Press(PadControl::PadLeft), std::vector<int>({DefaultKeyBindings.left}));
}

TEST_F(GamepadTest, AControlHeldIntoAnotherScreenSendsThatScreensKeyAtOnce) {
    // Held from a screen that waits for a key into a level: the arrow goes up, the game's key down.
    SetPadScreen(PadScreen::AnyKey);
    const int arrowRight = 77;
    EXPECT_EQ(Press(PadControl::PadRight), std::vector<int>({224, arrowRight}));
    sent.clear();
    SetPadScreen(PadScreen::Level);
    Delay(1);
    EXPECT_EQ(sent, std::vector<int>({224, arrowRight | 0x80, DefaultKeyBindings.right}));
    EXPECT_EQ(Release(PadControl::PadRight), std::vector<int>({DefaultKeyBindings.right | 0x80}));
    // Out of a level onto a screen that reads typed keys, a held control only lets go: the
    // screen waits for a new press (else a Back held into the quit prompt would answer it too).
    for (PadScreen to : {PadScreen::AnyKey, PadScreen::YesNo, PadScreen::Text}) {
        SetPadScreen(PadScreen::Level);
        EXPECT_EQ(Press(PadControl::Back), std::vector<int>({1}));
        sent.clear();
        SetPadScreen(to);
        Delay(1);
        EXPECT_EQ(sent, std::vector<int>({1 | 0x80}));
        EXPECT_TRUE(Release(PadControl::Back).empty());
    }
    SetPadScreen(PadScreen::Level);
    Press(PadControl::PadLeft);
    sent.clear();
    SetPadScreen(PadScreen::Text);
    Delay(1);
    EXPECT_EQ(sent, std::vector<int>({DefaultKeyBindings.left | 0x80}));
    EXPECT_TRUE(Release(PadControl::PadLeft).empty());
}

TEST_F(GamepadTest, TheStickAndTheDPadShareTheirDirections) {
    const int left = DefaultKeyBindings.left, right = DefaultKeyBindings.right;
    const int up = DefaultKeyBindings.up, down = DefaultKeyBindings.down;
    auto Stick = [](int x, int y) {
        sent.clear();
        PadStickMoved(x, y);
        Delay(1);
        return sent;
    };
    EXPECT_TRUE(Stick(10000, 0).empty());  // not yet far enough
    EXPECT_EQ(Stick(20000, 0), std::vector<int>({right}));
    EXPECT_TRUE(Stick(9000, 0).empty());   // held on until it comes back further
    EXPECT_EQ(Stick(7000, 0), std::vector<int>({right | 0x80}));
    EXPECT_EQ(Stick(0, -32768), std::vector<int>({up}));
    EXPECT_EQ(Stick(0, 32767), std::vector<int>({up | 0x80, down}));
    EXPECT_EQ(Stick(0, 0), std::vector<int>({down | 0x80}));

    // Stick and d-pad on Left together: the key goes up when the last of them is let go.
    EXPECT_EQ(Stick(-32768, 0), std::vector<int>({left}));
    EXPECT_TRUE(Press(PadControl::PadLeft).empty());
    EXPECT_TRUE(Stick(0, 0).empty());
    EXPECT_EQ(Release(PadControl::PadLeft), std::vector<int>({left | 0x80}));
}

TEST_F(GamepadTest, APadThatGoesAwayLetsGoOfEverythingItHeld) {
    Press(PadControl::PadRight);
    Press(PadControl::A);
    sent.clear();
    PadReleaseAll();
    Delay(1);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(std::find(sent.begin(), sent.end(), DefaultKeyBindings.right | 0x80), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), DefaultKeyBindings.jump | 0x80), sent.end());
}

TEST(Screenshot, NumberedScreenshotsTakeTheFirstFreeNumberAndNeverWriteOver) {
    harness::StartHeadless();
    InitGraphics();
    std::string base = ::testing::TempDir();
    if (base.empty() || base.back() != '/') base += '/';
    std::string templ = base + "shotsXXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(buf.data()), 0);

    // rufo2-0002.png is someone else's file: it is kept and the series goes round it.
    std::FILE* f = std::fopen("rufo2-0002.png", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("keep", f);
    std::fclose(f);
    char name[64];
    ASSERT_TRUE(SaveNumberedScreenshot("rufo2", name, sizeof name));
    EXPECT_STREQ(name, "rufo2-0001.png");
    ASSERT_TRUE(SaveNumberedScreenshot("rufo2", name, sizeof name));
    EXPECT_STREQ(name, "rufo2-0003.png");
    f = std::fopen("rufo2-0002.png", "r");
    ASSERT_NE(f, nullptr);
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, f), 4u);
    std::fclose(f);
    EXPECT_STREQ(text, "keep");
    f = std::fopen("rufo2-0003.png", "rb");
    ASSERT_NE(f, nullptr);
    unsigned char sig[4] = {};
    EXPECT_EQ(std::fread(sig, 1, 4, f), 4u);
    std::fclose(f);
    EXPECT_EQ(sig[1], 'P');
    EXPECT_EQ(sig[2], 'N');
    EXPECT_EQ(sig[3], 'G');
    ASSERT_EQ(chdir(old), 0);
}
