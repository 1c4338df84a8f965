// The options page: the main menu of both games, with its walking figure and, in rufo2, the
// marquee along the bottom line.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace frontend {

// The page's animation, drawn afresh at every drawing of the page.
struct OptionsAnimation {
    uint16_t figureX;     // left edge of the walking figure
    int8_t step;          // +4 walking right, -4 walking left
    uint16_t previousX;   // where the figure was drawn last (erased first)
    uint8_t phase;        // 0..3, the step of the walk
    bool figureIsRufo;    // Rufo (PlayerPictures) or a Kelthar (GuardPictures)
    uint16_t marqueeIndex;   // 1-based character of the marquee text drawn next
    uint8_t marqueeOffset;   // 0, 2, 4 or 6: how far that character has come in
};
// The animation of the page on show.
extern OptionsAnimation OptionsFigure;
// The text that scrolls along rufo2's bottom line.
extern const char MarqueeText[];

// Draws the menu, animates it, runs the screen of every menu key and returns on Q.
void OptionsPage();
// Draws the page from a black picture and starts its animation.
void DrawOptionsPage();
// One tick of the page's animation: the figure's step and, in rufo2, six marquee steps.
void OptionsTick();

}  // namespace frontend
