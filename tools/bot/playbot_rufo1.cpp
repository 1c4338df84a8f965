// rufo1 as the player bot plays it: each operation of the planner's rules record done by the
// game's own functions on the attempt's record, the game values and the screen's map.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/bot/playbot_rufo1.h"

#include <cstring>

#include "frontend/screen_utils.h"
#include "platform/graphstart.h"
#include "platform/options.h"
#include "platform/random.h"
#include "platform/tune.h"
#include "rufo1/game_def.h"
#include "rufo1/game.h"
#include "rufo1/guards.h"
#include "rufo1/level_loop.h"
#include "rufo1/level_screen.h"
#include "rufo1/movement.h"
#include "rufo1/pickups.h"
#include "rufo1/screen.h"
#include "rufo1/sprites.h"
#include "rufo1/startup.h"
#include "tools/bot/playbot_game.h"
#include "world/cells.h"
#include "world/files.h"
#include "world/keyflags.h"
#include "world/level_map.h"
#include "world/rules.h"

using namespace platform;
using namespace world;
using namespace rufo1;

namespace tools::playbot {

namespace {

// Frames in a pass, and between two moves of a lift while Rufo stands.
constexpr int PassFrames = 8;
constexpr int LiftFrames = 8;
// Rows of the map as it is stored (the row above the screen included) and the offset of cell
// (1, 1) in it: the planner numbers cells from (1, 1) with this many rows a column.
constexpr int StoredRows = ScreenRows + 1;
constexpr int FirstCell = StoredRows * 1 + 1;

// What PlayGame does before the first attempt at a level of a new game: the game's values, the
// level's map and the build-up of its screen (whose random draws come before the lifts'), then
// the attempt's set-up; then the planner's own setting: no drawing of the figures and lifts.
void SetUpFirstAttempt(int level) {
    NewGame();
    StartAttempt(level);
    SetUpAttempt(level);
    SpriteDrawing = false;  // the planner never looks at the picture
}

// One pass of Rufo's own rules: the keys' moves as RunPass makes them, then the frames without
// the Kelthars, the energy and the pickups themselves; notes the ambrel and capsule cells he
// stands on. False when he dies (spikes, the bottom of the screen). A pass begins at a frame
// count that is a multiple of 8, so the frame's number in the pass stands for the count's
// parity; in the air the lifts move every seventh frame, which the frame in the pass only
// approximates.
bool OwnMovesPass(uint8_t keys, int16_t pick[2]) {
    AttemptRec& s = Attempt;
    pick[0] = pick[1] = -1;
    MoveByKeys(HeldKeys(keys));
    for (int f = 0; f < PassFrames; ++f) {
        NotePickup(s.playerX, s.playerY, ScreenColumns, ScreenRows, StoredRows, pick);
        if (f % 2 == 0 && s.jumping) JumpStep();
        if (s.liftCount > 0 && (s.jumping || s.falling ? f % 7 == 0 : f == 0)) MoveLifts();
        if (f % 2 == 0 && !s.jumping) Fall();
        if (centreRow(static_cast<uint16_t>(s.playerY + 4)) > ScreenRows) return false;
        SpikeTest();
        if (s.dead) return false;
    }
    return true;
}

}  // namespace

void (*const StartRufo1ForBot)(long skip, const char* program) = StartForBotOf<StartUp, StartPlay>;

const PlayRules Rufo1PlayRules = RulesOf<Attempt, Attempt, AttemptSavedBytes, SaveAttempt, RestoreAttempt>({
    .passFrames = PassFrames,
    .liftFrames = LiftFrames,
    .columns = ScreenColumns,
    .rows = StoredRows,
    .cells = LevelMap.cells + FirstCell,
    .setUpAttempt = SetUpFirstAttempt,
    .pass = PassOf<RunPass>,
    .ownMovesPass = OwnMovesPass,
    .attemptOver = AttemptOver,
    .moveLifts = MoveLifts,
});

}  // namespace tools::playbot
