// The run of one game: level after level, each with its start screen, build-up and as many
// attempts as it takes (a failed attempt's points are lost), then the game-over or
// game-completed screen and the high-score entry.
#include "rufo1/game.h"

#include "frontend/endscreens.h"
#include "frontend/highscores.h"
#include "frontend/level_screens.h"
#include "frontend/screen_utils.h"
#include "platform/tune.h"
#include "rufo1/level_loop.h"
#include "rufo1/level_screen.h"
#include "rufo1/screen.h"
#include "world/cells.h"
#include "world/rules.h"

using namespace platform;
using namespace world;
using namespace frontend;

namespace rufo1 {

namespace {

// The passwords of levels 1..20 as [0..19], plain words; the first is never shown.
constexpr const char* PasswordTable[Rufo1Levels] = {
    "START",  "KELTHAR", "LADDER", "CAVERN", "ORBIT",   "PLANET",   "COMET",
    "NEBULA", "QUASAR",  "ZENITH", "GALAXY", "METEOR",  "PULSAR",   "ECLIPSE",
    "NOVA",   "ROCKET",  "LANTERN", "HORIZON", "VOYAGER", "STARDUST",
};

// The completed page: rufo1's texts over the level-1 frame.
const CompletedTexts completedTexts = {
    {Rufo1CompletedTexts.lines[0], Rufo1CompletedTexts.lines[1], Rufo1CompletedTexts.lines[2],
     Rufo1CompletedTexts.lines[3], Rufo1CompletedTexts.lines[4], Rufo1CompletedTexts.lines[5]},
    {Rufo1CompletedTexts.pointers[0], Rufo1CompletedTexts.pointers[1],
     Rufo1CompletedTexts.pointers[2]},
    DrawFrontEndFrame};

// An extra life for every 20000 points; more than one multiple at once still gives one.
void AwardExtraLifeAfterAttempt() {
    GameValuesRec& g = GameValues;
    if (g.score / 20000 > g.lastLifeScore / 20000) {
        ++g.lives;
        g.lastLifeScore = g.score;
        if (g.lives > 10) g.lives = 10;
    }
}

}  // namespace

const char* LevelPassword(int level) { return PasswordTable[level - 1]; }

void PlayGame() {
    GameValuesRec& g = GameValues;
    g.lives = ActiveRules().startLives;
    g.score = 0;
    g.lastLifeScore = 0;
    InGame = true;

    for (int level = g.startLevel; level <= Rufo1Levels; ++level) {
        uint16_t result;
        do {
            g.energy = 100;
            ShowLevelStart(level, LevelPassword(level));
            LoadLevelMap(level + 1);
            BuildScreen();
            const int32_t levelStartScore = g.score;
            result = PlayLevel(level);
            if (g.lives > 0 && result == ResultDied) g.score = levelStartScore;
            AwardExtraLifeAfterAttempt();
            if (g.lives > 0) DissolveToBlack();
            if (result == ResultQuit || g.lives == 0) {
                GameOverScreen();
                EnterHighScore(g.score);
                InGame = false;
                return;
            }
        } while (result == ResultDied);
    }
    InGame = false;
    GameCompletedScreen(completedTexts);
    EnterHighScore(g.score);
}

}  // namespace rufo1
