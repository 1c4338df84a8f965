// The two screens that frame every level of both games: the level start with its password and
// the level-complete box with the bonuses over the last view.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontend/level_screens.h"

#include <cstdio>

#include "frontend/screen_utils.h"
#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/picture.h"
#include "platform/shared.h"
#include "platform/tone.h"
#include "platform/tune.h"
#include "world/cells.h"
#include "world/tune_data.h"

using namespace platform;
using namespace world;

namespace frontend {

namespace {

// The heading and the number: yellow to red from left to right.
uint8_t HeadingTint(int x, int) { return static_cast<uint8_t>(128 + (x - 30) / 5); }

// The password line: cyan to blue. Worked in 16 bits and cut to 8, so that columns 30 and 31
// wrap round to colour 191.
uint8_t PasswordTint(int x, int) {
    uint16_t d = static_cast<uint16_t>(static_cast<uint16_t>(x) - 32u);
    return static_cast<uint8_t>(192u + d / 4u);
}

}  // namespace

void ShowLevelStart(int level, const char* password) {
    SetPaletteEntry(255, 0, 0, 0);
    ClearPicture();
    SetDrawColor(255);
    SetTextJustify(JustCentre, JustCentre);
    SetTextStyle(FontTriplex, DirHorizontal, 4);
    OutTextXY(160, 80, "Prepare for level");
    char text[48];
    std::snprintf(text, sizeof text, "%d", level);
    OutTextXY(160, 120, text);
    if (level != 1) {
        SetTextStyle(FontSmall, DirHorizontal, 6);
        std::snprintf(text, sizeof text, "Password: %.20s", password);
        OutTextXY(160, 180, text);
    }

    for (int k = 0; k < 64; ++k) SetRampEntry(k, 63, static_cast<uint8_t>(63 - k), 0);
    LoadPaletteBlock(128, 64);
    for (int k = 0; k < 64; ++k) SetRampEntry(k, 0, static_cast<uint8_t>(63 - k), 63);
    LoadPaletteBlock(192, 63);  // entry 255 stays black
    TintMarked(30, 71, 290, 145, HeadingTint);
    TintMarked(30, 170, 289, 190, PasswordTint);

    // At most 3 seconds; a key ends it at once and is used up here.
    DrainTypedKeys();
    for (int i = 0; i < 150; ++i) {
        if (KeyWaiting()) {
            ReadWholeKey();
            break;
        }
        Delay(20);
    }
    ClearPicture();
    RestoreStartPalette();
}

void ShowLevelComplete(int level, uint16_t energy, int32_t* score) {
    SetSolidFill(0);
    FillRect(30, 40, 289, 150);
    SetDrawColor(10);
    OutlineRect(30, 40, 289, 150);
    SetPaletteEntry(255, 0, 0, 0);
    SetPaletteEntry(254, 0, 0, 0);

    char text[64];
    SetDrawColor(254);
    SetTextStyle(FontTriplex, DirHorizontal, 3);
    SetTextJustify(JustCentre, JustCentre);
    std::snprintf(text, sizeof text, "Level %d completed!", level);
    OutTextXY(160, 60, text);

    int32_t bonus = static_cast<int32_t>(energy) * 20;
    SetDrawColor(255);
    SetTextStyle(FontBitmap, DirHorizontal, 1);
    SetTextJustify(JustCentre, JustBottom);
    std::snprintf(text, sizeof text, "Energy bonus      -  %04ld", static_cast<long>(bonus));
    OutTextXY(160, 100, text);
    OutTextXY(160, 110, "Level bonus       -  1000");
    // 21 blanks and four horizontal-line characters of the PC character set: the rule under
    // the figures.
    OutTextXY(160, 120, "                     \xC4\xC4\xC4\xC4");
    std::snprintf(text, sizeof text, "Total bonus       -  %ld", static_cast<long>(bonus + 1000));
    OutTextXY(160, 130, text);

    *score += bonus;
    FadePair(1, 1, 1, 1, 0, 0, 10);
    Delay(2000);
}

void LevelCompleteSequence(int level, void (*drawScore)()) {
    GameValuesRec& g = GameValues;
    StartJingle(JingleComplete);
    const int32_t oldScore = g.score;
    g.score += 1000;
    ShowLevelComplete(level, g.energy, &g.score);
    const int32_t newScore = g.score;
    for (int32_t k = oldScore / 10; k <= newScore / 10; ++k) {
        SetSpeakerHeld(true);
        g.score = 10 * k;
        if (!SoundOff()) Sound(1500);
        Delay(3);
        NoSound();
        drawScore();
        SetSpeakerHeld(false);
    }
}

}  // namespace frontend
