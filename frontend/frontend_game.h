// What the front end needs from the game it serves: the game's definition (world/rules.h), whose
// screens record says how each screen looks for it, so that every screen is written once.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

#include "world/rules.h"

namespace frontend {

// How the options page looks for a game.
struct PageLook {
    int menuY[7];            // y of each menu entry's centre
    bool greenRises;         // ramp (63, i, 0) red to yellow; else (63, 63 - i, 0)
    bool framed;             // heading tinted, bar, outline and shadows
    int stripesTop;          // first of the seven stripe rows
    int figureY;             // top of the walking figure
    bool marquee;            // the bottom line scrolls
    unsigned tickMs;         // a tick's wait without the marquee
};

// How the screens look for a game: the differences that are the screens' own.
struct ScreenStyle {
    bool (*titleShow)();              // the title show; true when a key cut it short
    PageLook page;                    // the options page
    bool secondInstructionTexts;      // the instructions show a line's second text where it has one
    bool creditsThirdPage;            // the credits end with a page of three more names
    bool creditsBlueBackground;       // the credits' background ramp (0, 0, i) in 63 entries, else
                                      // (i, 0, i) in 64
    void (*highScoreRamp)(int i, uint8_t* rgb);  // ramp entry i of the high-score table screen
};
// The screens of the scrolling game: the chain of banners, the framed page with its marquee.
extern const ScreenStyle Rufo2ScreenStyle;
// The screens of the single-screen game: the maker's label, the plain page.
extern const ScreenStyle Rufo1ScreenStyle;

// Makes game the one that the screens serve, with its high-score style; call before
// LoadHighScores. The record must live for the rest of the run.
void UseFrontEndGame(const world::GameDef& game);
// The game that the screens serve.
const world::GameDef& FrontEnd();
// How the screens look for the game served.
const ScreenStyle& ServedStyle();

}  // namespace frontend
