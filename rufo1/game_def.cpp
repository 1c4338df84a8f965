// rufo1's definition record.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo1/game_def.h"

#include "frontend/frontend_game.h"
#include "rufo1/game.h"
#include "rufo1/level_screen.h"
#include "rufo1/screen.h"
#include "rufo1/startup.h"

namespace rufo1 {

// Binds this game's numbers, map source and functions into one constant record; NewGame takes the
// lives from it and StartAttempt the maps. The map extents count the border cells too: 20 + 2 = 22
// columns and 11 + 1 = 12 rows. The lift and guard limits reuse the constants that size the arrays
// in AttemptRec, so limit and storage change together. Designated initialisers must keep the
// member order of GameDef.
const world::GameDef Rufo1Def = {
    .name = "rufo1",
    .title = "Rufo's Kelthar Adventure",
    .map = {0, world::ScreenColumns + 2, 0, world::ScreenRows + 1},
    .maps = world::Rufo1Maps,
    .maxLifts = MaxLifts,
    .maxGuards = MaxGuards,
    .startLives = 6,
    .energyFrames = 60,
    .thawMargin = 20,
    .nearestLiftStop = false,
    .functionKeys = false,
    .tickPaced = false,
    .highScoreFile = "HISCORE.RF1",
    .levelTools = {.closedEdges = false,
                   .startOnAmbrelCounts = true,
                   .countsAllAmbrel = true,
                   .figuresAsPlaced = true},
    .password = LevelPassword,
    .playGame = PlayGame,
    .screens = &frontend::Rufo1ScreenStyle,
    .workPicture = nullptr,
    .backdrop = DrawFrontEndFrame,  // the level-1 frame behind the screens' texts
    .programMain = Rufo1Main,
};

}  // namespace rufo1
