// The keyboard: the bytes a key sends and their typematic repeat, the system's typed-character
// buffer read through KeyWaiting and ReadChar, the break key, and the game's key flags with the
// start and end of an attempt.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "headless_start.h"
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/options.h"
#include "platform/ports.h"
#include "world/keyflags.h"
#include "rufo1/game_def.h"
#include "rufo2/game_def.h"
#include "world/attempt.h"
#include "world/rules.h"

using namespace platform;
using harness::StartHeadless;
using namespace world;

namespace {

// Every byte that reaches vector 9, with its time; the bytes go on to the system's handler.
struct SentByte {
    uint8_t b;
    uint64_t ns;
};
std::vector<SentByte> sent;
void RecordingHandler() {
    sent.push_back({InPort(0x60), MachineTimeNs()});
    SystemKeyboardHandler();
}

std::vector<int> Bytes() {
    std::vector<int> v;
    for (const SentByte& s : sent) v.push_back(s.b);
    return v;
}

// Everything waiting in the typed-character buffer, as ReadChar gives it.
std::vector<int> ReadAll() {
    std::vector<int> v;
    while (KeyWaiting()) v.push_back(ReadChar());
    return v;
}

void Down(uint8_t code, bool extended = false) { PostKey(true, code, extended); }
void Up(uint8_t code, bool extended = false) { PostKey(false, code, extended); }
void Tap(uint8_t code, bool extended = false) {
    Down(code, extended);
    Up(code, extended);
}

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless();
        RemoveKeyboardHandler();
        SetVector(VecKeyboard, SystemKeyboardHandler);
        ReleaseAllKeys();
        SetKeyRepeat(1, 11);
        ClearShiftState();
        Delay(1);
        ReadAll();
        KeyBindings = DefaultKeyBindings;
        UseGame(rufo2::Rufo2Def);
        ClearKeyFlags();
        sent.clear();
    }
    void TearDown() override {
        ReleaseAllKeys();
        RemoveKeyboardHandler();
        SetVector(VecKeyboard, SystemKeyboardHandler);
        ClearShiftState();
        ReadAll();
    }
};

// ---- Typed characters ----

enum Mods : uint8_t { S = 1, RS = 2, C = 4, RC = 8, A = 16, RA = 32 };

struct TypedCase {
    const char* what;
    uint8_t mods;
    bool capsLock;
    bool numLock;
    uint8_t code;
    bool extended;
    std::vector<int> chars;
};

void PressMods(uint8_t mods, bool down) {
    if (mods & S) PostKey(down, 42, false);
    if (mods & RS) PostKey(down, 54, false);
    if (mods & C) PostKey(down, 29, false);
    if (mods & RC) PostKey(down, 29, true);
    if (mods & A) PostKey(down, 56, false);
    if (mods & RA) PostKey(down, 56, true);
}

