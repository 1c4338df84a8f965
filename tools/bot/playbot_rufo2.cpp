// rufo2 as the player bot plays it: each operation of the planner's rules record done by the
// game's own functions on its level state, game values and map.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/bot/playbot_rufo2.h"

#include <cstring>

#include "frontend/screen_utils.h"
#include "platform/graphstart.h"
#include "platform/options.h"
#include "platform/random.h"
#include "platform/tune.h"
#include "rufo2/game_def.h"
#include "rufo2/game.h"
#include "rufo2/guards.h"
#include "rufo2/level_loop.h"
#include "rufo2/level_state.h"
#include "rufo2/movement.h"
#include "rufo2/startup.h"
#include "rufo2/view.h"
#include "tools/bot/playbot_game.h"
#include "world/blocks.h"
#include "world/cells.h"
#include "world/files.h"
#include "world/keyflags.h"
#include "world/level_map.h"
#include "world/rules.h"

using namespace platform;
using namespace world;
using namespace rufo2;

namespace tools::playbot {

namespace {

// Frames in a pass, and between two moves of a lift.
constexpr int PassFrames = 8;
constexpr int LiftFrames = 6;

// What PlayGame does before the first attempt at a level of a new game; then the planner's own
// settings: no waiting for the tick, no drawing of the view.
void SetUpFirstAttempt(int level) {
    NewGame();
    StartLevel();
    StartAttempt(level);
    SetUpAttempt(level);
    PaceByTick = false;
    ViewDrawing = false;  // the planner never looks at the picture
}

// One pass of Rufo's own rules: the keys' moves as RunPass makes them, then the frames without
// the Kelthars, the energy and the pickups themselves; notes the ambrel and capsule cells he
// stands on. False when he dies (spikes, the bottom of the map).
bool OwnMovesPass(uint8_t keys, int16_t pick[2]) {
    LevelRec& s = Level;
    pick[0] = pick[1] = -1;
    MoveByKeys(HeldKeys(keys));
    for (int f = 0; f < PassFrames; ++f) {
        NotePickup(s.playerX, s.playerY, LevelColumns, LevelRows, LevelRows, pick);
        if (f % 2 == 0 && Attempt.jumping) JumpStep();
        if (f % LiftFrames == 0 && s.liftCount > 0) MoveLifts();
        if (f % 2 == 0 && !Attempt.jumping) Fall();
        if (centreRow(static_cast<uint16_t>(s.playerY + 4)) > LevelRows) return false;
        if (f == 0 && !Attempt.climbing) IsSupported();  // the view's choice of picture asks it
        SpikeTest();
        if (Attempt.dead) return false;
    }
    return true;
}

}  // namespace

void (*const StartRufo2ForBot)(long skip, const char* program) = StartForBotOf<StartUp, StartPlay>;

const PlayRules Rufo2PlayRules = RulesOf<Attempt, Level, LevelStateSavedBytes, SaveLevelState, RestoreLevelState>({
    .passFrames = PassFrames,
    .liftFrames = LiftFrames,
    .columns = LevelColumns,
    .rows = LevelRows,
    .cells = LevelMap.cells,
    .setUpAttempt = SetUpFirstAttempt,
    .pass = PassOf<RunPass>,
    .ownMovesPass = OwnMovesPass,
    .attemptOver = AttemptOver,
    .moveLifts = MoveLifts,
});

}  // namespace tools::playbot
