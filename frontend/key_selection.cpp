// The key selection page of both games. While it runs the game's keyboard handler is in place,
// so that every byte the keyboard sends reaches LastScanCode; the page takes the make codes it
// does not refuse and shows their names.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontend/key_selection.h"

#include "frontend/frontend_game.h"
#include "frontend/screen_utils.h"
#include "platform/clock.h"
#include "platform/gamepad.h"
#include "platform/graph.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/picture.h"
#include "world/keyflags.h"
#include "world/player_settings.h"

using namespace platform;
using namespace world;

namespace frontend {

namespace {

// Names of make codes 0..83; nullptr where a code has none.
const char* const Names[84] = {
    nullptr,       "Escape",      "1",           "2",          "3",
    "4",           "5",           "6",           "7",          "8",
    "9",           "0",           "-",           "=",          "Backspace",
    "Tab",         "Q",           "W",           "E",          "R",
    "T",           "Y",           "U",           "I",          "O",
    "P",           "[",           "]",           "Enter",      "Ctrl",
    "A",           "S",           "D",           "F",          "G",
    "H",           "J",           "K",           "L",          ";",
    "'",           "`",           "Left Shift",  "#",          "Z",
    "X",           "C",           "V",           "B",          "N",
    "M",           ",",           ".",           "/",          "Right Shift",
    "Print Screen", "Alt",        "Spacebar",    "Caps Lock",  "F1",
    "F2",          "F3",          "F4",          "F5",         "F6",
    "F7",          "F8",          "F9",          "F10",        nullptr,
    "Scroll Lock", "Home",        "Up Arrow",    "Page Up",    "Keypad -",
    "Left Arrow",  "Keypad 5",    "Right Arrow", "Keypad +",   "End",
    "Down Arrow",  "Page Down",   "Insert",      "Delete",
};

// The heading: yellow to red down its rows.
uint8_t HeadingTint(int, int y) { return static_cast<uint8_t>(128 + 2 * (y - 15)); }

}  // namespace

const char* KeyName(uint8_t code) {
    if (code >= sizeof Names / sizeof Names[0] || Names[code] == nullptr) return "???";
    return Names[code];
}

uint8_t ReadRawKey() {
    for (;;) {
        LastScanCode = 0;
        while (LastScanCode == 0) IdleToEvent();  // set only by the keyboard interrupt
        const uint8_t code = LastScanCode;
        if (code < 128 && code != KeyEsc && code != KeyP) return code;
    }
}

void KeySelectionPage() {
    InstallKeyboardHandler();
    SetPadScreen(PadScreen::Silent);  // only keyboard keys are bound; the handler's removal ends it
    if (FrontEnd().backdrop) FrontEnd().backdrop();
    SetTextStyle(FontTriplex, DirHorizontal, 3);
    SetTextJustify(JustCentre, JustCentre);
    SetPaletteEntry(255, 0, 0, 0);
    SetDrawColor(255);
    OutTextXY(160, 30, "KEY SELECTION PAGE");
    for (int i = 0; i < 64; ++i) SetRampEntry(i, 63, static_cast<uint8_t>(63 - i), 0);
    LoadPaletteBlock(128, 64);
    TintMarked(30, 15, 289, 50, HeadingTint);

    static const char* const Prompts[5] = {"Press Left", "Press Right", "Press Up", "Press Down",
                                           "Press Jump"};
    uint8_t* const slots[5] = {&KeyBindings.left, &KeyBindings.right, &KeyBindings.up,
                               &KeyBindings.down, &KeyBindings.jump};
    for (int k = 0; k < 5; ++k) {
        const int y = 70 + 20 * k;
        SetDrawColor(11);
        SetTextStyle(FontBitmap, DirHorizontal, 1);
        SetTextJustify(JustLeft, JustCentre);
        OutTextXY(40, y, Prompts[k]);
        SetDrawColor(15);
        SetTextStyle(FontSmall, DirHorizontal, 4);
        // A key chosen for an earlier movement is refused without a word.
        bool taken;
        do {
            *slots[k] = ReadRawKey();
            taken = false;
            for (int j = 0; j < k; ++j) taken = taken || *slots[j] == *slots[k];
        } while (taken);
        OutTextXY(160, y, KeyName(*slots[k]));
    }
    KeepChosenKeys();
    RemoveKeyboardHandler();
    DissolveToBlack();
    DrainTypedKeys();
}

}  // namespace frontend