TEST_F(KeyboardTest, TypedCharactersByKeyAndModifiers) {
    const TypedCase cases[] = {
        {"a", 0, false, false, 30, false, {'a'}},
        {"Shift a", S, false, false, 30, false, {'A'}},
        {"right Shift b", RS, false, false, 48, false, {'B'}},
        {"Caps Lock a", 0, true, false, 30, false, {'A'}},
        {"Caps Lock Shift a", S, true, false, 30, false, {'a'}},
        {"Caps Lock 1", 0, true, false, 2, false, {'1'}},
        {"Shift 1", S, false, false, 2, false, {'!'}},
        {"Shift 0", S, false, false, 11, false, {')'}},
        {"Shift '", S, false, false, 40, false, {'"'}},
        {"Shift /", S, false, false, 53, false, {'?'}},
        {"`", 0, false, false, 41, false, {'`'}},
        {"Shift \\", S, false, false, 43, false, {'|'}},
        {"Space", 0, false, false, 57, false, {32}},
        {"Ctrl a", C, false, false, 30, false, {1}},
        {"Ctrl z", C, false, false, 44, false, {26}},
        {"Ctrl c", C, false, false, 46, false, {3}},
        {"right Ctrl a", RC, false, false, 30, false, {1}},
        {"Ctrl Shift a", C | S, false, false, 30, false, {1}},
        {"Ctrl 2", C, false, false, 3, false, {0, 3}},
        {"Ctrl 6", C, false, false, 7, false, {30}},
        {"Ctrl 1", C, false, false, 2, false, {}},
        {"Ctrl -", C, false, false, 12, false, {31}},
        {"Ctrl =", C, false, false, 13, false, {}},
        {"Ctrl [", C, false, false, 26, false, {27}},
        {"Ctrl ;", C, false, false, 39, false, {}},
        {"Alt q", A, false, false, 16, false, {0, 16}},
        {"right Alt a", RA, false, false, 30, false, {0, 30}},
        {"Ctrl Alt a", C | A, false, false, 30, false, {0, 30}},
        {"Alt 1", A, false, false, 2, false, {0, 120}},
        {"Alt =", A, false, false, 13, false, {0, 131}},
        {"Alt [", A, false, false, 26, false, {}},
        {"Esc", 0, false, false, 1, false, {27}},
        {"Enter", 0, false, false, 28, false, {13}},
        {"Ctrl Enter", C, false, false, 28, false, {10}},
        {"Backspace", 0, false, false, 14, false, {8}},
        {"Ctrl Backspace", C, false, false, 14, false, {127}},
        {"Tab", 0, false, false, 15, false, {9}},
        {"Shift Tab", S, false, false, 15, false, {0, 15}},
        {"F1", 0, false, false, 59, false, {0, 59}},
        {"Shift F1", S, false, false, 59, false, {0, 84}},
        {"Ctrl F10", C, false, false, 68, false, {0, 103}},
        {"Alt F1", A, false, false, 59, false, {0, 104}},
        {"F11", 0, false, false, 87, false, {0, 133}},
        {"Alt F12", A, false, false, 88, false, {0, 140}},
        {"Up", 0, false, false, 72, true, {0, 72}},
        {"Shift Up", S, false, false, 72, true, {0, 72}},
        {"Page Down", 0, false, false, 81, true, {0, 81}},
        {"Ctrl Left", C, false, false, 75, true, {0, 115}},
        {"Alt Home", A, false, false, 71, true, {0, 151}},
        {"Delete", 0, false, false, 83, true, {0, 83}},
        {"keypad 8", 0, false, false, 72, false, {0, 72}},
        {"keypad 5", 0, false, false, 76, false, {0, 76}},
        {"Shift keypad 8", S, false, false, 72, false, {'8'}},
        {"Num Lock keypad 8", 0, false, true, 72, false, {'8'}},
        {"Num Lock Shift keypad 8", S, false, true, 72, false, {0, 72}},
        {"Ctrl keypad 9", C, false, false, 73, false, {0, 132}},
        {"keypad .", S, false, false, 83, false, {'.'}},
        {"keypad -", 0, false, false, 74, false, {'-'}},
        {"keypad *", 0, false, false, 55, false, {'*'}},
        {"keypad Enter", 0, false, false, 28, true, {13}},
        {"keypad /", 0, false, false, 53, true, {'/'}},
        {"left Windows key", 0, false, false, 91, true, {}},
        {"Shift alone", 0, false, false, 42, false, {}},
        {"Ctrl alone", 0, false, false, 29, false, {}},
        {"Alt alone", 0, false, false, 56, false, {}},
        {"Scroll Lock", 0, false, false, 70, false, {}},
    };
    for (const TypedCase& c : cases) {
        ClearShiftState();
        if (c.capsLock) Tap(58);
        if (c.numLock) Tap(69);
        PressMods(c.mods, true);
        Tap(c.code, c.extended);
        PressMods(c.mods, false);
        EXPECT_EQ(ReadAll(), c.chars) << c.what;
    }
}

