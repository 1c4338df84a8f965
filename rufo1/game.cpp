// The run of one game: level after level, each with its start screen, build-up and as many
// attempts as it takes (a failed attempt's points are lost), then the game-over or
// game-completed screen and the high-score entry.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo1/game.h"

#include "frontend/endscreens.h"
#include "frontend/highscores.h"
#include "frontend/level_screens.h"
#include "frontend/screen_utils.h"
#include "platform/tune.h"
#include "rufo1/game_def.h"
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

// The passwords of levels 1..20 as [0..19], plain words of Rufo's world, each naming what its
// screen is about; the first is never shown.
constexpr const char* PasswordTable[Rufo1Levels] = {
    "RUFO",   "LADDER", "LEDGE",  "CLIMB",  "GLACIER", "CHASM",   "KELTHAR",
    "THORNS", "PILLAR", "SHARDS", "BEACON", "AMBREL",  "BREV",    "ORBIT",
    "AURUM",  "VELL",   "ASCENT", "CROSSING", "DRAX",  "CAPSULE",
};


}  // namespace

// The completed page: rufo1's texts over the level-1 frame.
const CompletedTexts Rufo1CompletedTexts = {
    {"You have completed part 1 of Rufo's", "Kelthar Adventure. You are a true",
     "expert at this game. Watch out for", "the other parts of this adventure in",
     "which you help Rufo recover the rest", "of his ambrel."},
    {"Part 2, Rufo's Kelthar Adventure II,", "takes Rufo through five huge levels",
     "that scroll in every direction!"},
    DrawFrontEndFrame};

const char* LevelPassword(int level) { return PasswordTable[level - 1]; }

void NewGame() {
    GameValuesRec& g = GameValues;
    g.lives = Rufo1Def.startLives;
    g.score = 0;
    g.lastLifeScore = 0;
    SetInGame(true);
}

void StartAttempt(int level) {
    GameValues.energy = 100;
    LoadLevelMap(MapsRecord(Rufo1Def.maps, level));
    BuildScreen();
}

void PlayGame() {
    GameValuesRec& g = GameValues;
    NewGame();
    for (int level = g.startLevel; level <= Rufo1Levels; ++level) {
        uint16_t result;
        do {
            ShowLevelStart(level, LevelPassword(level));
            StartAttempt(level);
            const int32_t levelStartScore = g.score;
            result = PlayLevel(level);
            if (g.lives > 0 && result == ResultDied) g.score = levelStartScore;
            AwardExtraLife(nullptr);
            if (g.lives > 0) DissolveToBlack();
            if (result == ResultQuit || g.lives == 0) {
                GameOverScreen();
                EnterHighScore(g.score);
                SetInGame(false);
                return;
            }
        } while (result == ResultDied);
    }
    SetInGame(false);
    GameCompletedScreen(Rufo1CompletedTexts);
    EnterHighScore(g.score);
}

}  // namespace rufo1
