// The screens that end a game: "GAME OVER" over the last picture, and the page of a game that
// was completed, with each game's own texts.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontend/endscreens.h"

#include "frontend/screen_utils.h"
#include "platform/clock.h"
#include "platform/graph.h"

using namespace platform;

namespace frontend {

void GameOverScreen() {
    SetDrawColor(14);
    SetTextStyle(FontTriplex, DirHorizontal, 4);
    SetTextJustify(JustCentre, JustCentre);
    OutTextXY(160, 90, "GAME OVER");
    // Keys typed meanwhile stay waiting for whatever screen comes next.
    Delay(4000);
    DissolveToBlack();
}

void GameCompletedScreen(const CompletedTexts& texts) {
    if (texts.backdrop) texts.backdrop();
    SetDrawColor(10);
    SetTextStyle(FontTriplex, DirVertical, 3);
    SetTextJustify(JustCentre, JustCentre);
    OutTextXY(25, 90, "WELL DONE!");

    SetTextStyle(FontSmall, DirHorizontal, 4);
    SetDrawColor(34);
    for (int i = 0; i < 6; ++i) OutTextXY(180, 40 + 10 * i, texts.lines[i]);
    SetDrawColor(58);
    for (int i = 0; i < 3; ++i) OutTextXY(180, 110 + 10 * i, texts.pointers[i]);

    SetDrawColor(14);
    SetTextStyle(FontBitmap, DirHorizontal, 1);
    OutTextXY(160, 180, "Press any key to continue...");
    WaitForKey();
    DissolveToBlack();
}

}  // namespace frontend