TEST_F(KeyboardTest, ZeroThenScanCodeKeepsTheSecondHalfWaiting) {
    Tap(81, true);  // Page Down
    ASSERT_TRUE(KeyWaiting());
    EXPECT_EQ(ReadChar(), 0);
    EXPECT_TRUE(KeyWaiting());  // the scan code is still to come
    EXPECT_EQ(ReadChar(), 81);  // 'Q'
    EXPECT_FALSE(KeyWaiting());
}

TEST_F(KeyboardTest, ReadCharWaitsForAKey) {
    static uint8_t code = 30;
    const uint64_t start = MachineTimeNs();
    ScheduleAt(start + 120 * NsPerMs, [](void*) { Tap(code); }, nullptr);
    EXPECT_EQ(ReadChar(), 'a');
    EXPECT_GE(MachineTimeNs(), start + 120 * NsPerMs);
    EXPECT_LE(MachineTimeNs(), start + 122 * NsPerMs);
}

TEST_F(KeyboardTest, BufferHoldsSixteenCharacters) {
    const char* row = "qwertyuiop";
    for (int i = 0; i < 20; ++i) Tap(static_cast<uint8_t>(16 + i % 10));
    std::vector<int> expected;
    for (int i = 0; i < 16; ++i) expected.push_back(row[i % 10]);
    EXPECT_EQ(ReadAll(), expected);
}

TEST_F(KeyboardTest, ClearShiftStateReleasesShiftAndLocks) {
    Tap(58);        // Caps Lock on
    Down(42);       // Shift held
    Down(29);       // Ctrl held
    EXPECT_EQ(ShiftState() & 0x46, 0x46);
    ClearShiftState();
    EXPECT_EQ(ShiftState(), 0);
    Tap(30);  // the keys are still down, but the state says released
    EXPECT_EQ(ReadAll(), std::vector<int>{'a'});
}

int breaks = 0;
void CountBreak() { ++breaks; }

TEST_F(KeyboardTest, BreakKeyRaisesItsInterruptAndPutsNothing) {
    InterruptHandler previous = GetVector(VecBreak);
    SetVector(VecBreak, CountBreak);
    breaks = 0;
    Down(29);
    Tap(PauseKeyCode, true);
    Up(29);
    EXPECT_EQ(breaks, 1);
    EXPECT_FALSE(KeyWaiting());

    // Pause alone does nothing, and the keys after it type as usual.
    Tap(PauseKeyCode, true);
    Tap(30);
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(ReadAll(), std::vector<int>{'a'});

    // Ctrl-C is an ordinary character.
    Down(29);
    Tap(46);
    Up(29);
    Tap(48);
    EXPECT_EQ(ReadAll(), (std::vector<int>{3, 'b'}));
    EXPECT_EQ(breaks, 1);
    SetVector(VecBreak, previous);
}

// ---- The bytes a keyboard sends ----

TEST_F(KeyboardTest, BytesOfAKeyPressAndRelease) {
    SetVector(VecKeyboard, RecordingHandler);
    struct Case {
        const char* what;
        uint8_t code;
        bool extended;
        std::vector<int> down, up;
    };
    const Case cases[] = {
        {"A", 30, false, {30}, {158}},
        {"Esc", 1, false, {1}, {129}},
        {"Up", 72, true, {224, 72}, {224, 200}},
        {"keypad 8", 72, false, {72}, {200}},
        {"right Ctrl", 29, true, {224, 29}, {224, 157}},
        {"keypad /", 53, true, {224, 53}, {224, 181}},
        {"Print Screen", PrintScreenKeyCode, true, {224, 42, 224, 55}, {224, 183, 224, 170}},
        {"Pause", PauseKeyCode, true, {225, 29, 69, 225, 157, 197}, {}},
    };
    for (const Case& c : cases) {
        sent.clear();
        Down(c.code, c.extended);
        EXPECT_EQ(Bytes(), c.down) << c.what;
        sent.clear();
        Up(c.code, c.extended);
        EXPECT_EQ(Bytes(), c.up) << c.what;
    }
    // With Ctrl down, Pause is Break.
    Down(29);
    sent.clear();
    Tap(PauseKeyCode, true);
    EXPECT_EQ(Bytes(), (std::vector<int>{224, 70, 224, 198}));
    Up(29);
    ReadAll();
}

