// The values of the game in progress, shared by both games' level loops and the front end.
#include "world/cells.h"

namespace world {

GameValuesRec GameValues = {0, 0, 7, 100, 1};

void AwardExtraLifeAfterAttempt() {
    GameValuesRec& g = GameValues;
    if (g.score / 20000 > g.lastLifeScore / 20000) {
        ++g.lives;
        g.lastLifeScore = g.score;
        if (g.lives > 10) g.lives = 10;
    }
}

}  // namespace world
