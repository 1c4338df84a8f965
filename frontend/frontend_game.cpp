// The game that the front end serves, and its high-score style.
#include "frontend/frontend_game.h"

#include "frontend/highscores.h"
#include "platform/keyboard.h"

using namespace platform;

namespace frontend {

namespace {
const FrontEndGame* current = nullptr;
}  // namespace

void UseFrontEndGame(const FrontEndGame& game) {
    current = &game;
    const bool two = game.variant == Variant::Rufo2;
    SetHighScoreStyle({game.highScoreFile, two ? Rufo2HighScoreRamp : Rufo1HighScoreRamp,
                       game.backdrop});
}

const FrontEndGame& FrontEnd() { return *current; }

bool ServingRufo2() { return current->variant == Variant::Rufo2; }

}  // namespace frontend