TEST_F(KeyboardTest, SystemRepeatOfAHeldKeyIsIgnored) {
    SetVector(VecKeyboard, RecordingHandler);
    Down(30);
    Down(30);  // the window system's own repeat
    Down(30);
    Up(30);
    EXPECT_EQ(Bytes(), (std::vector<int>{30, 158}));
}

TEST_F(KeyboardTest, TypematicDelayAndRate) {
    struct Case {
        int delayCode, rateCode;
        uint64_t delayNs, periodNs;
    };
    const Case cases[] = {
        {0, 0, 250 * NsPerMs, 33333333},    // 30 a second
        {1, 11, 500 * NsPerMs, 91666666},   // 10.9 a second
        {3, 31, 1000 * NsPerMs, 500000000}, // 2 a second
        {2, 4, 750 * NsPerMs, 50000000},    // 20 a second
    };
    SetVector(VecKeyboard, RecordingHandler);
    for (const Case& c : cases) {
        SetKeyRepeat(c.delayCode, c.rateCode);
        sent.clear();
        const uint64_t start = MachineTimeNs();
        Down(72, true);
        Delay(static_cast<unsigned>((c.delayNs + 3 * c.periodNs + c.periodNs / 2) / NsPerMs));
        Up(72, true);
        // The make, then four repeats of prefix and make code, then the release.
        ASSERT_EQ(sent.size(), 2u + 4 * 2 + 2) << c.delayCode << " " << c.rateCode;
        for (int r = 1; r <= 4; ++r) {
            const SentByte& prefix = sent[2 * r];
            const SentByte& make = sent[2 * r + 1];
            EXPECT_EQ(prefix.b, 224);
            EXPECT_EQ(make.b, 72);
            const uint64_t due = start + c.delayNs + (r - 1) * c.periodNs;
            EXPECT_NEAR(static_cast<double>(make.ns), static_cast<double>(due), 1e3)
                << c.delayCode << " " << c.rateCode << " repeat " << r;
        }
        EXPECT_EQ(sent.back().b, 200);
        ReadAll();
    }
}

TEST_F(KeyboardTest, OnlyTheLastKeyPressedRepeats) {
    SetKeyRepeat(0, 0);
    SetVector(VecKeyboard, RecordingHandler);
    Down(30);       // a
    Delay(400);     // repeating
    Down(31);       // s takes the repeat over
    Delay(100);     // s has not waited its delay yet
    Up(31);         // and a does not start again
    Delay(1000);
    Up(30);
    std::vector<int> bytes = Bytes();
    const int aRepeats = static_cast<int>(std::count(bytes.begin(), bytes.end(), 30)) - 1;
    EXPECT_EQ(aRepeats, 1 + 150 / 33);  // at 250 ms, then every 33.3 ms up to 400 ms
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 31), 1);
    EXPECT_EQ(bytes.back(), 158);
    ReadAll();
}

// ---- The game's key flags ----

