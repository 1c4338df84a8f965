// The screens that end a game: "GAME OVER" over the last picture, and the page of a game that
// was completed, with each game's own texts.
#include "frontend/endscreens.h"

#include "frontend/screen_utils.h"
#include "platform/clock.h"
#include "platform/graph.h"

using namespace platform;

namespace frontend {

const CompletedTexts Rufo2CompletedTexts = {
    {"You hero! You have completed the", "game! Well done for sticking at it",
     "and finishing. You must have found", "it hard, but you persevered and did",
     "it. Enough of my complementing...", "but you did do well!"},
    {"If you have not played part 1 yet,", "look out for Rufo's Kelthar Adventure",
     "and the parts of the story to come!"},
    nullptr};

const CompletedTexts Rufo1CompletedTexts = {
    {"You have completed part 1 of Rufo's", "Kelthar Adventure. You are a true",
     "expert at this game. Watch out for", "the other parts of this adventure in",
     "which you help Rufo recover the rest", "of his ambrel."},
    {"Part 2, Rufo's Kelthar Adventure II,", "takes Rufo through five huge levels",
     "that scroll in every direction!"},
    nullptr};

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
