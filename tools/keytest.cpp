// keytest: tries the keyboard, the mouse and the speaker. It plays the background tune, prints
// every typed character, every change of the game's key flags and of the mouse with its program
// time, and starts a jingle on the keys 1 to 4; G toggles "in a game". Esc ends it.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdio>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/exit.h"
#include "platform/graph.h"
#include "platform/graphstart.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/options.h"
#include "platform/shared.h"
#include "platform/tune.h"
#include "rufo2/startup.h"
#include "world/rules.h"
#include "world/tune_data.h"
#include "world/keyflags.h"

using namespace platform;
using namespace world;

namespace {

const char* const FlagNames[10] = {"F2", "F3", "F1", "Esc", "P", "Up", "Down", "Jump", "Left", "Right"};

void ReadFlags(bool out[10]) {
    const KeyFlagSet flags = ReadKeyFlags();
    for (int k = 0; k < 10; ++k) out[k] = flags.Has(static_cast<GameKey>(k));
}

void Finish() {
    RemoveKeyboardHandler();
    RemoveTunePlayer();
}

// The last typed characters, shown on the picture.
char shown[41];
int shownCount = 0;

void Show(uint8_t c) {
    if (shownCount == 40) {
        for (int i = 0; i < 39; ++i) shown[i] = shown[i + 1];
        shownCount = 39;
    }
    shown[shownCount++] = (c >= 32 && c < 127) ? static_cast<char>(c) : '.';
    shown[shownCount] = 0;
    SetSolidFill(0);
    FillRect(0, 96, 319, 104);
    SetDrawColor(15);
    OutTextXY(0, 100, shown);
}

}  // namespace

// keytest's command line: the options of every program only.
const ProgramOptions keytestCommandLine = {
    "keytest",
    "Tries the keyboard, the mouse and the speaker as the games see them.",
    nullptr, 0, nullptr, nullptr, 0, false,
    "Rufo key test",
    "It plays the background tune and prints every typed character, every change of the game's\n"
    "key flags and of the mouse, each with its program time. The keys 1 to 4 start a jingle,\n"
    "G toggles \"in a game\" (the tune stops), Esc ends it.",
    "keytest\n"
    "keytest --headless --input=keys.input --quit-at=5000",
    nullptr,
};

int main(int argc, char** argv) {
    StartPlatform(&argc, argv, keytestCommandLine);
    // rufo2's start-up: its keyboard rules (with the function keys) and its tune.
    rufo2::StartUp(0);
    InstallTunePlayer();
    NeutraliseBreakKey();
    InstallKeyboardHandler();
    SetQuitHook(Finish);
    MousePresent();
    ShowPointer();
    SetTextStyle(FontBitmap, DirHorizontal, 1);
    SetTextJustify(JustLeft, JustCentre);
    SetDrawColor(14);
    OutTextXY(0, 20, "keytest: type; 1-4 jingles, G game, Esc ends");

    bool flags[10] = {};
    int mouseX = -1, mouseY = -1;
    bool button = false;
    for (;;) {
        while (KeyWaiting()) {
            const uint8_t c = ReadChar();
            std::printf("%llu char %u\n", static_cast<unsigned long long>(MachineTimeMs()), c);
            Show(c);
            if (c >= '1' && c <= '4') {
                const uint16_t jingles[4] = {JingleAmbrel, JingleCapsule, JingleDeath, JingleComplete};
                StartJingle(jingles[c - '1']);
            } else if (c == 'g' || c == 'G') {
                SetInGame(!InGame());
            } else if (c == 27) {
                Finish();
                ExitProgram(0);
            }
        }
        bool now[10];
        ReadFlags(now);
        for (int i = 0; i < 10; ++i) {
            if (now[i] != flags[i]) {
                std::printf("%llu flag %s %d\n", static_cast<unsigned long long>(MachineTimeMs()),
                            FlagNames[i], now[i] ? 1 : 0);
                flags[i] = now[i];
            }
        }
        int x = 0, y = 0;
        ReadPointer(&x, &y);
        if (x != mouseX || y != mouseY) {
            std::printf("%llu mouse %d %d\n", static_cast<unsigned long long>(MachineTimeMs()), x, y);
            mouseX = x;
            mouseY = y;
        }
        if (LeftButtonDown() != button) {
            button = !button;
            std::printf("%llu button %s\n", static_cast<unsigned long long>(MachineTimeMs()),
                        button ? "down" : "up");
        }
        Idle();
    }
}