TEST_F(KeyboardTest, EachFlagFollowsItsKey) {
    InstallKeyboardHandler();
    struct Case {
        const char* what;
        uint8_t code;
        GameKey flag;
    };
    const Case cases[] = {
        {"F2", 60, GameKey::F2},     {"F3", 61, GameKey::F3},    {"F1", 59, GameKey::F1},
        {"Esc", 1, GameKey::Esc},    {"P", 25, GameKey::P},      {"'", 40, GameKey::Up},
        {"/", 53, GameKey::Down},    {"Space", 57, GameKey::Jump}, {"Z", 44, GameKey::Left},
        {"X", 45, GameKey::Right},
    };
    for (const Case& c : cases) {
        Down(c.code);
        EXPECT_TRUE(KeyHeld(c.flag)) << c.what;
        int held = 0;
        for (const Case& d : cases) held += KeyHeld(d.flag);
        EXPECT_EQ(held, 1) << c.what;
        EXPECT_EQ(unsigned(LastScanCode), c.code);
        Up(c.code);
        EXPECT_FALSE(KeyHeld(c.flag)) << c.what;
        EXPECT_EQ(unsigned(LastScanCode), c.code + 128u);
    }
    // Both direction keys at once: both flags.
    Down(44);
    Down(45);
    EXPECT_TRUE(KeyHeld(GameKey::Left) && KeyHeld(GameKey::Right));
}

TEST_F(KeyboardTest, BindingEqualToAFixedKeyMovesBothFlags) {
    KeyBindings.left = 59;  // F1
    InstallKeyboardHandler();
    Down(59);
    EXPECT_TRUE(KeyHeld(GameKey::F1));
    EXPECT_TRUE(KeyHeld(GameKey::Left));
    Up(59);
    EXPECT_FALSE(KeyHeld(GameKey::F1));
    EXPECT_FALSE(KeyHeld(GameKey::Left));
}

TEST_F(KeyboardTest, PrefixBytesMatchNoFlag) {
    InstallKeyboardHandler();
    // Every flag held; an extended key whose code is no game key changes none of them.
    for (uint8_t code : {60, 61, 59, 1, 25, 40, 53, 57, 44, 45}) Down(code);
    Down(82, true);  // Insert: 224 82
    EXPECT_TRUE(KeyHeld(GameKey::F2) && KeyHeld(GameKey::F3) && KeyHeld(GameKey::F1) && KeyHeld(GameKey::Esc) && KeyHeld(GameKey::P) &&
                KeyHeld(GameKey::Up) && KeyHeld(GameKey::Down) && KeyHeld(GameKey::Jump) && KeyHeld(GameKey::Left) && KeyHeld(GameKey::Right));
    EXPECT_EQ(unsigned(LastScanCode), 82u);
    ReleaseAllKeys();

    // An arrow bound as a key: the prefix matches nothing, the code after it sets the flag,
    // and the keypad key of the same code sets it too.
    KeyBindings.up = 72;
    sent.clear();
    SetVector(VecSpare51, RecordingHandler);  // see each byte after the game's handler
    Down(72, true);
    EXPECT_TRUE(KeyHeld(GameKey::Up));
    EXPECT_EQ(Bytes(), (std::vector<int>{224, 72}));
    Up(72, true);
    EXPECT_FALSE(KeyHeld(GameKey::Up));
    Down(72);
    EXPECT_TRUE(KeyHeld(GameKey::Up));
    Up(72);
    SetVector(VecSpare51, SystemKeyboardHandler);
    ReadAll();
}

TEST_F(KeyboardTest, ReleaseOfAKeyNeverPressedChangesNothing) {
    InstallKeyboardHandler();
    Down(45);
    Up(44);  // Z released without having been pressed
    EXPECT_FALSE(KeyHeld(GameKey::Left));
    EXPECT_TRUE(KeyHeld(GameKey::Right));
    EXPECT_EQ(unsigned(LastScanCode), 44u + 128u);
}

void OtherSpare() {}

