// The options page of both games: the menu drawn in a red-to-yellow tint, the stripes, the
// figure walking to and fro and rufo2's marquee. One typed character is read per tick; the keys
// of the menu dissolve the page and run their screen, after which the page is drawn again.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontend/options_page.h"

#include <cstring>

#include "frontend/credits.h"
#include "frontend/frontend_game.h"
#include "frontend/highscores.h"
#include "frontend/instructions.h"
#include "frontend/key_selection.h"
#include "frontend/password_start.h"
#include "frontend/screen_utils.h"
#include "platform/clock.h"
#include "platform/gamepad.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/picture.h"
#include "platform/random.h"
#include "platform/touch.h"
#include "world/blocks.h"
#include "world/cells.h"

using namespace platform;
using namespace world;

namespace frontend {

OptionsAnimation OptionsFigure;

const char MarqueeText[] =
    "Welcome to RUFO'S KELTHAR ADVENTURE II !  Can you rescue Rufo in his dilemma?  Help Rufo "
    "collect all the ambrel without being caught by the Kelthar guards! Fast scrolling graphics "
    "make this game infuriating and exciting.... ";

namespace {

// The menu: its keys and texts in the order drawn.
constexpr int MenuEntries = 7;
const char* const MenuTexts[MenuEntries] = {
    "(1) Start game",  "(2) Start with password", "(3) Instructions", "(4) Choose keys",
    "(6) Credits",     "(7) High scores",         "(Q) Quit to DOS"};

const PageLook& Look() { return ServedStyle().page; }

// The menu's lines as tap targets on a touch screen: each band of rows around an entry's centre
// sends that entry's key (the digit, or Q).
void SetMenuTapTargets() {
    static const uint8_t keys[MenuEntries] = {2, 3, 4, 5, 7, 8, 16};  // 1 2 3 4 6 7 Q
    const PageLook& look = Look();
    TapTarget t[MenuEntries];
    for (int i = 0; i < MenuEntries; ++i) t[i] = {look.menuY[i] - 7, look.menuY[i] + 7, keys[i]};
    SetTapTargets(t, MenuEntries);
}

uint8_t MenuTint(int, int y) { return static_cast<uint8_t>(128 + y / 3); }

bool InMenuSet(uint8_t c) {
    return c == '1' || c == '2' || c == '3' || c == '4' || c == '6' || c == '7' || c == 'Q' ||
           c == 'q';
}

// Marquee rows 185..199 move two pixels to the left; the two rightmost columns become 0.
void ScrollMarquee() {
    SettlePicture();
    for (int y = 185; y <= 199; ++y) {
        uint8_t* row = VisiblePicture + PictureWidth * y;
        std::memmove(row, row + 2, PictureWidth - 2);
        row[PictureWidth - 2] = 0;
        row[PictureWidth - 1] = 0;
    }
}

// One step of the marquee: a 20 ms wait, the scroll, the current character at its place.
void MarqueeStep() {
    OptionsAnimation& a = OptionsFigure;
    Delay(20);
    ScrollMarquee();
    SetTextStyle(FontBitmap, DirHorizontal, 1);
    SetTextJustify(JustCentre, JustCentre);
    SetDrawColor(14);
    char glyph[2] = {MarqueeText[a.marqueeIndex - 1], 0};
    OutTextXY(320 - a.marqueeOffset, 192, glyph);
    a.marqueeOffset = static_cast<uint8_t>(a.marqueeOffset + 2);
    if (a.marqueeOffset == 8) {
        a.marqueeOffset = 0;
        ++a.marqueeIndex;
        if (a.marqueeIndex > sizeof MarqueeText - 1) a.marqueeIndex = 1;
    }
}

// Runs the screen of a menu key; each leaves the picture black.
void RunChoice(uint8_t c) {
    switch (c) {
        case '1': FrontEnd().playGame(); break;
        case '2': PasswordStart(); break;
        case '3': InstructionsPages(); break;
        case '4': KeySelectionPage(); break;
        case '6': CreditsPages(); break;
        case '7': ShowHighScores(); break;
        default: break;
    }
}

}  // namespace

void DrawOptionsPage() {
    SettlePicture();
    const PageLook& look = Look();
    RestoreStartPalette();
    for (int i = 0; i < 64; ++i)
        SetRampEntry(i, 63, static_cast<uint8_t>(look.greenRises ? i : 63 - i), 0);
    LoadPaletteBlock(128, 64);

    SetTextStyle(FontBitmap, DirHorizontal, 1);
    SetTextJustify(JustCentre, JustCentre);
    SetDrawColor(look.framed ? 255 : 4);
    OutTextXY(160, 8, "O P T I O N S");

    if (look.framed) {
        SetSolidFill(24);
        FillRect(85, 24, 240, 150);
        SetDrawColor(15);
        OutlineRect(85, 24, 240, 150);
    }
    // Seven stripes of the ramp, colour 128 + 3 (y - 160) in row y.
    for (int y = look.stripesTop; y < look.stripesTop + 7; ++y)
        std::memset(VisiblePicture + PictureWidth * y, 128 + 3 * (y - 160), PictureWidth);

    SetTextStyle(FontSmall, DirHorizontal, 4);
    SetTextJustify(JustCentre, JustCentre);
    if (look.framed) {
        SetDrawColor(0);
        for (int i = 0; i < MenuEntries; ++i) OutTextXY(161, look.menuY[i] + 1, MenuTexts[i]);
    }
    SetPaletteEntry(255, 0, 0, 0);
    SetDrawColor(255);
    for (int i = 0; i < MenuEntries; ++i) OutTextXY(160, look.menuY[i], MenuTexts[i]);
    TintMarked(60, 0, 260, 150, MenuTint);

    OptionsAnimation& a = OptionsFigure;
    a.figureX = 200;
    a.step = 4;
    std::memset(ScratchBlock, 0, sizeof ScratchBlock);
    a.previousX = 100;
    a.phase = 0;
    a.figureIsRufo = Random(2) == 1;
    a.marqueeIndex = 1;
    a.marqueeOffset = 0;
}

void OptionsTick() {
    const PageLook& look = Look();
    OptionsAnimation& a = OptionsFigure;
    a.figureX = static_cast<uint16_t>(a.figureX + a.step);
    if (a.figureX >= 280 || a.figureX <= 40) a.step = static_cast<int8_t>(-a.step);
    a.phase = static_cast<uint8_t>(a.phase + 1);
    if (a.phase == 4) a.phase = 0;
    static const int walk[4] = {3, 4, 5, 4};
    int p = walk[a.phase];
    if (a.figureIsRufo) p += 2;
    if (a.step < 0) p += 3;
    const uint8_t* picture =
        a.figureIsRufo ? PlayerPicture(p) : GuardPicture(p);
    const uint16_t y = static_cast<uint16_t>(look.figureY);
    DrawBlock(a.previousX, y, ScratchBlock);
    DrawBlock(a.figureX, y, picture);
    a.previousX = a.figureX;
    if (look.marquee) {
        for (int i = 0; i < 6; ++i) MarqueeStep();
    } else {
        Delay(look.tickMs);
    }
}

void OptionsPage() {
    const PadScreen before = CurrentPadScreen();
    for (;;) {
        DrawOptionsPage();
        SetPadScreen(PadScreen::Options);
        SetMenuTapTargets();
        uint8_t c = 0;
        for (;;) {
            OptionsTick();
            bool typed = KeyWaiting();
            c = typed ? ReadChar() : 0;
            const bool chosen = typed && InMenuSet(c);
            if (chosen) {
                DissolveToBlack();
                RestoreStartPalette();
            }
            GameValues.startLevel = 1;
            if (chosen) break;
        }
        ClearTapTargets();
        // The screen of the choice waits for keys as the pages do, until it sets its own.
        SetPadScreen(PadScreen::AnyKey);
        if (c == 'Q' || c == 'q') {
            SetPadScreen(before);
            return;
        }
        RunChoice(c);
    }
}

}  // namespace frontend
