// rufo2's definition record.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "rufo2/game_def.h"

#include "frontend/frontend_game.h"
#include "rufo2/game.h"
#include "rufo2/level_state.h"
#include "rufo2/run_buffers.h"
#include "rufo2/startup.h"

namespace rufo2 {

// Gathers rufo2's limits, rules and entry points in one constant record for code that works
// through a game definition. SetUpLifts and SetUpGuards stop at maxLifts and maxGuards, so neither
// may exceed the Level arrays, whose slots run 1..160. RunFrame divides frameCount by
// energyFrames, which must stay nonzero: EnergyTick runs at frames 0, 300, 600.
const world::GameDef Rufo2Def = {
    .name = "rufo2",
    .title = "Rufo's Kelthar Adventure II",
    .map = {1, world::LevelColumns, 1, world::LevelRows},
    .maps = world::Rufo2Maps,
    .maxLifts = MaxLifts,
    .maxGuards = MaxGuards,
    .startLives = 7,
    .energyFrames = 300,
    .thawMargin = 4,
    .nearestLiftStop = true,
    .functionKeys = true,
    .tickPaced = true,
    .highScoreFile = "HISCORE.RK2",
    .levelTools = {.closedEdges = true,
                   .startOnAmbrelCounts = false,
                   .countsAllAmbrel = false,
                   .figuresAsPlaced = false},
    .password = LevelPassword,
    .playGame = PlayGame,
    .screens = &frontend::Rufo2ScreenStyle,
    .workPicture = &BackBuffer,  // the view's back buffer once it is reserved
    .backdrop = nullptr,
    .programMain = Rufo2Main,
};

}  // namespace rufo2