TEST_F(KeyboardTest, HandlerChainsTheSystemsAndIsRemovedCleanly) {
    SetVector(VecSpare51, OtherSpare);
    InstallKeyboardHandler();
    EXPECT_TRUE(KeyboardHandlerInstalled());
    InstallKeyboardHandler();  // a second install would chain the handler to itself
    EXPECT_EQ(GetVector(VecKeyboard), &KeyboardHandler);
    EXPECT_EQ(GetVector(VecSpare51), &SystemKeyboardHandler);
    // Typed characters still reach the buffer through the chained handler.
    Down(42);
    Tap(35);
    Up(42);
    Tap(59);
    EXPECT_EQ(ReadAll(), (std::vector<int>{'H', 0, 59}));
    RemoveKeyboardHandler();
    EXPECT_FALSE(KeyboardHandlerInstalled());
    EXPECT_EQ(GetVector(VecKeyboard), &SystemKeyboardHandler);
    EXPECT_EQ(GetVector(VecSpare51), &OtherSpare);
    Down(44);
    EXPECT_FALSE(KeyHeld(GameKey::Left));  // no longer watched
}

TEST_F(KeyboardTest, SingleScreenGameKeepsSevenFlags) {
    UseGame(rufo1::Rufo1Def);
    InstallKeyboardHandler();
    for (uint8_t code : {59, 60, 61}) Down(code);
    EXPECT_FALSE(KeyHeld(GameKey::F1) || KeyHeld(GameKey::F2) || KeyHeld(GameKey::F3));
    Down(1);
    Down(25);
    EXPECT_TRUE(KeyHeld(GameKey::Esc) && KeyHeld(GameKey::P));
}

TEST_F(KeyboardTest, KeyHeldAcrossAnAttemptStartReadsReleasedUntilItsRepeat) {
    Down(42);  // Shift, held through the attempt start as well
    Down(44);  // Z (Left), held since long before
    Delay(2000);  // repeating at the slow rate, filling the buffer
    InstallKeyboardHandler();
    Delay(100);
    EXPECT_TRUE(KeyHeld(GameKey::Left));  // a repeat has come since the handler went in
    RemoveKeyboardHandler();

    // An attempt whose own set-up, passes and end do nothing: the skeleton's keyboard alone.
    const AttemptRules bare = {.setUp = [] {},
                               .passStart = [](const KeyFlagSet&) { return false; },
                               .frame = [](int&) {},
                               .over = [] { return true; },
                               .end = [] {},
                               .result = []() -> uint16_t { return 0; }};
    SetUpAttempt(bare, 1);
    const uint64_t start = MachineTimeNs();
    EXPECT_FALSE(KeyHeld(GameKey::Left));
    EXPECT_FALSE(KeyWaiting());  // the typed keys were thrown away
    EXPECT_EQ(ShiftState(), 0);
    AdvanceTo(start + 249 * NsPerMs);
    EXPECT_FALSE(KeyHeld(GameKey::Left));
    AdvanceTo(start + 250 * NsPerMs);
    EXPECT_TRUE(KeyHeld(GameKey::Left));  // the repeat, now at the fast setting
    // ... and then 30 a second: the next one 33.3 ms later.
    ClearKeyFlags();
    AdvanceTo(start + 283 * NsPerMs);
    EXPECT_FALSE(KeyHeld(GameKey::Left));
    AdvanceTo(start + 284 * NsPerMs);
    EXPECT_TRUE(KeyHeld(GameKey::Left));

    EndAttempt(bare);
    EXPECT_FALSE(KeyboardHandlerInstalled());
    EXPECT_EQ(ShiftState(), 0);  // Shift stays released although it is still held
    // The repeat is the slow one again: the held key's next repeat is 500 ms away.
    SetVector(VecKeyboard, RecordingHandler);
    sent.clear();
    const uint64_t end = MachineTimeNs();
    Delay(700);
    ASSERT_EQ(sent.size(), 3u);  // at 500 ms and then 91.7 ms apart
    EXPECT_EQ(sent[0].ns, end + 500 * NsPerMs);
    EXPECT_EQ(sent[1].ns - sent[0].ns, 91666666u);
    EXPECT_EQ(sent[0].b, 44);
}

}  // namespace
