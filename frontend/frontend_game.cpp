// The game that the front end serves, its high-score style, and the two looks of the screens.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontend/frontend_game.h"

#include "frontend/highscores.h"
#include "frontend/title.h"
#include "platform/keyboard.h"

using namespace platform;

namespace frontend {

// Holds the two games' screen settings and a pointer to the game being served, which the accessors
// follow at each call, so the same drawing code can serve either game.
const ScreenStyle Rufo2ScreenStyle = {
    .titleShow = Rufo2Show,
    .page = {{30, 45, 60, 75, 105, 120, 140}, true, true, 174, 158, true, 0},
    .secondInstructionTexts = false,
    .creditsThirdPage = false,
    .creditsBlueBackground = true,
    .highScoreRamp = Rufo2HighScoreRamp,
};

const ScreenStyle Rufo1ScreenStyle = {
    .titleShow = Rufo1Show,
    .page = {{20, 35, 50, 65, 95, 110, 130}, false, false, 164, 148, false, 150},
    .secondInstructionTexts = true,
    .creditsThirdPage = true,
    .creditsBlueBackground = false,
    .highScoreRamp = Rufo1HighScoreRamp,
};

namespace {
// Null until UseFrontEndGame runs; both accessors dereference it, so that call must come first.
const world::GameDef* current = nullptr;
}  // namespace

void UseFrontEndGame(const world::GameDef& game) {
    current = &game;
    // The high-score code keeps its own copy of these three pointers, so reassigning them in the
    // record later has no effect there.
    SetHighScoreStyle({game.highScoreFile, game.screens->highScoreRamp, game.backdrop});
}

const world::GameDef& FrontEnd() { return *current; }

const ScreenStyle& ServedStyle() { return *current->screens; }

}  // namespace frontend
