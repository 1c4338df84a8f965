// The run of one game: level after level, each with its start screen and as many attempts as
// it takes, then the game-over or game-completed screen and the high-score entry.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo2/game.h"

#include <cstring>

#include "frontend/endscreens.h"
#include "frontend/highscores.h"
#include "frontend/screen_utils.h"
#include "platform/picture.h"
#include "platform/tune.h"
#include "rufo2/game_def.h"
#include "rufo2/level_loop.h"
#include "rufo2/level_state.h"
#include "rufo2/run_buffers.h"
#include "rufo2/startup.h"
#include "world/cells.h"
#include "frontend/level_screens.h"

using namespace platform;
using namespace world;
using namespace frontend;

namespace rufo2 {

uint16_t LastResult = ResultCompleted;

const CompletedTexts Rufo2CompletedTexts = {
    {"You hero! You have completed the", "game! Well done for sticking at it",
     "and finishing. You must have found", "it hard, but you persevered and did",
     "it. Enough of my complementing...", "but you did do well!"},
    {"If you have not played part 1 yet,", "look out for Rufo's Kelthar Adventure",
     "and the parts of the story to come!"},
    nullptr};

namespace {

// Rows of the picture that BorderBuffer takes over before every attempt.
constexpr int BorderRows = 176;

}  // namespace

void NewGame() {
    GameValuesRec& g = GameValues;
    g.lives = Rufo2Def.startLives;
    g.score = 0;
    g.lastLifeScore = 0;
    LastResult = ResultCompleted;
    SetInGame(true);
}

void StartLevel() {
    LevelRec& s = Level;
    s.teleportX = 0;
    s.teleportY = 0;
    s.teleportAvailable = false;
}

void StartAttempt(int level) {
    LevelRec& s = Level;
    GameValues.energy = 100;
    s.playerX = s.startX;
    s.playerY = s.startY;
    // A restart after a death keeps the level as the death left it.
    s.restart = LastResult == ResultDied;
    if (!s.restart) {
        LoadLevelMap(MapsRecord(Rufo2Def.maps, level));
        s.ambrelCollected = 0;
    }
}

void PlayGame() {
    GameValuesRec& g = GameValues;
    NewGame();
    for (int level = g.startLevel; level <= Rufo2Levels; ++level) {
        StartLevel();
        do {
            ShowLevelStart(level, LevelPassword(level));
            StartAttempt(level);
            SettlePicture();
            std::memcpy(BorderBuffer, VisiblePicture, PictureWidth * BorderRows);
            LastResult = PlayLevel(level);
            AwardExtraLife(nullptr);
            if (g.lives != 0) DissolveToBlack();
            if (LastResult == ResultQuit || g.lives == 0) {
                GameOverScreen();
                EnterHighScore(g.score);
                SetInGame(false);
                return;
            }
        } while (LastResult != ResultCompleted);
    }
    SetInGame(false);
    GameCompletedScreen(Rufo2CompletedTexts);
    EnterHighScore(g.score);
}

}  // namespace rufo2
